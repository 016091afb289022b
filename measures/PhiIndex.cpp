// Phi index of the orders 2 to 7.
//
// For every alternative a the sequence is read as a 0/1 indicator sequence. Every window of m
// successive indicators has a pattern v (the first position is the most significant digit).
// C_m(v, a) counts the windows of length m with pattern v; C_1 are the indicator counts. For
// each order n the observed counts C_n and the expected counts C_(n-1)(s1) x C_(n-1)(s2) /
// C_(n-2)(s3) (s1, s2: the first and last n - 1 digits, s3: the middle n - 2) are totalled in
// a 2 x 2 table by whether the pattern's first and last digits agree.

#include <cmath>
#include <cstdint>
#include <vector>

#include "measures/Measures.h"

namespace sequora {

float GetChiSquared(const PhiTable& table) {
    const float a = table.cells[0][0];
    const float b = table.cells[0][1];
    const float c = table.cells[1][0];
    const float d = table.cells[1][1];
    const float total = a + b + c + d;
    if (total <= 0) return 0;
    const float cells[4] = {a, b, c, d};
    const float expected[4] = {(a + b) * (a + c) / total, (a + b) * (b + d) / total,
                               (c + d) * (a + c) / total, (c + d) * (b + d) / total};
    float chi = 0;
    for (int i = 0; i < 4; ++i) {
        if (expected[i] > 0) {
            const float difference = cells[i] - expected[i];
            const float square = difference * difference;
            chi = chi + square / expected[i];
        }
    }
    return chi;
}

float PhiFromChiSquared(float chiSquared, int responseCount, int alternativeCount) {
    const float ratio = chiSquared / static_cast<float>(responseCount * alternativeCount);
    return static_cast<float>(std::sqrt(static_cast<double>(ratio)) * 100);
}

std::string DecToBin(int value) {
    std::string digits;
    for (int weight = 128; weight >= 1; weight /= 2) {
        if (value >= weight) {
            digits += '1';
            value -= weight;
        } else {
            digits += '0';
        }
    }
    return digits;
}

namespace {

// Working counts of one run: C_m(v, a) for m = 2..7, 16-bit (a count is at most N).
class PatternCounts {
public:
    explicit PatternCounts(int alternatives)
        : m_stride(alternatives + 1), m_cells(static_cast<std::size_t>(252) * m_stride, 0) {}
    std::int16_t& operator()(int order, int pattern, int alternative) {
        return m_cells[static_cast<std::size_t>((1 << order) - 4 + pattern) * m_stride + alternative];
    }

private:
    int m_stride;
    std::vector<std::int16_t> m_cells;
};

}  // namespace

void GetPhiArray(SharedState& state, Display& display) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;
    const std::int16_t* x = state.CodedSequence.data();

    const int startPercent = static_cast<int>(std::nearbyint(display.progress()));
    const float step = static_cast<float>(100 - startPercent) / 12.0f;
    auto advance = [&] { display.setProgress(display.progress() + step); };

    results.PhiIndex.fill(0);
    PatternCounts counts(k);
    for (int order = 2; order <= kMaxPhiOrder; ++order) {
        for (int a = 1; a <= k; ++a) {
            for (int p = 1; p <= n - order + 1; ++p) {
                int pattern = 0;
                for (int t = 0; t < order; ++t) pattern = pattern * 2 + (x[p + t] == a);
                ++counts(order, pattern, a);
            }
        }
        advance();
    }

    // Indicator counts: C_1(1, a) is the frequency of a, C_1(0, a) the rest.
    std::vector<int> ones(static_cast<std::size_t>(k) + 1, 0);
    for (int j = 1; j <= n; ++j) ++ones[x[j]];
    auto indicator = [&](int digit, int a) { return digit == 1 ? ones[a] : n - ones[a]; };

    for (int order = 2; order <= kMaxPhiOrder; ++order) {
        PhiTable table;
        const int lastHalf = (1 << (order - 1)) - 1;
        for (int v = 0; v < (1 << order); ++v) {
            const int first = v >> (order - 1);
            const int lastDigit = v & 1;
            const int row = first == lastDigit ? 0 : 1;
            long long observed = 0;
            for (int a = 1; a <= k; ++a) observed += counts(order, v, a);
            table.cells[row][0] += static_cast<float>(observed);
            const int s1 = v >> 1;
            const int s2 = v & lastHalf;
            const int s3 = s1 & (lastHalf >> 1);
            for (int a = 1; a <= k; ++a) {
                long long left, right, middle;
                if (order == 2) {
                    left = indicator(first, a);
                    right = indicator(lastDigit, a);
                    middle = n;
                } else if (order == 3) {
                    left = counts(2, s1, a);
                    right = counts(2, s2, a);
                    middle = indicator(s3, a);
                } else {
                    left = counts(order - 1, s1, a);
                    right = counts(order - 1, s2, a);
                    middle = counts(order - 2, s3, a);
                }
                float expected = 0;
                if (middle > 0)
                    expected = static_cast<float>(static_cast<double>(left * right) /
                                                  static_cast<double>(middle));
                table.cells[row][1] += expected;
            }
        }
        float phi = PhiFromChiSquared(GetChiSquared(table), n, k);
        // Negative when the patterns whose ends differ occur more often than expected. An
        // index of exactly 0 stays +0.
        if (table.cells[1][0] > table.cells[1][1] && phi != 0) phi = -phi;
        results.PhiIndex[order] = phi;
        advance();
    }
}

}  // namespace sequora

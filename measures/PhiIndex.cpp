// Phi index of the orders 2 to 7.
//
// For every alternative a the sequence is read as a 0/1 indicator sequence. Every window of m
// successive indicators has a pattern v (the first position is the most significant digit).
// C_m(v, a) counts the windows of length m with pattern v; C_1 are the indicator counts. For
// each order n the observed counts C_n and the expected counts C_(n-1)(s1) x C_(n-1)(s2) /
// C_(n-2)(s3) (s1, s2: the first and last n - 1 digits, s3: the middle n - 2) are totalled in
// a 2 x 2 table by whether the pattern's first and last digits agree.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "measures/CountScan.h"
#include "measures/Measures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The counts C_m(v, a) of every window length m = 0..7 in one table of rows, row (m, v) at
// 2^m - 1 + v: m = 0 is a single row holding N (the divisor of order 2), m = 1 the indicator
// counts (pattern 0: N - f, pattern 1: f), m = 2..7 the window patterns. Beside each row: a
// bit set of the alternatives whose count in it is above 0, and its total over all
// alternatives (the observed count of the pattern).
constexpr int RowOf(int length, int pattern) { return (1 << length) - 1 + pattern; }
constexpr int kRows = RowOf(kMaxPhiOrder + 1, 0);

class PhiCounts {
public:
    explicit PhiCounts(int alternatives)
        : m_stride(alternatives + 1),
          m_words((alternatives + 1 + 63) / 64),
          m_counts(static_cast<std::size_t>(kRows) * m_stride, 0),
          m_present(static_cast<std::size_t>(kRows) * m_words, 0),
          m_totals(kRows, 0) {}

    void add(int length, int pattern, int alternative, int count) {
        const int row = RowOf(length, pattern);
        m_counts[static_cast<std::size_t>(row) * m_stride + alternative] +=
            static_cast<std::int16_t>(count);
        m_present[static_cast<std::size_t>(row) * m_words + alternative / 64] |=
            std::uint64_t{1} << (alternative % 64);
        m_totals[row] += count;
    }
    const std::int16_t* counts(int row) const {
        return &m_counts[static_cast<std::size_t>(row) * m_stride];
    }
    const std::uint64_t* present(int row) const {
        return &m_present[static_cast<std::size_t>(row) * m_words];
    }
    long long total(int row) const { return m_totals[row]; }
    int words() const { return m_words; }

private:
    int m_stride;
    int m_words;
    std::vector<std::int16_t> m_counts;
    std::vector<std::uint64_t> m_present;
    std::vector<long long> m_totals;
};

// Counts the windows of every length for alternative a from its positions alone. A window
// without a has pattern 0, so C_m(0, a) is the number of windows less those holding a. Each
// window holding a is counted once, at its first occurrence of a.
//
// An occurrence q that stands clear by g places (g = the smallest of the gaps to the previous
// and the next occurrence, q and N - q + 1) lies, for every m <= g, in m windows of length m,
// alone, once in each position: it adds 1 to each of the m one-digit patterns. Only the
// crowded occurrences (g < m) need their windows looked at one by one.
class AlternativeCounter {
public:
    explicit AlternativeCounter(int n) : m_n(n) { m_crowded.reserve(static_cast<std::size_t>(n)); }

    void count(PhiCounts& counts, int a, const int* positions, int occurrences) {
        const int n = m_n;
        counts.add(0, 0, a, n);
        if (occurrences < n) counts.add(1, 0, a, n - occurrences);
        if (occurrences > 0) counts.add(1, 1, a, occurrences);

        int clearBy[kMaxPhiOrder + 2] = {};  // occurrences by min(g, 8)
        m_crowded.clear();
        for (int i = 0; i < occurrences; ++i) {
            const int q = positions[i];
            int g = std::min(q, n - q + 1);
            if (i > 0) g = std::min(g, q - positions[i - 1]);
            if (i + 1 < occurrences) g = std::min(g, positions[i + 1] - q);
            g = std::min(g, kMaxPhiOrder + 1);
            ++clearBy[g];
            if (g < kMaxPhiOrder) m_crowded.push_back({i, g});
        }
        for (int m = 2; m <= kMaxPhiOrder; ++m) {
            int alone = 0;  // occurrences with g >= m
            for (int g = m; g <= kMaxPhiOrder + 1; ++g) alone += clearBy[g];
            const int windows = n - m + 1;
            if (windows <= 0) break;
            int withA = 0;
            if (alone > 0) {
                for (int digit = 0; digit < m; ++digit) counts.add(m, 1 << digit, a, alone);
                withA = alone * m;
            }
            for (const Crowded& c : m_crowded) {
                if (c.clearBy >= m) continue;
                const int i = c.index;
                const int q = positions[i];
                int low = std::max(1, q - m + 1);
                if (i > 0) low = std::max(low, positions[i - 1] + 1);
                const int high = std::min(q, windows);
                for (int p = low; p <= high; ++p) {
                    int pattern = 0;
                    for (int j = i; j < occurrences && positions[j] <= p + m - 1; ++j)
                        pattern |= 1 << (m - 1 - (positions[j] - p));
                    counts.add(m, pattern, a, 1);
                    ++withA;
                }
            }
            if (windows > withA) counts.add(m, 0, a, windows - withA);
        }
    }

private:
    struct Crowded {
        int index;
        int clearBy;
    };
    int m_n;
    std::vector<Crowded> m_crowded;
};

// quotients[a] = left[a] x right[a] / middle[a] in single precision for a = 0..count-1, 0
// where middle[a] is 0. Eight alternatives at a time where the processor allows.
void AllQuotients(const std::int16_t* left, const std::int16_t* right, const std::int16_t* middle,
                  int count, float* quotients) {
    int a = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    auto quotient = [&](__m128i product, __m128i divisor) {
        const __m128 d = _mm_cvtepi32_ps(divisor);
        const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(product), _mm_max_ps(d, one));
        return _mm_and_ps(q, _mm_cmpgt_ps(d, zero));
    };
    for (; a + 8 <= count; a += 8) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + a));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + a));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(middle + a));
        const __m128i low = _mm_mullo_epi16(l, r);
        const __m128i high = _mm_mulhi_epi16(l, r);
        const __m128i middleLow = _mm_srai_epi32(_mm_unpacklo_epi16(m, m), 16);
        const __m128i middleHigh = _mm_srai_epi32(_mm_unpackhi_epi16(m, m), 16);
        _mm_storeu_ps(quotients + a, quotient(_mm_unpacklo_epi16(low, high), middleLow));
        _mm_storeu_ps(quotients + a + 4, quotient(_mm_unpackhi_epi16(low, high), middleHigh));
    }
#endif
    for (; a < count; ++a) {
        const int divisor = middle[a];
        quotients[a] = divisor > 0 ? static_cast<float>(left[a] * right[a]) /
                                         static_cast<float>(divisor)
                                   : 0.0f;
    }
}

// The 2 x 2 table of one order. The expected counts are summed pattern by pattern and, within
// a pattern, alternative by alternative, as single-precision additions; a term whose
// expectation is 0 (one of its counts is 0) leaves a float sum unchanged and is skipped, so
// only the alternatives present in all three rows are added.
//
// Each term is A x B / D computed in double and rounded to float. When A x B is below 2^24
// (N up to 4096) the float quotient of the exact float operands is the same number: a double
// quotient rounded to float is correctly rounded, as 53 >= 2 x 24 + 2. That lets dense
// patterns compute all their terms at once in single precision.
class ExpectedSums {
public:
    ExpectedSums(const PhiCounts& counts, int n, int k)
        : m_counts(counts),
          m_k(k),
          m_floatQuotients(static_cast<long long>(n) * n < (1LL << 24)),
          m_terms(static_cast<std::size_t>(k) + 1, 0.0f),
          m_present(static_cast<std::size_t>(counts.words()), 0) {}

    PhiTable table(int order) {
        PhiTable table;
        long long observed[2] = {0, 0};
        for (int v = 0; v < (1 << order); ++v)
            observed[((v >> (order - 1)) ^ v) & 1] += m_counts.total(RowOf(order, v));
        // Whole numbers below 2^24: their float sums are exact in any order.
        table.cells[0][0] = static_cast<float>(observed[0]);
        table.cells[1][0] = static_cast<float>(observed[1]);

        const int lastDigits = (1 << (order - 1)) - 1;
        for (int v = 0; v < (1 << order); ++v) {
            const int row = ((v >> (order - 1)) ^ v) & 1;
            const int s1 = v >> 1;
            const int s2 = v & lastDigits;
            const int s3 = s1 & (lastDigits >> 1);
            table.cells[row][1] = addTerms(table.cells[row][1], RowOf(order - 1, s1),
                                           RowOf(order - 1, s2), RowOf(order - 2, s3));
        }
        return table;
    }

private:
    float addTerms(float sum, int rowA, int rowB, int rowD) {
        const std::int16_t* left = m_counts.counts(rowA);
        const std::int16_t* right = m_counts.counts(rowB);
        const std::int16_t* middle = m_counts.counts(rowD);
        const std::uint64_t* presentA = m_counts.present(rowA);
        const std::uint64_t* presentB = m_counts.present(rowB);
        const std::uint64_t* presentD = m_counts.present(rowD);
        std::uint64_t* present = m_present.data();
        int terms = 0;
        const int words = m_counts.words();
        for (int w = 0; w < words; ++w) {
            present[w] = presentA[w] & presentB[w] & presentD[w];
            terms += detail::BitCount(present[w]);
        }
        if (terms == 0) return sum;

        if (m_floatQuotients && terms >= 16) {
            float* quotients = m_terms.data();
            AllQuotients(left, right, middle, m_k + 1, quotients);
            for (int w = 0; w < words; ++w) {
                for (std::uint64_t bits = present[w]; bits != 0; bits &= bits - 1)
                    sum += quotients[w * 64 + __builtin_ctzll(bits)];
            }
            return sum;
        }
        for (int w = 0; w < words; ++w) {
            for (std::uint64_t bits = present[w]; bits != 0; bits &= bits - 1) {
                const int a = w * 64 + __builtin_ctzll(bits);
                const int product = left[a] * right[a];  // up to 10^6: beyond 16 bits
                sum += static_cast<float>(static_cast<double>(product) / middle[a]);
            }
        }
        return sum;
    }

    const PhiCounts& m_counts;
    int m_k;
    bool m_floatQuotients;
    std::vector<float> m_terms;
    std::vector<std::uint64_t> m_present;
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

    // The positions of each alternative, ascending: a counting sort of 1..N by code.
    std::vector<int> start(static_cast<std::size_t>(k) + 2, 0);
    for (int j = 1; j <= n; ++j) ++start[x[j] + 1];
    for (int a = 1; a <= k + 1; ++a) start[a] += start[a - 1];
    std::vector<int> positions(static_cast<std::size_t>(n));
    {
        std::vector<int> next(start.begin(), start.end() - 1);
        for (int j = 1; j <= n; ++j) positions[next[x[j]]++] = j;
    }
    PhiCounts counts(k);
    AlternativeCounter counter(n);
    for (int a = 1; a <= k; ++a)
        counter.count(counts, a, positions.data() + start[a], start[a + 1] - start[a]);
    for (int order = 2; order <= kMaxPhiOrder; ++order) advance();  // one step per order counted

    ExpectedSums expected(counts, n, k);
    for (int order = 2; order <= kMaxPhiOrder; ++order) {
        const PhiTable table = expected.table(order);
        float phi = PhiFromChiSquared(GetChiSquared(table), n, k);
        // Negative when the patterns whose ends differ occur more often than expected. An
        // index of exactly 0 stays +0.
        if (table.cells[1][0] > table.cells[1][1] && phi != 0) phi = -phi;
        results.PhiIndex[order] = phi;
        advance();
    }
}

}  // namespace sequora

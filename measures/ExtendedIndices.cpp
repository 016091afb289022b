#include "measures/ExtendedIndices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sequora {

namespace {

// c log2 c for the counts 0 .. kMaxSampleSize, so that an entropy over up to a thousand
// distinct blocks costs table look-ups rather than a logarithm each:
// -sum p log2 p = log2 n - (sum c log2 c) / n for the counts c of n blocks.
const std::vector<double>& CountLogCounts() {
    static const std::vector<double> table = [] {
        std::vector<double> values(kMaxSampleSize + 1, 0.0);
        for (int c = 2; c <= kMaxSampleSize; ++c) values[c] = c * std::log2(static_cast<double>(c));
        return values;
    }();
    return table;
}

double EntropyOfCounts(double sumCountLogCounts, int blocks) {
    return std::log2(static_cast<double>(blocks)) - sumCountLogCounts / blocks;
}

// Counts of the distinct triplets of a sequence: open addressing over at least twice as many
// slots as there are triplets, emptied after each use through the list of the slots taken.
class TripletCounts {
public:
    static constexpr int kBits = 11;  // 2048 slots for at most 998 triplets
    TripletCounts() : m_keys(1u << kBits, kEmpty), m_counts(1u << kBits, 0) {}

    void add(std::int32_t key) {
        std::uint32_t slot = (static_cast<std::uint32_t>(key) * 2654435761u) >> (32 - kBits);
        while (m_keys[slot] != key) {
            if (m_keys[slot] == kEmpty) {
                m_keys[slot] = key;
                m_taken.push_back(slot);
                break;
            }
            slot = (slot + 1) & ((1u << kBits) - 1);
        }
        ++m_counts[slot];
    }
    // Sum of c log2 c over the distinct triplets; leaves the table empty.
    double takeSumCountLogCounts() {
        const std::vector<double>& cLogC = CountLogCounts();
        double sum = 0;
        for (std::uint32_t slot : m_taken) {
            sum += cLogC[m_counts[slot]];
            m_keys[slot] = kEmpty;
            m_counts[slot] = 0;
        }
        m_taken.clear();
        return sum;
    }

private:
    static constexpr std::int32_t kEmpty = -1;
    std::vector<std::int32_t> m_keys;
    std::vector<std::int16_t> m_counts;
    std::vector<std::uint32_t> m_taken;
};

// Working tables kept between sequences: the pair table is left with every cell 0.
struct ExtendedWorkspace {
    std::vector<std::int16_t> pairs;  // (a - 1) * k + (b - 1)
    std::vector<int> pairsTaken;
    std::vector<int> frequencies;
    TripletCounts triplets;
};

}  // namespace

ExtendedIndices GetExtendedIndices(const SharedState& state, RegularityIndexWanted regularity) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    const std::int16_t* x = state.CodedSequence.data();  // x[1] .. x[n]
    const std::vector<double>& cLogC = CountLogCounts();
    ExtendedIndices result;

    thread_local ExtendedWorkspace work;
    const std::size_t cells = static_cast<std::size_t>(k) * k;
    if (work.pairs.size() < cells) work.pairs.assign(cells, 0);
    work.frequencies.assign(static_cast<std::size_t>(k) + 1, 0);

    // The circular pair table, with its sum of squares; repetitions and series on the way.
    double pairSquares = 0;
    for (int i = 1; i <= n; ++i) {
        const int a = x[i];
        const int b = i < n ? x[i + 1] : x[1];
        ++work.frequencies[a];
        const int cell = (a - 1) * k + (b - 1);
        const int count = work.pairs[cell]++;
        if (count == 0) work.pairsTaken.push_back(cell);
        pairSquares += 2.0 * count + 1;
        const int distance = a > b ? a - b : b - a;
        if (distance == 0) ++result.Repetitions;
        if (distance == 1 || (distance == k - 1 && distance != 0)) ++result.Series;
    }
    result.DigramRepetitions = n - static_cast<int>(work.pairsTaken.size());
    const double cellCount = static_cast<double>(cells);
    const double meanCell = n / cellCount;
    result.ClusterRatio = pairSquares / cellCount - meanCell * meanCell;

    // Order 2: the pairs without the one that closes the circle.
    if (n >= 2) {
        --work.pairs[(x[n] - 1) * k + (x[1] - 1)];
        double sum = 0;
        for (int cell : work.pairsTaken) sum += cLogC[work.pairs[cell]];
        result.BlockEntropy[1] = EntropyOfCounts(sum, n - 1);
    }
    for (int cell : work.pairsTaken) work.pairs[cell] = 0;
    work.pairsTaken.clear();

    const double meanFrequency = static_cast<double>(n) / k;
    double frequencySquares = 0;
    double frequencyLogs = 0;
    for (int a = 1; a <= k; ++a) {
        const double deviation = work.frequencies[a] - meanFrequency;
        frequencySquares += deviation * deviation;
        frequencyLogs += cLogC[work.frequencies[a]];
    }
    result.FrequencyVariance = frequencySquares / k;
    result.BlockEntropy[0] = EntropyOfCounts(frequencyLogs, n);

    if (n >= 3) {
        for (int i = 1; i + 2 <= n; ++i)
            work.triplets.add(((x[i] - 1) * k + (x[i + 1] - 1)) * k + (x[i + 2] - 1));
        result.BlockEntropy[2] = EntropyOfCounts(work.triplets.takeSumCountLogCounts(), n - 2);
    }

    for (int block = 0; block + 5 <= n; block += 5) {
        const std::int16_t* five = x + block + 1;
        bool pair = false;
        for (int p = 0; p < 5 && !pair; ++p) {
            int same = 0;
            for (int q = 0; q < 5; ++q) same += five[q] == five[p];
            pair = same == 2;
        }
        if (pair) ++result.PokerScore;
    }

    double sum = 0;
    for (int i = 1; i <= n; ++i) sum += x[i];
    const double mean = sum / n;
    double squares = 0;
    for (int i = 1; i <= n; ++i) squares += (x[i] - mean) * (x[i] - mean);
    const double variance = squares / n;
    for (int lag = 1; lag <= 3; ++lag) {
        if (n <= lag) break;
        double r = 1;
        if (variance != 0) {
            double products = 0;
            for (int i = 1; i + lag <= n; ++i) products += (x[i] - mean) * (x[i + lag] - mean);
            r = products / (n - lag) / variance;
        }
        result.Autocorrelation[lag - 1] = r;
        result.MaxAutocorrelation = std::max(result.MaxAutocorrelation.value_or(0), std::fabs(r));
    }

    if (regularity == RegularityIndexWanted::Yes)
        result.RegularityIndex = GetRegularityIndex(state);
    return result;
}

// The 2L - 1 sequences y of a window are taken in circular slots: slot s (0 .. L-1) holds the
// response of the window at a position congruent to s modulo L. The cyclic shift of w by d
// pairs slot s with slot s + d, and the reverse shifted by d pairs slots whose sum is congruent
// to L - 1 - d plus twice the window's start: so the dyad tables of the next window differ from
// those of this one only in the two dyads of the slot whose response leaves (the slot of the
// window's start), which takes the response that enters. Each table is thus counted once, for the
// first window, and updated by two dyads per further window: 2L - 1 tables of L + 4r steps
// rather than (r + 1)(2L - 1)L.
std::optional<double> GetRegularityIndex(const SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    const int k2 = k * k;
    if (n < k2) return std::nullopt;
    const int r = n % k2;
    const int length = n - r;
    const int expected = length / k2;
    const std::int16_t* x = state.CodedSequence.data();  // x[1] .. x[n]

    std::vector<long> largest(static_cast<std::size_t>(r) + 1, 0);  // of sum c^2, per window
    std::vector<int> table(static_cast<std::size_t>(k2));
    std::vector<std::int16_t> slots(static_cast<std::size_t>(length));
    long squares = 0;
    auto add = [&](int a, int b) { squares += 2L * table[(a - 1) * k + (b - 1)]++ + 1; };
    auto remove = [&](int a, int b) { squares -= 2L * --table[(a - 1) * k + (b - 1)] + 1; };

    // Tables 1 .. L-1: cyclic shifts by d; tables L .. 2L-1: the reverse with the slot sum g.
    for (int t = 1; t < 2 * length; ++t) {
        const bool shift = t < length;
        const int d = shift ? t : 0;
        const int g = shift ? 0 : t - length;
        auto partner = [&](int s) {  // the slot paired with slot s as its y
            const int p = shift ? s + d : g - s;
            return p >= length ? p - length : (p < 0 ? p + length : p);
        };
        auto partnerOf = [&](int s) {  // the slot whose y is slot s
            if (!shift) return partner(s);
            const int p = s - d;
            return p < 0 ? p + length : p;
        };
        std::copy(x + 1, x + 1 + length, slots.begin());
        std::fill(table.begin(), table.end(), 0);
        squares = 0;
        for (int s = 0; s < length; ++s) add(slots[s], slots[partner(s)]);
        largest[0] = std::max(largest[0], squares);
        for (int start = 0; start < r; ++start) {
            const int s = start;  // start < r < k^2 <= L: the slot of the leaving response
            const int entering = x[1 + start + length];
            const int p = partner(s);
            if (p == s) {
                remove(slots[s], slots[s]);
                slots[s] = static_cast<std::int16_t>(entering);
                add(slots[s], slots[s]);
            } else {
                const int q = partnerOf(s);
                remove(slots[s], slots[p]);
                remove(slots[q], slots[s]);
                slots[s] = static_cast<std::int16_t>(entering);
                add(slots[s], slots[p]);
                add(slots[q], slots[s]);
            }
            largest[start + 1] = std::max(largest[start + 1], squares);
        }
    }

    // sum (c - e)^2 = sum c^2 - 2e sum c + k^2 e^2 = sum c^2 - eL, all whole numbers.
    const double eL = static_cast<double>(expected) * length;
    const double norm = std::sqrt(static_cast<double>(length - expected) * (length - expected) +
                                  static_cast<double>(k2 - 1) * expected * expected);
    double total = 0;
    for (long value : largest) total += std::sqrt(static_cast<double>(value) - eL) / norm;
    return total / (r + 1);
}

}  // namespace sequora

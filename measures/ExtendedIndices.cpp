#include "measures/ExtendedIndices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sequora {

namespace {

// The entropy -sum p log2 p of blocks, from how many distinct blocks occur how often. Blocks
// with the same count share one term, so that a thousand distinct blocks cost a few logarithms
// (one per count that occurs) rather than a thousand; the terms are added by ascending count.
class BlockEntropySum {
public:
    BlockEntropySum() : m_blocks(kMaxSampleSize + 2, 0) {}
    // `blocks` distinct blocks occur `count` times each.
    void add(int count, int blocks = 1) {
        m_blocks[count] += blocks;
        m_largest = std::max(m_largest, count);
    }
    // A block that occurred `count` (at least 1) times occurs once more. The callers count the
    // blocks seen for the first time themselves and add them at the end, so that a thousand
    // distinct blocks do not wait on one another's increment of the same cell.
    void raise(int count) {
        --m_blocks[count];
        add(count + 1);
    }
    // The entropy of `blocks` blocks whose counts were given; forgets the counts.
    double take(int blocks) {
        double sum = 0;
        for (int count = 1; count <= m_largest; ++count) {
            if (m_blocks[count] == 0) continue;
            const double p = static_cast<double>(count) / blocks;
            sum += m_blocks[count] * (p * std::log2(p));
            m_blocks[count] = 0;
        }
        m_largest = 0;
        return sum == 0 ? 0.0 : -sum;
    }

private:
    std::vector<int> m_blocks;  // cell c: the number of distinct blocks that occur c times
    int m_largest = 0;
};

// Counts of the distinct triplets of a sequence: open addressing over at least twice as many
// slots as there are triplets, emptied after each use through the list of the slots taken.
class TripletCounts {
public:
    static constexpr int kBits = 11;  // 2048 slots for at most 998 triplets
    TripletCounts() : m_slots(1u << kBits) {}

    void add(std::int32_t key) {
        std::uint32_t slot = (static_cast<std::uint32_t>(key) * 2654435761u) >> (32 - kBits);
        for (;;) {
            Slot& entry = m_slots[slot];
            if (entry.key == key) {
                ++entry.count;
                return;
            }
            if (entry.key == kEmpty) {
                entry = Slot{key, 1};
                m_taken.push_back(slot);
                return;
            }
            slot = (slot + 1) & ((1u << kBits) - 1);
        }
    }
    // Adds the count of every distinct triplet to `entropy`; leaves the table empty.
    void takeCounts(BlockEntropySum& entropy) {
        int once = 0;  // most triplets occur once: counted here rather than one by one
        for (std::uint32_t slot : m_taken) {
            Slot& entry = m_slots[slot];
            if (entry.count == 1)
                ++once;
            else
                entropy.add(entry.count);
            entry = Slot{};
        }
        if (once > 0) entropy.add(1, once);
        m_taken.clear();
    }

private:
    static constexpr std::int32_t kEmpty = -1;
    struct Slot {
        std::int32_t key = kEmpty;
        std::int32_t count = 0;
    };
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_taken;
};

// Working tables kept between sequences: the pair table is left with every cell 0.
struct ExtendedWorkspace {
    std::vector<std::int16_t> pairs;  // (a - 1) * k + (b - 1)
    std::vector<int> pairsTaken;
    std::vector<int> frequencies;
    std::vector<int> inBlock;  // the poker blocks' counts, 0 between blocks
    TripletCounts triplets;
    BlockEntropySum entropy;
};

}  // namespace

ExtendedIndices GetExtendedIndices(const SharedState& state, RegularityIndexWanted regularity) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    const std::int16_t* x = state.CodedSequence.data();  // x[1] .. x[n]
    ExtendedIndices result;

    thread_local ExtendedWorkspace work;
    const std::size_t cells = static_cast<std::size_t>(k) * k;
    if (work.pairs.size() < cells) work.pairs.assign(cells, 0);
    work.frequencies.assign(static_cast<std::size_t>(k) + 1, 0);
    std::int16_t* pairs = work.pairs.data();
    int* frequencies = work.frequencies.data();
    std::vector<int>& taken = work.pairsTaken;
    BlockEntropySum& entropy = work.entropy;

    // The circular pair table with its sum of squares, repetitions and series: first the pairs
    // x_i x_(i+1), i < n, which are the blocks of order 2, then the pair that closes the circle.
    std::int64_t pairSquares = 0;
    int repetitions = 0;
    int series = 0;
    auto countPair = [&](int a, int b) {
        const int cell = (a - 1) * k + (b - 1);
        const int count = pairs[cell]++;
        if (count == 0) taken.push_back(cell);
        pairSquares += 2 * count + 1;
        const int distance = a > b ? a - b : b - a;
        repetitions += distance == 0;
        series += distance == 1 || (distance == k - 1 && distance != 0);
        return count;
    };
    for (int i = 1; i < n; ++i) {
        ++frequencies[x[i]];
        const int count = countPair(x[i], x[i + 1]);
        if (count > 0) entropy.raise(count);
    }
    ++frequencies[x[n]];
    if (n >= 2) {
        entropy.add(1, static_cast<int>(taken.size()));
        result.BlockEntropy[1] = entropy.take(n - 1);
    }
    countPair(x[n], x[1]);
    result.DigramRepetitions = n - static_cast<int>(taken.size());
    result.Repetitions = repetitions;
    result.Series = series;
    for (int cell : taken) pairs[cell] = 0;
    taken.clear();
    // The variances are whole numbers over a whole divisor, as sum (c - n/m)^2 / m
    // = (m sum c^2 - n^2) / m^2 for m cells holding n in all: one rounding, no cancellation.
    const std::int64_t n2 = static_cast<std::int64_t>(n) * n;
    const std::int64_t m = static_cast<std::int64_t>(cells);
    result.ClusterRatio = static_cast<double>(m * pairSquares - n2) / static_cast<double>(m * m);

    std::int64_t frequencySquares = 0;
    for (int a = 1; a <= k; ++a) {
        frequencySquares += static_cast<std::int64_t>(frequencies[a]) * frequencies[a];
        if (frequencies[a] > 0) entropy.add(frequencies[a]);
    }
    result.FrequencyVariance =
        static_cast<double>(k * frequencySquares - n2) / static_cast<double>(k * k);
    result.BlockEntropy[0] = entropy.take(n);

    if (n >= 3) {
        for (int i = 1; i + 2 <= n; ++i)
            work.triplets.add(((x[i] - 1) * k + (x[i + 1] - 1)) * k + (x[i + 2] - 1));
        work.triplets.takeCounts(entropy);
        result.BlockEntropy[2] = entropy.take(n - 2);
    }

    // Each block counted into a table of the alternatives, read and emptied again.
    std::vector<int>& inBlock = work.inBlock;
    if (inBlock.size() < static_cast<std::size_t>(k) + 1) inBlock.assign(k + 1, 0);
    for (int block = 0; block + 5 <= n; block += 5) {
        const std::int16_t* five = x + block + 1;
        for (int p = 0; p < 5; ++p) ++inBlock[five[p]];
        bool pair = false;
        for (int p = 0; p < 5; ++p) pair |= inBlock[five[p]] == 2;
        for (int p = 0; p < 5; ++p) inBlock[five[p]] = 0;
        result.PokerScore += pair;
    }

    // Autocorrelations from whole sums: with T = sum x, the mean m = T / n, and for the lag t
    // S = sum x_i x_(i+t), A = sum x_i and B = sum x_(i+t) over i = 1 .. n - t,
    //   n^2 sum (x_i - m)(x_(i+t) - m) = n^2 S - n T (A + B) + (n - t) T^2 = Q,
    //   n^2 sum (x_i - m)^2 = n (sum x^2) - T^2 times n = V n,
    // so r(t) = [Q / n^2 / (n - t)] / [V / n^2] = Q / ((n - t) V), every sum exact in 64 bits
    // (each below 10^14 for n <= 1000 and codes <= 150).
    std::int64_t total = 0;
    std::int64_t totalSquares = 0;
    std::array<std::int64_t, 4> lagged{};  // S for the lags 1..3
    for (int i = 1; i <= n; ++i) {
        const std::int64_t value = x[i];
        total += value;
        totalSquares += value * value;
    }
    for (int i = 1; i + 3 <= n; ++i) {
        const std::int64_t value = x[i];
        lagged[1] += value * x[i + 1];
        lagged[2] += value * x[i + 2];
        lagged[3] += value * x[i + 3];
    }
    for (int i = std::max(1, n - 2); i < n; ++i)  // the last products of the lags 1 and 2
        for (int lag = 1; i + lag <= n && lag <= 2; ++lag) lagged[lag] += x[i] * x[i + lag];
    const std::int64_t variance = n * totalSquares - total * total;  // n^2 times the variance
    std::int64_t head = 0;                                           // x_1 + .. + x_t
    std::int64_t tail = 0;                                           // x_(n-t+1) + .. + x_n
    for (int lag = 1; lag <= 3 && lag < n; ++lag) {
        head += x[lag];
        tail += x[n - lag + 1];
        double r = 1;
        if (variance != 0) {
            const std::int64_t q = n2 * lagged[lag] -
                                   n * total * ((total - tail) + (total - head)) +
                                   (n - lag) * total * total;
            r = static_cast<double>(q) /
                (static_cast<double>(n - lag) * static_cast<double>(variance));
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

#include "measures/ExtendedIndices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace sequora {

namespace {

// The entropy -sum p log2 p of blocks, from how many distinct blocks occur how often. Blocks
// with the same count share one term, so that a thousand distinct blocks cost a few logarithms
// (one per count that occurs) rather than a thousand; the terms are added by ascending count.
class BlockEntropySum {
public:
    BlockEntropySum() : m_blocks(kMaxSampleSize + 2, 0), m_raised(kMaxSampleSize + 2, 0) {}

    // Gathers the counts of distinct blocks, read from `count(i)` for i < distinct. The blocks
    // that occur once, the common case, are only counted, so that their additions do not wait
    // on one another's increment of one cell.
    template <class Count>
    void gather(int distinct, Count&& count) {
        for (int i = 0; i < distinct; ++i) {
            const int c = count(i);
            if (c == 1) {
                ++m_once;
            } else {
                ++m_blocks[c];
                m_largest = std::max(m_largest, c);
            }
        }
    }
    // Or, while the blocks are counted: the cells of the raises by prior count, for the caller to
    // increment where a block that had occurred c >= 1 times occurs once more. Of the blocks
    // that reached a count c, those that also reached c + 1 are the raises from c, so that
    // reached(c) - raised(c) blocks end at c, with reached(1) the number of distinct blocks.
    int* raisedCells() { return m_raised.data(); }
    // Turns the raises into counts: `distinct` blocks in all, none raised from above `largest`.
    // Returns the sum of the squares of the blocks' counts.
    std::int64_t endRaises(int distinct, int largest) {
        std::int64_t squares = 0;
        int reached = distinct;
        for (int count = 1; count <= largest + 1; ++count) {
            const int further = m_raised[count];
            m_blocks[count] += reached - further;
            squares += static_cast<std::int64_t>(reached - further) * count * count;
            m_raised[count] = 0;
            reached = further;
        }
        m_largest = std::max(m_largest, largest + 1);
        return squares;
    }
    // Blocks that occur once each.
    void addOnce(int blocks) { m_once += blocks; }
    // The entropy of `blocks` blocks whose counts were given; forgets the counts.
    double take(int blocks) {
        m_blocks[1] += m_once;
        if (m_once > 0) m_largest = std::max(m_largest, 1);
        m_once = 0;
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
    std::vector<int> m_raised;  // cell c: the number of raises from c to c + 1
    int m_once = 0;
    int m_largest = 0;
};

// Counts of the triplets by key: for keys below kDirect straight in a table (emptied whole after
// each use), above in open addressing over at least twice as many slots as there are triplets
// (emptied through the list of the slots taken).
class TripletCounts {
public:
    static constexpr int kDirect = 4096;  // the triplets of up to 15 alternatives
    static constexpr int kBits = 11;      // 2048 slots for at most 998 triplets
    TripletCounts() : m_direct(kDirect, 0), m_slots(1u << kBits), m_taken(kMaxSampleSize) {}

    // Counts the triplets of keys[0 .. count-1] and gives their counts to `entropy`. With
    // `direct`, every key is below `keyLimit` <= kDirect. Otherwise a triplet i for which
    // unique(i) holds is known to occur once and is not looked up.
    template <class Unique>
    void countInto(const int* keys, int count, bool direct, int keyLimit, BlockEntropySum& entropy,
                   Unique&& unique) {
        int* taken = m_taken.data();
        int distinct = 0;
        if (direct) {
            std::int16_t* table = m_direct.data();
            for (int i = 0; i < count; ++i) {
                taken[distinct] = keys[i];
                distinct += table[keys[i]]++ == 0;
            }
            entropy.gather(distinct, [&](int i) { return table[taken[i]]; });
            std::fill_n(table, keyLimit, std::int16_t{0});  // a few kilobytes at most
            return;
        }
        Slot* slots = m_slots.data();
        int once = 0;
        for (int i = 0; i < count; ++i) {
            if (unique(i)) {
                ++once;
                continue;
            }
            const std::int32_t key = keys[i];
            std::uint32_t slot = (static_cast<std::uint32_t>(key) * 2654435761u) >> (32 - kBits);
            while (slots[slot].key != key && slots[slot].key != kEmpty)
                slot = (slot + 1) & ((1u << kBits) - 1);
            if (slots[slot].count++ == 0) {
                slots[slot].key = key;
                taken[distinct++] = static_cast<int>(slot);
            }
        }
        entropy.gather(distinct, [&](int i) { return slots[taken[i]].count; });
        entropy.addOnce(once);
        for (int i = 0; i < distinct; ++i) slots[taken[i]] = Slot{};
    }

private:
    static constexpr std::int32_t kEmpty = -1;
    struct Slot {
        std::int32_t key = kEmpty;
        std::int32_t count = 0;
    };
    std::vector<std::int16_t> m_direct;
    std::vector<Slot> m_slots;
    std::vector<int> m_taken;
};

// Working tables kept between sequences, every cell 0 (or empty) between them.
struct ExtendedWorkspace {
    std::vector<std::int16_t> pairs;                                      // (a, b) in a * k + b
    std::vector<int> pairsTaken = std::vector<int>(kMaxSampleSize);       // the cells in use
    std::vector<int> keys = std::vector<int>(kMaxSampleSize + 1);         // cell of pair i
    std::vector<int> tripletKeys = std::vector<int>(kMaxSampleSize + 1);  // of triplet i
    std::vector<int> frequencies;
    std::vector<int> inBlock;  // the poker blocks' counts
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
    // The pair (a, b) in cell a * k + b: cells k + 1 .. k^2 + k of k^2 + k + 1.
    const std::size_t cells = static_cast<std::size_t>(k) * k;
    const std::size_t span = cells + k + 1;
    if (work.pairs.size() < span) work.pairs.assign(span, 0);
    work.frequencies.assign(static_cast<std::size_t>(k) + 1, 0);
    std::int16_t* pairs = work.pairs.data();
    int* frequencies = work.frequencies.data();
    int* taken = work.pairsTaken.data();
    int* keys = work.keys.data();
    BlockEntropySum& entropy = work.entropy;

    // The pairs x_i x_(i+1), i < n, which are the blocks of order 2, into the pair table; the
    // pair that closes the circle joins the circular table's figures afterwards.
    int* raised = entropy.raisedCells();
    int distinct = 0;
    int largest = 0;
    for (int i = 1; i < n; ++i) {
        const int cell = x[i] * k + x[i + 1];
        keys[i] = cell;
        ++frequencies[x[i]];
        taken[distinct] = cell;
        const int count = pairs[cell]++;
        distinct += count == 0;
        if (count > 0) {
            ++raised[count];
            largest = std::max(largest, count);
        }
    }
    ++frequencies[x[n]];
    std::int64_t pairSquares = entropy.endRaises(distinct, largest);  // sum of c^2, i < n
    const double pairEntropy = entropy.take(n - 1);
    if (n >= 2) result.BlockEntropy[1] = pairEntropy;

    if (n >= 3) {
        // A triplet's key is its leading pair's cell times k plus its last code; a triplet whose
        // leading pair occurs once occurs once itself.
        int* triplets = work.tripletKeys.data();
        for (int i = 1; i + 2 <= n; ++i) triplets[i] = keys[i] * k + x[i + 2];
        const int keyLimit = (static_cast<int>(span) - 1) * k + k + 1;
        work.triplets.countInto(triplets + 1, n - 2, keyLimit <= TripletCounts::kDirect, keyLimit,
                                entropy, [&](int i) { return pairs[keys[i + 1]] == 1; });
        result.BlockEntropy[2] = entropy.take(n - 2);
    }

    const int closingCount = pairs[x[n] * k + x[1]];
    // Repetitions are the diagonal; series the cells beside it and the two corners (1, k) and
    // (k, 1), which for k = 2 are the cells beside the diagonal themselves.
    const int closingDistance = std::abs(x[n] - x[1]);
    int repetitions = closingDistance == 0;
    int series = closingDistance == 1 || (closingDistance == k - 1 && k > 2);
    for (int a = 1; a <= k; ++a) repetitions += pairs[a * k + a];
    for (int a = 1; a < k; ++a) series += pairs[a * k + a + 1] + pairs[(a + 1) * k + a];
    if (k > 2) series += pairs[k + k] + pairs[k * k + 1];
    // Emptied whole where that is quicker than cell by cell.
    if (span <= 8u * static_cast<std::size_t>(distinct))
        std::fill_n(pairs, span, std::int16_t{0});
    else
        for (int t = 0; t < distinct; ++t) pairs[taken[t]] = 0;
    pairSquares += 2 * closingCount + 1;
    distinct += closingCount == 0;
    result.DigramRepetitions = n - distinct;
    result.Repetitions = repetitions;
    result.Series = series;
    // The variances are whole numbers over a whole divisor, as sum (c - n/m)^2 / m
    // = (m sum c^2 - n^2) / m^2 for m cells holding n in all: one rounding, no cancellation.
    const std::int64_t n2 = static_cast<std::int64_t>(n) * n;
    const std::int64_t m = static_cast<std::int64_t>(cells);
    result.ClusterRatio = static_cast<double>(m * pairSquares - n2) / static_cast<double>(m * m);

    std::int64_t frequencySquares = 0;
    for (int a = 1; a <= k; ++a)
        frequencySquares += static_cast<std::int64_t>(frequencies[a]) * frequencies[a];
    result.FrequencyVariance =
        static_cast<double>(k * frequencySquares - n2) / static_cast<double>(k * k);
    int used = 0;  // the alternatives that occur, moved to the front
    for (int a = 1; a <= k; ++a)
        if (frequencies[a] > 0) frequencies[used++] = frequencies[a];
    entropy.gather(used, [&](int i) { return frequencies[i]; });
    result.BlockEntropy[0] = entropy.take(n);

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
    //   n^2 sum (x_i - m)^2 = n (n sum x^2 - T^2) = n V,
    // so r(t) = [Q / n^2 / (n - t)] / [V / n^2] = Q / ((n - t) V). The sums of the codes and of
    // their products fit 32 bits (below 2.3 * 10^7 for n <= 1000 and codes <= 150), which lets
    // the compiler add them several at a time; Q and V are formed in 64 bits, exactly.
    int total = 0;
    int totalSquares = 0;
    std::array<int, 4> lagged{};  // S for the lags 1..3
    for (int i = 1; i <= n; ++i) {
        total += x[i];
        totalSquares += x[i] * x[i];
    }
    for (int lag = 1; lag <= 3; ++lag) {
        int products = 0;
        for (int i = 1; i + lag <= n; ++i) products += x[i] * x[i + lag];
        lagged[lag] = products;
    }
    const std::int64_t t = total;
    const std::int64_t variance = n * static_cast<std::int64_t>(totalSquares) - t * t;  // n^2 v
    std::int64_t head = 0;  // x_1 + .. + x_t
    std::int64_t tail = 0;  // x_(n-t+1) + .. + x_n
    for (int lag = 1; lag <= 3 && lag < n; ++lag) {
        head += x[lag];
        tail += x[n - lag + 1];
        double r = 1;
        if (variance != 0) {
            const std::int64_t q =
                n2 * lagged[lag] - n * t * ((t - tail) + (t - head)) + (n - lag) * t * t;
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

#include "measures/ExtendedIndices.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/PerThread.h"
#include "measures/kernels/Kernels.h"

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

    SEQUORA_PER_THREAD(ExtendedWorkspace, work);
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
// first window, and updated by two dyads per further window.
//
// Two symmetries halve the counting. The shift by L - d pairs the same slots as the shift by d
// in the other order: its table is the transpose, with the same sum of squares, in every
// window; so only the shifts 1 .. L/2 are counted. A reverse pairs slot s with slot g - s and
// slot g - s with s: its table is symmetric, c[a][b] = o[a][b] + o[b][a] (plus the slots
// paired with themselves on the diagonal) for the counts o of one slot of each pair; so half of
// its slots are counted. The sums of squares are whole numbers, the same whatever the order of
// counting, so every value keeps its bits.
namespace {

struct RegularityWorkspace {
    std::vector<int> row;        // (x_(s+1) - 1) k for the n positions s = 0 .. n-1
    std::vector<int> code;       // x_(s+1) - 1 for s = 0 .. n-1
    std::vector<int> column;     // x_(s+1) - 1 for s = 0 .. 2L-1, the first window twice
    std::vector<int> reverse;    // x_(L-s) - 1 for s = 0 .. L-1: the first window backwards
    std::vector<int> table;      // k^2 cells (a, b) at a k + b and three more k^2 for counting,
                                 // every cell 0 between tables
    std::vector<int> half;       // the counts o of a reverse, as many cells, 0 between tables
    std::vector<int> self;       // per alternative, the slots of a reverse paired with themselves
    std::vector<int> follow;     // kFollowBatch tables of k^2 cells waiting to be followed
    std::vector<int> halfCells;  // (a, b) at a k + b: the cell (min, max) a reverse keeps
    std::vector<long> largest;   // of sum c^2, per window
};

// The tables followed through the windows 1 .. r a batch of consecutive offsets at a time, so
// that the updates of different tables overlap in the processor. Slot s of
// window `start` holds x_(s+1) if s >= start and x_(s+1+L) if it has already been replaced: so
// a shift by d, in every window, pairs the leaving response x_(start+1) with x_(start+1+d) and
// is paired from x_(start+1-d+L), with no slot codes to keep. `codes` holds x_(s+1) - 1 and
// `rows` (x_(s+1) - 1) k for s = 0 .. n-1; table j of `tables` is the first window's table of
// the offset first + j (a shift by d, or a reverse with the slot sum g), with the sum of
// squares squaresOf[j]. Keeps the largest sum of squares of each window.
constexpr int kFollowBatch = 8;

template <bool Reverse, int Count>
void FollowBatch(int* tables, int k, int first, const long* squaresOf, const int* codes,
                 const int* rows, const int* halfCells, int r, int length, long* largest) {
    // Below L^2 <= 10^6: int suffices, and saves the widenings.
    int squares[Count];
    long best = 0;
    for (int j = 0; j < Count; ++j) {
        squares[j] = static_cast<int>(squaresOf[j]);
        best = std::max(best, squaresOf[j]);
    }
    largest[0] = std::max(largest[0], best);
    // A reverse with the slot sum g pairs the leaving slot with slot g - start, whose response
    // is at start + ((g - 2 start) mod L) in `codes` (the slots before the window's start
    // already hold the responses that entered): `ahead` is (first - 2 start) mod L.
    int ahead = first % length + 2;
    for (int start = 0; start < r; ++start) {
        ahead -= 2;
        if (ahead < 0) ahead += length;
        const int u = codes[start];           // leaving
        const int v = codes[start + length];  // entering
        if (u != v) {
            const int uRow = rows[start];
            const int vRow = rows[start + length];
            best = 0;
#pragma GCC unroll 8
            for (int j = 0; j < Count; ++j) {
                int* table = tables + j * k * k;
                int sum = squares[j];
                if constexpr (Reverse) {
                    int m = ahead + j;
                    if (m >= length) m -= length;
                    if (m == 0) {
                        // The leaving slot paired with itself: one dyad on the diagonal.
                        sum += 2 * (table[vRow + v]++ - --table[uRow + u]);
                        squares[j] = sum;
                        best = std::max(best, static_cast<long>(sum));
                        continue;
                    }
                    // A reverse's table is symmetric: the dyads (u, b) and (b, u) leave
                    // together and (v, b) and (b, v) enter together, so only the cell on or
                    // above the diagonal is kept (halfCells), two dyads at a time (two counts on
                    // the diagonal, one each beside it and its mirror cell).
                    const int b = codes[start + m];
                    int* leave = table + halfCells[uRow + b];
                    int* enter = table + halfCells[vRow + b];  // another cell, as u != v
                    const int leaveStep = 1 + (u == b);
                    const int enterStep = 1 + (v == b);
                    const int left = *leave;
                    const int entered = *enter;
                    sum += 4 * (entered - left) + 2 * (leaveStep + enterStep);
                    *leave = left - leaveStep;
                    *enter = entered + enterStep;
                } else {
                    auto remove = [&](int cell) { sum -= 2 * --table[cell] + 1; };
                    auto add = [&](int cell) { sum += 2 * table[cell]++ + 1; };
                    const int b = codes[start + first + j];
                    const int aRow = rows[start - first - j + length];
                    remove(uRow + b);
                    remove(aRow + u);
                    add(vRow + b);
                    add(aRow + v);
                }
                squares[j] = sum;
                best = std::max(best, static_cast<long>(sum));
            }
        }
        largest[start + 1] = std::max(largest[start + 1], best);
    }
}

// The tables of few alternatives as bit counts, 512 slots at a time: c[a][b] is the number of
// slots in both the bit set of the slots holding a and the bit set of the slots whose y is b.
// Rows of `words` 64-bit words, a multiple of 8 (one or two vectors, as L <= 1000).
//
// The cells are counted in tiles of eight, a few rows by a few columns, by the kernel of the
// processor's path (measures/kernels/), where it has one.
struct SlotBits {
    int words = 0;
    int doubledWords = 0;
    int stride = 0;  // of `counts`: k + 8 cells a row
    // Rows 0 .. k-1: the slots holding each alternative; rows k .. k+7 stay empty.
    std::vector<std::uint64_t> bits;
    // The bit sets that y is drawn from, each twice in a row (bit t for slot t mod L), so that
    // the y of the table at offset e, slot s holding the code of slot s + e, is the row read from
    // bit e on: first the forward rows, then the reversed ones.
    std::vector<std::uint64_t> doubled;
    // A block of columns column .. column + width - 1 (tiles `columns` wide, the columns past
    // the width read as empty), counted for its rows (padded to whole tiles with rows that
    // weigh 0). For a shift every (a, b) below k - 1; for a reverse, whose table is
    // symmetric, the blocks cover a <= b below k, and the weights leave out the cells below the
    // diagonal and count those beside it twice. The cells of the last alternative of a shift
    // follow from the frequencies, and so does a reverse's corner.
    struct Block {
        int column = 0, width = 0, columns = 0;
        int rowBegin = 0, rows = 0;  // rows rowBegin .. rows-1
        int weights = 0;             // index of the block's first tile's eight weights
        // The kernel's view of the block and its count of it.
        kernels::BitBlock view;
        kernels::BitBlockCount count = nullptr;
    };
    std::vector<Block> shift, reverse;
    std::vector<long long> weights;
    std::vector<long long> counts;  // cell (a, b) at a x stride + b
    std::vector<int> frequency;     // of each alternative in the slots
    std::vector<int> sums;
};

// Prepares `slots` for the first window's slot codes column[0 .. L-1] and its reverse.
void PrepareSlotBits(SlotBits& slots, const kernels::Table& kernel, const int* column,
                     const int* reverse, int length, int k) {
    const int words = (length + 511) / 512 * 8;
    slots.words = words;
    slots.doubledWords = 2 * words + 8;
    slots.stride = k + 8;
    const std::size_t rowCount = static_cast<std::size_t>(k) + 8;
    slots.bits.assign(rowCount * words, 0);
    slots.doubled.assign(2 * (static_cast<std::size_t>(k) + 1) * slots.doubledWords, 0);
    std::uint64_t* forward = slots.doubled.data();
    std::uint64_t* backward = forward + (static_cast<std::size_t>(k) + 1) * slots.doubledWords;
    auto set = [](std::uint64_t* row, int bit) { row[bit >> 6] |= std::uint64_t{1} << (bit & 63); };
    for (int s = 0; s < length; ++s) {
        const int a = column[s];
        set(slots.bits.data() + static_cast<std::size_t>(a) * words, s);
        std::uint64_t* ahead = forward + static_cast<std::size_t>(a) * slots.doubledWords;
        set(ahead, s);
        set(ahead, s + length);
        std::uint64_t* back = backward + static_cast<std::size_t>(reverse[s]) * slots.doubledWords;
        set(back, s);
        set(back, s + length);
    }
    // The blocks: eight columns at a time, the rest in the narrowest tile that holds it. A
    // shift counts the rows and columns below k - 1; a reverse the rows below k - 1 up to the
    // block's last column, and every column.
    slots.weights.clear();
    // A block of `width` columns from c0 for the rows from .. to-1 (a multiple of the tile's
    // rows past `from`, the rest weighing 0).
    auto add = [&](std::vector<SlotBits::Block>& list, bool symmetric, int c0, int width, int from,
                   int to) {
        SlotBits::Block block;
        block.column = c0;
        block.width = width;
        block.columns = width > 4 ? 8 : width > 2 ? 4 : width;
        block.count = kernel.bitBlockCount(words, block.columns);
        const int tileRows = 8 / block.columns;
        block.rowBegin = from;
        block.rows = from + (to - from + tileRows - 1) / tileRows * tileRows;
        block.weights = static_cast<int>(slots.weights.size());
        for (int first = from; first < block.rows; first += tileRows)
            for (int r = 0; r < tileRows; ++r)
                for (int c = 0; c < block.columns; ++c) {
                    const int a = first + r;
                    const int b = c0 + c;
                    long long weight = 0;
                    if (a < to && c < width) weight = !symmetric ? 1 : a < b ? 2 : a == b ? 1 : 0;
                    slots.weights.push_back(weight);
                }
        list.push_back(block);
    };
    // Eight columns at a time, the rest in the narrowest tile that holds it. A shift counts
    // every row and column below k - 1. A reverse counts the rows below k - 1 up to the
    // diagonal, and every column: an eight-wide block takes its upper half of rows on all its
    // columns and its lower half on its last four only, which leaves out most of the cells
    // below the diagonal.
    auto blocks = [&](std::vector<SlotBits::Block>& list, bool symmetric) {
        list.clear();
        const int columns = symmetric ? k : k - 1;
        for (int c0 = 0; c0 < columns; c0 += 8) {
            const int width = std::min(8, columns - c0);
            if (!symmetric) {
                add(list, false, c0, width, 0, k - 1);
            } else if (width < 8) {
                add(list, true, c0, width, 0, std::min(k - 1, c0 + width));
            } else {
                add(list, true, c0, 8, 0, std::min(k - 1, c0 + 4));
                if (c0 + 4 < k - 1) add(list, true, c0 + 4, 4, c0 + 4, std::min(k - 1, c0 + 8));
            }
        }
    };
    blocks(slots.shift, false);
    blocks(slots.reverse, true);
    // The rows of a tile past the block's rows (the last alternative's, or the empty ones
    // after it) have weight 0, and their counts, as those below a reverse's diagonal, are never
    // read.
    slots.counts.assign(rowCount * slots.stride, 0);
    slots.frequency.assign(static_cast<std::size_t>(k), 0);
    for (int s = 0; s < length; ++s) ++slots.frequency[column[s]];
    slots.sums.resize(static_cast<std::size_t>(k));
    for (std::vector<SlotBits::Block>* list : {&slots.shift, &slots.reverse}) {
        for (SlotBits::Block& block : *list) {
            kernels::BitBlock& view = block.view;
            view.bits = slots.bits.data();
            view.weights = slots.weights.data() + block.weights;
            view.counts = slots.counts.data();
            view.words = slots.words;
            view.doubledWords = slots.doubledWords;
            view.stride = slots.stride;
            view.column = block.column;
            view.width = block.width;
            view.columns = block.columns;
            view.rowBegin = block.rowBegin;
            view.rows = block.rows;
        }
    }
}

// The table of the y at `offset` (a shift, or a reverse when `reversed`): gives its sum of
// squares and, with `fill`, writes its k x k cells into `table` (a reverse's symmetric table
// only on and above the diagonal). Each row and each column of
// the table sums to the frequency of its alternative, which gives the cells of the last one.
long CountTableBits(SlotBits& slots, int offset, bool reversed, int k, bool fill, int* table) {
    const std::uint64_t* doubled =
        slots.doubled.data() +
        (reversed ? (static_cast<std::size_t>(k) + 1) * slots.doubledWords : 0);
    long squares = 0;
    for (const SlotBits::Block& block : reversed ? slots.reverse : slots.shift)
        squares += block.count(block.view, doubled, offset);
    const long long* counts = slots.counts.data();
    const int stride = slots.stride;
    const int* frequency = slots.frequency.data();
    int* sums = slots.sums.data();  // of the counted cells of each column of a shift
    int corner = frequency[k - 1];
    if (!reversed) {
        std::fill_n(sums, k - 1, 0);
        for (int a = 0; a < k - 1; ++a) {
            long long row = 0;
            for (int b = 0; b < k - 1; ++b) {
                const long long c = counts[a * stride + b];
                row += c;
                sums[b] += static_cast<int>(c);
            }
            const long rest = frequency[a] - row;  // cell (a, k-1)
            squares += rest * rest;
            corner -= static_cast<int>(rest);
        }
        for (int b = 0; b < k - 1; ++b) {
            const long rest = frequency[b] - sums[b];  // cell (k-1, b)
            squares += rest * rest;
        }
    } else {
        for (int a = 0; a < k - 1; ++a) corner -= static_cast<int>(counts[a * stride + k - 1]);
    }
    squares += static_cast<long>(corner) * corner;
    if (fill && reversed) {
        // The cells on and above the diagonal, all that a reverse's table is followed by; the
        // reverse's blocks count the last column too.
        for (int a = 0; a < k - 1; ++a)
            for (int b = a; b < k; ++b) table[a * k + b] = static_cast<int>(counts[a * stride + b]);
        table[(k - 1) * k + k - 1] = corner;
    } else if (fill) {
        int* last = table + (k - 1) * k;
        for (int b = 0; b < k; ++b) last[b] = frequency[b];
        for (int a = 0; a < k - 1; ++a) {
            int rest = frequency[a];
            for (int b = 0; b < k - 1; ++b) {
                const int c = static_cast<int>(counts[a * stride + b]);
                table[a * k + b] = c;
                rest -= c;
                last[b] -= c;
            }
            table[a * k + k - 1] = rest;
            last[k - 1] -= rest;
        }
    }
    return squares;
}

}  // namespace

std::optional<double> GetRegularityIndex(const SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    const int k2 = k * k;
    if (n < k2) return std::nullopt;
    const int r = n % k2;
    const int length = n - r;
    const int expected = length / k2;
    const std::int16_t* x = state.CodedSequence.data();  // x[1] .. x[n]

    SEQUORA_PER_THREAD(RegularityWorkspace, work);
    work.row.resize(static_cast<std::size_t>(n));
    work.code.resize(static_cast<std::size_t>(n));
    work.column.resize(2 * static_cast<std::size_t>(length));
    work.reverse.resize(static_cast<std::size_t>(length));
    work.table.assign(4 * static_cast<std::size_t>(k2), 0);
    work.half.assign(4 * static_cast<std::size_t>(k2), 0);
    work.self.assign(static_cast<std::size_t>(k), 0);
    work.follow.resize(kFollowBatch * static_cast<std::size_t>(k2));
    work.largest.assign(static_cast<std::size_t>(r) + 1, 0);
    if (r > 0) {  // read by the follow alone
        work.halfCells.resize(static_cast<std::size_t>(k2));
        for (int a = 0; a < k; ++a)
            for (int b = 0; b < k; ++b)
                work.halfCells[static_cast<std::size_t>(a) * k + b] =
                    std::min(a, b) * k + std::max(a, b);
    }
    const int* halfCells = work.halfCells.data();
    int* row = work.row.data();
    int* code = work.code.data();
    int* column = work.column.data();
    int* reverse = work.reverse.data();
    int* table = work.table.data();
    int* half = work.half.data();
    int* self = work.self.data();
    long* largest = work.largest.data();
    for (int s = 0; s < n; ++s) {
        code[s] = x[s + 1] - 1;
        row[s] = code[s] * k;
    }
    for (int s = 0; s < length; ++s) {
        column[s] = column[s + length] = x[s + 1] - 1;
        reverse[s] = x[length - s] - 1;
    }

    // The first window's tables wait in `follow` until a batch is full; without windows to
    // follow only their sums of squares count.
    int* follow = work.follow.data();
    int firstOffset = 0;
    long squaresOf[kFollowBatch];
    int waiting = 0;
    auto counted = [&](bool reversed, int offset, long squares) {
        if (r == 0) {
            largest[0] = std::max(largest[0], squares);
            return;
        }
        if (waiting == 0) firstOffset = offset;
        squaresOf[waiting] = squares;
        if (++waiting == kFollowBatch) {
            (reversed ? FollowBatch<true, kFollowBatch>
                      : FollowBatch<false, kFollowBatch>)(follow, k, firstOffset, squaresOf, code,
                                                          row, halfCells, r, length, largest);
            waiting = 0;
        }
    };
    // The last tables of a kind one by one.
    auto followRest = [&](bool reversed) {
        for (int j = 0; j < waiting; ++j)
            (reversed ? FollowBatch<true, 1>
                      : FollowBatch<false, 1>)(follow + static_cast<std::ptrdiff_t>(j) * k2, k,
                                               firstOffset + j, squaresOf + j, code, row, halfCells,
                                               r, length, largest);
        waiting = 0;
    };
    // Where the table counted next is written (when there are windows to follow).
    auto target = [&] { return follow + static_cast<std::ptrdiff_t>(waiting) * k2; };

    // The dyads (row[s], y[s]) of the slots s = from .. to-1 counted into four tables of k^2
    // cells, one for each slot modulo 4, so that successive counts of one cell do not wait on
    // one another; the caller adds them up.
    auto countInto = [k2](int* tables, const int* rows, const int* y, int from, int to) {
        int* t1 = tables + k2;
        int* t2 = t1 + k2;
        int* t3 = t2 + k2;
        int s = from;
        for (; s + 4 <= to; s += 4) {
            ++tables[rows[s] + y[s]];
            ++t1[rows[s + 1] + y[s + 1]];
            ++t2[rows[s + 2] + y[s + 2]];
            ++t3[rows[s + 3] + y[s + 3]];
        }
        for (; s < to; ++s) ++tables[rows[s] + y[s]];
    };

    // With few alternatives the tables are counted 512 slots at a time as bit counts, where the
    // processor has them: the reverse is the shift of the reversed bit sets, its slot s holding
    // the code of slot g - s, which is the reversed slot L - 1 - g + s.
    const kernels::Table& kernel = kernels::Active();
    const bool bitCounts = k <= 20 && kernel.bitBlockCount(8, 8) != nullptr;
    SEQUORA_PER_THREAD(SlotBits, bits);
    if (bitCounts) PrepareSlotBits(bits, kernel, column, reverse, length, k);
    auto countBits = [&](int offset, bool reversed, int* into) {
        return CountTableBits(bits, offset, reversed, k, r > 0, into);
    };

    // Shifts by d = 1 .. L/2; the shift by L - d has the same sum of squares in every window.
    for (int d = 1; d <= length / 2; ++d) {
        int* into = target();
        long squares = 0;
        if (bitCounts) {
            squares = countBits(d, false, into);
        } else {
            countInto(table, row, column + d, 0, length);
            for (int c = 0; c < k2; ++c) {
                const int cell = table[c] + table[k2 + c] + table[2 * k2 + c] + table[3 * k2 + c];
                if (r > 0) into[c] = cell;  // kept only where there are windows to follow
                squares += static_cast<long>(cell) * cell;
            }
            std::fill_n(table, 4 * k2, 0);
        }
        counted(false, d, squares);
    }
    followRest(false);

    // Reverses with the slot sums g = 0 .. L-1. Slot s < g - s of 0 .. g pairs with g - s, slot
    // s of g+1 .. L-1 with g + L - s: in `reverse` the partner of s is at L - 1 - g + s and at
    // s - g - 1, ascending with s.
    for (int g = 0; g < length; ++g) {
        int* into = target();
        long squares = 0;
        if (bitCounts) {
            squares = countBits(length - 1 - g, true, into);
        } else {
            countInto(half, row, reverse + (length - 1 - g), 0, (g + 1) / 2);
            countInto(half, row, reverse - (g + 1), g + 1, (g + length + 1) / 2);
            for (int c = 0; c < k2; ++c)
                half[c] += half[k2 + c] + half[2 * k2 + c] + half[3 * k2 + c];
            if (g % 2 == 0) ++self[column[g / 2]];
            if ((g + length) % 2 == 0) ++self[column[(g + length) / 2]];
            // The cells on and above the diagonal, all that the follow reads.
            for (int a = 0; a < k; ++a) {
                const long diagonal = 2L * half[a * k + a] + self[a];
                if (r > 0) into[a * k + a] = static_cast<int>(diagonal);
                squares += diagonal * diagonal;
                for (int b = a + 1; b < k; ++b) {
                    const int cell = half[a * k + b] + half[b * k + a];
                    if (r > 0) into[a * k + b] = cell;
                    squares += 2L * cell * cell;
                }
            }
            std::fill_n(half, 4 * k2, 0);
            std::fill_n(self, k, 0);
        }
        counted(true, g, squares);
    }
    followRest(true);

    // sum (c - e)^2 = sum c^2 - 2e sum c + k^2 e^2 = sum c^2 - eL, all whole numbers.
    const double eL = static_cast<double>(expected) * length;
    const double norm = std::sqrt(static_cast<double>(length - expected) * (length - expected) +
                                  static_cast<double>(k2 - 1) * expected * expected);
    double total = 0;
    for (long value : work.largest) total += std::sqrt(static_cast<double>(value) - eL) / norm;
    return total / (r + 1);
}

}  // namespace sequora

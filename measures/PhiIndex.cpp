// Phi index of the orders 2 to 7.
//
// For every alternative a the sequence is read as a 0/1 indicator sequence. Every window of m
// successive indicators has a pattern v (the first position is the most significant digit).
// C_m(v, a) counts the windows of length m with pattern v; C_1 are the indicator counts. For
// each order n the observed counts C_n and the expected counts C_(n-1)(s1) x C_(n-1)(s2) /
// C_(n-2)(s3) (s1, s2: the first and last n - 1 digits, s3: the middle n - 2) are totalled in
// a 2 x 2 table by whether the pattern's first and last digits agree.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/PerThread.h"
#include "measures/Measures.h"
#include "measures/kernels/Kernels.h"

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

// The terms of order n read the counts of the windows of length n - 1 and n - 2, and the
// observed totals come from the sequence itself, so the longest windows counted are one
// shorter than the longest order.
constexpr int kLongest = kMaxPhiOrder - 1;
constexpr int kPatterns = 1 << kLongest;  // patterns of a longest window
constexpr int RowOf(int length, int pattern) { return (1 << length) - 1 + pattern; }
constexpr int kRows = RowOf(kLongest + 1, 0);

// Up to this many cells in a row (15 alternatives), the longest windows are counted for every
// alternative at every place; beyond, most occurrences stand alone in their longest windows
// (no other occurrence of the same alternative within kLongest - 1 places), and the counting
// branches on that.
constexpr int kLaneStride = 16;
// From this many cells in a row on, a run clears only the cells it wrote in the rows of the
// longest windows.
constexpr int kListWrites = 80;

// The counts C_m(v, a) of every window length m = 0..6 in one table of rows, row (m, v) at
// 2^m - 1 + v, each row indexed by the alternative: m = 0 is a single row holding N (the
// divisor of order 2), m = 1 the indicator counts (pattern 0: N - f, pattern 1: f), m = 2..6
// the window patterns. Beside each row, a bit set of the alternatives whose count in it is
// above 0.
//
// Only the longest windows are counted from the sequence. A window of length m at p is the
// first m digits of the window of length m + 1 at p, for p = 1..N-m; only the last window of
// length m, at N - m + 1, has no longer window starting with it. So
//   C_m(v, a) = C_(m+1)(2v, a) + C_(m+1)(2v + 1, a) + [the last window of length m has v],
// and the shorter orders follow from the longest by adding pairs of neighbouring rows, all
// alternatives at once. Whole counts, so the order of the additions does not matter.
//
// The longest windows are counted in one of two ways. For few alternatives (countLanes) every
// alternative keeps a shift register of its indicators and four windows at a time are counted
// through a table. For many alternatives (countAlone) one pass over the sequence counts each
// window holding a at the last occurrence q of a in it: with L the pattern of a's occurrences
// in the kLongest places ending at q (q itself the last digit), the window ending j places
// after q has the pattern L << j, cut to kLongest digits, as long as the next occurrence of a
// comes later. So the windows of q are counted when the next occurrence of a (or the end) is
// reached, and the windows without a are the others. An occurrence with no other one of its
// alternative within kLongest - 1 places, clear of both ends, lies alone in each of its
// windows, once in each position: it adds 1 to each of the one-digit patterns, which are
// added for all alternatives at once.
class PhiCounts {
public:
    // Counts every row for the sequence x[1..n] of k alternatives.
    void count(const std::int16_t* x, int n, int k) {
        if (m_k != k) {
            // Rows padded to whole vectors of sixteen cells, the cells beyond k always 0.
            m_stride = (k + 1 + 15) / 16 * 16;
            m_words = (m_stride + 63) / 64;
            // Eight cells more: a dense pattern reads whole vectors of eight from cell 1 on, the
            // cells beyond k being 0.
            m_counts.assign(static_cast<std::size_t>(kRows) * m_stride + 8, 0);
            m_clean = true;
            m_present.assign(static_cast<std::size_t>(kRows) * m_words, 0);
            m_state.assign(static_cast<std::size_t>(m_stride), 0);
            m_alone.assign(static_cast<std::size_t>(m_stride), 0);
            m_withA.assign(static_cast<std::size_t>(m_stride), 0);
            m_all.assign(static_cast<std::size_t>(m_words), 0);
            for (int a = 1; a <= k; ++a) m_all[a / 64] |= std::uint64_t{1} << (a % 64);
            m_k = k;
        }
        m_n = n;
        m_kernels = &kernels::Active();
        if (m_stride >= kListWrites)
            countAlone<true>(x);
        else if (m_stride > kLaneStride)
            countAlone<false>(x);
        else
            countLanes(x);
        derive(x);
    }

    // After the counts are read: clears the cells that countAlone wrote in the rows of more
    // than one digit, so that the next run finds them 0.
    void release() {
        if (m_stride < kListWrites) return;
        std::int16_t* longest = row(RowOf(kLongest, 0));
        for (int i = 0; i < m_writes; ++i) longest[m_written[static_cast<std::size_t>(i)]] = 0;
        m_clean = true;
    }

    const std::int16_t* counts(int r) const {
        return &m_counts[static_cast<std::size_t>(r) * m_stride];
    }
    const std::uint64_t* present(int r) const {
        return &m_present[static_cast<std::size_t>(r) * m_words];
    }
    int words() const { return m_words; }
    int stride() const { return m_stride; }

private:
    std::int16_t* row(int r) { return &m_counts[static_cast<std::size_t>(r) * m_stride]; }
    std::uint64_t* presentRow(int r) { return &m_present[static_cast<std::size_t>(r) * m_words]; }

    // The rows of the longest windows for many alternatives, where most occurrences stand
    // alone: those are only tallied. Per alternative a, m_state holds its last occurrence q so
    // far (0 before the first, bits 0-10), the pattern of its occurrences in q - 5..q (bit j
    // for q - j, bits 11-16) and the number of its occurrences alone so far (from bit 17).
    template <bool listWrites>
    void countAlone(const std::int16_t* x) {
        constexpr unsigned kPlaceBits = 11;
        constexpr unsigned kAloneShift = kPlaceBits + kLongest;
        static_assert(kMaxSampleSize + 1 < (1 << kPlaceBits));
        const int n = m_n;
        const int k = m_k;
        const std::size_t stride = static_cast<std::size_t>(m_stride);
        std::int16_t* longest = row(RowOf(kLongest, 0));
        // For many alternatives only the rows of one digit and the cells listed by the last run
        // need clearing (the row of no digit is written whole); for fewer, all rows are cleared.
        if (m_clean && listWrites) {
            for (int digit = 0; digit < kLongest; ++digit)
                std::fill_n(row(RowOf(kLongest, 1 << digit)), stride, std::int16_t{0});
        } else {
            std::fill_n(longest, kPatterns * stride, std::int16_t{0});
        }
        m_clean = false;
        m_written.resize(static_cast<std::size_t>(kLongest) * (n + k));
        int* written = m_written.data();
        int writes = 0;
        std::uint32_t* state = m_state.data();
        std::int16_t* withA = m_withA.data();
        std::fill_n(state, k + 1, 0u);
        std::fill_n(withA, k + 1, std::int16_t{0});
        // The alternatives that occur, in the order of their first occurrence (kept where there
        // are fewer responses than alternatives): only they have windows to count at the end;
        // the others are in every longest window's pattern 0.
        m_occurring.resize(static_cast<std::size_t>(std::min(n, k)) + 1);
        int* occurring = m_occurring.data();
        int distinct = 0;
        // The next occurrence of a is at p (n + 1: none).
        auto reach = [&](int a, int p) {
            const std::uint32_t s = state[a];
            const int q = static_cast<int>(s & ((1u << kPlaceBits) - 1));
            const int before = static_cast<int>((s >> kPlaceBits) & (kPatterns - 1));
            const int gap = p - q;
            const int after = 1 | ((gap < kLongest ? before << gap : 0) & (kPatterns - 1));
            // The common cases: q alone (clear of both ends and of the other occurrences of
            // a), or no q.
            const bool alone = (before == 1) & (q >= kLongest) & (gap >= kLongest);
            const bool common = alone | (q == 0);
            state[a] = (s & ~((1u << kAloneShift) - 1)) +
                       (static_cast<std::uint32_t>(alone) << kAloneShift) +
                       static_cast<std::uint32_t>(p) +
                       (static_cast<std::uint32_t>(after) << kPlaceBits);
            if (common) return;
            // The windows in which q is the last occurrence of a end at q + first..q + last.
            const int first = std::max(0, kLongest - q);
            const int last = std::min(kLongest - 1, gap - 1);
            for (int j = first; j <= last; ++j) {
                const int cell = ((before << j) & (kPatterns - 1)) * m_stride + a;
                ++longest[cell];
                if constexpr (listWrites) written[writes++] = cell;
            }
            withA[a] = static_cast<std::int16_t>(withA[a] + std::max(0, last - first + 1));
        };
        const int all = std::max(0, n - kLongest + 1);
        std::int16_t* alone = m_alone.data();
        auto end = [&](int a) {
            reach(a, n + 1);
            alone[a] = static_cast<std::int16_t>(state[a] >> kAloneShift);
            longest[a] = static_cast<std::int16_t>(all - withA[a] - kLongest * alone[a]);
        };
        if (n < k) {
            // Fewer responses than alternatives: the list of those that occur is the shorter.
            for (int p = 1; p <= n; ++p) {
                const int a = x[p];
                occurring[distinct] = a;
                distinct += state[a] == 0;
                reach(a, p);
            }
            std::fill_n(alone + 1, k, std::int16_t{0});
            std::fill_n(longest + 1, k, static_cast<std::int16_t>(all));
            for (int i = 0; i < distinct; ++i) end(occurring[i]);
        } else {
            for (int p = 1; p <= n; ++p) reach(x[p], p);
            for (int a = 1; a <= k; ++a) end(a);
        }
        for (int digit = 0; digit < kLongest; ++digit) {
            std::int16_t* single = row(RowOf(kLongest, 1 << digit));
            AddRows(single, alone, single, m_stride);
        }
        m_writes = writes;
    }

    // The rows of the longest windows for few alternatives, without branches on the data.
    // Every alternative keeps a shift register of its indicators, one lane per alternative,
    // bit i for the place i before the current one. Four successive windows are counted at a
    // time: every fourth place the register's last nine bits (a chunk) hold the patterns of
    // the four windows ending there and at the three places before, and a table gives the
    // chunk's count of each pattern, added for all patterns at once as bytes.
    void countLanes(const std::int16_t* x) {
        const int n = m_n;
        const int k = m_k;
        const std::size_t stride = static_cast<std::size_t>(m_stride);
        std::int16_t* longest = row(RowOf(kLongest, 0));
        const int windows = std::max(0, n - kLongest + 1);
        const int chunks = windows / kChunkWindows;
        const int tail = windows % kChunkWindows;  // the windows ending after the last chunk
        if (m_laneCodes != k) {
            m_oneHot.assign(static_cast<std::size_t>(k + 1) * stride, 0);
            for (int a = 1; a <= k; ++a) m_oneHot[static_cast<std::size_t>(a) * stride + a] = 1;
            m_laneCodes = k;
        }
        m_chunks.resize(static_cast<std::size_t>(chunks) * stride);
        m_registers.resize(stride);
        std::uint16_t* chunk = m_chunks.data();
        const std::uint16_t* oneHot = m_oneHot.data();
        static_assert(kLaneStride == 16 && kChunkWindows == 4 && kChunkBits == 9,
                      "the kernel's sixteen lanes and chunks of nine bits");
        m_kernels->shiftRegisters(x, n, oneHot, chunks, chunk, m_registers.data());
        const ChunkTable& table = Chunks();
        for (int a = 1; a <= k; ++a) {
            alignas(32) std::int16_t counts[kPatterns] = {};
            // Bytes count up to four per chunk: widened every 63 chunks.
            for (int from = 0; from < chunks; from += 63)
                m_kernels->addChunkCounts(chunk + a, stride, from, std::min(chunks, from + 63),
                                          table.counts, counts);
            const unsigned last = m_registers[a];
            for (int i = 0; i < tail; ++i) ++counts[(last >> i) & (kPatterns - 1)];
            for (int v = 0; v < kPatterns; ++v) longest[v * stride + a] = counts[v];
        }
    }

    static constexpr int kChunkWindows = 4;
    static constexpr int kChunkBits = kLongest + kChunkWindows - 1;
    // counts[c][v]: how many of the four windows in chunk c have the pattern v.
    struct ChunkTable {
        alignas(64) std::uint8_t counts[1 << kChunkBits][kPatterns];
    };
    static const ChunkTable& Chunks() {
        static const ChunkTable table = [] {
            ChunkTable t{};
            for (int c = 0; c < (1 << kChunkBits); ++c)
                for (int i = 0; i < kChunkWindows; ++i) ++t.counts[c][(c >> i) & (kPatterns - 1)];
            return t;
        }();
        return table;
    }

    // The bit sets of the longest rows, then the shorter rows and their bit sets.
    void derive(const std::int16_t* x) {
        const int n = m_n;
        const int k = m_k;
        if (m_stride >= kListWrites && m_writes < 2 * m_stride) {
            // countAlone wrote the rows of two digits or more only in the cells it listed: while
            // they are few, their bits come from the list, not from a look at every cell of 57
            // rows.
            markPresent(RowOf(kLongest, 0));
            for (int v = 1; v < kPatterns; ++v) {
                if ((v & (v - 1)) == 0) {
                    markPresent(RowOf(kLongest, v));
                } else {
                    std::uint64_t* bits = presentRow(RowOf(kLongest, v));
                    for (int w = 0; w < m_words; ++w) bits[w] = 0;
                }
            }
            std::uint64_t* longestBits = presentRow(RowOf(kLongest, 0));
            for (int i = 0; i < m_writes; ++i) {
                const int cell = m_written[static_cast<std::size_t>(i)];
                const int v = cell / m_stride;
                const int a = cell % m_stride;
                if ((v & (v - 1)) != 0)
                    longestBits[static_cast<std::size_t>(v) * m_words + a / 64] |= std::uint64_t{1}
                                                                                   << (a % 64);
            }
        } else {
            for (int v = 0; v < kPatterns; ++v) markPresent(RowOf(kLongest, v));
        }
        // The counts are never negative, so a sum of rows is above 0 exactly where one of them
        // is: the bit sets of the shorter rows are the unions of those they are summed from.
        for (int m = kLongest - 1; m >= 1; --m) {
            const std::int16_t* longer = row(RowOf(m + 1, 0));
            std::int16_t* shorter = row(RowOf(m, 0));
            const std::uint64_t* longerBits = presentRow(RowOf(m + 1, 0));
            std::uint64_t* shorterBits = presentRow(RowOf(m, 0));
            for (int v = 0; v < (1 << m); ++v) {
                const std::int16_t* first = longer + static_cast<std::size_t>(2 * v) * m_stride;
                const std::int16_t* second = first + m_stride;
                std::int16_t* out = shorter + static_cast<std::size_t>(v) * m_stride;
                AddRows(first, second, out, m_stride);
                const std::uint64_t* firstBits =
                    longerBits + static_cast<std::size_t>(2 * v) * m_words;
                const std::uint64_t* secondBits = firstBits + m_words;
                std::uint64_t* outBits = shorterBits + static_cast<std::size_t>(v) * m_words;
                for (int w = 0; w < m_words; ++w) outBits[w] = firstBits[w] | secondBits[w];
            }
            const int last = n - m + 1;  // the window of length m with no longer one
            if (last < 1) continue;
            std::int16_t* zero = shorter;
            for (int a = 1; a <= k; ++a) ++zero[a];
            for (int w = 0; w < m_words; ++w) shorterBits[w] |= m_all[w];
            // Its pattern for each alternative in it, counted once per alternative.
            int patterns[kLongest] = {};
            int codes[kLongest] = {};
            int distinct = 0;
            for (int t = 0; t < m; ++t) {
                const int a = x[last + t];
                int slot = 0;
                while (slot < distinct && codes[slot] != a) ++slot;
                if (slot == distinct) {
                    codes[distinct] = a;
                    patterns[distinct++] = 0;
                }
                patterns[slot] |= 1 << (m - 1 - t);
            }
            for (int slot = 0; slot < distinct; ++slot) {
                const int a = codes[slot];
                const std::uint64_t bit = std::uint64_t{1} << (a % 64);
                // The zero row of a in the last window: above 0 only through the longer rows.
                if (--zero[a] == 0) shorterBits[a / 64] &= ~bit;
                ++row(RowOf(m, patterns[slot]))[a];
                presentRow(RowOf(m, patterns[slot]))[a / 64] |= bit;
            }
        }
        std::int16_t* all = row(RowOf(0, 0));
        for (int a = 1; a <= k; ++a) all[a] = static_cast<std::int16_t>(n);
        std::copy_n(m_all.data(), m_words, presentRow(RowOf(0, 0)));
    }

    // out[a] = first[a] + second[a] for a = 0..cells-1, cells a multiple of sixteen.
    void AddRows(const std::int16_t* first, const std::int16_t* second, std::int16_t* out,
                 int cells) const {
        m_kernels->addRows(first, second, out, cells);
    }

    // The bit set of row r: the alternatives whose count is above 0 (cell 0 is always 0).
    void markPresent(int r) { m_kernels->markPresent(counts(r), m_stride, presentRow(r), m_words); }

    const kernels::Table* m_kernels = &kernels::Active();
    bool m_clean = false;  // countAlone: the rows of more than one digit are 0
    int m_writes = 0;      // countAlone: the cells it wrote, in m_written
    std::vector<int> m_written;
    int m_n = 0;
    int m_k = 0;
    int m_stride = 0;
    int m_words = 0;
    std::vector<std::int16_t> m_counts;
    std::vector<std::uint64_t> m_present;
    std::vector<std::uint64_t> m_all;    // the bits of the alternatives 1..k
    std::vector<std::uint32_t> m_state;  // a: its last occurrence and the pattern there
    std::vector<std::int16_t> m_alone;   // a: occurrences of a alone in their longest windows
    std::vector<std::int16_t> m_withA;   // a: the other longest windows holding a
    std::vector<int> m_occurring;        // countAlone: the alternatives that occur
    // countLanes: the indicator of each code per lane (for m_laneCodes codes), the chunks of
    // every lane and the registers at the end.
    std::vector<std::uint16_t> m_oneHot;
    std::vector<std::uint16_t> m_chunks;
    std::vector<std::uint16_t> m_registers;
    int m_laneCodes = 0;
};

// Every count is at most N, so the products of two counts are whole numbers below 2^24, exact
// as floats.
static_assert(static_cast<long long>(kMaxSampleSize) * kMaxSampleSize < (1LL << 24));

// The patterns of the orders 2..7, pattern v of order n at 2^n - 4 + v.
constexpr int PatternOf(int order, int pattern) { return RowOf(order, pattern) - RowOf(2, 0); }
constexpr int kAllPatterns = PatternOf(kMaxPhiOrder + 1, 0);

// For every pattern, the alternatives present in the rows of its A and B (then also in that
// of D): their bit set (words per pattern, at most three) and their number.
void ClassifyPatterns(const kernels::Table& kernel, const PhiCounts& counts, std::uint64_t* bits,
                      int* present) {
    static_assert(kMaxAlternatives < 3 * 64);
    const int words = counts.words();
    for (int order = 2; order <= kMaxPhiOrder; ++order)
        kernel.commonBits(counts.present(RowOf(order - 1, 0)), order, words,
                          bits + static_cast<std::size_t>(PatternOf(order, 0)) * words,
                          present + PatternOf(order, 0));
}

// The 2 x 2 tables of every order.
//
// Observed: a window adds 1 to the pattern of every alternative; its pattern's ends differ
// for exactly two alternatives (x(p) and x(p + n - 1)) when those responses differ, and for
// none when they are equal. Whole numbers below 2^24, so exact as floats.
//
// Expected: each of the twelve sums (six orders, two rows) is a chain of single-precision
// additions, pattern by pattern and, within a pattern, alternative by alternative. A term
// whose expectation is 0 (one of its counts is 0) leaves a float sum unchanged, so sparse
// patterns contribute only the alternatives present in all three rows. Each term is
// A x B / D computed in double and rounded to float; as A x B is below 2^24 the float
// quotient of the exact float operands is the same number (a double quotient rounded to float
// is correctly rounded, as 53 >= 2 x 24 + 2), which lets a dense pattern compute the terms of
// all alternatives at once. The terms of the twelve chains are laid out side by side and
// added in lockstep, one chain per lane, each lane performing exactly its chain's additions in
// order; shorter chains are padded with +0.
class ExpectedSums {
public:
    // Working lists kept from run to run.
    struct Scratch {
        std::vector<float> chains;
        std::vector<std::uint64_t> bits;  // per pattern, the bits of the alternatives present
    };

    ExpectedSums(const PhiCounts& counts, Scratch& scratch, const std::int16_t* x, int n, int k)
        : m_counts(counts), m_scratch(scratch), m_x(x), m_n(n), m_k(k) {}

    // tables[n] for n = 2..7.
    std::array<PhiTable, kMaxPhiOrder + 1> tables() {
        std::array<PhiTable, kMaxPhiOrder + 1> tables{};
        observe(tables);

        // Chain c occupies cells c x stride .. c x stride + its length - 1, then +0 padding up
        // to a multiple of four steps. A chain takes at most 2^(order - 1) patterns of k terms;
        // a pattern's terms are written in whole vectors, up to fifteen cells beyond them, which
        // the next terms or the padding overwrite.
        const kernels::Table& kernel = kernels::Active();
        const int vectors = (m_k + 7) / 8 * 8;
        const int stride = ((1 << (kMaxPhiOrder - 1)) * m_k + 16 + 3) / 4 * 4;
        std::vector<float>& chainCells = m_scratch.chains;
        if (chainCells.size() < static_cast<std::size_t>(stride) * kChains)
            chainCells.resize(static_cast<std::size_t>(stride) * kChains);
        float* chains = chainCells.data();
        int filled[kChains] = {};
        const int words = m_counts.words();
        std::vector<std::uint64_t>& patternBits = m_scratch.bits;
        patternBits.resize(static_cast<std::size_t>(kAllPatterns) * words);
        int patternPresent[kAllPatterns];
        ClassifyPatterns(kernel, m_counts, patternBits.data(), patternPresent);
        for (int order = 2; order <= kMaxPhiOrder; ++order) {
            const int lastDigits = (1 << (order - 1)) - 1;
            for (int v = 0; v < (1 << order); ++v) {
                const int c = ChainOf(order, ((v >> (order - 1)) ^ v) & 1);
                const int s1 = v >> 1;
                const int rowA = RowOf(order - 1, s1);
                const int rowB = RowOf(order - 1, v & lastDigits);
                const int rowD = RowOf(order - 2, s1 & (lastDigits >> 1));
                const int present = patternPresent[PatternOf(order, v)];
                const std::uint64_t* bits =
                    patternBits.data() + static_cast<std::size_t>(PatternOf(order, v)) * words;
                if (present == 0) continue;
                float* chain = chains + static_cast<std::size_t>(c) * stride;
                int& next = filled[c];
                const std::int16_t* left = m_counts.counts(rowA);
                const std::int16_t* right = m_counts.counts(rowB);
                const std::int16_t* middle = m_counts.counts(rowD);
                if (2 * present >= m_k) {
                    // Every alternative, absent ones adding +0.
                    kernel.allQuotients(left + 1, right + 1, middle + 1, vectors, chain + next);
                    next += m_k;
                    continue;
                }
                // The alternatives present in all three rows, in order.
                next += kernel.presentQuotients(left, right, middle, bits, m_counts.stride(),
                                                chain + next);
            }
        }
        // Each group of four chains (two orders) is padded to its longest.
        int steps[kGroups] = {};
        for (int c = 0; c < kChains; ++c)
            steps[c / 4] = std::max(steps[c / 4], (filled[c] + 3) / 4 * 4);
        for (int c = 0; c < kChains; ++c) {
            float* chain = chains + static_cast<std::size_t>(c) * stride;
            std::fill(chain + filled[c], chain + steps[c / 4], 0.0f);
        }

        // Each chain on its own: sums[c] = (...((0 + chain_c[0]) + chain_c[1]) + ...), to the
        // end of its group's steps. The chains are independent, so they may run side by side.
        static_assert(kChains == 12 && kGroups == 3, "the kernel adds three groups of four");
        float sums[kChains] = {};
        kernel.addChains(chains, stride, steps, sums);
        for (int order = 2; order <= kMaxPhiOrder; ++order)
            for (int row = 0; row < 2; ++row)
                tables[order].cells[row][1] = sums[ChainOf(order, row)];
        return tables;
    }

private:
    static constexpr int kChains = 2 * (kMaxPhiOrder - 1);
    static constexpr int kGroups = kChains / 4;
    static constexpr int ChainOf(int order, int row) { return 2 * (order - 2) + row; }

    // The observed totals of every order.
    void observe(std::array<PhiTable, kMaxPhiOrder + 1>& tables) const {
        constexpr int kOrders = kMaxPhiOrder - 1;
        static_assert(kOrders == 6, "the kernel counts six lengths of windows");
        long long endsDiffer[kOrders] = {};
        // The first windows perhaps several at a time, the rest here.
        const int p = kernels::Active().endsDiffer(m_x, m_n, endsDiffer);
        for (int order = 2; order <= kMaxPhiOrder; ++order) {
            const int windows = m_n - order + 1;
            long long& differ = endsDiffer[order - 2];
            for (int q = p; q <= windows; ++q) differ += m_x[q] != m_x[q + order - 1];
            const long long all = windows > 0 ? static_cast<long long>(m_k) * windows : 0;
            tables[order].cells[0][0] = static_cast<float>(all - 2 * differ);
            tables[order].cells[1][0] = static_cast<float>(2 * differ);
        }
    }

    const PhiCounts& m_counts;
    Scratch& m_scratch;
    const std::int16_t* m_x;
    int m_n;
    int m_k;
};

// The working tables of the phi index, kept per thread from run to run.
struct PhiWorkspace {
    PhiCounts counts;
    ExpectedSums::Scratch sums;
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

    SEQUORA_PER_THREAD(PhiWorkspace, workspace);
    PhiCounts& counts = workspace.counts;
    counts.count(x, n, k);
    for (int order = 2; order <= kMaxPhiOrder; ++order) advance();  // one step per order counted

    const auto tables = ExpectedSums(counts, workspace.sums, x, n, k).tables();
    counts.release();
    for (int order = 2; order <= kMaxPhiOrder; ++order) {
        const PhiTable& table = tables[order];
        float phi = PhiFromChiSquared(GetChiSquared(table), n, k);
        // Negative when the patterns whose ends differ occur more often than expected. An
        // index of exactly 0 stays +0.
        if (table.cells[1][0] > table.cells[1][1] && phi != 0) phi = -phi;
        results.PhiIndex[order] = phi;
        advance();
    }
}

}  // namespace sequora

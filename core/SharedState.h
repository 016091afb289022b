#pragma once
// The shared state of one program run: limits, the alternatives set, the response set, the coded
// sequence, the change flags, the working tables of the measures and the record of the last
// calculation run.
//
// Lists keep a cell 0 so that indices read 1-based: Alternatives[1] is the first alternative,
// CodedSequence[0] is the (always zero) value before the first response. Counts that can matter
// to a result are 16-bit; scores are 32-bit floats, stored unrounded.
//
// One value of this struct is created by the start-up routine (or by a test) and passed by
// reference to every window and operation. It is not thread-safe: the runs that score on several
// threads (run/OrderedWork) give each thread a value of its own and never share one.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "core/PerThread.h"

namespace sequora {

inline constexpr int kMaxSampleSize = 1000;   // capacity of Responses and CodedSequence
inline constexpr int kMaxAlternatives = 150;  // capacity of Alternatives
inline constexpr int kMaxPhiOrder = 7;
inline constexpr int kMaxRepetitionGapModes = 100;  // cells the modes list is reset to
inline constexpr int kPrintMeasureCount = 17;       // measure flags of the print options, 0..16
inline constexpr const char* kProgramName = "Sequora";

// A square table of 16-bit counts with 1-based indices (a, b), a and b from 1 to size(), filled
// by add() or a whole list of pairs at a time. Beside the cells it lists the cells in use and
// the cells above 1, and from those lists, when first asked, two bit sets
// over the cells in row order (bit a x (size() + 1) + b): the cells above 0 and the cells above
// 1, so that the few cells in use are found, in row order, without reading all k x k of them.
// The counting itself writes no bits: a run builds the tables far more often than it scans
// them in row order. A rebuild clears only the cells in use, from their list.
class CountTable {
public:
    // Makes the table size x size with every cell 0.
    void rebuild(int size) {
        if (size == m_size && !m_cells.empty()) {
            for (int j = 0; j < m_nonZeroCount; ++j)
                m_cells[static_cast<std::size_t>(m_used[j])] = 0;
            if (m_nonZeroBits) ClearBits(m_nonZero, m_used, m_nonZeroCount);
            if (m_repeatedBits) ClearBits(m_repeated, m_twice, m_repeatedCount);
        } else {
            m_size = size;
            const std::size_t cells = static_cast<std::size_t>(size + 1) * (size + 1);
            m_cells.assign(cells, 0);
            m_nonZero.assign((cells + 63) / 64, 0);
            m_repeated.assign((cells + 63) / 64, 0);
            m_used.resize(cells + 1);  // + 1: a scan writes one cell ahead
            m_twice.resize(cells + 1);
        }
        m_nonZeroCount = 0;
        m_repeatedCount = 0;
        m_nonZeroBits = false;
        m_repeatedBits = false;
    }
    int size() const { return m_size; }
    std::int16_t operator()(int a, int b) const { return m_cells[index(a, b)]; }
    // Adds 1 to cell (a, b). Counting comes before the scans in row order: the bit sets, once
    // a scan has built them, are not updated by it (only a rebuild starts them again).
    void add(int a, int b) {
        const std::size_t i = index(a, b);
        const int count = ++m_cells[i];
        if (count == 1)
            m_used[static_cast<std::size_t>(m_nonZeroCount++)] = static_cast<int>(i);
        else if (count == 2)
            m_twice[static_cast<std::size_t>(m_repeatedCount++)] = static_cast<int>(i);
    }
    // Makes the table size x size and counts the pairs (first[j], second[j]), j from 0 to
    // count - 1, as rebuild(size) and addPairs would (the lists may hold the cells in another
    // order). A small table with many pairs is counted without looking at the counts (whether
    // a cell of a few is new is unpredictable) and its lists taken from a scan of all cells.
    void rebuild(int size, const std::int16_t* first, const std::int16_t* second, int count) {
        rebuild(size);
        if (4 * (size + 1) * (size + 1) > count)
            addPairs(first, second, count);
        else
            countByScan(first, second, count);
    }
    // Adds 1 to cell (first[j], second[j]) for j from 0 to count - 1, as add() would one at a
    // time (before any scan in row order), with the lists' ends in registers. Where the pairs
    // fill a good part of the table, whether a cell is new, repeated or neither is
    // unpredictable: each pair then writes its cell at both lists' ends and moves an end only
    // where the cell belongs (the lists have a cell to spare for that). In a table far larger
    // than the pairs almost every cell is new, which a branch foresees more cheaply.
    void addPairs(const std::int16_t* first, const std::int16_t* second, int count) {
        const int stride = m_size + 1;
        std::int16_t* cells = m_cells.data();
        int* used = m_used.data();
        int* twice = m_twice.data();
        int nonZeroCount = m_nonZeroCount;
        int repeatedCount = m_repeatedCount;
        if (stride * stride >= 16 * count) {
            for (int j = 0; j < count; ++j) {
                const int i = first[j] * stride + second[j];
                const int reached = ++cells[i];
                if (reached == 1)
                    used[nonZeroCount++] = i;
                else if (reached == 2)
                    twice[repeatedCount++] = i;
            }
        } else {
            for (int j = 0; j < count; ++j) {
                const int i = first[j] * stride + second[j];
                const int reached = ++cells[i];
                used[nonZeroCount] = i;
                twice[repeatedCount] = i;
                nonZeroCount += reached == 1;
                repeatedCount += reached == 2;
            }
        }
        m_nonZeroCount = nonZeroCount;
        m_repeatedCount = repeatedCount;
    }
    // Row a as contiguous cells; cell b of the row is rowData(a)[b].
    const std::int16_t* rowData(int a) const { return &m_cells[index(a, 0)]; }
    // Number of cells above 0.
    int nonZeroCells() const { return m_nonZeroCount; }
    // The cell index of (a, b) in row order, as forEachNonZero and forEachRepeated give it,
    // and the count of a cell by its index.
    int cellIndex(int a, int b) const { return static_cast<int>(index(a, b)); }
    std::int16_t at(int cell) const { return m_cells[static_cast<std::size_t>(cell)]; }
    // Calls visit(cell index) for every cell above 0, in no fixed order.
    template <class Visit>
    void forEachInUse(Visit&& visit) const {
        for (int j = 0; j < m_nonZeroCount; ++j) visit(m_used[static_cast<std::size_t>(j)]);
    }
    // Calls visit(cell index) for every cell above 0 (or above 1), in row order.
    template <class Visit>
    void forEachNonZero(Visit&& visit) const {
        if (!m_nonZeroBits) SetBits(m_nonZero, m_used, m_nonZeroCount);
        m_nonZeroBits = true;
        forEachBit(m_nonZero, visit);
    }
    template <class Visit>
    void forEachRepeated(Visit&& visit) const {
        if (m_repeatedCount <= kFewRepeated &&
            m_repeated.size() > 4 * static_cast<std::size_t>(m_repeatedCount)) {
            // A few cells in a large table: their list sorted is quicker than all the words.
            int cells[kFewRepeated];
            SortedCopy(m_twice.data(), m_repeatedCount, cells);
            for (int j = 0; j < m_repeatedCount; ++j) visit(cells[j]);
            return;
        }
        if (!m_repeatedBits) SetBits(m_repeated, m_twice, m_repeatedCount);
        m_repeatedBits = true;
        forEachBit(m_repeated, visit);
    }

private:
    static constexpr int kFewRepeated = 48;

    // The pairs counted into the empty table without looking at the counts, the lists from a
    // scan of all cells.
    [[gnu::noinline]] void countByScan(const std::int16_t* first, const std::int16_t* second,
                                       int count) {
        const int stride = m_size + 1;
        const int cells = stride * stride;
        std::int16_t* table = m_cells.data();
        // Counted into four tables in turn and added up after: the few cells take so many
        // counts that a count would otherwise often wait on the store of the one just before
        // it in the same cell.
        SEQUORA_PER_THREAD(std::vector<std::int16_t>, quarters);
        quarters.assign(3 * static_cast<std::size_t>(cells), 0);
        std::int16_t* second1 = quarters.data();
        std::int16_t* second2 = second1 + cells;
        std::int16_t* second3 = second2 + cells;
        int j = 0;
        for (; j + 4 <= count; j += 4) {
            ++table[first[j] * stride + second[j]];
            ++second1[first[j + 1] * stride + second[j + 1]];
            ++second2[first[j + 2] * stride + second[j + 2]];
            ++second3[first[j + 3] * stride + second[j + 3]];
        }
        for (; j < count; ++j) ++table[first[j] * stride + second[j]];
        for (int i = 0; i < cells; ++i)
            table[i] = static_cast<std::int16_t>(table[i] + second1[i] + second2[i] + second3[i]);
        int* used = m_used.data();
        int* twice = m_twice.data();
        int nonZeroCount = 0;
        int repeatedCount = 0;
        for (int i = 0; i < cells; ++i) {
            // Written in any case, kept when the cell is in use (or above 1).
            used[nonZeroCount] = i;
            twice[repeatedCount] = i;
            nonZeroCount += table[i] > 0;
            repeatedCount += table[i] > 1;
        }
        m_nonZeroCount = nonZeroCount;
        m_repeatedCount = repeatedCount;
    }
    std::size_t index(int a, int b) const { return static_cast<std::size_t>(a) * (m_size + 1) + b; }
    template <class Visit>
    static void forEachBit(const std::vector<std::uint64_t>& bits, Visit&& visit) {
        for (std::size_t w = 0; w < bits.size(); ++w)
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
                visit(static_cast<int>(w * 64) + std::countr_zero(word));
    }
    // The count cells of `from` in ascending order into `to` (insertion: they are few). Out of
    // line, as SetBits.
    [[gnu::noinline]] static void SortedCopy(const int* from, int count, int* to) {
        for (int j = 0; j < count; ++j) {
            const int cell = from[j];
            int at = j;
            for (; at > 0 && to[at - 1] > cell; --at) to[at] = to[at - 1];
            to[at] = cell;
        }
    }
    // Out of line, so that the scans stay small enough to be inlined into their callers.
    [[gnu::noinline]] static void SetBits(std::vector<std::uint64_t>& bits,
                                          const std::vector<int>& cells, int count) {
        for (int j = 0; j < count; ++j) {
            const auto cell = static_cast<std::size_t>(cells[static_cast<std::size_t>(j)]);
            bits[cell / 64] |= std::uint64_t{1} << (cell % 64);
        }
    }
    static void ClearBits(std::vector<std::uint64_t>& bits, const std::vector<int>& cells,
                          int count) {
        for (int j = 0; j < count; ++j)
            bits[static_cast<std::size_t>(cells[static_cast<std::size_t>(j)]) / 64] = 0;
    }

    int m_size = 0;
    int m_nonZeroCount = 0;
    int m_repeatedCount = 0;
    std::vector<std::int16_t> m_cells;
    std::vector<int> m_used;   // the cells above 0
    std::vector<int> m_twice;  // the cells above 1
    // The bit sets, set from the lists when first scanned after a rebuild.
    mutable std::vector<std::uint64_t> m_nonZero;
    mutable std::vector<std::uint64_t> m_repeated;
    mutable bool m_nonZeroBits = false;
    mutable bool m_repeatedBits = false;
};

struct PreferredPair {
    std::int16_t first = 0;
    std::int16_t second = 0;
    std::int16_t count = 0;
};

struct PreferredTriplet {
    std::int16_t first = 0;
    std::int16_t second = 0;
    std::int16_t third = 0;
    std::int16_t count = 0;
};

// The scores and tables of the last calculation run. Every run assigns every field afresh; a
// score that cannot be computed reads 0. Tables are 1-based with an unused cell 0.
struct MeasureResults {
    std::vector<std::int16_t> ResponseFrequencies;  // 1..k
    std::vector<std::int16_t> DifferenceCounts;     // 1..2k-1; cell i holds difference i - k
    float AdjacencyAscending = 0;                   // percent of N
    float AdjacencyDescending = 0;                  // percent of N
    float ResponseEntropy = 0;                      // H in bits (working value of the redundancy)
    float Redundancy = 0;                           // percent
    float RngIndex = 0;
    float Rng2Index = 0;
    float NullScoreQuotient = 0;  // percent
    float CouponScore = 0;
    std::int16_t TurningPointCount = 0;             // working value of the turning point index
    float TurningPointIndex = 0;                    // percent
    std::vector<std::int16_t> ObservedPhaseCounts;  // 0..N
    std::int16_t LongestPhase = 0;
    std::vector<float> ExpectedPhaseCounts;  // 0..LongestPhase
    float RunsScore = 0;
    std::vector<std::int16_t> RepetitionDistanceCounts;  // 0..N
    std::int16_t MaxRepetitionDistance = 0;
    float RepetitionGapMean = 0;
    float RepetitionGapMedian = 0;
    // 1..RepetitionGapModeCount hold the modal distances, ascending. Reset to
    // kMaxRepetitionGapModes zero cells; grows beyond that when more distances share the mode.
    std::vector<float> RepetitionGapModes = std::vector<float>(kMaxRepetitionGapModes + 1, 0.0f);
    int RepetitionGapModeCount = 0;
    std::int16_t PreferredPairCount = 0;
    std::vector<PreferredPair> PreferredPairs;  // 1..PreferredPairCount
    std::int16_t PreferredTripletCount = 0;
    std::vector<PreferredTriplet> PreferredTriplets;  // 1..PreferredTripletCount
    std::array<float, kMaxPhiOrder + 1> PhiIndex{};   // orders 2..7
};

struct SharedState {
    // Limits, fixed at start-up.
    std::int16_t MaxSampleSize = kMaxSampleSize;
    std::int16_t MaxAlternatives = kMaxAlternatives;

    // The alternatives set. Texts are bytes of the file or of the entry box, compared exactly.
    std::vector<std::string> Alternatives = std::vector<std::string>(kMaxAlternatives + 1);
    std::int16_t AlternativeCount = 0;  // k
    bool AlternativesDefined = false;
    bool AlternativesChanged = false;

    // The response set.
    std::vector<std::string> Responses = std::vector<std::string>(kMaxSampleSize + 1);
    std::int16_t ResponseCount = 0;  // N
    bool ResponsesChanged = false;
    // Cell i (1..N) is the index of the alternative equal to response i; cell 0 and every cell
    // above N are 0.
    std::vector<std::int16_t> CodedSequence = std::vector<std::int16_t>(kMaxSampleSize + 1, 0);

    // Working table of the measures: the successive pairs after the pair counts, the pairs two
    // places apart after the RNG2 table is built.
    CountTable TransitionCounts;
    float ProgressStep = 0;

    // State of the main window.
    bool GridsLaidOut = false;

    // Settings of the multi-random run, kept until the program ends.
    std::int16_t MultiRandomSampleSize = 0;
    std::int16_t MultiRandomIterations = 0;

    MeasureResults Results;

    // Choices of the print options dialog. PrintSelection (one flag per measure, -1 set or 0)
    // lasts until the program ends; PrintTitle and PrintConfirmed (-1 when closed with Print) are
    // reset each time the dialog opens.
    std::array<std::int16_t, kPrintMeasureCount> PrintSelection{};
    std::string PrintTitle;
    std::int16_t PrintConfirmed = 0;
};

}  // namespace sequora

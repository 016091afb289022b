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
// reference to every window and operation. It is not thread-safe; everything runs on one thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sequora {

inline constexpr int kMaxSampleSize = 1000;   // capacity of Responses and CodedSequence
inline constexpr int kMaxAlternatives = 150;  // capacity of Alternatives
inline constexpr int kMaxPhiOrder = 7;
inline constexpr int kMaxRepetitionGapModes = 100;  // cells the modes list is reset to
inline constexpr const char* kProgramName = "Sequora";

// A square table of 16-bit counts with 1-based indices (a, b), a and b from 1 to size().
class CountTable {
public:
    // Makes the table size x size with every cell 0.
    void rebuild(int size) {
        m_size = size;
        m_cells.assign(static_cast<std::size_t>(size + 1) * (size + 1), 0);
    }
    int size() const { return m_size; }
    std::int16_t& operator()(int a, int b) { return m_cells[index(a, b)]; }
    std::int16_t operator()(int a, int b) const { return m_cells[index(a, b)]; }
    // Row a as contiguous cells; cell b of the row is rowData(a)[b].
    std::int16_t* rowData(int a) { return &m_cells[index(a, 0)]; }
    const std::int16_t* rowData(int a) const { return &m_cells[index(a, 0)]; }

private:
    std::size_t index(int a, int b) const {
        return static_cast<std::size_t>(a) * (m_size + 1) + b;
    }
    int m_size = 0;
    std::vector<std::int16_t> m_cells;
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
    std::int16_t TurningPointCount = 0;  // working value of the turning point index
    float TurningPointIndex = 0;         // percent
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
};

}  // namespace sequora

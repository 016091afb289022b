#pragma once
// Builds a shared state from a list of codes and runs measures on it the way the calculation
// run does, so that a test can name a sequence and read the scores.

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/SharedState.h"
#include "measures/Measures.h"

namespace sequora::test {

// A state whose coded sequence is codes (1-based codes, N = codes.size()) with k alternatives.
inline SharedState MakeState(const std::vector<int>& codes, int k) {
    SharedState state;
    state.AlternativeCount = static_cast<std::int16_t>(k);
    state.ResponseCount = static_cast<std::int16_t>(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i)
        state.CodedSequence[i + 1] = static_cast<std::int16_t>(codes[i]);
    return state;
}

// Codes written as text: "2 5 1 4 3".
inline std::vector<int> Codes(const std::string& text) {
    std::vector<int> codes;
    std::istringstream in(text);
    for (int code; in >> code;) codes.push_back(code);
    return codes;
}

// Every measure in the order of the calculation run, without captions.
inline void RunAllMeasures(SharedState& state) {
    SilentDisplay display;
    display.setProgress(26);
    GetMatrixAndTotals(state);
    GetPreferredPairs(state);
    GetPreferredTriplets(state);
    GetNullScoreQuotient(state);
    GetRepetitionDistances(state);
    GetAverageDistances(state);
    GetHandR(state);
    state.Results.RngIndex = GetRNG(state);
    GetCoupon(state);
    GetTurningPointIndex(state);
    GetPhasePercent(state);
    GetRng2Matrix(state);
    state.Results.Rng2Index = GetRNG(state);
    GetRuns(state);
    GetPhiArray(state, display);
}

inline MeasureResults Scored(const std::vector<int>& codes, int k) {
    SharedState state = MakeState(codes, k);
    RunAllMeasures(state);
    return state.Results;
}

inline std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Rounds to d decimals, as the results window shows a score.
inline double Decimals(float value, int d) {
    double scale = 1;
    for (int i = 0; i < d; ++i) scale *= 10;
    return static_cast<double>(static_cast<long long>(value * scale + (value < 0 ? -0.5 : 0.5))) /
           scale;
}

}  // namespace sequora::test

// Evans' RNG and RNG2: the ratio of the pair term sum t ln t to the frequency term sum f ln f.

#include <algorithm>

#include "measures/CountScan.h"
#include "measures/LogTables.h"
#include "measures/Measures.h"

namespace sequora {

float GetRNG(const SharedState& state) {
    const int k = state.AlternativeCount;
    const std::int16_t* frequencies = state.Results.ResponseFrequencies.data();

    // Summed in double in row order; cells of 0 and 1 add nothing and are skipped.
    double pairTerm = 0;
    detail::ForEachCellAbove(state.TransitionCounts, 1,
                             [&](int, int, int t) { pairTerm += detail::CountTimesLn(t); });
    // Rounded to float after every addition.
    float frequencyTerm = 0;
    for (int a = 1; a <= k; ++a) {
        const int f = frequencies[a];
        if (f > 0) frequencyTerm = static_cast<float>(frequencyTerm + detail::CountTimesLn(f));
    }
    if (frequencyTerm != 0 && pairTerm != 0) return static_cast<float>(pairTerm / frequencyTerm);
    return 0;
}

void GetRng2Matrix(SharedState& state) {
    const int n = state.ResponseCount;
    state.Results.Rng2Index = 0;
    const std::int16_t* x = state.CodedSequence.data();
    state.TransitionCounts.rebuild(state.AlternativeCount, x + 1, x + 3, std::max(n - 2, 0));
}

}  // namespace sequora

// Evans' RNG and RNG2: the ratio of the pair term sum t ln t to the frequency term sum f ln f.

#include <cmath>

#include "measures/Measures.h"

namespace sequora {

float GetRNG(const SharedState& state) {
    const int k = state.AlternativeCount;
    const std::int16_t* frequencies = state.Results.ResponseFrequencies.data();

    double pairTerm = 0;       // double, summed row by row
    float frequencyTerm = 0;   // rounded to float after every addition
    for (int a = 1; a <= k; ++a) {
        const std::int16_t* row = state.TransitionCounts.rowData(a);
        for (int b = 1; b <= k; ++b) {
            const int t = row[b];
            if (t > 1) pairTerm += t * std::log(static_cast<double>(t));
        }
        const int f = frequencies[a];
        if (f > 0)
            frequencyTerm = static_cast<float>(frequencyTerm + f * std::log(static_cast<double>(f)));
    }
    if (frequencyTerm != 0 && pairTerm != 0) return static_cast<float>(pairTerm / frequencyTerm);
    return 0;
}

void GetRng2Matrix(SharedState& state) {
    const int n = state.ResponseCount;
    state.TransitionCounts.rebuild(state.AlternativeCount);
    state.Results.Rng2Index = 0;
    const std::int16_t* x = state.CodedSequence.data();
    for (int i = 1; i <= n - 2; ++i) ++state.TransitionCounts(x[i], x[i + 2]);
}

}  // namespace sequora

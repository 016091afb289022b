// Evans' RNG and RNG2: the ratio of the pair term sum t ln t to the frequency term sum f ln f.

#include <algorithm>
#include <vector>

#include "core/PerThread.h"
#include "measures/CountScan.h"
#include "measures/LogTables.h"
#include "measures/Measures.h"

namespace sequora {
namespace {

// Up to this many alternatives the frequency term is summed where it is needed.
constexpr int kFewAlternatives = 16;

// The sum of f ln f over the frequencies 1..k, rounded to float after every addition (a
// frequency of 0 adds nothing and is skipped).
float FrequencyTerm(const std::int16_t* frequencies, int k) {
    float sum = 0;
    for (int a = 1; a <= k; ++a) {
        const int f = frequencies[a];
        if (f > 0) sum = static_cast<float>(sum + detail::CountTimesLn(f));
    }
    return sum;
}

// FrequencyTerm for many alternatives: not inlined, so that the sum stays in a register, and
// kept with the frequencies it was summed for, as the ratio of the pairs two places apart
// comes after the one of the successive pairs with the same frequencies.
[[gnu::noinline]] float FrequencyTermOfMany(const std::int16_t* frequencies, int k) {
    SEQUORA_PER_THREAD(std::vector<std::int16_t>, lastFrequencies);
    thread_local float lastTerm = 0;
    const auto cells = static_cast<std::size_t>(k) + 1;
    if (lastFrequencies.size() == cells &&
        std::equal(lastFrequencies.begin(), lastFrequencies.end(), frequencies))
        return lastTerm;
    lastTerm = FrequencyTerm(frequencies, k);
    lastFrequencies.assign(frequencies, frequencies + cells);
    return lastTerm;
}

}  // namespace

float GetRNG(const SharedState& state) {
    const int k = state.AlternativeCount;
    const std::int16_t* frequencies = state.Results.ResponseFrequencies.data();

    // Summed in double in row order; cells of 0 and 1 add nothing and are skipped.
    double pairTerm = 0;
    detail::ForEachCellAbove(state.TransitionCounts, 1,
                             [&](int, int, int t) { pairTerm += detail::CountTimesLn(t); });
    const float frequencyTerm =
        k > kFewAlternatives ? FrequencyTermOfMany(frequencies, k) : FrequencyTerm(frequencies, k);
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

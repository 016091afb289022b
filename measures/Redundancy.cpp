// First-order uncertainty H and redundancy R = 100 x (1 - H / log2 k).

#include "measures/LogTables.h"
#include "measures/Measures.h"

namespace sequora {

float Log2(int n) { return detail::CachedLog2(n); }

void GetHandR(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;
    const std::int16_t* frequencies = results.ResponseFrequencies.data();

    // Single precision throughout: each term f x Log2(f) is a float, summed as a float.
    float sum = 0;
    for (int a = 1; a <= k; ++a) {
        const int f = frequencies[a];
        sum = sum + static_cast<float>(f) * Log2(f);
    }
    const float entropy = Log2(n) - sum / static_cast<float>(n);
    results.ResponseEntropy = entropy;
    results.Redundancy = 100.0f * (1.0f - entropy / Log2(k));
}

}  // namespace sequora

// First-order uncertainty H and redundancy R = 100 x (1 - H / log2 k).

#include "measures/LogTables.h"
#include "measures/Measures.h"

namespace sequora {

float Log2(int n) { return detail::CachedLog2(n); }

namespace {

// The sum of f x Log2(f) over the frequencies 1..k, in that order, every frequency in the
// table of the logarithms. Not inlined, so that the sum stays in a register (in the caller it
// went through memory on every addition).
[[gnu::noinline]] float TermSum(const std::int16_t* frequencies, int k, const float* log2) {
    float sum = 0;
    for (int a = 1; a <= k; ++a) {
        const int f = frequencies[a];
        sum = sum + static_cast<float>(f) * log2[f];
    }
    return sum;
}

// The same sum for frequencies of any size.
float TermSumUncached(const std::int16_t* frequencies, int k) {
    float sum = 0;
    for (int a = 1; a <= k; ++a) {
        const int f = frequencies[a];
        sum = sum + static_cast<float>(f) * Log2(f);
    }
    return sum;
}

}  // namespace

void GetHandR(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;
    const std::int16_t* frequencies = results.ResponseFrequencies.data();

    // Single precision throughout: each term f x Log2(f) is a float, summed as a float.
    // Every frequency is at most N: below 1001 all of them are in the table.
    const float sum = n < detail::kLogTableSize
                          ? TermSum(frequencies, k, detail::Log2Table().data())
                          : TermSumUncached(frequencies, k);
    const float entropy = Log2(n) - sum / static_cast<float>(n);
    results.ResponseEntropy = entropy;
    results.Redundancy = 100.0f * (1.0f - entropy / Log2(k));
}

}  // namespace sequora

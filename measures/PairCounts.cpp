// Successive pairs, response frequencies, first-order differences and adjacency.
//
// Every step is counted circularly: the N - 1 steps from each response to the next and the
// step from the last response back to the first, so the pair table, the frequencies and the
// difference counts each sum to N.

#include "measures/Measures.h"

namespace sequora {

void GetMatrixAndTotals(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;

    state.TransitionCounts.rebuild(k);
    results.ResponseFrequencies.assign(static_cast<std::size_t>(k) + 1, 0);
    results.DifferenceCounts.assign(2 * static_cast<std::size_t>(k), 0);
    results.AdjacencyAscending = 0;
    results.AdjacencyDescending = 0;

    const std::int16_t* x = state.CodedSequence.data();
    std::int16_t* frequencies = results.ResponseFrequencies.data();
    std::int16_t* differences = results.DifferenceCounts.data();
    state.TransitionCounts.addPairs(x + 1, x + 2, n - 1);
    state.TransitionCounts.add(x[n], x[1]);  // the circular step
    for (int i = 1; i < n; ++i) {
        ++frequencies[x[i]];
        ++differences[k + x[i + 1] - x[i]];
    }
    ++frequencies[x[n]];
    ++differences[k + x[1] - x[n]];

    // Percentages of N, formed in double and rounded once.
    const int ascending = differences[k + 1];
    const int descending = differences[k - 1];
    if (ascending > 0)
        results.AdjacencyAscending = static_cast<float>(static_cast<double>(ascending) / n * 100);
    if (descending >= 1)
        results.AdjacencyDescending = static_cast<float>(static_cast<double>(descending) / n * 100);
}

}  // namespace sequora

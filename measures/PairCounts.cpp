// Successive pairs, response frequencies, first-order differences and adjacency.
//
// Every step is counted circularly: the N - 1 steps from each response to the next and the
// step from the last response back to the first, so the pair table, the frequencies and the
// difference counts each sum to N.

#include <array>
#include <cstdint>

#include "measures/Measures.h"

namespace sequora {
namespace {

// Up to this many alternatives the frequencies may be taken from the cells in use.
constexpr int kFewAlternatives = 31;

// ceil(2^32 / s) for the strides s = k + 1 of few alternatives: i x ceil(2^32 / s) / 2^32
// rounds down to i / s for every i below 2^16.
constexpr auto kReciprocals = [] {
    std::array<std::uint64_t, kFewAlternatives + 2> values{};
    for (std::uint64_t s = 1; s < values.size(); ++s) values[s] = ((1ULL << 32) + s - 1) / s;
    return values;
}();

}  // namespace

void GetMatrixAndTotals(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;

    results.ResponseFrequencies.assign(static_cast<std::size_t>(k) + 1, 0);
    results.DifferenceCounts.assign(2 * static_cast<std::size_t>(k), 0);
    results.AdjacencyAscending = 0;
    results.AdjacencyDescending = 0;

    const std::int16_t* x = state.CodedSequence.data();
    CountTable& table = state.TransitionCounts;
    table.rebuild(k, x + 1, x + 2, n - 1);
    table.add(x[n], x[1]);  // the circular step

    std::int16_t* frequencies = results.ResponseFrequencies.data();
    std::int16_t* differences = results.DifferenceCounts.data();
    if (k <= kFewAlternatives && 2 * table.nonZeroCells() < n) {
        // Few cells in use: the frequencies are the row sums of the table and the differences
        // its diagonal sums, taken over those cells (counting step by step would wait on the
        // few cells written just before). The row of cell index i is i / (k + 1).
        const std::uint64_t reciprocal = kReciprocals[static_cast<std::size_t>(k) + 1];
        const int stride = k + 1;
        table.forEachInUse([&](int cell) {
            const int a = static_cast<int>((static_cast<std::uint64_t>(cell) * reciprocal) >> 32);
            const int b = cell - a * stride;
            const int count = table.at(cell);
            frequencies[a] = static_cast<std::int16_t>(frequencies[a] + count);
            differences[k + b - a] = static_cast<std::int16_t>(differences[k + b - a] + count);
        });
    } else {
        for (int i = 1; i < n; ++i) {
            ++frequencies[x[i]];
            ++differences[k + x[i + 1] - x[i]];
        }
        ++frequencies[x[n]];
        ++differences[k + x[1] - x[n]];
    }

    // Percentages of N, formed in double and rounded once.
    const int ascending = differences[k + 1];
    const int descending = differences[k - 1];
    if (ascending > 0)
        results.AdjacencyAscending = static_cast<float>(static_cast<double>(ascending) / n * 100);
    if (descending >= 1)
        results.AdjacencyDescending = static_cast<float>(static_cast<double>(descending) / n * 100);
}

}  // namespace sequora

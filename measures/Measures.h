#pragma once
// The measures of the calculation run, in the order the run calls them. Each reads the coded
// sequence (and what earlier measures left in the shared state) and writes its own fields of
// MeasureResults, resetting them first, so a score that cannot be computed reads 0.
// All of them expect what the run's checks guarantee: 1 <= N <= 1000, 2 <= k <= 150, every code
// in 1..k.

#include "core/Display.h"
#include "core/SharedState.h"
#include "measures/PhiIndex.h"
#include "measures/TurningPoints.h"

namespace sequora {

// Successive pairs (circular), response frequencies, first-order differences, adjacency.
void GetMatrixAndTotals(SharedState& state);
// The distinct successive pairs (no wrap-around) with their counts, most frequent first. Reads
// the successive-pair counts that GetMatrixAndTotals left in TransitionCounts.
void GetPreferredPairs(SharedState& state);
// The distinct successive triplets with their counts, most frequent first. Reads the same
// successive-pair counts.
void GetPreferredTriplets(SharedState& state);
// Percentage of the k x k - 1 possible pairs that never occur.
void GetNullScoreQuotient(SharedState& state);
// Counts of repetition distances and the largest distance that occurs.
void GetRepetitionDistances(SharedState& state);
// Repetition gap: mean, median and modes of the distances. Reads the counts and the largest
// distance that GetRepetitionDistances left.
void GetAverageDistances(SharedState& state);
// First-order uncertainty and redundancy R.
void GetHandR(SharedState& state);
// The RNG ratio of whatever TransitionCounts holds; writes nothing.
float GetRNG(const SharedState& state);
// Mean length of the stretches that collect every alternative.
void GetCoupon(SharedState& state);
// Turning points, turning point index and observed phase lengths.
void GetTurningPointIndex(SharedState& state);
// Expected phase counts for lengths 1..LongestPhase.
void GetPhasePercent(SharedState& state);
// Refills TransitionCounts with the pairs two places apart; sets Rng2Index to 0.
void GetRng2Matrix(SharedState& state);
// Variance of the lengths of the ascending runs.
void GetRuns(SharedState& state);
// Phi index of the orders 2..7; advances the display's progress from its value on entry to 100
// in 12 equal steps.
void GetPhiArray(SharedState& state, Display& display);

// ln(n) / ln(2) in double, rounded once to float; 0 for n = 0.
float Log2(int n);

}  // namespace sequora

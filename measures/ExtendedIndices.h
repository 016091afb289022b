#pragma once
// The extended indices: further measures of order in a response sequence that researchers use
// beside the scores of the calculation run. They are computed on request (the scorer's
// --extended), never as a step of the run, and write nothing into the shared state.
//
// All of them read the coded sequence x_1 .. x_N (CodedSequence 1..ResponseCount, alternative
// numbers 1..k in the order of the alternatives set) and AlternativeCount k, and expect what the
// run's checks guarantee: 1 <= N <= 1000, 2 <= k <= 150, every code in 1..k. P is the circular
// table of successive pairs (the pair (x_N, x_1) included), as the pair counts hold it. Values
// are computed in double; an index that has no value for the sequence is left empty.

#include <array>
#include <optional>

#include "core/SharedState.h"

namespace sequora {

struct ExtendedIndices {
    // Sum of P[a][b] - 1 over the pairs that occur: how often pairs recur.
    int DigramRepetitions = 0;
    // Sum of the diagonal of P: immediate repetitions.
    int Repetitions = 0;
    // Pairs of neighbouring alternatives in the set's order, the first and the last counting as
    // neighbours; each cell of P once (with k = 2 the two off-diagonal cells once each).
    int Series = 0;
    // Population variance (divisor k^2) of the k^2 cells of P.
    double ClusterRatio = 0;
    // Population variance (divisor k) of the response frequencies.
    double FrequencyVariance = 0;
    // Of the floor(N / 5) blocks of five responses from the start, those in which some
    // alternative occurs exactly twice; the last N mod 5 responses are not used.
    int PokerScore = 0;
    // Lags 1, 2, 3 (cells 0, 1, 2) on the alternative numbers as values; 1 for a constant
    // sequence; empty when N <= lag.
    std::array<std::optional<double>, 3> Autocorrelation;
    // Largest absolute autocorrelation over the lags that have a value; empty when none has.
    std::optional<double> MaxAutocorrelation;
    // Orders 1, 2, 3 (cells 0, 1, 2): entropy in bits of the overlapping blocks of that many
    // responses, not circular; empty when N < order.
    std::array<std::optional<double>, 3> BlockEntropy;
    // Mean regularity of the windows whose length k^2 divides (see GetRegularityIndex); empty
    // when N < k^2 or when it was not asked for.
    std::optional<double> RegularityIndex;
};

enum class RegularityIndexWanted { No, Yes };

// Every extended index of the sequence now in `state`. The regularity index is quadratic in N:
// leave it out with RegularityIndexWanted::No where only the others are needed.
ExtendedIndices GetExtendedIndices(const SharedState& state,
                                   RegularityIndexWanted regularity = RegularityIndexWanted::Yes);

// The regularity index of Skliar, Monge, Oviedo & Medina (2009). For a window w of length L that
// k^2 divides, with e = L / k^2, each of the 2L - 1 sequences y (the L - 1 cyclic shifts of w,
// its reverse and the L - 1 cyclic shifts of the reverse) gives a k x k table c of the dyads
// (w_i, y_i), and S(y) = sqrt(sum of (c[a][b] - e)^2); Reg(w) = max S(y) divided by
// sqrt((L - e)^2 + (k^2 - 1) e^2), 1 for a constant window. The index is the mean of Reg over the
// r + 1 windows x_i .. x_(i+L-1), with r = N mod k^2 and L = N - r; empty when N < k^2.
std::optional<double> GetRegularityIndex(const SharedState& state);

}  // namespace sequora

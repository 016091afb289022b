#pragma once
// A slow, literal second implementation of every measure, written step by step from the
// procedures (pattern texts, a count table addressed digit by digit, the flag scan of the
// coupon, the exchange sorts). The engine's optimised measures must give the same bits.

#include <cstdint>
#include <vector>

#include "core/SharedState.h"

namespace sequora::test {

struct ReferenceRun {
    MeasureResults results;
    // The pair table as the run leaves it (the pairs two places apart), cells (a, b) at
    // a * (k + 1) + b.
    std::vector<int> transitionCounts;
    // Progress values that the phi index sets, starting from 26.
    std::vector<float> phiProgress;
};

ReferenceRun ReferenceScores(const std::vector<int>& codes, int k);

}  // namespace sequora::test

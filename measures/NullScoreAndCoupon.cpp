// Null score quotient (share of the k x k - 1 possible pairs that never occur) and coupon score
// (mean length of the stretches that collect every alternative).

#include <vector>

#include "core/PerThread.h"
#include "measures/CountScan.h"
#include "measures/Measures.h"

namespace sequora {

void GetNullScoreQuotient(SharedState& state) {
    const int k = state.AlternativeCount;
    state.Results.NullScoreQuotient = 0;
    const int zeros = k * k - detail::CountCellsAbove(state.TransitionCounts, 0);
    if (zeros > 0) {
        const int divisor = k * k - 1;
        state.Results.NullScoreQuotient =
            static_cast<float>(static_cast<double>(zeros) / divisor * 100);
    }
}

void GetCoupon(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    state.Results.CouponScore = 0;
    const std::int16_t* x = state.CodedSequence.data();

    // "Every one of the k flags is set" is "k distinct alternatives seen since the stretch
    // began". A flag is set when it holds the number of the current stretch, so clearing all
    // flags is starting the next number.
    // The stretches follow one another from the first response, so their lengths add up to
    // the end of the last one.
    SEQUORA_PER_THREAD(std::vector<int>, seenInStretch);
    seenInStretch.assign(static_cast<std::size_t>(k) + 1, 0);
    int* flags = seenInStretch.data();
    int stretch = 1;
    int distinct = 0;
    int end = 0;
    for (int i = 1; i <= n; ++i) {
        int& flag = flags[x[i]];
        distinct += flag != stretch;
        flag = stretch;
        if (distinct == k) {
            end = i;
            ++stretch;
            distinct = 0;
        }
    }
    const int total = end;
    const int sets = stretch - 1;
    if (total > 0)
        state.Results.CouponScore = static_cast<float>(static_cast<double>(total) / sets);
}

}  // namespace sequora

// Null score quotient (share of the k x k - 1 possible pairs that never occur) and coupon score
// (mean length of the stretches that collect every alternative).

#include <vector>

#include "measures/Measures.h"

namespace sequora {

void GetNullScoreQuotient(SharedState& state) {
    const int k = state.AlternativeCount;
    state.Results.NullScoreQuotient = 0;
    int zeros = 0;
    for (int a = 1; a <= k; ++a) {
        const std::int16_t* row = state.TransitionCounts.rowData(a);
        for (int b = 1; b <= k; ++b) zeros += row[b] == 0;
    }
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

    std::vector<char> seen(static_cast<std::size_t>(k) + 1, 0);
    int start = 1;
    long long total = 0;
    int sets = 0;
    for (int i = 1; i <= n; ++i) {
        seen[x[i]] = 1;
        bool all = true;
        for (int a = 1; a <= k; ++a) all = all && seen[a];
        if (all) {
            total += i - start + 1;
            start = i + 1;
            ++sets;
            std::fill(seen.begin(), seen.end(), 0);
        }
    }
    if (total > 0)
        state.Results.CouponScore = static_cast<float>(static_cast<double>(total) / sets);
}

}  // namespace sequora

#include "ReferenceRegularity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sequora::test {

// The regularity index as the engine computed it before its tables were counted with the
// symmetries of the shifts and the reverses: every one of the 2L - 1 tables counted slot by
// slot. Kept as it was, so that the faster engine is compared with it bit for bit.
//
// The 2L - 1 sequences y of a window are taken in circular slots: slot s (0 .. L-1) holds the
// response of the window at a position congruent to s modulo L. The cyclic shift of w by d
// pairs slot s with slot s + d, and the reverse shifted by d pairs slots whose sum is congruent
// to L - 1 - d plus twice the window's start: so the dyad tables of the next window differ from
// those of this one only in the two dyads of the slot whose response leaves (the slot of the
// window's start), which takes the response that enters. Each table is thus counted once, for the
// first window, and updated by two dyads per further window: 2L - 1 tables of L + 4r steps
// rather than (r + 1)(2L - 1)L.
std::optional<double> ReferenceRegularityIndex(const SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    const int k2 = k * k;
    if (n < k2) return std::nullopt;
    const int r = n % k2;
    const int length = n - r;
    const int expected = length / k2;
    const std::int16_t* x = state.CodedSequence.data();  // x[1] .. x[n]

    std::vector<long> largest(static_cast<std::size_t>(r) + 1, 0);  // of sum c^2, per window
    std::vector<int> table(static_cast<std::size_t>(k2));
    std::vector<std::int16_t> slots(static_cast<std::size_t>(length));
    long squares = 0;
    auto add = [&](int a, int b) { squares += 2L * table[(a - 1) * k + (b - 1)]++ + 1; };
    auto remove = [&](int a, int b) { squares -= 2L * --table[(a - 1) * k + (b - 1)] + 1; };

    // Tables 1 .. L-1: cyclic shifts by d; tables L .. 2L-1: the reverse with the slot sum g.
    for (int t = 1; t < 2 * length; ++t) {
        const bool shift = t < length;
        const int d = shift ? t : 0;
        const int g = shift ? 0 : t - length;
        auto partner = [&](int s) {  // the slot paired with slot s as its y
            const int p = shift ? s + d : g - s;
            return p >= length ? p - length : (p < 0 ? p + length : p);
        };
        auto partnerOf = [&](int s) {  // the slot whose y is slot s
            if (!shift) return partner(s);
            const int p = s - d;
            return p < 0 ? p + length : p;
        };
        std::copy(x + 1, x + 1 + length, slots.begin());
        std::fill(table.begin(), table.end(), 0);
        squares = 0;
        for (int s = 0; s < length; ++s) add(slots[s], slots[partner(s)]);
        largest[0] = std::max(largest[0], squares);
        for (int start = 0; start < r; ++start) {
            const int s = start;  // start < r < k^2 <= L: the slot of the leaving response
            const int entering = x[1 + start + length];
            const int p = partner(s);
            if (p == s) {
                remove(slots[s], slots[s]);
                slots[s] = static_cast<std::int16_t>(entering);
                add(slots[s], slots[s]);
            } else {
                const int q = partnerOf(s);
                remove(slots[s], slots[p]);
                remove(slots[q], slots[s]);
                slots[s] = static_cast<std::int16_t>(entering);
                add(slots[s], slots[p]);
                add(slots[q], slots[s]);
            }
            largest[start + 1] = std::max(largest[start + 1], squares);
        }
    }

    // sum (c - e)^2 = sum c^2 - 2e sum c + k^2 e^2 = sum c^2 - eL, all whole numbers.
    const double eL = static_cast<double>(expected) * length;
    const double norm = std::sqrt(static_cast<double>(length - expected) * (length - expected) +
                                  static_cast<double>(k2 - 1) * expected * expected);
    double total = 0;
    for (long value : largest) total += std::sqrt(static_cast<double>(value) - eL) / norm;
    return total / (r + 1);
}

}  // namespace sequora::test

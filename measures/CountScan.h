#pragma once
// Visits the cells of a count table that exceed a threshold, in row order (a ascending, then b
// ascending). Most cells of a k x k pair table are 0 or 1, so the scan tests eight or sixteen
// cells at once and looks at single cells only where one exceeds the threshold.

#include <cstdint>

#include "core/SharedState.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sequora::detail {

// Calls visit(a, b, count) for every cell (a, b), a and b in 1..k, whose count exceeds
// threshold.
template <class Visit>
void ForEachCellAbove(const CountTable& table, int threshold, Visit&& visit) {
    const int k = table.size();
    for (int a = 1; a <= k; ++a) {
        const std::int16_t* row = table.rowData(a);
        int b = 1;
#if defined(__SSE2__)
        const __m128i limit = _mm_set1_epi16(static_cast<short>(threshold));
        for (; b + 15 <= k; b += 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + b));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + b + 8));
            const __m128i above = _mm_packs_epi16(_mm_cmpgt_epi16(low, limit),
                                                  _mm_cmpgt_epi16(high, limit));
            unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(above));
            while (bits != 0) {
                const int lane = __builtin_ctz(bits);
                bits &= bits - 1;
                visit(a, b + lane, static_cast<int>(row[b + lane]));
            }
        }
#endif
        for (; b <= k; ++b)
            if (row[b] > threshold) visit(a, b, static_cast<int>(row[b]));
    }
}

}  // namespace sequora::detail

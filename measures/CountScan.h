#pragma once
// Fast scans of a count table. The cells of a CountTable lie in one block, row after row
// (row 0 and column 0 included, which the measures never fill), so the scans run over the
// block sixteen cells at a time and look at single cells only where one exceeds the threshold.

#include <cstdint>

#include "core/SharedState.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sequora::detail {

// Number of bits set, without relying on a population-count instruction (the engine is built
// for the baseline x86-64, where the builtin becomes a library call).
inline int BitCount(std::uint64_t bits) {
    bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// Calls visit(a, b, count) for every cell (a, b), a and b in 1..k, whose count exceeds
// threshold, in row order (a ascending, then b ascending).
template <class Visit>
void ForEachCellAbove(const CountTable& table, int threshold, Visit&& visit) {
    const int k = table.size();
    const int stride = k + 1;
    const int cells = stride * stride;
    const std::int16_t* block = table.rowData(0);
    int a = 0;
    int rowEnd = stride;  // one past the last cell of row a
    auto hit = [&](int index) {
        while (index >= rowEnd) {
            ++a;
            rowEnd += stride;
        }
        const int b = index - (rowEnd - stride);
        if (a != 0 && b != 0) visit(a, b, static_cast<int>(block[index]));
    };
    int index = 0;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi16(static_cast<short>(threshold));
    for (; index + 16 <= cells; index += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + index));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + index + 8));
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpgt_epi16(low, limit), _mm_cmpgt_epi16(high, limit))));
        for (; bits != 0; bits &= bits - 1) hit(index + __builtin_ctz(bits));
    }
#endif
    for (; index < cells; ++index)
        if (block[index] > threshold) hit(index);
}

// Number of cells (a, b), a and b in 1..k, whose count exceeds threshold.
inline int CountCellsAbove(const CountTable& table, int threshold) {
    const int k = table.size();
    const int stride = k + 1;
    const int cells = stride * stride;
    const std::int16_t* block = table.rowData(0);
    int count = 0;
    int index = 0;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi16(static_cast<short>(threshold));
    // Each lane subtracts -1 per cell above; a lane is emptied every 32767 steps.
    while (index + 8 <= cells) {
        __m128i lanes = _mm_setzero_si128();
        for (int steps = 0; steps < 32767 && index + 8 <= cells; ++steps, index += 8) {
            const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + index));
            lanes = _mm_sub_epi16(lanes, _mm_cmpgt_epi16(values, limit));
        }
        alignas(16) std::int16_t sums[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), lanes);
        for (std::int16_t lane : sums) count += lane;
    }
#endif
    for (; index < cells; ++index) count += block[index] > threshold;
    // Row 0 and column 0 are outside the table proper.
    for (int b = 0; b < stride; ++b) count -= block[b] > threshold;
    for (int a = 1; a < stride; ++a) count -= block[a * stride] > threshold;
    return count;
}

}  // namespace sequora::detail

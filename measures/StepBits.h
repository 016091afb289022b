#pragma once
// The steps of the coded sequence as bit words: which steps rise and which fall, 64 at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sequora::detail {

// Bit j of `rises` (of `falls`) is set where x[j + 1] > x[j] (x[j + 1] < x[j]), for the 64
// steps from x[0]; reads x[0..64].
inline void RiseAndFallBits(const std::int16_t* x, std::uint64_t& rises, std::uint64_t& falls) {
    rises = 0;
    falls = 0;
#if defined(__SSE2__)
    for (int part = 0; part < 4; ++part) {
        const std::int16_t* p = x + 16 * part;
        const __m128i before0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i before1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        const __m128i after0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i after1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 9));
        const auto up = static_cast<std::uint16_t>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpgt_epi16(after0, before0), _mm_cmpgt_epi16(after1, before1))));
        const auto down = static_cast<std::uint16_t>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpgt_epi16(before0, after0), _mm_cmpgt_epi16(before1, after1))));
        rises |= std::uint64_t{up} << (16 * part);
        falls |= std::uint64_t{down} << (16 * part);
    }
#else
    for (int j = 0; j < 64; ++j) {
        rises |= std::uint64_t{x[j + 1] > x[j]} << j;
        falls |= std::uint64_t{x[j + 1] < x[j]} << j;
    }
#endif
}

// The codes from cell `first` of `sequence` on (its cells first..last in use), readable for
// `count` cells as RiseAndFallBits reads them: the sequence itself when it is long enough, else
// `copy`, those cells followed by zeros.
inline const std::int16_t* ReadableCodes(const std::vector<std::int16_t>& sequence, int first,
                                         int last, std::size_t count,
                                         std::vector<std::int16_t>& copy) {
    if (sequence.size() >= static_cast<std::size_t>(first) + count) return sequence.data() + first;
    copy.assign(count, 0);
    std::copy(sequence.begin() + first, sequence.begin() + last + 1, copy.begin());
    return copy.data();
}

}  // namespace sequora::detail

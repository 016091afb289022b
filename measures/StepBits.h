#pragma once
// The steps of the coded sequence as bit words: which steps rise and which fall, 64 at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "measures/kernels/Kernels.h"

namespace sequora::detail {

// Bit j of `rises` (of `falls`) is set where x[j + 1] > x[j] (x[j + 1] < x[j]), for the 64
// steps from x[0]; reads x[0..64].
inline void RiseAndFallBits(const std::int16_t* x, std::uint64_t& rises, std::uint64_t& falls) {
    kernels::Active().riseAndFall(x, rises, falls);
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

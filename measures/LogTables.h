#pragma once
// Cached logarithms of whole counts. Every value is computed once, at first use, by the same
// library call that the measures would make, so a cached value has exactly the bits of a fresh
// one.

#include <array>
#include <cmath>

#include "core/SharedState.h"

namespace sequora::detail {

inline constexpr int kLogTableSize = kMaxSampleSize + 1;  // counts 0..1000

inline float Log2Uncached(int n) {
    if (n == 0) return 0;
    return static_cast<float>(std::log(static_cast<double>(n)) / std::log(2.0));
}

// Log2(n) for n = 0..1000, indexed by n.
inline const std::array<float, kLogTableSize>& Log2Table() {
    static const std::array<float, kLogTableSize> table = [] {
        std::array<float, kLogTableSize> values{};
        for (int i = 0; i < kLogTableSize; ++i) values[i] = Log2Uncached(i);
        return values;
    }();
    return table;
}

// Log2(n) for n = 0..1000; computed directly outside that range.
inline float CachedLog2(int n) {
    return n >= 0 && n < kLogTableSize ? Log2Table()[n] : Log2Uncached(n);
}

// t x ln(t) in double for t = 0..1000 (0 for t = 0); computed directly outside that range.
inline double CountTimesLn(int t) {
    static const std::array<double, kLogTableSize> table = [] {
        std::array<double, kLogTableSize> values{};
        for (int i = 1; i < kLogTableSize; ++i) values[i] = i * std::log(static_cast<double>(i));
        return values;
    }();
    return t >= 0 && t < kLogTableSize ? table[t] : t * std::log(static_cast<double>(t));
}

}  // namespace sequora::detail

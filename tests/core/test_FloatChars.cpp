// The fmt-based floating texts (core/FloatChars.h) against std::to_chars, which they stand in for
// where the C++ library lacks it: byte for byte on the values where layouts change (powers of
// ten, the switch between fixed and scientific, whole numbers beyond the shortest digits,
// subnormals, the extremes, zero and the infinities) and on a large sample of bit patterns. A NaN
// is written as GCC's library writes it ("nan", "-nan"); printf leaves its text to each library
// (LLVM's libc++ writes "nan(snan)" and "-nan(ind)"), so NaNs are checked against those texts.
// scripts/bench-web.sh runs bench/float_chars_all, which checks every 32-bit float.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/FloatChars.h"

#if defined(SEQUORA_HAVE_FMT)

namespace sequora {
namespace {

template <class Float>
std::string library(Float value) {
    char text[kFloatCharsRoom];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}
template <class Float>
std::string ours(Float value) {
    char text[kFloatCharsRoom];
    return std::string(text, fmtchars::Shortest(text, value));
}

template <class Float>
std::vector<Float> layoutValues() {
    using Limits = std::numeric_limits<Float>;
    std::vector<Float> values = {0,
                                 -Float(0),
                                 1,
                                 -1,
                                 Float(0.1),
                                 Float(0.5),
                                 Float(2.5),
                                 Limits::min(),
                                 Limits::denorm_min(),
                                 Limits::max(),
                                 Limits::lowest(),
                                 Limits::epsilon(),
                                 Limits::infinity(),
                                 -Limits::infinity(),
                                 Limits::quiet_NaN(),
                                 -Limits::quiet_NaN(),
                                 Float(123456789),
                                 Float(1e16),
                                 Float(9007199254740993.0)};
    for (int e = Limits::min_exponent10 - 1; e <= Limits::max_exponent10; ++e) {
        const Float ten = static_cast<Float>(std::pow(10.0L, e));
        for (Float v : {ten, std::nextafter(ten, Float(0)), std::nextafter(ten, Limits::infinity()),
                        Float(ten * 1.5), Float(ten * 1.25), Float(ten * 3)})
            values.insert(values.end(), {v, -v});
    }
    return values;
}

// The library's text, or for a NaN the text the stand-in writes for every library.
template <class Float>
std::string expected(Float value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    return library(value);
}

TEST(FloatCharsTest, ShortestWritesTheLibrarysTextWhereLayoutsChange) {
    for (float v : layoutValues<float>()) EXPECT_EQ(ours(v), expected(v)) << library(v);
    for (double v : layoutValues<double>()) EXPECT_EQ(ours(v), expected(v)) << library(v);
}

TEST(FloatCharsTest, ShortestWritesTheLibrarysTextOnRandomBitPatterns) {
    std::mt19937_64 random(20270102);
    int floatsDiffering = 0, doublesDiffering = 0;
    for (int i = 0; i < 2000000; ++i) {
        const auto bits = random();
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        const double d = std::bit_cast<double>(bits);
        if (ours(f) != expected(f) && floatsDiffering++ < 5) ADD_FAILURE() << library(f);
        if (ours(d) != expected(d) && doublesDiffering++ < 5) ADD_FAILURE() << library(d);
    }
    EXPECT_EQ(floatsDiffering, 0);
    EXPECT_EQ(doublesDiffering, 0);
}

TEST(FloatCharsTest, FixedAndGeneralWriteTheLibrarysText) {
    std::mt19937_64 random(7);
    // Scores and percentiles (moderate values, ties at the last decimal) and any bit pattern.
    std::uniform_real_distribution<double> moderate(-1000, 1000);
    int differing = 0;
    for (int i = 0; i < 30000; ++i) {
        const double values[] = {
            moderate(random), std::round(moderate(random) * 1e4) / 1e4 + 5e-5,
            std::bit_cast<double>(random()),
            static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(random())))};
        for (double v : values) {
            char a[kFloatCharsRoom], b[kFloatCharsRoom];
            if (std::isnan(v)) {
                EXPECT_EQ(std::string(b, fmtchars::Fixed(b, v, 2)), expected(v));
                EXPECT_EQ(std::string(b, fmtchars::General(b, v, 7)), expected(v));
                continue;
            }
            for (int decimals = 0; decimals <= 9; ++decimals) {
                if (std::fabs(v) > 1e300 && decimals > 0) continue;
                const std::string expected(
                    a, std::to_chars(a, a + sizeof a, v, std::chars_format::fixed, decimals).ptr);
                if (std::string(b, fmtchars::Fixed(b, v, decimals)) != expected && differing++ < 5)
                    ADD_FAILURE() << expected << " with " << decimals << " decimals";
            }
            const std::string general(
                a, std::to_chars(a, a + sizeof a, v, std::chars_format::general, 7).ptr);
            if (std::string(b, fmtchars::General(b, v, 7)) != general && differing++ < 5)
                ADD_FAILURE() << general;
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace sequora

#endif

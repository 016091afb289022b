#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/NumberText.h"

namespace sequora {
namespace {

struct PatternCase {
    float value;
    int decimals;
    const char* text;
};

class FormatPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FormatPatternTest, RoundsTheStoredFloatHalfAwayFromZero) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(FormatPattern(c.value, c.decimals), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatPatternTest,
    ::testing::Values(PatternCase{0.5f, 4, "0.5000"}, PatternCase{12.34567f, 4, "12.3457"},
                      PatternCase{0.0f, 2, "0.00"}, PatternCase{100.0f, 4, "100.0000"},
                      PatternCase{12.5f, 4, "12.5000"}, PatternCase{2.5f, 0, "3"},
                      // 0.125 is exact in binary: a true half, rounded away from zero.
                      PatternCase{0.125f, 2, "0.13"}, PatternCase{-0.125f, 2, "-0.13"},
                      // 1.005f is stored below 1.005, so it rounds down.
                      PatternCase{1.005f, 2, "1.00"}, PatternCase{-12.3456789f, 6, "-12.345679"},
                      // A negative value that rounds to zero keeps its sign.
                      PatternCase{-0.0000001f, 6, "-0.000000"}, PatternCase{-0.04f, 1, "-0.0"},
                      PatternCase{66.666664f, 2, "66.67"}, PatternCase{0.25f, 1, "0.3"}),
    // Named after the expected text: "-0.13" is GivesMinus0_13.
    [](const auto& info) {
        std::string name = "Gives";
        for (const char* ch = info.param.text; *ch; ++ch) {
            if (*ch == '-')
                name += "Minus";
            else if (*ch == '.')
                name += '_';
            else
                name += *ch;
        }
        return name;
    });

// The whole number of scaled units rounded by std::round and written by printf, against the
// pattern's own rounding, on random floats: many of them halves (few significant bits), the
// others of every size up to the largest float, and the non-finite ones.
TEST(FormatPatternTest, AgreesWithRoundingByTheLibraryOnRandomFloats) {
    std::mt19937 generator(20261220);
    auto expected = [](float value, int decimals) {
        if (!std::isfinite(value)) return ShortestFloatText(value);
        const double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        char digits[96];
        std::snprintf(digits, sizeof digits, "%0*.0f", decimals + 1,
                      std::round(std::fabs(static_cast<double>(value)) * powers[decimals]));
        std::string whole(digits);
        std::string text = value < 0 ? "-" : "";
        text += whole.substr(0, whole.size() - static_cast<std::size_t>(decimals));
        if (decimals > 0)
            text += "." + whole.substr(whole.size() - static_cast<std::size_t>(decimals));
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        float value = 0;
        if (i % 2 == 0) {
            // A few significant bits over a power of two: exact halves at some decimals.
            const int mantissa = static_cast<int>(generator() % 64) - 32;
            value = std::ldexp(static_cast<float>(mantissa), -static_cast<int>(generator() % 12));
        } else {
            const std::uint32_t bits = generator();
            std::memcpy(&value, &bits, sizeof value);
        }
        for (int decimals : {0, 1, 2, 4, 6, 9})
            ASSERT_EQ(FormatPattern(value, decimals), expected(value, decimals))
                << value << " with " << decimals << " decimals";
    }
}

TEST(FormatPatternTest, UsesTheCallersDecimalMark) {
    EXPECT_EQ(FormatPattern(1.5f, 2, ','), "1,50");
    EXPECT_EQ(FloatText(2.5f, ','), "2,5");
}

TEST(IntegerTextTest, PlainAndSignedForms) {
    EXPECT_EQ(IntegerText(25), "25");
    EXPECT_EQ(IntegerText(-3), "-3");
    EXPECT_EQ("Element " + SignedNumberText(5), "Element  5");
    EXPECT_EQ(SignedNumberText(-5), "-5");
    EXPECT_EQ(SignedNumberText(1000), " 1000");
}

TEST(FloatTextTest, ShortestFormWithAtMostSevenDigits) {
    EXPECT_EQ(FloatText(3.0f), "3");
    EXPECT_EQ(FloatText(2.5f), "2.5");
    EXPECT_EQ(FloatText(0.0f), "0");
    EXPECT_EQ(FloatText(999.5f), "999.5");
    // 1/3 needs nine digits to read back; the text shows seven.
    EXPECT_EQ(FloatText(1.0f / 3.0f), "0.3333333");
    EXPECT_EQ(ShortestFloatText(1.0f / 3.0f), "0.33333334");
}

}  // namespace
}  // namespace sequora

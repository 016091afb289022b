#include <gtest/gtest.h>

#include "core/LeadingNumber.h"
#include "generation/NumericSeries.h"

namespace sequora {
namespace {

TEST(LeadingNumberTest, ReadsTheNumberAtTheStart) {
    struct Case {
        const char* text;
        double value;
    };
    for (const Case& c :
         {Case{"12", 12}, Case{"  10.7", 10.7}, Case{"1 2", 12}, Case{"-5x", -5}, Case{"abc", 0},
          Case{"", 0}, Case{"\t3\n", 3}, Case{"1e3", 1000}, Case{"2D2", 200}, Case{"1e", 1},
          Case{"1.5.3", 1.5}, Case{"-", 0}, Case{"+7", 7}, Case{".5", 0.5}, Case{"1e999", 0}})
        EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(12.5), 12);
    EXPECT_EQ(RoundHalfEven(13.5), 14);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
    EXPECT_TRUE(FitsInt16(32767.4));
    EXPECT_FALSE(FitsInt16(32767.5));
    EXPECT_TRUE(FitsInt16(-32768));
    EXPECT_FALSE(FitsInt16(-32769));
}

struct SeriesCase {
    const char* from;
    const char* to;
    const char* refusal;  // "" when the series is made
    std::vector<std::string> values;
};

TEST(NumericSeriesTest, ChecksInOrderAndMakesTheSeries) {
    const std::vector<SeriesCase> cases = {
        {"1", "9", "", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"-4", "5", "", {"-4", "-3", "-2", "-1", "0", "1", "2", "3", "4", "5"}},
        {"1.5", "3.5", "", {"2", "3", "4"}},
        {"", "5", "Range must be entered", {}},
        {"1", "", "Range must be entered", {}},
        {"0", "150", "Max of  150 values", {}},
        {"5", "3", "Positive range only", {}},
        // Passes the check on the unrounded bounds but would round to 151 values.
        {"0.5", "149.5", "Max of  150 values", {}},
        {"40000", "40010", "The range must lie between -32768 and 32767", {}},
    };
    for (const SeriesCase& c : cases) {
        const NumericSeries series = MakeNumericSeries(c.from, c.to);
        EXPECT_EQ(series.ok, std::string(c.refusal).empty()) << c.from << " " << c.to;
        EXPECT_EQ(series.refusal.text, c.refusal);
        if (!series.ok) {
            EXPECT_EQ(series.refusal.title, "Range Error");
            EXPECT_EQ(series.refusal.icon, MessageIcon::Warning);
        }
        EXPECT_EQ(series.values, c.values);
    }
    EXPECT_EQ(MakeNumericSeries("1", "150").values.size(), 150u);
}

}  // namespace
}  // namespace sequora

// The printed report on the recording surface: every text, position, font and page break. The
// recording surface makes a character 100 twips wide and a line 230 twips high at 10 points (322
// at 14 points), so positions below are literal sums of those and of the report's own gaps.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/SharedState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/RecordingPrintSurface.h"
#include "ui/Printout.h"
#include "ui/platform/PrintSurface.h"

using sequora::SharedState;
using sequora::test::RecordingDisplay;
using sequora::ui::PageOrientation;
using sequora::ui::PrintFont;
using sequora::ui::PrintItem;
using sequora::ui::Printout;
using sequora::ui::RecordingPrintSurface;

namespace {

// Where the sections start after the title: an empty line (230), the 14-point title (322), then
// 400 and 100.
constexpr double kBodyTop = 230 + 322 + 400 + 100;
constexpr double kLine = 230;

PrintFont body(bool bold = true, bool underline = false) {
    return PrintFont{QStringLiteral("Times New Roman"), 10, bold, underline};
}

// Alternatives "A01".."Ann" (or the given texts), N responses, nothing scored.
SharedState run(int k, int n) {
    SharedState state;
    for (int i = 1; i <= k; ++i) state.Alternatives[i] = "A" + std::to_string(100 + i).substr(1);
    state.AlternativeCount = static_cast<std::int16_t>(k);
    state.ResponseCount = static_cast<std::int16_t>(n);
    state.Results.ResponseFrequencies.assign(static_cast<std::size_t>(k) + 1, 0);
    state.Results.DifferenceCounts.assign(static_cast<std::size_t>(2 * k), 0);
    state.Results.RepetitionDistanceCounts.assign(static_cast<std::size_t>(n) + 1, 0);
    state.PrintTitle = "T";
    return state;
}

void select(SharedState& state, std::initializer_list<int> indices) {
    state.PrintSelection.fill(0);
    for (int i : indices) state.PrintSelection[static_cast<std::size_t>(i)] = -1;
}

// The texts of the items, one string per printed line: items up to a line end joined.
QStringList lines(const std::vector<PrintItem>& items) {
    QStringList result;
    QString line;
    for (const PrintItem& item : items) {
        line += item.text;
        if (item.lineEnd) result << std::exchange(line, QString());
    }
    if (!line.isEmpty()) result << line;
    return result;
}

// The items from the first one whose text is `text` on.
std::vector<PrintItem> from(const std::vector<PrintItem>& items, const QString& text) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text) return {items.begin() + static_cast<long>(i), items.end()};
    return {};
}

struct Report {
    RecordingPrintSurface surface;
    RecordingDisplay display;

    explicit Report(double width = 10800, double height = 15120) : surface(width, height) {}

    std::vector<PrintItem>& print(const SharedState& state) {
        Printout printout(state, surface, display, '.');
        EXPECT_EQ(printout.Print(), std::nullopt);
        return surface.items;
    }
};

}  // namespace

TEST(Printout, SampleSizeAloneIsAnEmptyLineTheTitleAndOneLine) {
    SharedState state = run(10, 120);
    state.PrintTitle = "Pilot 3";
    select(state, {0});
    Report report;
    const std::vector<PrintItem> expected = {
        {1, 0, 0, QString(), body(), true},
        {1, 2000, 230, QStringLiteral("Random generation scores for  :  ' Pilot 3 '"),
         PrintFont{QStringLiteral("Times New Roman"), 14, true, true}, true},
        {1, 0, kBodyTop, QStringLiteral("Sample size\t120"), body(), true},
    };
    EXPECT_EQ(report.print(state), expected);
    EXPECT_EQ(report.surface.documentPages, std::vector<int>{1});
    EXPECT_EQ(report.surface.orientations, std::vector<PageOrientation>{PageOrientation::Portrait});
}

TEST(Printout, OneLineScoresInTheirPatternsWithALineGapBetween) {
    SharedState state = run(10, 37);
    auto& r = state.Results;
    r.Redundancy = 12.5f;
    r.RngIndex = 0.5f;
    r.NullScoreQuotient = 99.99995f;
    r.Rng2Index = 0.33333334f;
    r.TurningPointIndex = 87.654321f;
    r.RunsScore = 1.5f;
    r.CouponScore = 0;
    r.AdjacencyAscending = 12.5f;
    r.AdjacencyDescending = 7.25f;
    select(state, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    Report report;
    std::vector<PrintItem>& items = report.print(state);
    EXPECT_EQ(lines(items).mid(2), (QStringList{
                                       "Sample size\t37",
                                       "R             \t12.5000%",
                                       "Evans' RNG\t0.5000",
                                       "NSQ         \t99.9999%",
                                       "RNG2       \t0.3333",
                                       "TPI           \t87.6543%",
                                       "Runs          \t1.5000",
                                       "Coupon    \t37 +",
                                       "Adjacency",
                                       "Ascending\t12.50%",
                                       "Descending\t7.25%",
                                       "Combined\t19.75%",
                                   }));
    std::vector<double> tops;
    for (std::size_t i = 2; i < items.size(); ++i) tops.push_back(items[i].h);
    // 50 after every score but the coupon; the adjacency 400 below; 50 after its title.
    const double coupon = kBodyTop + 7 * (kLine + 50);
    const double adjacency = coupon + kLine + 400;
    EXPECT_EQ(tops,
              (std::vector<double>{kBodyTop, kBodyTop + 280, kBodyTop + 560, kBodyTop + 840,
                                   kBodyTop + 1120, kBodyTop + 1400, kBodyTop + 1680, coupon,
                                   adjacency, adjacency + 280, adjacency + 560, adjacency + 840}));
    EXPECT_TRUE(items[10].font.underline);
    EXPECT_FALSE(items[11].font.underline);
}

TEST(Printout, DecimalMarkAndANonZeroCouponScore) {
    SharedState state = run(10, 37);
    state.Results.CouponScore = 7.125f;
    select(state, {7});
    RecordingPrintSurface surface;
    RecordingDisplay display;
    Printout(state, surface, display, ',').Print();
    EXPECT_EQ(surface.items.back().text, QStringLiteral("Coupon    \t7,13"));
}

// Twenty-three alternatives: blocks of ten, ten and three columns at x = 800 c + 500, labels the
// first 4 characters, counts as numbers with a blank on either side; each later block 400 below
// the value row of the one before, under repeated row headings.
TEST(Printout, ResponseFrequenciesInBlocksOfTenColumns) {
    SharedState state = run(23, 100);
    state.Alternatives[1] = "seventeen";
    for (int i = 1; i <= 23; ++i)
        state.Results.ResponseFrequencies[i] = static_cast<std::int16_t>(i);
    select(state, {9});
    Report report;
    const std::vector<PrintItem> items = from(report.print(state), "Response Frequencies");
    ASSERT_EQ(items.size(), 1u + 2 + 2 * 10 + 2 + 2 * 10 + 2 + 2 * 3);
    const double title = kBodyTop + 400;
    EXPECT_EQ(items[0], (PrintItem{1, 0, title, "Response Frequencies", body(true, true), true}));
    const double L1 = title + kLine + 100;
    const double V1 = L1 + kLine;
    EXPECT_EQ(items[1], (PrintItem{1, 0, L1, "Resp", body(), true}));
    EXPECT_EQ(items[2], (PrintItem{1, 0, V1, "Freq", body(), false}));
    EXPECT_EQ(items[3], (PrintItem{1, 1300, L1, "seve", body(false), true}));
    EXPECT_EQ(items[4], (PrintItem{1, 1300, V1, " 1 ", body(), true}));
    EXPECT_EQ(items[21], (PrintItem{1, 8500, L1, "A10", body(false), true}));
    EXPECT_EQ(items[22], (PrintItem{1, 8500, V1, " 10 ", body(), true}));
    const double L2 = V1 + 400;
    EXPECT_EQ(items[23], (PrintItem{1, 0, L2, "Resp", body(), true}));
    EXPECT_EQ(items[24], (PrintItem{1, 0, L2 + kLine, "Freq", body(), true}));
    EXPECT_EQ(items[25], (PrintItem{1, 1300, L2, "A11", body(false), true}));
    const double L3 = L2 + kLine + 400;
    EXPECT_EQ(items[45], (PrintItem{1, 0, L3, "Resp", body(), true}));
    EXPECT_EQ(items[47], (PrintItem{1, 1300, L3, "A21", body(false), true}));
    EXPECT_EQ(items[52], (PrintItem{1, 2900, L3 + kLine, " 23 ", body(), true}));
}

TEST(Printout, DifferencesAreLabelledFromMinusKPlusOne) {
    SharedState state = run(3, 10);
    state.Results.DifferenceCounts = {0, 1, 2, 3, 4, 5};
    select(state, {10});
    Report report;
    const std::vector<PrintItem> items = from(report.print(state), "First Order Differences");
    QStringList labels;
    QStringList counts;
    for (std::size_t i = 3; i < items.size(); i += 2) {
        labels << items[i].text;
        counts << items[i + 1].text;
    }
    EXPECT_EQ(labels, (QStringList{"-2 ", "-1 ", " 0 ", " 1 ", " 2 "}));
    EXPECT_EQ(counts, (QStringList{" 1 ", " 2 ", " 3 ", " 4 ", " 5 "}));
}

// A block that would start less than 2000 twips above the bottom goes to a new page, under an
// empty line, the repeated underlined title and the row headings.
TEST(Printout, TableBlockCrossingTheLimitContinuesOnANewPage) {
    SharedState state = run(1, 30);
    state.Results.MaxRepetitionDistance = 12;
    for (int d = 1; d <= 12; ++d) state.Results.RepetitionDistanceCounts[d] = 1;
    select(state, {11});
    // The first block's value row stands at 1452 + 330 + 230 = 2012; the next block would
    // start 400 below it, at 2412, past H - 2000 = 2400.
    Report report(10800, 4400);
    const std::vector<PrintItem> items = from(report.print(state), "Repetition Distances");
    ASSERT_EQ(items.size(), 23u + 4 + 4);
    EXPECT_EQ(items[0].page, 1);
    EXPECT_EQ(items[22], (PrintItem{1, 8500, kBodyTop + 400 + 330 + 230, " 1 ", body(), true}));
    const std::vector<PrintItem> continued(items.begin() + 23, items.begin() + 27);
    const std::vector<PrintItem> expected = {
        {2, 0, 0, QString(), body(), true},
        {2, 0, kLine, "Repetition Distances", body(true, true), true},
        {2, 0, 2 * kLine + 100, "Length", body(), true},
        {2, 0, 3 * kLine + 100, "Freq", body(), true},
    };
    EXPECT_EQ(continued, expected);
    EXPECT_EQ(items[27], (PrintItem{2, 1300, 2 * kLine + 100, " 11 ", body(false), true}));
    EXPECT_EQ(report.surface.documentPages, std::vector<int>{2});
}

TEST(Printout, PhaseLengthsInBlocksOfNineColumns) {
    SharedState state = run(10, 30);
    auto& r = state.Results;
    r.LongestPhase = 10;
    r.ObservedPhaseCounts.assign(31, 0);
    r.ExpectedPhaseCounts.assign(11, 0.0f);
    for (int l = 1; l <= 10; ++l) r.ExpectedPhaseCounts[l] = 10.0f / static_cast<float>(l);
    r.ObservedPhaseCounts[1] = 12;
    select(state, {12});
    Report report;
    const std::vector<PrintItem> items = from(report.print(state), "Phase Lengths");
    ASSERT_EQ(items.size(), 1u + 3 + 9 * 3 + 3 + 3);
    const double L = kBodyTop + 400 + kLine + 100;
    EXPECT_EQ(lines({items.begin() + 1, items.begin() + 4}),
              (QStringList{"Length", "Observed", "Expected"}));
    EXPECT_EQ(items[4], (PrintItem{1, 1500, L, " 1 ", body(false), true}));
    EXPECT_EQ(items[5], (PrintItem{1, 1500, L + kLine, " 12 ", body(), true}));
    EXPECT_EQ(items[6], (PrintItem{1, 1500, L + 2 * kLine, "10.000", body(), true}));
    EXPECT_EQ(items[8], (PrintItem{1, 2500, L + kLine, " 0 ", body(), true}));
    EXPECT_EQ(items[12].text, QStringLiteral("3.333"));
    EXPECT_EQ(items[28], (PrintItem{1, 9500, L, " 9 ", body(false), true}));
    const double L2 = L + 2 * kLine + 400;
    EXPECT_EQ(items[31], (PrintItem{1, 0, L2, "Length", body(), true}));
    EXPECT_EQ(items[34], (PrintItem{1, 1500, L2, " 10 ", body(false), true}));
    EXPECT_EQ(items[36], (PrintItem{1, 1500, L2 + 2 * kLine, "1.000", body(), true}));
}

// "V = h in whole twips" and "whole twips of h + 400": with lines of 229.375 twips the value
// row of a table is rounded while its label row is not.
TEST(Printout, ValueRowsStandAtWholeTwips) {
    SharedState state = run(1, 10);
    state.Results.MaxRepetitionDistance = 1;
    state.Results.RepetitionDistanceCounts[1] = 4;
    select(state, {0, 11});
    Report report;
    report.surface.lineTwipsPerPoint = 22.9375;  // 229.375 at 10 points, 321.125 at 14
    const std::vector<PrintItem> items = report.print(state);
    // The body starts at 229.375 + 321.125 + 500 = 1050.5; the sample size line ends at
    // 1279.875, the gap makes 1329.875, and the table's title stands at 1730.
    const std::vector<PrintItem> table = from(items, "Repetition Distances");
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0].h, 1730);
    EXPECT_EQ(table[1].h, 1730 + 229.375 + 100);
    EXPECT_EQ(table[3].h, 1730 + 229.375 + 100);
    EXPECT_EQ(table[2].h, 1730 + 2 * 229.375 + 100);  // the heading at the line's own h
    EXPECT_EQ(table[4].h, 2289);
}

TEST(Printout, NoRepetitionPrintsNoDistanceTableAndAnEmptyModesLine) {
    SharedState state = run(10, 10);
    select(state, {11, 16});
    Report report;
    EXPECT_EQ(lines(report.print(state)).mid(2),
              (QStringList{"Repetition Gap", "Mean     \t0.00", "Median    \t0.0", "Modes   "}));
    EXPECT_EQ(report.surface.items[2].h, kBodyTop + 400);
}

// The repetition gap starts 400 below the section before; past H - 2000 it starts on a new page
// under an empty line.
TEST(Printout, RepetitionGapStartingNearTheBottomGoesToANewPage) {
    SharedState state = run(1, 10);
    state.Results.MaxRepetitionDistance = 1;
    state.Results.RepetitionDistanceCounts[1] = 3;
    select(state, {11, 16});
    // The distance table ends at 1452 + 330 + 460 = 2242, not past H - 2000 = 2400; the gap
    // would start at 2642.
    Report report(10800, 4400);
    const std::vector<PrintItem> items = report.print(state);
    const std::vector<PrintItem> gap = from(items, "Repetition Gap");
    ASSERT_EQ(gap.size(), 5u);  // the title, mean, median, "Modes   " and its line end
    EXPECT_EQ(gap[0], (PrintItem{2, 0, kLine, "Repetition Gap", body(true, true), true}));
    EXPECT_EQ(gap[1], (PrintItem{2, 0, 2 * kLine + 100, "Mean     \t0.00", body(), true}));
    const std::vector<PrintItem> before(items.end() - 7, items.end() - 5);
    EXPECT_EQ(before, (std::vector<PrintItem>{{1, 1300, 2012, " 3 ", body(), true},
                                              {2, 0, 0, QString(), body(), true}}));
}

namespace {
struct PrintedModeCase {
    const char* name;
    std::vector<float> modes;
    QString line;
};
}  // namespace

class PrintoutModes : public testing::TestWithParam<PrintedModeCase> {};

TEST_P(PrintoutModes, RepetitionGapModeLine) {
    SharedState state = run(10, 30);
    auto& r = state.Results;
    r.RepetitionGapMean = 4.125f;
    r.RepetitionGapMedian = 3.25f;
    r.RepetitionGapModeCount = static_cast<int>(GetParam().modes.size());
    for (std::size_t i = 0; i < GetParam().modes.size(); ++i)
        r.RepetitionGapModes[i + 1] = GetParam().modes[i];
    select(state, {16});
    Report report;
    const QStringList printed = lines(report.print(state));
    EXPECT_EQ(printed.mid(2, 3),
              (QStringList{"Repetition Gap", "Mean     \t4.13", "Median    \t3.3"}));
    EXPECT_EQ(printed.value(5), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PrintoutModes,
    testing::Values(PrintedModeCase{"One", {2.5f}, "Mode      \t2.5"},
                    PrintedModeCase{"TwoModes3And7", {3, 7}, "Modes   \t3 ,\t7"},
                    PrintedModeCase{"Three", {1, 4, 9}, "Modes   \t1 ,\t4 ,\t9"}),
    [](const testing::TestParamInfo<PrintedModeCase>& info) {
        return std::string(info.param.name);
    });

// "Modes   " is 800 twips wide on the recording surface: the first tab goes to 1440, " ," ends
// at 1440 + 100 + 200, the next tab goes to 2880.
TEST(Printout, ModesLineAdvancesToTheTabStops) {
    SharedState state = run(10, 30);
    state.Results.RepetitionGapModeCount = 2;
    state.Results.RepetitionGapModes[1] = 3;
    state.Results.RepetitionGapModes[2] = 7;
    select(state, {16});
    Report report;
    const std::vector<PrintItem> items = from(report.print(state), "Modes   ");
    std::vector<double> xs;
    for (const PrintItem& item : items) xs.push_back(item.x);
    EXPECT_EQ(xs, (std::vector<double>{0, 800, 1540, 1740, 2980}));
    EXPECT_EQ(report.surface.items.back().lineEnd, true);
}

namespace {
struct PrintedPreferredCase {
    const char* name;
    int responses;
    bool pairs;
    bool triplets;
};
}  // namespace

class PrintoutPreferredMinimum : public testing::TestWithParam<PrintedPreferredCase> {};

TEST_P(PrintoutPreferredMinimum, SectionsNeedTwoAndThreeResponses) {
    SharedState state = run(3, GetParam().responses);
    auto& r = state.Results;
    r.PreferredPairCount = 1;
    r.PreferredPairs = {{}, {1, 2, 1}};
    r.PreferredTripletCount = 1;
    r.PreferredTriplets = {{}, {1, 2, 3, 1}};
    select(state, {13, 14});
    Report report;
    const QStringList printed = lines(report.print(state));
    EXPECT_EQ(printed.contains("Preferred Pairs"), GetParam().pairs);
    EXPECT_EQ(printed.contains("Preferred Triplets"), GetParam().triplets);
}

INSTANTIATE_TEST_SUITE_P(Responses, PrintoutPreferredMinimum,
                         testing::Values(PrintedPreferredCase{"One", 1, false, false},
                                         PrintedPreferredCase{"Two", 2, true, false},
                                         PrintedPreferredCase{"Three", 3, true, true}),
                         [](const testing::TestParamInfo<PrintedPreferredCase>& info) {
                             return std::string(info.param.name);
                         });

// Entries grouped under a frequency line per count; 200 behind every entry and 200 more before a
// new first alternative; a line ends when x passes W - 2000.
TEST(Printout, PreferredPairsGroupedByFrequency) {
    SharedState state = run(3, 20);
    state.Alternatives[1] = "alpha";
    state.Alternatives[2] = "beta";
    state.Alternatives[3] = "gamma";
    auto& r = state.Results;
    r.PreferredPairCount = 5;
    r.PreferredPairs = {{}, {1, 2, 4}, {1, 3, 2}, {1, 1, 2}, {2, 1, 2}, {3, 3, 1}};
    select(state, {13});
    Report report(5800);  // a line ends once x passes 3800
    const std::vector<PrintItem> items = from(report.print(state), "Preferred Pairs");
    const double top = kBodyTop + 400;
    const std::vector<PrintItem> expected = {
        {1, 0, top, "Preferred Pairs", body(true, true), true},
        {1, 0, top + kLine + 100, "Frequency : 4", body(), true},
        {1, 0, top + 2 * kLine + 200, "alph , beta", body(), false},
        {1, 1100 + 200, top + 2 * kLine + 200, QString(), body(), true},
        {1, 0, top + 3 * kLine + 300, "Frequency : 2", body(), true},
        {1, 0, top + 4 * kLine + 400, "alph , gamm", body(), false},
        {1, 1300, top + 4 * kLine + 400, "alph , alph", body(), false},
        // 2600 behind the entry before, 200 more for the new first alternative.
        {1, 2800, top + 4 * kLine + 400, "beta , alph", body(), false},
        // 4100 is past 3800: the line ends.
        {1, 4100, top + 4 * kLine + 400, QString(), body(), true},
        {1, 0, top + 5 * kLine + 500, "Frequency : 1", body(), true},
        {1, 0, top + 6 * kLine + 600, "gamm , gamm", body(), false},
        {1, 1300, top + 6 * kLine + 600, QString(), body(), true},
    };
    EXPECT_EQ(items, expected);
}

TEST(Printout, PreferredTripletsJoinThreeParts) {
    SharedState state = run(3, 20);
    state.Results.PreferredTripletCount = 1;
    state.Results.PreferredTriplets = {{}, {3, 1, 2, 5}};
    select(state, {14});
    Report report;
    EXPECT_EQ(lines(report.print(state)).mid(2),
              (QStringList{"Preferred Triplets", "Frequency : 5", "A03 , A01 , A02"}));
}

// A frequency change on a line past H - 2000 starts a new page with the title and the new
// frequency; the entry follows at its top.
TEST(Printout, PreferredFrequencyChangeNearTheBottomStartsANewPage) {
    SharedState state = run(3, 20);
    auto& r = state.Results;
    r.PreferredPairCount = 2;
    r.PreferredPairs = {{}, {1, 2, 3}, {2, 3, 1}};
    select(state, {13});
    // The first entry stands at 1452 + 230 + 100 + 230 + 100 = 2112, past H - 2000 = 2000.
    Report report(10800, 4000);
    const std::vector<PrintItem> items = from(report.print(state), "Preferred Pairs");
    const std::vector<PrintItem> expected = {
        {1, 0, kBodyTop + 400, "Preferred Pairs", body(true, true), true},
        {1, 0, kBodyTop + 400 + 330, "Frequency : 3", body(), true},
        {1, 0, kBodyTop + 400 + 660, "A01 , A02", body(), false},
        {2, 0, 0, QString(), body(), true},
        {2, 0, kLine, "Preferred Pairs", body(true, true), true},
        {2, 0, 2 * kLine + 100, "Frequency : 1", body(), true},
        {2, 0, 3 * kLine + 200, "A02 , A03", body(), false},
        {2, 1100, 3 * kLine + 200, QString(), body(), true},
    };
    ASSERT_GE(items.size(), expected.size());
    EXPECT_EQ(std::vector<PrintItem>(items.begin(), items.begin() + 8), expected);
}

// A line of entries that ends past W - 2000 while h is past H - 2000 goes on on a new page under
// the title and the same frequency; the line on the page before is not ended.
TEST(Printout, PreferredLineEndingNearTheBottomGoesOnOnANewPage) {
    SharedState state = run(3, 20);
    auto& r = state.Results;
    r.PreferredPairCount = 3;
    r.PreferredPairs = {{}, {1, 2, 2}, {2, 3, 2}, {3, 1, 2}};
    select(state, {13});
    // Every entry (900 wide, then 200) passes W - 2000 = 1000; the first stands at 2112, past
    // H - 2000 = 2000.
    Report report(3000, 4000);
    const std::vector<PrintItem> items = from(report.print(state), "Preferred Pairs");
    const std::vector<PrintItem> expected = {
        {1, 0, kBodyTop + 400, "Preferred Pairs", body(true, true), true},
        {1, 0, kBodyTop + 400 + 330, "Frequency : 2", body(), true},
        {1, 0, kBodyTop + 400 + 660, "A01 , A02", body(), false},
        {2, 0, 0, QString(), body(), true},
        {2, 0, kLine, "Preferred Pairs", body(true, true), true},
        {2, 0, 2 * kLine + 100, "Frequency : 2", body(), true},
        {2, 0, 3 * kLine + 200, "A02 , A03", body(), false},
        {2, 1100, 3 * kLine + 200, QString(), body(), true},
        // 200 more before the new first alternative: only when x is not 0.
        {2, 0, 4 * kLine + 300, "A03 , A01", body(), false},
        {2, 1100, 4 * kLine + 300, QString(), body(), true},
        {2, 0, 5 * kLine + 400, QString(), body(), true},
    };
    EXPECT_EQ(items, expected);
}

TEST(Printout, PhiRowsWithZeroAsANumber) {
    SharedState state = run(10, 30);
    state.Results.PhiIndex = {0, 0, 1.5f, -3.2f, 0, 0.0000004f, 12.25f, 0};
    select(state, {15});
    Report report;
    const std::vector<PrintItem> items = from(report.print(state), "Phi Index");
    const double top = kBodyTop + 400;
    ASSERT_EQ(items.size(), 3u + 12);
    EXPECT_EQ(items[1], (PrintItem{1, 0, top + 330, "Order", body(), false}));
    EXPECT_EQ(items[2], (PrintItem{1, 1000, top + 330, "Phi", body(), true}));
    QStringList rows;
    for (std::size_t i = 3; i < items.size(); i += 2) {
        EXPECT_EQ(items[i].x, 0);
        EXPECT_FALSE(items[i].font.bold);
        EXPECT_EQ(items[i + 1].x, 1000);
        EXPECT_EQ(items[i + 1].h, items[i].h);
        EXPECT_TRUE(items[i + 1].font.bold);
        rows << items[i].text + "|" + items[i + 1].text;
    }
    EXPECT_EQ(rows, (QStringList{" 2 |1.500000", " 3 |-3.200000", " 4 | 0 ", " 5 |0.000000",
                                 " 6 |12.250000", " 7 | 0 "}));
    EXPECT_EQ(items[5].h, top + 660 + 330);
}

// After a phi row other than the last, a new page when less than 500 twips remain below it.
TEST(Printout, PhiRowNearTheBottomIsFollowedByANewPage) {
    SharedState state = run(10, 30);
    select(state, {15});
    // Rows stand at 2112 + 330 r; after the second one h is 2772, past H - 500 = 2700.
    Report report(10800, 3200);
    const std::vector<PrintItem> items = from(report.print(state), "Phi Index");
    ASSERT_GE(items.size(), 11u);
    EXPECT_EQ(items[5].page, 1);
    EXPECT_EQ(items[5].text, " 3 ");
    const std::vector<PrintItem> heading(items.begin() + 7, items.begin() + 11);
    const std::vector<PrintItem> expected = {
        {2, 0, 0, QString(), body(), true},
        {2, 0, kLine, "Phi Index", body(true, true), true},
        {2, 0, 2 * kLine + 100, "Order", body(), false},
        {2, 1000, 2 * kLine + 100, "Phi", body(), true},
    };
    EXPECT_EQ(heading, expected);
    EXPECT_EQ(items[11], (PrintItem{2, 0, 3 * kLine + 200, " 4 ", body(false), true}));
}

// A section that ends within 2000 twips of the bottom is followed by a new page that starts
// with an empty line; the next section starts 400 below it.
TEST(Printout, SectionEndingNearTheBottomIsFollowedByANewPage) {
    SharedState state = run(3, 30);
    select(state, {9, 10});
    Report report(10800, 4000);
    const std::vector<PrintItem> items = report.print(state);
    const std::vector<PrintItem> next = from(items, "First Order Differences");
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[0].page, 2);
    EXPECT_EQ(next[0].h, kLine + 400);
    EXPECT_EQ(std::count_if(items.begin(), items.end(),
                            [](const PrintItem& i) { return i.page == 2 && i.h == 0; }),
              1);
    EXPECT_EQ(report.surface.documentPages, std::vector<int>{2});
}

TEST(Printout, ProgressAfterTheScoresAndEverySlotThenPanelsCleared) {
    SharedState state = run(3, 30);
    state.PrintTitle = "Study 1";
    select(state, {0});
    Report report;
    report.print(state);
    EXPECT_EQ(report.display.progressValues,
              (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0}));
    EXPECT_EQ(report.display.statuses,
              (std::vector<std::string>{"Status  :  Printing ' Study 1 '", ""}));
    EXPECT_FALSE(report.display.progressVisible);
}

// A full report of every section: the sections in the order of the options dialog's right-hand
// column, the repetition gap between the distances and the phases.
TEST(Printout, SectionsInTheirFixedOrder) {
    SharedState state = run(3, 30);
    auto& r = state.Results;
    r.MaxRepetitionDistance = 1;
    r.RepetitionDistanceCounts[1] = 2;
    r.LongestPhase = 1;
    r.ObservedPhaseCounts.assign(31, 0);
    r.ExpectedPhaseCounts = {0, 1};
    r.PreferredPairCount = 1;
    r.PreferredPairs = {{}, {1, 2, 1}};
    r.PreferredTripletCount = 1;
    r.PreferredTriplets = {{}, {1, 2, 3, 1}};
    state.PrintSelection.fill(-1);
    Report report(10800, 40000);
    QStringList titles;
    for (const PrintItem& item : report.print(state))
        if (item.font.underline && item.font.size == 10) titles << item.text;
    EXPECT_EQ(titles, (QStringList{"Adjacency", "Response Frequencies", "First Order Differences",
                                   "Repetition Distances", "Repetition Gap", "Phase Lengths",
                                   "Preferred Pairs", "Preferred Triplets", "Phi Index"}));
}

TEST(Printout, SurfaceFailureIsHandedBack) {
    SharedState state = run(3, 30);
    select(state, {0});
    RecordingPrintSurface surface;
    surface.failure = QStringLiteral("No space left on device");
    RecordingDisplay display;
    EXPECT_EQ(Printout(state, surface, display, '.').Print(),
              std::optional<QString>(QStringLiteral("No space left on device")));
    EXPECT_EQ(display.statuses.back(), "");
}

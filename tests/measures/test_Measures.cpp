// Worked examples of every measure, the sound behaviour where the plain arithmetic would
// overflow or run out of range, and the phi index's progress.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "MeasuresTestSupport.h"

namespace sequora::test {
namespace {

// Checks the measures against small sequences whose results can be worked out by hand. Most groups
// pair a case struct with a parameterised test and a table of cases; single tests cover the limits
// of ranges and list sizes. Some tests call one measure on a state they build, others score the
// whole set and read the results. The difference matters for the pair table: GetMatrixAndTotals
// leaves the successive pairs in it, while a full run ends with the pairs two places apart. Result
// lists and tables are read from cell 1.
const char* const kWorked = "2 5 1 4 3 2 5 1 4 3 1 2";              // k = 5
// No successive pair occurs twice, the circular pair 4-3 included, so the RNG expected below is 0.
// Two places apart only 3-4 occurs twice, which alone makes RNG2 differ from 0.
const char* const kPi = "3 1 4 1 5 9 2 6 5 3 5 8 9 7 9 3 2 3 8 4";  // k = 9

// ---- pair counts, frequencies, differences, adjacency ----

struct PairCountCase {
    const char* name;
    const char* codes;
    int k;
    std::vector<int> frequencies;  // 1..k
    // Cell i counts the steps of size i - k, so repetitions fall in cell k. For 1 2 3 with k = 3,
    // the two steps of +1 go to cell 4 and the circular step 3 to 1, which is -2, to cell 1.
    std::vector<int> differences;  // 1..2k-1
    // Percentages of all N steps, the circular one included. The worked sequence has one step of
    // +1 and three of -1 among its 12, giving 100 / 12 and 25.
    float ascending;
    float descending;
};

class PairCounts : public ::testing::TestWithParam<PairCountCase> {};

TEST_P(PairCounts, CountsEveryStepOnceIncludingTheCircularOne) {
    const PairCountCase& c = GetParam();
    SharedState state = MakeState(Codes(c.codes), c.k);
    GetMatrixAndTotals(state);
    const MeasureResults& r = state.Results;
    EXPECT_EQ(std::vector<int>(r.ResponseFrequencies.begin() + 1, r.ResponseFrequencies.end()),
              c.frequencies);
    EXPECT_EQ(std::vector<int>(r.DifferenceCounts.begin() + 1, r.DifferenceCounts.end()),
              c.differences);
    // Compared by bits, which is why the table gives 200.0f / 3 and 100.0f / 12 as float
    // expressions instead of rounded decimals.
    EXPECT_EQ(Bits(r.AdjacencyAscending), Bits(c.ascending));
    EXPECT_EQ(Bits(r.AdjacencyDescending), Bits(c.descending));
    // Row sums and column sums of the pair table are the frequencies.
    for (int a = 1; a <= c.k; ++a) {
        // The sums hold because the circular pair closes the sequence, so each response is once
        // the first and once the second of a pair. Without it the last response would be missing
        // from its row and the first from its column.
        int row = 0, column = 0;
        for (int b = 1; b <= c.k; ++b) {
            row += state.TransitionCounts(a, b);
            column += state.TransitionCounts(b, a);
        }
        EXPECT_EQ(row, c.frequencies[a - 1]) << "row " << a;
        EXPECT_EQ(column, c.frequencies[a - 1]) << "column " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Measures, PairCounts,
    ::testing::Values(
        PairCountCase{"OneResponse", "2", 3, {0, 1, 0}, {0, 0, 1, 0, 0}, 0, 0},
        PairCountCase{"UpAndBack", "1 2", 2, {1, 1}, {1, 0, 1}, 50, 50},
        PairCountCase{"RisingThenWrap", "1 2 3", 3, {1, 1, 1}, {1, 0, 0, 2, 0}, 200.0f / 3, 0},
        PairCountCase{
            "Repetitions", "4 4 4", 5, {0, 0, 0, 3, 0}, {0, 0, 0, 0, 3, 0, 0, 0, 0}, 0, 0},
        PairCountCase{
            "Worked", kWorked, 5, {3, 3, 2, 2, 2}, {2, 0, 1, 3, 1, 1, 0, 4, 0}, 100.0f / 12, 25}),
    [](const auto& info) { return info.param.name; });

TEST(PairCounts, OneResponseIsItsOwnCircularPair) {
    SharedState state = MakeState({2}, 3);
    GetMatrixAndTotals(state);
    EXPECT_EQ(state.TransitionCounts(2, 2), 1);
}

// ---- redundancy, RNG, RNG2, null score quotient, coupon ----

struct ScoreCase {
    const char* name;
    std::vector<int> codes;
    int k;
    // The worked values follow from small counts. For 1 5 9 with k = 9, the entropy log2(3) is
    // half of log2(9), so the redundancy is 50; three of the 81 cells are filled, so the null
    // score is 100 * 78 / 80 = 97.5; the alternatives are never all collected, so the coupon score
    // is 0.
    double entropy, redundancy, rng, rng2, nullScore, coupon;  // to four decimals
};

class Scores : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(Scores, MatchTheWorkedValues) {
    const ScoreCase& c = GetParam();
    const MeasureResults r = Scored(c.codes, c.k);
    EXPECT_DOUBLE_EQ(Decimals(r.ResponseEntropy, 4), c.entropy);
    EXPECT_DOUBLE_EQ(Decimals(r.Redundancy, 4), c.redundancy);
    EXPECT_DOUBLE_EQ(Decimals(r.RngIndex, 4), c.rng);
    EXPECT_DOUBLE_EQ(Decimals(r.Rng2Index, 4), c.rng2);
    EXPECT_DOUBLE_EQ(Decimals(r.NullScoreQuotient, 4), c.nullScore);
    EXPECT_DOUBLE_EQ(Decimals(r.CouponScore, 4), c.coupon);
}

// RNG divides the sum of f * log2(f) over the pairs by the same sum over the responses. In the
// worked sequence four pairs occur twice, which gives 8, and the frequencies 3 3 2 2 2 give 15.51:
// 8 / 15.51 = 0.5158. RNG2 has three pairs occurring twice, so 6 / 15.51 = 0.3869. Where every
// response occurs at most once the divisor is 0 and the expected score is 0.
INSTANTIATE_TEST_SUITE_P(
    Measures, Scores,
    ::testing::Values(
        // N = 1: one circular pair of the response with itself.
        ScoreCase{"OneResponse", {3}, 4, 0, 100, 0, 0, 100, 0},
        ScoreCase{"FourRepeats", {2, 2, 2, 2}, 3, 0, 100, 1, 0.25, 100, 0},
        ScoreCase{"TwoRepeats", {1, 1}, 2, 0, 100, 1, 0, 100, 0},
        // Every alternative once, in some order: coupon k, no pair repeats.
        ScoreCase{"EachOnce", {3, 1, 4, 2}, 4, 2, 0, 0, 0, 80, 4},
        ScoreCase{"FewerThanAlternatives", {1, 5, 9}, 9, 1.585, 50, 0, 0, 97.5, 0},
        ScoreCase{"Alternating", {1, 2, 1, 2}, 2, 1, 0, 1, 0, 66.6667, 2},
        // Every one of the four pairs occurs once the circular pair (2, 1) is counted; the
        // pair two places apart (1, 2) occurs twice.
        ScoreCase{"AllPairs", {1, 1, 2, 2}, 2, 1, 0, 0, 0.5, 0, 3},
        ScoreCase{"Worked", Codes(kWorked), 5, 2.2925, 1.2682, 0.5158, 0.3869, 70.8333, 5},
        ScoreCase{"Pi", Codes(kPi), 9, 3.0464, 3.8955, 0, 0.0784, 76.25, 14}),
    [](const auto& info) { return info.param.name; });

// The pairs two places apart, 1-3 and 2-1, have replaced the successive ones. They are not closed
// into a circle: otherwise the fourth response would pair with the second as 1-2, and the last
// check would fail.
TEST(Rng, LeavesTheLagTwoPairsInTheTable) {
    SharedState state = MakeState(Codes("1 2 3 1"), 3);
    RunAllMeasures(state);
    EXPECT_EQ(state.TransitionCounts(1, 3), 1);
    EXPECT_EQ(state.TransitionCounts(2, 1), 1);
    EXPECT_EQ(state.TransitionCounts(1, 2), 0);  // a successive pair only
}

// A count of zero gives 0 instead of minus infinity, so empty cells add nothing to a sum of f *
// log2(f). The check on 1000 fixes the order of the arithmetic: the quotient is formed in double
// and rounded to float once.
TEST(Log2, IsZeroForZeroAndTheRoundedQuotientOtherwise) {
    EXPECT_EQ(Log2(0), 0.0f);
    EXPECT_EQ(Log2(1), 0.0f);
    EXPECT_EQ(Log2(8), 3.0f);
    EXPECT_EQ(Bits(Log2(1000)), Bits(static_cast<float>(std::log(1000.0) / std::log(2.0))));
}

// ---- turning points and phases ----

struct PhaseCase {
    const char* name;
    const char* codes;
    int turningPoints;
    // The count as a percentage of the 2(N - 2) / 3 turning points expected by chance. For N = 12
    // that is 20 / 3, so 8 turning points give 120; for N = 2 it is 0 and the index is expected to
    // be 0.
    double tpi;                                 // to four decimals
    // A phase lies between two turning points, so the counts add up to one less than the turning
    // points: 5 + 2 = 7 for the 8 of the worked sequence. One turning point alone gives no phase.
    std::vector<std::pair<int, int>> observed;  // (length, count) of the non-zero cells
    // The expectation for length d is 2(N - d - 2)(d * d + 3d + 1) / (d + 3)!. With N = 12, d = 1
    // gives 2 * 9 * 5 / 24 = 3.75 and d = 2 gives 2 * 8 * 11 / 120 = 1.4667.
    std::vector<double> expected;               // lengths 1..LongestPhase, four decimals
};

class Phases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(Phases, CountTurningPointsAndPhaseLengths) {
    const PhaseCase& c = GetParam();
    const MeasureResults r = Scored(Codes(c.codes), 9);
    EXPECT_EQ(r.TurningPointCount, c.turningPoints);
    EXPECT_DOUBLE_EQ(Decimals(r.TurningPointIndex, 4), c.tpi);
    std::vector<std::pair<int, int>> observed;
    for (std::size_t d = 1; d < r.ObservedPhaseCounts.size(); ++d)
        if (r.ObservedPhaseCounts[d] != 0)
            observed.emplace_back(static_cast<int>(d), r.ObservedPhaseCounts[d]);
    EXPECT_EQ(observed, c.observed);
    EXPECT_EQ(r.LongestPhase, observed.empty() ? 0 : observed.back().first);
    // The list reaches exactly to the longest phase observed, plus the unused cell 0; with no
    // phase its size is 1. The size is asserted first because the loop indexes by the expected
    // length.
    ASSERT_EQ(r.ExpectedPhaseCounts.size(), c.expected.size() + 1);
    for (std::size_t d = 1; d <= c.expected.size(); ++d)
        EXPECT_DOUBLE_EQ(Decimals(r.ExpectedPhaseCounts[d], 4), c.expected[d - 1]) << d;
}

INSTANTIATE_TEST_SUITE_P(
    Measures, Phases,
    ::testing::Values(PhaseCase{"Two", "1 2", 0, 0, {}, {}},
                      PhaseCase{"Rising", "1 2 3 4 5", 0, 0, {}, {}},
                      PhaseCase{"Constant", "4 4 4 4", 0, 0, {}, {}},
                      PhaseCase{"RepetitionAtThePeak", "1 3 3 1", 1, 75, {}, {}},
                      PhaseCase{"Zigzag", "1 2 1 2", 2, 150, {{1, 1}}, {0.4167}},
                      PhaseCase{"Worked", kWorked, 8, 120, {{1, 5}, {2, 2}}, {3.75, 1.4667}}),
    [](const auto& info) { return info.param.name; });

// 2, 1, then `length` times 2, then 1 up to N: one phase of that length between the turning
// points at positions 2 and length + 2.
std::vector<int> OnePhaseOf(int length, int n) {
    std::vector<int> codes = {2, 1};
    codes.insert(codes.end(), length, 2);
    // n must be greater than length + 2. Otherwise no 1 follows the twos, and the second turning
    // point, which ends the phase, is missing.
    codes.resize(n, 1);
    return codes;
}

TEST(Phases, ExpectationsFallBelowTheSmallestFloatFromLengthForty) {
    const MeasureResults r = Scored(OnePhaseOf(40, 1000), 2);
    ASSERT_EQ(r.LongestPhase, 40);
    EXPECT_GT(r.ExpectedPhaseCounts[39], 0.0f);
    // The exact expectation for 39 is about 2.24e-45, which rounds to twice the smallest float,
    // 2.8e-45. The tolerance allows one such step either way. For 40 it is about 5.5e-47, less
    // than half the smallest float, and so rounds to 0.
    EXPECT_NEAR(r.ExpectedPhaseCounts[39], 2.8e-45, 1.5e-45);
    EXPECT_EQ(r.ExpectedPhaseCounts[40], 0.0f);
}

TEST(Phases, LengthsWhoseFactorialLeavesTheDoubleRangeExpectZero) {
    // Factorial(171) and beyond are infinite: the cells from length 168 on must still be
    // finite numbers for the results window and the printout.
    const MeasureResults r = Scored(OnePhaseOf(300, 1000), 2);
    ASSERT_EQ(r.LongestPhase, 300);
    for (int d = 40; d <= 300; ++d) {
        EXPECT_TRUE(std::isfinite(r.ExpectedPhaseCounts[d])) << d;
        // Comparing the bits with 0 also rules out -0, which an ordinary comparison would accept.
        EXPECT_EQ(Bits(r.ExpectedPhaseCounts[d]), 0u) << d;
    }
    EXPECT_EQ(Factorial(4), 24.0);
    EXPECT_EQ(Factorial(12), 479001600.0);
    // 170! is about 7.3e306 and still fits a double, whose largest value is about 1.8e308;
    // multiplying by 171 leaves the range.
    EXPECT_TRUE(std::isfinite(Factorial(170)));
    EXPECT_TRUE(std::isinf(Factorial(171)));
}

// ---- runs ----

struct RunsCase {
    const char* name;
    std::vector<int> codes;
    float score;
};

class Runs : public ::testing::TestWithParam<RunsCase> {};

TEST_P(Runs, ScoreIsTheVarianceWithRoundedSquares) {
    const RunsCase& c = GetParam();
    SharedState state = MakeState(c.codes, 150);
    // A value that no case expects, so the cases with score 0 show that GetRuns writes its result
    // even when there is no variance.
    state.Results.RunsScore = 99;
    GetRuns(state);
    EXPECT_EQ(Bits(state.Results.RunsScore), Bits(c.score));
}

std::vector<int> SixRunsOf150ThenOnes() {
    std::vector<int> codes;
    for (int run = 0; run < 6; ++run)
        for (int a = 1; a <= 150; ++a) codes.push_back(a);
    // The closing hundred ones do not rise, so each is a run of length 1, which makes 106 runs in
    // all. The expected score is 125654 / 106 = 1185.415, rounded to float.
    codes.resize(1000, 1);
    return codes;
}

INSTANTIATE_TEST_SUITE_P(
    Measures, Runs,
    ::testing::Values(RunsCase{"OneResponse", {7}, 0}, RunsCase{"Rising", {1, 2, 3, 4, 5, 6}, 0},
                      RunsCase{"Constant", {3, 3, 3, 3}, 0}, RunsCase{"TwoEqual", {1, 2, 1, 2}, 0},
                      // Partial sums 0, 0, 1, 1, 1, 2, 2: 2/7, not the unrounded 0.2041.
                      RunsCase{"Worked", Codes(kWorked), static_cast<float>(2.0 / 7)},
                      RunsCase{"Pi", Codes(kPi), 1},
                      // The sum of squares reaches 125654, far past the 16-bit range.
                      RunsCase{"SumOfSquaresBeyond16Bits", SixRunsOf150ThenOnes(),
                               1185.4150390625f}),
    [](const auto& info) { return info.param.name; });

// ---- repetition distances and gap ----

struct GapCase {
    const char* name;
    const char* codes;
    int k;
    std::vector<std::pair<int, int>> distances;  // (d, count) of the non-zero cells
    float mean, median;
    // In ascending order, and all of them when several distances are equally frequent: 1 1 2 3 4 2
    // has the distances 1 and 3 once each, so both are modes.
    std::vector<float> modes;
};

class RepetitionGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(RepetitionGap, SummarisesTheDistances) {
    const GapCase& c = GetParam();
    SharedState state = MakeState(Codes(c.codes), c.k);
    // The distances are counted before they are averaged, since the mean, median and modes
    // summarise those counts.
    GetRepetitionDistances(state);
    GetAverageDistances(state);
    const MeasureResults& r = state.Results;
    std::vector<std::pair<int, int>> distances;
    for (std::size_t d = 1; d < r.RepetitionDistanceCounts.size(); ++d)
        if (r.RepetitionDistanceCounts[d] != 0)
            distances.emplace_back(static_cast<int>(d), r.RepetitionDistanceCounts[d]);
    EXPECT_EQ(distances, c.distances);
    EXPECT_EQ(r.MaxRepetitionDistance, distances.empty() ? 0 : distances.back().first);
    EXPECT_EQ(Bits(r.RepetitionGapMean), Bits(c.mean));
    EXPECT_EQ(r.RepetitionGapMedian, c.median);
    // The list can hold more cells than there are modes, so only cells 1 to the count are
    // compared. The count is asserted first to keep that slice inside the list.
    ASSERT_EQ(r.RepetitionGapModeCount, static_cast<int>(c.modes.size()));
    EXPECT_EQ(std::vector<float>(r.RepetitionGapModes.begin() + 1,
                                 r.RepetitionGapModes.begin() + 1 + r.RepetitionGapModeCount),
              c.modes);
}

INSTANTIATE_TEST_SUITE_P(
    Measures, RepetitionGap,
    ::testing::Values(
        GapCase{"OneResponse", "1", 2, {}, 0, 0, {}}, GapCase{"NoRepeat", "3 1 2", 3, {}, 0, 0, {}},
        GapCase{"FourEqual", "1 1 1 1", 2, {{1, 3}}, 1, 1, {1}},
        GapCase{"Alternating", "1 2 1 2", 2, {{2, 2}}, 2, 2, {2}},
        // Only consecutive occurrences pair up: 1 gives 2 and 1, not 3.
        GapCase{"ConsecutiveOnly", "1 2 1 1", 2, {{1, 1}, {2, 1}}, 1.5f, 1.5f, {1, 2}},
        GapCase{"OneAndThree", "1 1 2 3 4 2", 4, {{1, 1}, {3, 1}}, 2, 2, {1, 3}},
        GapCase{
            "OneTwoFive", "1 1 2 3 2 4 5 6 3", 6, {{1, 1}, {2, 1}, {5, 1}}, 8.0f / 3, 2, {1, 2, 5}},
        // The running total reaches P = 2 exactly at distance 1: median (1 + 4) / 2.
        GapCase{"EvenSplit", "1 1 2 2 3 4 5 6 3 4", 6, {{1, 2}, {4, 2}}, 2.5f, 2.5f, {1, 4}}),
    [](const auto& info) { return info.param.name; });

TEST(RepetitionGap, CountsADistanceOf999) {
    std::vector<int> codes = {1};
    // Fills positions 2 to 999 with the codes 2 to 150 in turn, never 1. The 1 at position 1000
    // therefore pairs with the one at position 1, the greatest distance that 1000 responses allow.
    for (int j = 2; j <= 999; ++j) codes.push_back(2 + (j - 2) % 149);
    codes.push_back(1);
    const MeasureResults r = Scored(codes, 150);
    EXPECT_EQ(r.RepetitionDistanceCounts[999], 1);
    EXPECT_EQ(r.MaxRepetitionDistance, 999);
}

TEST(RepetitionGap, KeepsEveryModeBeyondTheFirstHundred) {
    // 1..150, then 150..1: alternative a recurs after 301 - 2a, 150 distinct distances once
    // each, so all 150 are modes.
    std::vector<int> codes;
    for (int a = 1; a <= 150; ++a) codes.push_back(a);
    for (int a = 150; a >= 1; --a) codes.push_back(a);
    const MeasureResults r = Scored(codes, 150);
    ASSERT_EQ(r.RepetitionGapModeCount, 150);
    ASSERT_GE(r.RepetitionGapModes.size(), 151u);
    // In ascending order mode i is the i-th odd number, from 1 for alternative 150 to 299 for
    // alternative 1.
    for (int i = 1; i <= 150; ++i) EXPECT_EQ(r.RepetitionGapModes[i], 2 * i - 1.0f) << i;

    // The next run resets the list to 100 cells.
    SharedState state = MakeState(Codes("1 1"), 2);
    // Hands the longer list of 151 cells to a new state, so the run below has to shrink it and not
    // merely reset the count.
    state.Results = r;
    RunAllMeasures(state);
    EXPECT_EQ(state.Results.RepetitionGapModeCount, 1);
    EXPECT_EQ(state.Results.RepetitionGapModes.size(), kMaxRepetitionGapModes + 1u);
}

// ---- the pair table ----

// A list of pairs counted at once (each way the table counts them: by a scan of a small table,
// without branches, with branches in a table far larger than the pairs) gives the table, the
// cells in use and the cells above 1 that adding the pairs one by one gives; twice in a row, so
// that the second count starts from a table emptied by its lists.
struct PairListCase {
    const char* name;
    int size;
    int pairs;
};

class PairList : public ::testing::TestWithParam<PairListCase> {};

TEST_P(PairList, CountsAsOneByOne) {
    const PairListCase& c = GetParam();
    std::mt19937 random(static_cast<unsigned>(c.size * 1000 + c.pairs));
    CountTable atOnce;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::int16_t> first, second;
        for (int j = 0; j < c.pairs; ++j) {
            // Skewed towards a few cells, so that many are repeated.
            const int a = 1 + static_cast<int>(random() % (round == 0 ? c.size : 1 + c.size / 3));
            first.push_back(static_cast<std::int16_t>(a));
            second.push_back(static_cast<std::int16_t>(1 + random() % c.size));
        }
        atOnce.rebuild(c.size, first.data(), second.data(), c.pairs);
        CountTable oneByOne;
        oneByOne.rebuild(c.size);
        for (int j = 0; j < c.pairs; ++j) oneByOne.add(first[j], second[j]);
        ASSERT_EQ(atOnce.nonZeroCells(), oneByOne.nonZeroCells());
        for (int a = 1; a <= c.size; ++a)
            for (int b = 1; b <= c.size; ++b) ASSERT_EQ(atOnce(a, b), oneByOne(a, b));
        std::vector<int> inUse, inUseExpected, repeated, repeatedExpected;
        atOnce.forEachNonZero([&](int cell) { inUse.push_back(cell); });
        oneByOne.forEachNonZero([&](int cell) { inUseExpected.push_back(cell); });
        atOnce.forEachRepeated([&](int cell) { repeated.push_back(cell); });
        oneByOne.forEachRepeated([&](int cell) { repeatedExpected.push_back(cell); });
        EXPECT_EQ(inUse, inUseExpected);
        EXPECT_EQ(repeated, repeatedExpected);
    }
}

INSTANTIATE_TEST_SUITE_P(Measures, PairList,
                         ::testing::Values(PairListCase{"SmallTableByScan", 2, 99},
                                           PairListCase{"WithoutBranches", 10, 99},
                                           PairListCase{"LargeTableWithBranches", 150, 999},
                                           PairListCase{"OnePair", 31, 1}),
                         [](const ::testing::TestParamInfo<PairListCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- preferred pairs and triplets ----

using Pair = std::tuple<int, int, int>;
using Triplet = std::tuple<int, int, int, int>;

// Pairs are (first, second, count) and triplets (first, second, third, count). The circular step
// is left out of both lists: 1 1 1 1 gives the pair 1-1 three times, not four, and a single
// response gives no pair.
struct PreferredCase {
    const char* name;
    const char* codes;
    int k;
    std::vector<Pair> pairs;
    std::vector<Triplet> triplets;
};

class Preferred : public ::testing::TestWithParam<PreferredCase> {};

TEST_P(Preferred, ListsMostFrequentFirstThenByIndices) {
    const PreferredCase& c = GetParam();
    SharedState state = MakeState(Codes(c.codes), c.k);
    // The pair table is counted here and not by a full run, which would leave the pairs two places
    // apart in it.
    GetMatrixAndTotals(state);
    // A copy taken before the listing. Measures that run later may still need the counts, so
    // finding the preferred pairs and triplets must not use them up.
    const CountTable before = state.TransitionCounts;
    GetPreferredPairs(state);
    GetPreferredTriplets(state);
    const MeasureResults& r = state.Results;
    std::vector<Pair> pairs;
    for (int i = 1; i <= r.PreferredPairCount; ++i)
        pairs.emplace_back(r.PreferredPairs[i].first, r.PreferredPairs[i].second,
                           r.PreferredPairs[i].count);
    std::vector<Triplet> triplets;
    for (int i = 1; i <= r.PreferredTripletCount; ++i)
        triplets.emplace_back(r.PreferredTriplets[i].first, r.PreferredTriplets[i].second,
                              r.PreferredTriplets[i].third, r.PreferredTriplets[i].count);
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(triplets, c.triplets);
    for (int a = 1; a <= c.k; ++a)
        for (int b = 1; b <= c.k; ++b)
            EXPECT_EQ(state.TransitionCounts(a, b), before(a, b)) << "the table is unchanged";
}

INSTANTIATE_TEST_SUITE_P(
    Measures, Preferred,
    ::testing::Values(
        PreferredCase{"OneResponse", "1", 2, {}, {}},
        PreferredCase{"TwoResponses", "1 2", 2, {{1, 2, 1}}, {}},
        PreferredCase{
            "Alternating", "1 2 1 2 1", 2, {{1, 2, 2}, {2, 1, 2}}, {{1, 2, 1, 2}, {2, 1, 2, 1}}},
        PreferredCase{"EqualCounts",
                      "3 3 1 1",
                      3,
                      {{1, 1, 1}, {3, 1, 1}, {3, 3, 1}},
                      {{3, 1, 1, 1}, {3, 3, 1, 1}}},
        PreferredCase{"Repeats", "1 1 1 1", 2, {{1, 1, 3}}, {{1, 1, 1, 2}}},
        // The pair (2, 1) leads the pair list, but its triplets tie with the others and so
        // fall into index order.
        PreferredCase{
            "TiesFollowIndicesNotPairRank",
            "2 1 3 2 1 4 2 1",
            4,
            {{2, 1, 3}, {1, 3, 1}, {1, 4, 1}, {3, 2, 1}, {4, 2, 1}},
            {{1, 3, 2, 1}, {1, 4, 2, 1}, {2, 1, 3, 1}, {2, 1, 4, 1}, {3, 2, 1, 1}, {4, 2, 1, 1}}}),
    [](const auto& info) { return info.param.name; });

// ---- phi index ----

struct PhiCase {
    const char* name;
    std::vector<int> codes;
    int k;
    // A negative value goes with alternation and a positive one with repetition: in 1 2 1 2 1 2 1
    // 2 neighbours are never equal, and order 2 is expected at -77.24.
    std::vector<double> phi;  // orders 2..7, two decimals
};

std::vector<int> Repeated(const std::vector<int>& unit, int times) {
    std::vector<int> codes;
    for (int i = 0; i < times; ++i) codes.insert(codes.end(), unit.begin(), unit.end());
    return codes;
}

class Phi : public ::testing::TestWithParam<PhiCase> {};

TEST_P(Phi, MatchesTheWorkedValues) {
    const PhiCase& c = GetParam();
    const MeasureResults r = Scored(c.codes, c.k);
    for (int order = 2; order <= 7; ++order) {
        const double expected = c.phi[order - 2];
        // A zero in the table is meant exactly: the index must be +0 itself, so neither -0 nor a
        // small value that rounds to 0.00 passes.
        if (expected == 0)
            EXPECT_EQ(Bits(r.PhiIndex[order]), 0u) << "order " << order << " is +0";
        else
            EXPECT_DOUBLE_EQ(Decimals(r.PhiIndex[order], 2), expected) << "order " << order;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Measures, Phi,
    ::testing::Values(PhiCase{"OneResponse", {1}, 2, {0, 0, 0, 0, 0, 0}},
                      PhiCase{"OneAlternative", {1, 1, 1, 1}, 2, {0, 0, 0, 0, 0, 0}},
                      PhiCase{"Alternating", Repeated({1, 2}, 4), 2, {-77.24, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

// Of the 11 successive pairs 6 are repetitions and 5 are changes, which gives a small positive
// order 2. Responses two places apart are never equal, which gives a strongly negative order 3.
TEST(Phi, PairsOfPairs) {
    const MeasureResults r = Scored(Repeated({1, 1, 2, 2}, 3), 2);
    EXPECT_DOUBLE_EQ(Decimals(r.PhiIndex[2], 2), 6.29);
    EXPECT_DOUBLE_EQ(Decimals(r.PhiIndex[3], 2), -74.54);
}

// The rows sum to 8 and 22, the columns to 14 and 16, and the whole to 30, so chi-square is 30 *
// (0 * 8 - 8 * 14)^2 / (8 * 22 * 14 * 16) = 9.5455. The 16 under the root further down is 8
// responses times 2 alternatives. The conversion returns a positive number, so the minus sign of
// the alternating case does not come from it.
TEST(Phi, ChiSquareOfTheAlternatingTable) {
    PhiTable table;
    table.cells[0][0] = 0;
    table.cells[0][1] = 8;
    table.cells[1][0] = 14;
    table.cells[1][1] = 8;
    EXPECT_DOUBLE_EQ(Decimals(GetChiSquared(table), 4), 9.5455);
    // With an empty table the row and column sums are 0, and the result must be 0 instead of the
    // NaN that 0 / 0 would give.
    EXPECT_EQ(GetChiSquared(PhiTable{}), 0.0f);
    // 100 x sqrt(9.5455 / 16)
    EXPECT_DOUBLE_EQ(Decimals(PhiFromChiSquared(GetChiSquared(table), 8, 2), 2), 77.24);
    EXPECT_EQ(DecToBin(5), "00000101");
    EXPECT_EQ(DecToBin(255), "11111111");
}

class ProgressRecorder : public SilentDisplay {
public:
    void setProgress(float percent) override {
        // Passes the value on to the base display as well, so recording adds to its behaviour and
        // does not replace it.
        SilentDisplay::setProgress(percent);
        values.push_back(percent);
    }
    std::vector<float> values;
};

TEST(Phi, AdvancesTheProgressFromItsStartInTwelveSteps) {
    SharedState state = MakeState(Codes(kWorked), 5);
    ProgressRecorder display;
    display.setProgress(26);
    // Drops the 26 just recorded, so that only the values set by GetPhiArray are counted.
    display.values.clear();
    GetPhiArray(state, display);
    ASSERT_EQ(display.values.size(), 12u);
    float expected = 26;
    for (float value : display.values) {
        // The expected value grows by repeated float addition, since the bits must match.
        // Computing 26 + i * 74 / 12 afresh for each step could round differently.
        expected += 74.0f / 12;
        EXPECT_EQ(Bits(value), Bits(expected));
    }
    // The rounding of twelve additions may leave the end slightly off 100, hence the tolerance.
    EXPECT_NEAR(display.values.back(), 100, 1e-4);
}

}  // namespace
}  // namespace sequora::test

#include "generation/RandomSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::RecordingDisplay;

SharedState WithAlternatives(int k) {
    SharedState state;
    for (int a = 1; a <= k; ++a) state.Alternatives[a] = "A" + std::to_string(a);
    state.AlternativeCount = static_cast<std::int16_t>(k);
    return state;
}

int FilledCells(const SharedState& state) {
    int filled = 0;
    for (int i = 1; i <= 1000; ++i) filled += !state.Responses[i].empty();
    return filled;
}

TEST(AlternativeIndex, StaysWithinOneToK) {
    const float below1 = std::nextafter(1.0f, 0.0f);
    ASSERT_EQ(std::floor(128.0f * below1 + 1.0f), 129.0f) << "the fault that double avoids";
    const struct {
        int k;
        float r;
        int j;
    } cases[] = {{128, below1, 128}, {150, below1, 150},  {2, below1, 2}, {4, 0.0f, 1},
                 {2, 0.5f, 2},       {2, 0.49999997f, 1}, {10, 0.3f, 4}};
    for (const auto& c : cases) EXPECT_EQ(AlternativeIndex(c.k, c.r), c.j) << c.k << " " << c.r;
}

TEST(DrawnAlternative, EqualsAlternativeIndexOnBothSidesOfEveryStep) {
    // The index steps up where k x m crosses a multiple of 2^24: m just below, at and above
    // each step. Both sides rise with m, so agreeing at every step means agreeing for every m:
    // every k a list of alternatives can hold, and larger ones up to the largest the draw
    // allows. The low eight bits are not used.
    std::vector<int> ks = {1000, 32767};
    for (int k = 1; k <= kMaxAlternatives; ++k) ks.push_back(k);
    for (const std::uint32_t raw : {0u, 0x80000000u, 0xffffffffu})
        EXPECT_EQ(DrawnAlternative(0, raw), 1) << "no alternatives: alternative 1, as the draw";
    for (const int k : ks) {
        for (std::int64_t j = 0; j <= k; ++j) {
            const std::int64_t step = (j * (std::int64_t{1} << 24) + k - 1) / k;
            for (std::int64_t m = step - 1; m <= step + 1; ++m) {
                if (m < 0 || m >= (std::int64_t{1} << 24)) continue;
                const auto raw = static_cast<std::uint32_t>(m << 8 | 0xA5);
                const float r = static_cast<float>(raw >> 8) * 0x1p-24f;  // as next() makes it
                ASSERT_EQ(DrawnAlternative(k, raw), AlternativeIndex(k, r)) << k << " " << m;
            }
        }
    }
}

TEST(GeneratedCount, WholeNumbersUpToSizeMinusOne) {
    const struct {
        double s;
        int n;
    } cases[] = {{10.7, 10}, {10, 10}, {1, 1}, {0.99, 0}, {0, 0}, {-3, 0}, {1000, 1000}, {NAN, 0}};
    for (const auto& c : cases) EXPECT_EQ(GeneratedCount(c.s), c.n) << c.s;
}

TEST(PseudoRandomSource, DrawsStayBelowOneAndSeedsReproduce) {
    PseudoRandomSource seeded(42), again(42), clock;
    float highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const float r = seeded.next();
        ASSERT_EQ(r, again.next());
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        highest = std::max(highest, clock.next());
    }
    EXPECT_LT(highest, 1.0f);
    EXPECT_GT(highest, 0.999f);
}

struct CheckCase {
    int k;
    std::string text;
    GenerateRefusal refusal;
    std::string message;
};

TEST(CheckGenerateRequest, ChecksInOrder) {
    const CheckCase cases[] = {
        {1, "", GenerateRefusal::InvalidSet,
         "Response Alternatives set must contain at least 2 alternatives"},
        {0, "10", GenerateRefusal::InvalidSet,
         "Response Alternatives set must contain at least 2 alternatives"},
        {2, "", GenerateRefusal::SizeMissing, "Sample Size must be entered"},
        {2, "0", GenerateRefusal::SizeNotPositive, "Sample Size must be greater than zero"},
        {2, "-5", GenerateRefusal::SizeNotPositive, "Sample Size must be greater than zero"},
        {2, "abc", GenerateRefusal::SizeNotPositive, "Sample Size must be greater than zero"},
        {2, " ", GenerateRefusal::SizeNotPositive, "Sample Size must be greater than zero"},
        {2, "0.5", GenerateRefusal::SizeNotPositive, "Sample Size must be greater than zero"},
        {2, "1001", GenerateRefusal::SizeTooLarge, "Maximum Sample size of  1000"},
        {2, "1000", GenerateRefusal::None, ""},
        {2, "  10.7", GenerateRefusal::None, ""},
        {150, "1", GenerateRefusal::None, ""},
    };
    for (const CheckCase& c : cases) {
        const GenerateCheck check = CheckGenerateRequest(WithAlternatives(c.k), c.text);
        EXPECT_EQ(check.refusal, c.refusal) << c.k << " '" << c.text << "'";
        if (c.refusal == GenerateRefusal::None) {
            EXPECT_FALSE(check.message.has_value());
            continue;
        }
        ASSERT_TRUE(check.message.has_value());
        EXPECT_EQ(check.message->text, c.message);
        EXPECT_EQ(check.message->title,
                  c.refusal == GenerateRefusal::InvalidSet ? "Invalid set" : "Error");
        EXPECT_EQ(check.message->icon, MessageIcon::Warning);
        EXPECT_EQ(check.focusSize(), c.refusal != GenerateRefusal::InvalidSet);
    }
}

TEST(GenerateRandomNumbers, ReplacesTheWholeListWithDrawnAlternatives) {
    SharedState state = WithAlternatives(4);
    for (int i = 1; i <= 900; ++i) state.Responses[i] = "old";
    PseudoRandomSource source(7);
    SilentDisplay display;

    GenerateRandomNumbers(state, 10.7, source, display);
    EXPECT_EQ(FilledCells(state), 10) << "cells 11..1000 of the earlier set are emptied";
    for (int i = 1; i <= 10; ++i) {
        EXPECT_TRUE(state.Responses[i].size() == 2 && state.Responses[i][0] == 'A' &&
                    state.Responses[i][1] >= '1' && state.Responses[i][1] <= '4')
            << state.Responses[i];
    }
    EXPECT_FALSE(state.ResponsesChanged) << "the command sets the flag, not the drawing";
    EXPECT_EQ(state.ResponseCount, 0);

    GenerateRandomNumbers(state, 1000, source, display);
    EXPECT_EQ(FilledCells(state), 1000);
    EXPECT_EQ(state.Responses.size(), 1001u);
}

TEST(GenerateRandomNumbers, DrawsEveryAlternativeEvenly) {
    // k = 128: the power of two whose top alternative float arithmetic could overshoot.
    SharedState wide = WithAlternatives(128);
    PseudoRandomSource source(99);
    SilentDisplay display;
    std::set<std::string> seen;
    for (int set = 0; set < 20; ++set) {
        GenerateRandomNumbers(wide, 1000, source, display);
        seen.insert(wide.Responses.begin() + 1, wide.Responses.end());
    }
    EXPECT_EQ(seen.size(), 128u);
    EXPECT_EQ(seen.count(""), 0u);

    SharedState two = WithAlternatives(2);
    int first = 0;
    for (int set = 0; set < 100; ++set) {
        GenerateRandomNumbers(two, 1000, source, display);
        for (int i = 1; i <= 1000; ++i) first += two.Responses[i] == "A1";
    }
    EXPECT_NEAR(first / 100000.0, 0.5, 0.01);  // about six standard deviations
}

TEST(GenerateRandomNumbers, ClockSeededSetsDifferSeededRunsRepeat) {
    SharedState a = WithAlternatives(10), b = WithAlternatives(10);
    SilentDisplay display;
    PseudoRandomSource clock;
    GenerateRandomNumbers(a, 1000, clock, display);
    GenerateRandomNumbers(b, 1000, clock, display);  // reseeded at once, within the same tick
    EXPECT_NE(a.Responses, b.Responses);

    PseudoRandomSource one(5), other(5);
    GenerateRandomNumbers(a, 1000, one, display);
    GenerateRandomNumbers(b, 1000, other, display);
    EXPECT_EQ(a.Responses, b.Responses);
    GenerateRandomNumbers(b, 1000, other, display);
    EXPECT_NE(a.Responses, b.Responses) << "a seeded source goes on, it does not restart";
}

// A recording display that asks for no calls per response.
class StepsOnlyDisplay : public RecordingDisplay {
public:
    bool wantsEachResponse() const override { return false; }
};

TEST(DrawRandomSet, RecordsTheDrawsOfGenerateWithOrWithoutTexts) {
    for (const int k : {2, 10, 150}) {
        SharedState generated = WithAlternatives(k), withTexts = generated, bare = generated;
        for (int i = 1; i <= 900; ++i) bare.Responses[i] = "old";
        PseudoRandomSource one(3), two(3), three(3);
        RecordingDisplay shown, recorded;
        StepsOnlyDisplay quiet;
        DrawnSet drawn, drawnBare;
        for (const double size : {1000.0, 10.7, 1.0}) {
            GenerateRandomNumbers(generated, size, one, shown);
            DrawRandomSet(withTexts, size, two, recorded, drawn, true);
            DrawRandomSet(bare, size, three, quiet, drawnBare, false);
            EXPECT_EQ(withTexts.Responses, generated.Responses);
            ASSERT_EQ(drawn.count, GeneratedCount(size));
            EXPECT_EQ(drawnBare.from, drawn.from);
            EXPECT_EQ(drawnBare.count, drawn.count);
            for (int i = 1; i <= drawn.count; ++i)
                ASSERT_EQ(generated.Responses[i], generated.Alternatives[drawn.from[i]]) << i;
            EXPECT_EQ(FilledCells(bare), 0) << "without texts Responses is only emptied";
        }
        EXPECT_EQ(recorded.events, shown.events);
        EXPECT_EQ(recorded.progressValues, shown.progressValues);
        EXPECT_EQ(quiet.events, shown.events);
        EXPECT_EQ(quiet.progressValues, std::vector<float>(3, 0.0f)) << "only the final reset";
    }
}

// As on several threads: each set drawn in order, its alternatives made later and out of
// order, after the next sets were drawn from the same source. Sizes on both sides of the points
// where the draw hands over a generator instead of the outputs (633 outputs alone, 40 in groups
// of 16); groups of sets made by one maker each, the groups in reverse order.
struct MadeLaterCase {
    const char* name;
    int groupSize;
    int makers;  // makers taking the groups in turn
};

void PrintTo(const MadeLaterCase& c, std::ostream* out) { *out << c.name; }

class MadeLater : public ::testing::TestWithParam<MadeLaterCase> {};

TEST_P(MadeLater, GivesTheAlternativesOfDrawRandomSet) {
    const MadeLaterCase& c = GetParam();
    const int group = c.groupSize;
    const std::vector<double> sizes = {1000.0, 10.0, 633.0, 634.0, 5000.0, 1.0, 40.0, 41.0};
    for (const int k : {2, 10, 150}) {
        SharedState inOrder = WithAlternatives(k), split = inOrder;
        PseudoRandomSource one(5), two(5);
        StepsOnlyDisplay quiet;
        // Every size for a whole group, one group after the other.
        std::vector<DrawnSet> expected, drawn;
        for (const double size : sizes) {
            for (int position = 0; position < group; ++position) {
                expected.emplace_back();
                drawn.emplace_back();
                DrawRandomSet(inOrder, size, one, quiet, expected.back(), false);
                DrawRandomOutputs(split, size, two, quiet, drawn.back(), false, position, group);
            }
        }
        std::vector<DrawnSet> makers(static_cast<std::size_t>(c.makers));
        for (std::size_t g = sizes.size(); g-- > 0;) {
            DrawnSet& made = makers[g % makers.size()];
            for (std::size_t i = g * group; i < (g + 1) * group; ++i) {
                DrawnAlternatives(drawn[i], made);
                ASSERT_EQ(made.count, expected[i].count) << k << " " << sizes[g];
                EXPECT_EQ(made.from, expected[i].from) << k << " " << sizes[g] << " set " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DrawRandomOutputs, MadeLater,
                         ::testing::Values(MadeLaterCase{"IntoOneMaker", 1, 1},
                                           MadeLaterCase{"InGroupsOfSixteen", 16, 3},
                                           MadeLaterCase{"InGroupsOfTwo", 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A set that follows on needs the maker of the set before it; a source reseeded for every set
// never follows on.
TEST(DrawRandomOutputs, FollowOnOnlyFromTheMakerOfTheSetBefore) {
    SharedState state = WithAlternatives(10);
    StepsOnlyDisplay quiet;
    PseudoRandomSource seeded(5), other(5);
    DrawnSet first, second, fromOther;
    DrawRandomOutputs(state, 1000, seeded, quiet, first, false, 0, 16);
    DrawRandomOutputs(state, 1000, seeded, quiet, second, false, 1, 16);
    DrawRandomOutputs(state, 1000, other, quiet, fromOther, false, 0, 16);
    EXPECT_EQ(first.handOver, HandOver::Generator);
    ASSERT_EQ(second.handOver, HandOver::FollowOn);
    DrawnSet fresh, wrongSource;
    EXPECT_THROW(DrawnAlternatives(second, fresh), std::logic_error);
    DrawnAlternatives(fromOther, wrongSource);
    EXPECT_THROW(DrawnAlternatives(second, wrongSource), std::logic_error);
    DrawnSet maker;
    DrawnAlternatives(first, maker);
    EXPECT_NO_THROW(DrawnAlternatives(second, maker));
    // After a set of outputs the maker's generator is no place to go on from.
    DrawnSet outputs, following;
    DrawRandomOutputs(state, 10, seeded, quiet, outputs, false, 2, 16);
    DrawRandomOutputs(state, 1000, seeded, quiet, following, false, 3, 16);
    ASSERT_EQ(outputs.handOver, HandOver::Outputs);
    ASSERT_EQ(following.handOver, HandOver::FollowOn);
    DrawnAlternatives(outputs, maker);
    EXPECT_THROW(DrawnAlternatives(following, maker), std::logic_error);

    PseudoRandomSource clock;
    for (int position = 0; position < 3; ++position) {
        DrawnSet drawn;
        DrawRandomOutputs(state, 1000, clock, quiet, drawn, false, position, 16);
        EXPECT_EQ(drawn.handOver, HandOver::Generator) << position;
    }
}

// A state the checks may meet after a draw, with what the previous set left in it.
struct DrawnCheckCase {
    const char* name;
    std::vector<std::string> alternatives;  // cells 1.. of Alternatives
    int count;                              // AlternativeCount
    double size;
};

void PrintTo(const DrawnCheckCase& c, std::ostream* out) { *out << c.name; }

class DrawnChecks : public ::testing::TestWithParam<DrawnCheckCase> {};

// What the two checks make of a set: their results, ResponseCount and CodedSequence.
struct Checked {
    bool gapsPassed = false;
    bool responsesPassed = false;
    int responseCount = 0;
    std::vector<std::int16_t> codes;
};

TEST_P(DrawnChecks, GiveWhatTheChecksOfTheTextsGive) {
    const DrawnCheckCase& c = GetParam();
    SharedState state;
    for (std::size_t a = 0; a < c.alternatives.size(); ++a)
        state.Alternatives[a + 1] = c.alternatives[a];
    state.AlternativeCount = static_cast<std::int16_t>(c.count);
    for (int i = 1; i <= 900; ++i)
        state.Responses[i] = c.alternatives.empty() ? "old" : c.alternatives[0];
    state.CodedSequence.assign(state.CodedSequence.size(), 1);
    state.ResponseCount = 55;

    // The set before, over many alternatives, on this thread.
    SharedState before = WithAlternatives(kMaxAlternatives);
    PseudoRandomSource earlier(9);
    SilentDisplay silent;
    DrawnSet drawn;
    DrawRandomSet(before, 1000, earlier, silent, drawn, false);
    ASSERT_TRUE(CheckForGaps(before, silent, drawn.responses()));
    ASSERT_TRUE(CheckResponses(before, silent, drawn.responses()));

    auto checkTexts = [&](Display& display) {
        SharedState s = state;
        PseudoRandomSource source(4);
        GenerateRandomNumbers(s, c.size, source, display);
        Checked checked;
        checked.gapsPassed = CheckForGaps(s, display);
        if (checked.gapsPassed) checked.responsesPassed = CheckResponses(s, display);
        checked.responseCount = s.ResponseCount;
        checked.codes = s.CodedSequence;
        return checked;
    };
    auto checkDrawn = [&](Display& display, bool texts) {
        SharedState s = state;
        PseudoRandomSource source(4);
        DrawRandomSet(s, c.size, source, display, drawn, texts);
        Checked checked;
        checked.gapsPassed = CheckForGaps(s, display, drawn.responses());
        if (checked.gapsPassed)
            checked.responsesPassed = CheckResponses(s, display, drawn.responses());
        checked.responseCount = s.ResponseCount;
        checked.codes = s.CodedSequence;
        return checked;
    };
    auto same = [](const Checked& a, const Checked& b) {
        EXPECT_EQ(a.gapsPassed, b.gapsPassed);
        EXPECT_EQ(a.responsesPassed, b.responsesPassed);
        EXPECT_EQ(a.responseCount, b.responseCount);
        EXPECT_EQ(a.codes, b.codes);
    };

    RecordingDisplay shown;
    const Checked expected = checkTexts(shown);
    for (const bool texts : {true, false}) {
        SCOPED_TRACE(texts ? "with texts" : "without texts");
        RecordingDisplay recorded;
        StepsOnlyDisplay quiet;
        same(checkDrawn(recorded, texts), expected);
        same(checkDrawn(quiet, texts), expected);
        EXPECT_EQ(recorded.events, shown.events);
        EXPECT_EQ(recorded.progressValues, shown.progressValues);
        EXPECT_EQ(recorded.yields, shown.yields);
        EXPECT_EQ(quiet.events, shown.events);
        EXPECT_EQ(quiet.progress(), shown.progress());
    }
}

std::vector<std::string> Texts(int k) {
    std::vector<std::string> texts;
    for (int a = 1; a <= k; ++a) texts.push_back("A" + std::to_string(a));
    return texts;
}

INSTANTIATE_TEST_SUITE_P(
    States, DrawnChecks,
    ::testing::Values(
        // No alternatives: every response is alternative 1, which matches none of them, or an
        // empty cell when its text is empty.
        DrawnCheckCase{"NoAlternatives", {"A1"}, 0, 20},
        DrawnCheckCase{"NoAlternativesEmptyFirstCell", {}, 0, 20},
        DrawnCheckCase{"NegativeCount", {"A1"}, -3, 20},
        DrawnCheckCase{"OneAlternative", {"A1"}, 1, 20},
        DrawnCheckCase{"EqualAndEmptyTexts", {"a", "", "a", "", "b"}, 5, 60},
        DrawnCheckCase{"LastTextEmpty", {"x", ""}, 2, 30},
        DrawnCheckCase{"FractionalSize", Texts(3), 3, 10.7},
        DrawnCheckCase{"NotANumberSize", Texts(3), 3, std::nan("")},
        DrawnCheckCase{"ZeroSize", Texts(3), 3, 0}, DrawnCheckCase{"NegativeSize", Texts(3), 3, -5},
        DrawnCheckCase{"AboveTheCapacity", Texts(kMaxAlternatives), kMaxAlternatives, 5000}),
    [](const ::testing::TestParamInfo<DrawnCheckCase>& info) { return info.param.name; });

TEST(GenerateRandomNumbers, ShowsStatusAndProgressInOrder) {
    SharedState state = WithAlternatives(3);
    PseudoRandomSource source(1);
    RecordingDisplay display;
    GenerateRandomNumbers(state, 3, source, display);
    EXPECT_EQ(display.events,
              (std::vector<std::string>{"visible:1", "status:Status  :  Clearing Grid",
                                        "status:", "status:Status  :  Generating Pseudo-random Set",
                                        "status:", "visible:0"}));
    EXPECT_EQ(display.progressValues, (std::vector<float>{0.0f, 33.333332f, 66.666664f, 0.0f}));
    EXPECT_EQ(display.progress(), 0.0f);
}

}  // namespace
}  // namespace sequora

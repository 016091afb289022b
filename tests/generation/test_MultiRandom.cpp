#include "generation/MultiRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "files/ResultsLine.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::ReadBytes;
using test::RecordingDisplay;
using test::TempFolder;

const Message kSuccess{"Results saved successfully.", "Success", MessageIcon::Information};

SharedState WithAlternatives(int k) {
    SharedState state;
    for (int a = 1; a <= k; ++a) state.Alternatives[a] = std::to_string(a);
    state.AlternativeCount = static_cast<std::int16_t>(k);
    return state;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start + 2));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

TEST(CheckMultiRandomStart, NeedsTwoAlternatives) {
    EXPECT_EQ(CheckMultiRandomStart(WithAlternatives(1))->title, "Invalid set");
    EXPECT_FALSE(CheckMultiRandomStart(WithAlternatives(2)));
}

TEST(AcceptMultiRandDialog, RoundsHalfToEvenAndRefusesWhatWouldWrap) {
    const struct {
        const char* size;
        const char* iterations;
        int sampleSize;  // -99999: refused
        int count;
        const char* refusal;
    } cases[] = {
        {"12.5", "3", 12, 3, ""},
        {"13.5", "2.5", 14, 2, ""},
        {"", "", 0, 0, ""},
        {"abc", "-2", 0, -2, ""},
        {"32767", "-32768", 32767, -32768, ""},
        {"32767.5", "1", -99999, 0, "Sample size must lie between -32768 and 32767"},
        {"20", "40000", -99999, 0, "No. of iterations must lie between -32768 and 32767"},
        {"-32769", "1", -99999, 0, "Sample size must lie between -32768 and 32767"},
    };
    for (const auto& c : cases) {
        SharedState state;
        state.MultiRandomSampleSize = 7;
        state.MultiRandomIterations = 8;
        const std::optional<Message> refusal = AcceptMultiRandDialog(state, c.size, c.iterations);
        if (c.sampleSize == -99999) {
            ASSERT_TRUE(refusal.has_value()) << c.size << " " << c.iterations;
            EXPECT_EQ(*refusal, (Message{c.refusal, "Error", MessageIcon::Warning}));
            EXPECT_EQ(state.MultiRandomSampleSize, 7);
            EXPECT_EQ(state.MultiRandomIterations, 8);
        } else {
            EXPECT_FALSE(refusal.has_value()) << c.size << " " << c.iterations;
            EXPECT_EQ(state.MultiRandomSampleSize, c.sampleSize) << c.size;
            EXPECT_EQ(state.MultiRandomIterations, c.count) << c.iterations;
        }
    }
}

TEST(CheckMultiRandomSettings, ChecksInOrder) {
    const struct {
        int size, iterations;
        const char* message;
    } cases[] = {
        {0, 0, "Sample Size must be entered"},
        {0, 5, "Sample Size must be entered"},
        {5, 0, "You must enter a value for Iterations"},
        {-5, 0, "You must enter a value for Iterations"},
        {1001, 3, "Maximum Sample size of  1000"},
        {-5, 3, "Sample Size must be greater than zero"},
        {1000, 3, nullptr},
        {20, -2, nullptr},
    };
    for (const auto& c : cases) {
        SharedState state = WithAlternatives(4);
        state.MultiRandomSampleSize = static_cast<std::int16_t>(c.size);
        state.MultiRandomIterations = static_cast<std::int16_t>(c.iterations);
        const std::optional<Message> message = CheckMultiRandomSettings(state);
        if (c.message) {
            EXPECT_EQ(message, (Message{c.message, "Error", MessageIcon::Warning}))
                << c.size << " " << c.iterations;
        } else {
            EXPECT_FALSE(message.has_value()) << c.size << " " << c.iterations;
        }
    }
}

TEST(MultiRandom, AppendsOneLinePerSetAndReportsOnceAtTheEnd) {
    TempFolder folder;
    const std::string path = folder.file("results.txt");
    SharedState state = WithAlternatives(4);
    state.MultiRandomSampleSize = 20;
    state.MultiRandomIterations = 3;
    PseudoRandomSource source(2024);
    RecordingDisplay display;
    std::vector<int> shown;

    const MultiRandomSummary summary =
        MultiRandom(state, path, source, display, '.', [&](int set) { shown.push_back(set); });

    EXPECT_EQ(summary.setsScored, 3);
    EXPECT_EQ(summary.linesSaved, 3);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(display.messages, std::vector<Message>{kSuccess});
    EXPECT_EQ(display.events.back(), "message:Success|Results saved successfully.");

    const std::vector<std::string> lines = Lines(ReadBytes(path));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 52);
    }
    EXPECT_EQ(lines[2], BuildResultsLine(state)) << "the state holds the last set's scores";
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_EQ(state.ResponseCount, 20);
    EXPECT_TRUE(state.ResponsesChanged);

    // The same seed gives the same file.
    const std::string again = folder.file("again.txt");
    SharedState second = WithAlternatives(4);
    second.MultiRandomSampleSize = 20;
    second.MultiRandomIterations = 3;
    PseudoRandomSource same(2024);
    MultiRandom(second, again, same, display);
    EXPECT_EQ(ReadBytes(again), ReadBytes(path));
}

TEST(MultiRandom, NegativeIterationsWriteNothing) {
    TempFolder folder;
    SharedState state = WithAlternatives(4);
    state.MultiRandomSampleSize = 20;
    state.MultiRandomIterations = -2;
    PseudoRandomSource source;
    RecordingDisplay display;
    EXPECT_EQ(MultiRandom(state, folder.file("r.txt"), source, display).setsScored, 0);
    EXPECT_TRUE(display.events.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.file("r.txt")));
}

TEST(MultiRandom, FailedAppendsAreEachReportedAndTheRunGoesOn) {
    TempFolder folder;
    SharedState state = WithAlternatives(3);
    state.MultiRandomSampleSize = 10;
    state.MultiRandomIterations = 3;
    PseudoRandomSource source(3);
    RecordingDisplay display;
    const MultiRandomSummary summary =
        MultiRandom(state, folder.file("missing/r.txt"), source, display);
    EXPECT_EQ(summary.setsScored, 3);
    EXPECT_EQ(summary.linesSaved, 0);
    EXPECT_EQ(display.messages, std::vector<Message>(3, Message{"No such file or directory  2",
                                                                "Error", MessageIcon::Warning}));
}

TEST(MultiRandom, FailedAppendEndsTheRunWhenAskedTo) {
    TempFolder folder;
    SharedState state = WithAlternatives(3);
    state.MultiRandomSampleSize = 10;
    state.MultiRandomIterations = 3;
    PseudoRandomSource source(3);
    RecordingDisplay display;
    const MultiRandomSummary summary =
        MultiRandom(state, folder.file("missing/r.txt"), source, display, '.', {}, {}, true, true);
    EXPECT_EQ(summary.setsScored, 1);
    EXPECT_EQ(summary.linesSaved, 0);
    EXPECT_EQ(display.messages, std::vector<Message>(1, Message{"No such file or directory  2",
                                                                "Error", MessageIcon::Warning}));
}

TEST(RunRandomSets, ShowsEachSetsCaptionsInTheRunOrder) {
    SharedState state = WithAlternatives(2);
    state.MultiRandomSampleSize = 5;
    PseudoRandomSource source(11);
    RecordingDisplay display;
    std::vector<std::string> order;
    RandomSetHooks hooks;
    hooks.generated = [&](int set) { order.push_back("generated " + std::to_string(set)); };
    hooks.scored = [&](int set, int sets) {
        order.push_back("scored " + std::to_string(set) + "/" + std::to_string(sets));
    };
    EXPECT_EQ(RunRandomSets(state, 2, source, display, hooks), 2);
    EXPECT_EQ(order,
              (std::vector<std::string>{"generated 1", "scored 1/2", "generated 2", "scored 2/2"}));
    // Per set: drawing, the two checks, the calculation; the display ends reset.
    const auto first = std::find(display.statuses.begin(), display.statuses.end(),
                                 "Status  :  Generating Pseudo-random Set");
    const auto checking = std::find(first, display.statuses.end(), "Status  :  Checking responses");
    const auto matrix =
        std::find(checking, display.statuses.end(), "Status  :  Calculating Matrix");
    EXPECT_NE(matrix, display.statuses.end());
    EXPECT_EQ(display.statuses.back(), "");
    EXPECT_EQ(display.progress(), 0.0f);
}

// A recording display that asks for no calls per response, as the scorer's.
class StepsOnlyDisplay : public RecordingDisplay {
public:
    bool wantsEachResponse() const override { return false; }
};

struct RunOutcome {
    int scored = 0;
    std::vector<std::string> lines;
    std::vector<std::vector<std::int16_t>> codes;
    std::vector<int> counts;
};

RunOutcome RunAndCollect(SharedState state, int sets, bool texts, Display& display) {
    RunOutcome outcome;
    PseudoRandomSource source(2024);
    RandomSetHooks hooks;
    hooks.responseTexts = texts;
    hooks.scored = [&](int, int) {
        outcome.lines.push_back(BuildResultsLine(state, '.'));
        outcome.codes.push_back(state.CodedSequence);
        outcome.counts.push_back(state.ResponseCount);
    };
    outcome.scored = RunRandomSets(state, sets, source, display, hooks);
    return outcome;
}

struct TextlessCase {
    const char* name;
    std::vector<std::string> alternatives;
    std::int16_t size;
    int sets;
    int scored;  // sets scored before a check refused one
};

class TextlessRun : public ::testing::TestWithParam<TextlessCase> {};

TEST_P(TextlessRun, ScoresAndShowsWhatTheRunWithTextsDoes) {
    const TextlessCase& c = GetParam();
    SharedState state;
    for (std::size_t a = 0; a < c.alternatives.size(); ++a)
        state.Alternatives[a + 1] = c.alternatives[a];
    state.AlternativeCount = static_cast<std::int16_t>(c.alternatives.size());
    state.MultiRandomSampleSize = c.size;

    RecordingDisplay withTexts, withoutTexts;
    StepsOnlyDisplay quiet;
    const RunOutcome expected = RunAndCollect(state, c.sets, true, withTexts);
    EXPECT_EQ(expected.scored, c.scored);
    for (Display* display : std::initializer_list<Display*>{&withoutTexts, &quiet}) {
        const RunOutcome outcome = RunAndCollect(state, c.sets, false, *display);
        EXPECT_EQ(outcome.scored, expected.scored);
        EXPECT_EQ(outcome.lines, expected.lines);
        EXPECT_EQ(outcome.codes, expected.codes);
        EXPECT_EQ(outcome.counts, expected.counts);
    }
    EXPECT_EQ(withoutTexts.events, withTexts.events);
    EXPECT_EQ(withoutTexts.progressValues, withTexts.progressValues);
    EXPECT_EQ(withoutTexts.yields, withTexts.yields);
    EXPECT_EQ(quiet.events, withTexts.events) << "every call but those per response";
    EXPECT_EQ(quiet.progress(), withTexts.progress());
    EXPECT_EQ(quiet.yields, 0);
}

std::vector<std::string> Numbers(int k) {
    std::vector<std::string> texts;
    for (int a = 1; a <= k; ++a) texts.push_back(std::to_string(a));
    return texts;
}

INSTANTIATE_TEST_SUITE_P(
    Sets, TextlessRun,
    ::testing::Values(TextlessCase{"TwoAlternatives", Numbers(2), 5, 3, 3},
                      TextlessCase{"TenAlternatives", Numbers(10), 1000, 2, 2},
                      TextlessCase{"ManyAlternatives", Numbers(150), 1000, 2, 2},
                      TextlessCase{"OneResponse", Numbers(150), 1, 2, 2},
                      // Equal texts code as the last of them; case and blanks keep texts apart.
                      TextlessCase{"EqualTexts", {"a", "b", "a", "A", "a ", "b"}, 300, 3, 3},
                      // A drawn empty text is an empty cell: a gap once a filled cell follows it.
                      TextlessCase{"EmptyText", {"x", "", "y"}, 50, 2, 0}),
    [](const ::testing::TestParamInfo<TextlessCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sequora

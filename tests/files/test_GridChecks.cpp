#include "files/GridChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::RecordingDisplay;

// Cells are given as a pattern: 'x' filled, ' ' a single blank (filled), '.' empty.
void Fill(std::vector<std::string>& list, const std::string& pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        list[i + 1] = pattern[i] == '.' ? "" : pattern[i] == ' ' ? " " : "v";
    }
}

struct GapCase {
    std::string pattern;
    bool passes;
    int count;    // when it passes
    int element;  // when it fails: the first empty cell
};

const GapCase kCases[] = {
    {"", true, 0, 0},        {"xxx", true, 3, 0},
    {"x x...", true, 3, 0},  // a blank cell is filled
    {"xxxx.x", false, 0, 5}, {"xxx.x", false, 0, 4},
    {".x", false, 0, 1},     {"xx..........x", false, 0, 3},
};

Message GapMessage(int element) {
    return Message{"Element  " + std::to_string(element) + " is empty", "Gap Found",
                   MessageIcon::Warning};
}

TEST(CheckAlternativesGridEntries, SetsCountAndDefinedOrReportsTheGap) {
    for (const GapCase& c : kCases) {
        SharedState state;
        Fill(state.Alternatives, c.pattern);
        state.AlternativeCount = 77;
        state.AlternativesDefined = !c.passes;
        RecordingDisplay display;
        EXPECT_EQ(CheckAlternativesGridEntries(state, display), c.passes) << c.pattern;
        EXPECT_EQ(state.AlternativesDefined, c.passes) << c.pattern;
        EXPECT_EQ(state.AlternativeCount, c.passes ? c.count : 77) << c.pattern;
        EXPECT_EQ(display.messages,
                  c.passes ? std::vector<Message>{} : std::vector<Message>{GapMessage(c.element)});
        EXPECT_EQ(display.statuses,
                  (std::vector<std::string>{"Status  :  Checking grid entries", ""}));
    }
}

TEST(CheckAlternativesGridEntries, FullListAndLastCell) {
    SharedState state;
    Fill(state.Alternatives, std::string(150, 'x'));
    RecordingDisplay display;
    EXPECT_TRUE(CheckAlternativesGridEntries(state, display));
    EXPECT_EQ(state.AlternativeCount, 150);

    state.Alternatives[149].clear();
    EXPECT_FALSE(CheckAlternativesGridEntries(state, display));
    EXPECT_EQ(display.messages.back(), GapMessage(149));
}

TEST(CheckResponsesGridEntries, SetsOnlyResponseCount) {
    for (const GapCase& c : kCases) {
        SharedState state;
        Fill(state.Responses, c.pattern);
        state.ResponseCount = 77;
        state.AlternativesDefined = true;
        RecordingDisplay display;
        EXPECT_EQ(CheckResponsesGridEntries(state, display), c.passes) << c.pattern;
        EXPECT_EQ(state.ResponseCount, c.passes ? c.count : 77) << c.pattern;
        EXPECT_TRUE(state.AlternativesDefined) << "not written by the main window's check";
        if (!c.passes) {
            EXPECT_EQ(display.messages.at(0), GapMessage(c.element));
        }
    }
    SharedState full;
    Fill(full.Responses, std::string(1000, 'x'));
    RecordingDisplay display;
    EXPECT_TRUE(CheckResponsesGridEntries(full, display));
    EXPECT_EQ(full.ResponseCount, 1000);
}

}  // namespace
}  // namespace sequora

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/ResultsLine.h"
#include "run/CalculationRun.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::RecordingDisplay;

SharedState stateWith(const std::vector<std::string>& alternatives,
                      const std::vector<std::string>& responses) {
    SharedState state;
    for (std::size_t i = 0; i < alternatives.size(); ++i)
        state.Alternatives[i + 1] = alternatives[i];
    state.AlternativeCount = static_cast<std::int16_t>(alternatives.size());
    for (std::size_t i = 0; i < responses.size(); ++i) state.Responses[i + 1] = responses[i];
    return state;
}

// Splits at each single blank. Two blanks in a row would give an empty word, which as a response
// means an empty cell; an empty text gives no words, and a blank at the very end adds none.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t j = text.find(' ', i);
        out.push_back(text.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return out;
}

const std::vector<std::string> kOneToFive = {"1", "2", "3", "4", "5"};

struct RefusalCase {
    // Becomes part of the test's name through the generator at the instantiation, so it must be
    // unique and consist of letters and digits.
    const char* name;
    std::vector<std::string> alternatives;
    std::vector<std::string> responses;  // "" leaves a cell empty
    CalculationOutcome outcome;
    Message message;
    // Shows how far the checks got: 0 when the refusal comes before the responses are counted,
    // otherwise their number. OneAlternative has two responses but expects 0, because the set is
    // checked first.
    int responseCount;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, ShowsItsMessageAndLeavesTheResultsAlone) {
    const RefusalCase& c = GetParam();
    SharedState state = stateWith(c.alternatives, c.responses);
    // A recognisable value that a refused run must not overwrite or reset.
    state.Results.Redundancy = 42.0f;  // left from an earlier run
    RecordingDisplay display;
    EXPECT_EQ(RunCalculationCommand(state, display), c.outcome);
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(display.messages.size(), 1u);
    EXPECT_EQ(display.messages[0], c.message);
    EXPECT_EQ(state.ResponseCount, c.responseCount);
    EXPECT_EQ(state.Results.Redundancy, 42.0f);
    // A run refused early may have shown no caption at all; if it did show one, the last must be
    // the empty one that clears it.
    EXPECT_EQ(display.statuses.empty() ? "" : display.statuses.back(), "");
    EXPECT_FALSE(display.progressVisible);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RefusalTest,
    ::testing::Values(
        RefusalCase{"OneAlternative",
                    {"1"},
                    {"1", "1"},
                    CalculationOutcome::TooFewAlternatives,
                    {"Response Alternatives set must contain at least 2 alternatives",
                     "Invalid set", MessageIcon::Warning},
                    0},
        RefusalCase{"NoResponses",
                    kOneToFive,
                    {},
                    CalculationOutcome::Refused,
                    {"You must enter some responses", "Error", MessageIcon::Warning},
                    0},
        // The gap message names the first empty cell of the gap, not the filled cell after it.
        RefusalCase{"Gap",
                    kOneToFive,
                    {"1", "2", "3", "4", "", "", "", "", "5"},
                    CalculationOutcome::Refused,
                    {"Element  5 is empty", "Gap found", MessageIcon::Warning},
                    0},
        // Matching is exact: no trimming, case counts.
        RefusalCase{"TrailingBlank",
                    kOneToFive,
                    {"1", "2", "5", "7 "},
                    CalculationOutcome::Refused,
                    {"Response  4 is not valid", "Invalid response", MessageIcon::Warning},
                    4},
        RefusalCase{"Case",
                    {"a", "B"},
                    {"a", "b"},
                    CalculationOutcome::Refused,
                    {"Response  2 is not valid", "Invalid response", MessageIcon::Warning},
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

// A blank is a filled cell and only an empty string is a gap, so the second part has no gap
// between cell 1 and cell 1000.
TEST(CheckForGapsTest, CountsUpToTheLastFilledCell) {
    SharedState state = stateWith(kOneToFive, std::vector<std::string>(30, "1"));
    RecordingDisplay display;
    EXPECT_TRUE(CheckForGaps(state, display));
    EXPECT_EQ(state.ResponseCount, 30);
    // One yield for each of the 1000 cells, not for each of the 30 responses: a filled cell could
    // still follow the empty ones, so the scan goes to the end. Checked before the second call,
    // which scans again.
    EXPECT_EQ(display.yields, 1000);

    state.Responses[1000] = "2";
    for (int i = 31; i < 1000; ++i) state.Responses[i] = " ";  // blanks are filled cells
    EXPECT_TRUE(CheckForGaps(state, display));
    EXPECT_EQ(state.ResponseCount, 1000);
}

TEST(CheckResponsesTest, CodesByPositionAndClearsCellsAboveN) {
    SharedState state = stateWith({"x", "y", "x"}, {"x", "y", "x"});
    // Cells 0 to 1000. With three alternatives 7 cannot be a code, so a cell that was not cleared
    // stands out.
    state.CodedSequence.assign(1001, 7);  // left over from a longer run
    state.ResponseCount = 3;
    RecordingDisplay display;
    ASSERT_TRUE(CheckResponses(state, display));
    // Two equal alternatives: the higher index wins.
    EXPECT_EQ(state.CodedSequence[0], 0);
    EXPECT_EQ(state.CodedSequence[1], 3);
    EXPECT_EQ(state.CodedSequence[2], 2);
    EXPECT_EQ(state.CodedSequence[3], 3);
    EXPECT_EQ(state.CodedSequence[4], 0);
    EXPECT_EQ(state.CodedSequence[1000], 0);
}

TEST(CheckResponsesTest, ShowsProgressBeforeEachResponse) {
    SharedState state = stateWith(kOneToFive, {"1", "2", "3", "4"});
    state.ResponseCount = 4;
    RecordingDisplay display;
    ASSERT_TRUE(CheckResponses(state, display));
    // The value shown before response i of n is 100 * (i - 1) / n: for the third of four, 100 * 2
    // / 4 = 50. The closing 0 resets the bar.
    EXPECT_EQ(display.progressValues, (std::vector<float>{0, 25, 50, 75, 0}));
    EXPECT_EQ(display.statuses, (std::vector<std::string>{"Status  :  Checking responses", ""}));
}

TEST(CalculationRunTest, StatusCaptionsAndProgressInOrder) {
    SharedState state = stateWith(kOneToFive, words("2 5 1 4 3 2 5 1 4 3 1 2"));
    RecordingDisplay display;
    ASSERT_EQ(RunCalculationCommand(state, display), CalculationOutcome::Calculated);
    const std::vector<std::string> expected = {"Status  :  Checking responses",
                                               "",
                                               "Status  :  Checking responses",
                                               "",
                                               "Status  :  Calculating Matrix",
                                               "Status  : Calculating Preferred Pairs",
                                               "Status  :  Calculating Preferred Triplets",
                                               "Status  :  Calculating Null Score Quotient",
                                               "Status  :  Calculating Repetition Distances",
                                               "Status  :  Calculating Average Distances",
                                               "Status  :  Calculating Redundancy",
                                               "Status  :  Calculating RNG",
                                               "Status  :  Calculating Coupon",
                                               "Status  :  Calculating TPI",
                                               "Status  :  Calculating Phase Lengths",
                                               "Status  :  Calculating RNG2",
                                               "Status  :  Calculating RNG2",
                                               "Status  :  Calculating Runs",
                                               "Status  :  Calculating Phi Index",
                                               ""};
    EXPECT_EQ(display.statuses, expected);

    // The checks' progress (12 responses), then the run: 0, 2, ..., 26, twelve phi steps, 0.
    std::vector<float> values = display.progressValues;
    const std::size_t checks = 12 + 1;
    ASSERT_EQ(values.size(), checks + 14 + 12 + 1);
    for (int i = 0; i <= 13; ++i) EXPECT_EQ(values[checks + i], 2.0f * i);
    const float phiStep = (100.0f - 26.0f) / 12.0f;
    EXPECT_FLOAT_EQ(values[checks + 14], 26.0f + phiStep);
    EXPECT_NEAR(values[values.size() - 2], 100.0f, 1e-3);
    EXPECT_EQ(values.back(), 0.0f);
    EXPECT_FALSE(display.progressVisible);
    EXPECT_FALSE(display.busy);
    EXPECT_TRUE(display.messages.empty());
}

}  // namespace
}  // namespace sequora

namespace sequora {
namespace {

// The last field gets a tab too, so the line ends in tab, carriage return, line feed.
std::string tabbed(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& f : fields) line += f + "\t";
    return line + "\r\n";
}

TEST(CalculationRunTest, WholeRunGivesTheResultsLineByteForByte) {
    SharedState state = stateWith(kOneToFive, words("2 5 1 4 3 2 5 1 4 3 1 2"));
    test::RecordingDisplay display;
    ASSERT_EQ(RunCalculationCommand(state, display), CalculationOutcome::Calculated);
    std::vector<std::string> fields = {" 12 ", "1.2682", "0.5158", "70.8333", "0.3869", "120.0000",
                                       "0.2857", "5.00", "8.33", "25.00", "33.33",
                                       // frequencies of 1..5
                                       " 3 ", " 3 ", " 2 ", " 2 ", " 2 ",
                                       // differences -4..+4
                                       " 2 ", " 0 ", " 1 ", " 3 ", " 1 ", " 1 ", " 0 ", " 4 ",
                                       " 0 ",
                                       // repetition distances 1..6, then 0 up to 20
                                       " 0 ", " 0 ", " 1 ", " 0 ", " 5 ", " 1 "};
    fields.insert(fields.end(), 14, " 0 ");
    const std::vector<std::string> tail = {" 0 ",        "4.86",       "5.00",       " 5 ",
                                           "-12.032089", "-14.637884", "-13.321713", "-19.706524",
                                           "0.183829",   "-1.779202"};
    fields.insert(fields.end(), tail.begin(), tail.end());
    ASSERT_EQ(fields.size(), 40u + 3 * 5);
    EXPECT_EQ(BuildResultsLine(state), tabbed(fields));
}

// A run without the preferred lists: the same results line, captions and progress, and lists
// that hold no entries, also where an earlier run had filled them.
TEST(CalculationRunTest, LeavingOutThePreferredListsKeepsEverythingElse) {
    SharedState full = stateWith(kOneToFive, words("2 5 1 4 3 2 5 1 4 3 1 2"));
    test::RecordingDisplay fullDisplay;
    ASSERT_EQ(RunCalculationCommand(full, fullDisplay), CalculationOutcome::Calculated);
    // Without entries in the full run, the empty lists expected below would prove nothing.
    ASSERT_GT(full.Results.PreferredPairCount, 0);
    ASSERT_GT(full.Results.PreferredTripletCount, 0);

    // Starts from the finished state, so the lists are filled and the second run has to clear
    // them.
    SharedState lean = full;
    test::RecordingDisplay leanDisplay;
    CalculationScope scope;
    scope.preferredLists = false;
    ASSERT_EQ(RunCalculationCommand(lean, leanDisplay, scope), CalculationOutcome::Calculated);
    EXPECT_EQ(BuildResultsLine(lean), BuildResultsLine(full));
    EXPECT_EQ(leanDisplay.statuses, fullDisplay.statuses);
    EXPECT_EQ(leanDisplay.progressValues, fullDisplay.progressValues);
    EXPECT_EQ(lean.Results.PreferredPairCount, 0);
    // An empty list still holds one element: entries count from 1, and element 0 stays as a
    // placeholder.
    EXPECT_EQ(lean.Results.PreferredPairs.size(), 1u);
    EXPECT_EQ(lean.Results.PreferredTripletCount, 0);
    EXPECT_EQ(lean.Results.PreferredTriplets.size(), 1u);
}

}  // namespace
}  // namespace sequora

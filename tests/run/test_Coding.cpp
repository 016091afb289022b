// The coding of responses as indices of the alternatives: exact byte-for-byte matches, the last
// of equal alternatives, the first invalid response; and the same codes as the plain scan over
// every alternative on many random sets.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "run/CalculationRun.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::RecordingDisplay;

SharedState codingState(const std::vector<std::string>& alternatives,
                        const std::vector<std::string>& responses) {
    SharedState state;
    for (std::size_t i = 0; i < alternatives.size(); ++i)
        state.Alternatives[i + 1] = alternatives[i];
    state.AlternativeCount = static_cast<std::int16_t>(alternatives.size());
    for (std::size_t i = 0; i < responses.size(); ++i) state.Responses[i + 1] = responses[i];
    state.ResponseCount = static_cast<std::int16_t>(responses.size());
    return state;
}

// The coding as the run defines it: every alternative compared with every response, the code
// set on each equality, so the last equal alternative wins. Gives the position of the first
// response that matches none, 0 when all match.
int ScanCoding(const SharedState& state, std::vector<std::int16_t>& codes) {
    codes.assign(static_cast<std::size_t>(state.MaxSampleSize) + 1, 0);
    for (int i = 1; i <= state.ResponseCount; ++i) {
        for (int j = 1; j <= state.AlternativeCount; ++j)
            if (state.Responses[i] == state.Alternatives[j])
                codes[i] = static_cast<std::int16_t>(j);
        if (codes[i] == 0) return i;
    }
    return 0;
}

struct CodingCase {
    const char* name;
    std::vector<std::string> alternatives;
    std::vector<std::string> responses;
    std::vector<std::int16_t> codes;  // of responses 1.., as CodedSequence holds them after
    int invalidAt;                    // the refused response, 0 when the coding succeeds
};

class CodingTest : public ::testing::TestWithParam<CodingCase> {};

TEST_P(CodingTest, GivesTheCodesOfTheScan) {
    const CodingCase& c = GetParam();
    SharedState state = codingState(c.alternatives, c.responses);
    state.CodedSequence.assign(1001, 9);  // left from an earlier run
    RecordingDisplay display;
    EXPECT_EQ(CheckResponses(state, display), c.invalidAt == 0);
    std::vector<std::int16_t> expected(1001, 0);
    std::copy(c.codes.begin(), c.codes.end(), expected.begin() + 1);
    EXPECT_EQ(state.CodedSequence, expected);
    if (c.invalidAt == 0) {
        EXPECT_TRUE(display.messages.empty());
    } else {
        ASSERT_EQ(display.messages.size(), 1u);
        EXPECT_EQ(display.messages[0],
                  (Message{"Response  " + std::to_string(c.invalidAt) + " is not valid",
                           "Invalid response", MessageIcon::Warning}));
    }
    EXPECT_EQ(display.statuses.back(), "");
    EXPECT_FALSE(display.progressVisible);
    EXPECT_EQ(display.progressValues.back(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodingTest,
    ::testing::Values(
        CodingCase{"LastOfEqualAlternativesWins",
                   {"a", "b", "a", "c", "a"},
                   {"a", "b", "c", "a"},
                   {5, 2, 4, 5},
                   0},
        CodingCase{"AllAlternativesEqual", {"7", "7", "7"}, {"7", "7"}, {3, 3}, 0},
        // Trailing blanks, case and byte sequences that look alike stay different texts.
        CodingCase{"BlanksCaseAndBytesStayApart",
                   {"7", "7 ", " 7", "a", "A", "\xc3\xa9", "e\xcc\x81"},
                   {"7 ", "7", " 7", "A", "a", "e\xcc\x81", "\xc3\xa9"},
                   {2, 1, 3, 5, 4, 7, 6},
                   0},
        CodingCase{"TextsWithANulByte",
                   {std::string("a\0b", 3), "a", std::string("a\0", 2)},
                   {"a", std::string("a\0", 2), std::string("a\0b", 3)},
                   {2, 3, 1},
                   0},
        // The codes before the invalid response stay; the rest are 0.
        CodingCase{"NoMatchRefusedAtItsPosition",
                   {"1", "2", "3"},
                   {"1", "2", "3", "4", "1"},
                   {1, 2, 3, 0, 0},
                   4},
        CodingCase{"FirstResponseInvalid", {"1", "2"}, {"1 ", "1"}, {0, 0}, 1},
        CodingCase{"PrefixIsNoMatch", {"10", "11"}, {"10", "1"}, {1, 0}, 2},
        CodingCase{"FourToSevenBytes",
                   {"abcd", "abcde", "abcdef", "abcdefg", "abcdeg", "abXdefg", "abcdXfg"},
                   {"abcdefg", "abcdXfg", "abXdefg", "abcdeg", "abcd", "abcde", "abcdef", "abcdXf"},
                   {4, 7, 6, 5, 1, 2, 3, 0},
                   8},
        CodingCase{"LongTexts",
                   {"response-1", "response-2", "response-1", "respons", "response"},
                   {"response-1", "response", "respons", "response-2", "response-3"},
                   {3, 5, 4, 2, 0},
                   5}),
    [](const auto& info) { return std::string(info.param.name); });

// Random alternatives sets drawn from a small alphabet, so that equal texts, prefixes and texts
// differing only in case or a blank are common, and responses drawn from them with the odd
// stranger; the coding must agree with the scan cell for cell, refusal included.
TEST(CodingTest, AgreesWithTheScanOnRandomSets) {
    std::mt19937 generator(20261220u);
    const std::string alphabet = "aAb 1\t\xc3";
    auto randomText = [&] {
        // Mostly short texts, some of four to ten bytes (up to seven they are their own key in
        // the index, longer ones are hashed).
        const std::size_t length = generator() % 4 == 0 ? 4 + generator() % 7 : 1 + generator() % 3;
        std::string text(length, ' ');
        for (char& c : text) c = alphabet[generator() % alphabet.size()];
        return text;
    };
    int refused = 0;
    for (int set = 0; set < 400; ++set) {
        const int k = 2 + static_cast<int>(generator() % 149);
        const int n = 1 + static_cast<int>(generator() % 1000);
        std::vector<std::string> alternatives(static_cast<std::size_t>(k));
        for (std::string& text : alternatives) text = randomText();
        std::vector<std::string> responses(static_cast<std::size_t>(n));
        for (std::string& text : responses)
            text = generator() % 2000 == 0 ? randomText() : alternatives[generator() % k];
        SharedState state = codingState(alternatives, responses);
        std::vector<std::int16_t> expected;
        const int invalidAt = ScanCoding(state, expected);
        RecordingDisplay display;
        ASSERT_EQ(CheckResponses(state, display), invalidAt == 0) << "set " << set;
        ASSERT_EQ(state.CodedSequence, expected) << "set " << set;
        ASSERT_EQ(display.yields, invalidAt == 0 ? n : invalidAt) << "set " << set;
        refused += invalidAt != 0;
    }
    // Both outcomes are exercised.
    EXPECT_GT(refused, 10);
    EXPECT_LT(refused, 390);
}

}  // namespace
}  // namespace sequora

#include "task/KeyMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "task/Clock.h"

namespace sequora::task {
namespace {

struct KeyCase {
    const char* name;
    std::vector<std::string> alternatives;
    std::string keys;  // one character per alternative
};

class AssignedKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(AssignedKeys, AreTheAlternativesOwnOrTheFirstFree) {
    const auto keys = AssignKeys(GetParam().alternatives);
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(std::string(keys->begin(), keys->end()), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Alternatives, AssignedKeys,
    testing::Values(KeyCase{"Digits", {"0", "1", "2", "9"}, "0129"},
                    KeyCase{"LettersWithoutCase", {"A", "b", "Z"}, "abz"},
                    // "1" keeps its key although "10" comes first; the others take 2 and 3.
                    KeyCase{"WordsAndSymbolsTakeFreeKeys", {"10", "1", "+", "red"}, "2134"},
                    KeyCase{"SameLetterInTwoCases", {"A", "a"}, "a1"},
                    KeyCase{"DigitsTakenAlreadySkipped", {"+", "-", "1", "2"}, "3412"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssignedKeys, RunOutAfterThirtySixAlternatives) {
    std::vector<std::string> alternatives;
    for (int i = 0; i < 36; ++i) alternatives.push_back("w" + std::to_string(i));
    const auto keys = AssignKeys(alternatives);
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(std::string(keys->begin(), keys->end()), "1234567890abcdefghijklmnopqrstuvwxyz");
    alternatives.push_back("w36");
    EXPECT_FALSE(AssignKeys(alternatives).has_value());
}

TEST(KeyName, IsOneWordWithoutSeparators) {
    EXPECT_EQ(KeyName("Q"), "q");
    EXPECT_EQ(KeyName("7"), "7");
    EXPECT_EQ(KeyName(","), "Comma");
    EXPECT_EQ(KeyName("+"), "+");
    EXPECT_EQ(KeyName("F1"), "F1");
    EXPECT_EQ(KeyName("Page Down"), "PageDown");
    EXPECT_EQ(KeyName("\t"), "?");
    EXPECT_EQ(KeyName("\xC3\xA9"), "?");  // a letter outside ASCII
}

constexpr Nanoseconds kMs = kNanosecondsPerMillisecond;

TEST(EventClock, MapsLateEventsByThePromptestOne) {
    EventClock clock;
    // The window system's clock is 5000 ms behind. The first event comes 30 ms late, the second
    // promptly (1 ms), the third 200 ms late: from the second on, every event is mapped to its
    // press within that 1 ms.
    EXPECT_EQ(clock.map(100, 5130 * kMs), 5130 * kMs);
    EXPECT_EQ(clock.map(400, 5401 * kMs), 5401 * kMs);
    EXPECT_EQ(clock.map(700, 5900 * kMs), 5701 * kMs);
    EXPECT_EQ(clock.map(100, 5140 * kMs), 5101 * kMs) << "an old event keeps the offset";
}

TEST(EventClock, TakesANewOriginAndIgnoresMissingTimestamps) {
    EventClock clock;
    EXPECT_EQ(clock.map(1000, 2000 * kMs), 2000 * kMs);
    EXPECT_EQ(clock.map(0, 2500 * kMs), 2500 * kMs) << "no timestamp: the delivery time";
    // The window system's clock starts again from a small number (its origin moved back by
    // 10 s): mapped by the old offset the event would be 10 s old.
    EXPECT_EQ(clock.map(50, 12000 * kMs), 12000 * kMs);
    EXPECT_EQ(clock.map(60, 12020 * kMs), 12010 * kMs);
}

}  // namespace
}  // namespace sequora::task

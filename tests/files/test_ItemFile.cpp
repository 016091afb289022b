#include "files/ItemFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/SplitItems.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::ReadBytes;
using test::RecordingDisplay;
using test::TempFolder;
using test::WriteBytes;
using Items = std::vector<std::string>;

std::string Numbered(int count, const std::string& separator = " ") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += std::to_string(i) + separator;
    return text;
}

Items NumberedItems(int count) {
    Items items;
    for (int i = 1; i <= count; ++i) items.push_back(std::to_string(i));
    return items;
}

// ---- Reading: file content to items ----------------------------------------------------------

struct ContentCase {
    const char* name;
    std::string bytes;
    Items items;
};

class ReadContent : public testing::TestWithParam<ContentCase> {};

TEST_P(ReadContent, GivesItems) {
    TempFolder folder;
    const std::string path = folder.file("set.txt");
    WriteBytes(path, GetParam().bytes);
    const ItemFileContents contents = ReadItemFile(path, 1000);
    EXPECT_EQ(contents.outcome, ReadOutcome::Complete);
    EXPECT_FALSE(contents.message.has_value());
    EXPECT_EQ(contents.items, GetParam().items);
}

// Bytes given by their codes, for contents with NULs and bytes above 127.
std::string Bytes(std::initializer_list<int> codes) {
    std::string bytes;
    for (int code : codes) bytes.push_back(static_cast<char>(code));
    return bytes;
}

const std::string kUtf16Le =
    Bytes({0xFF, 0xFE, '1', 0, '2', 0, ',', 0, '3', 0, '4', 0, '\r', 0, '\n', 0, 0xE9, 0, '5', 0});
const std::string kUtf16Be = Bytes({0xFE, 0xFF, 0, '1', 0, '2', 0, ' ', 0, '3', 0});

INSTANTIATE_TEST_SUITE_P(
    Files, ReadContent,
    testing::Values(
        ContentCase{"MixedSeparatorsAndLines", "a,b c\r\n\r\nd\r\n", {"a", "b", "c", "d"}},
        ContentCase{"LastLineWithoutEnd", "1\t2\r\n3", {"1", "2", "3"}},
        ContentCase{"CarriageReturnsOnly", "1\r2\r\r3\r", {"1", "2", "3"}},
        ContentCase{"LineFeedsOnly", "x\ny\n", {"x", "y"}},
        ContentCase{"BlankLinesOnly", "\r\n   \r\n\t\r\n", {}},
        ContentCase{"NulBytesSeparate", Bytes({'7', 0, '8', 0, 0, '9'}), {"7", "8", "9"}},
        ContentCase{"Utf8ByteOrderMark", Bytes({0xEF, 0xBB, 0xBF, '1', ' ', '2'}), {"1", "2"}},
        ContentCase{"AccentedLetterSplitsAWord", "caf\xC3\xA9s", {"caf", "s"}},
        // Read byte by byte, the NULs of UTF-16 would split every number into its digits.
        ContentCase{"Utf16LittleEndian", kUtf16Le, {"12", "34", "5"}},
        ContentCase{"Utf16BigEndianOddTail", kUtf16Be, {"12", "3"}},
        ContentCase{"BinaryBytes", Bytes({0x01, 0x80, 0xFF, 'A', 0x7F, 'B', 0x1B}), {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadItemFile, ZeroByteFileIsEmpty) {
    TempFolder folder;
    WriteBytes(folder.file("empty.txt"), "");
    const ItemFileContents contents = ReadItemFile(folder.file("empty.txt"), 150);
    EXPECT_EQ(contents.outcome, ReadOutcome::Refused);
    EXPECT_EQ(contents.message, (Message{"File is empty.", "Error", MessageIcon::Warning}));
}

TEST(ReadItemFile, UnreadableFilesGiveDescriptionTwoBlanksNumber) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file("folder"));
    const struct {
        std::string path;
        std::string text;
    } cases[] = {
        {folder.file("missing.txt"), "No such file or directory  2"},
        {folder.file("folder"), "Is a directory  21"},
        {folder.file("missing/set.txt"), "No such file or directory  2"},
    };
    for (const auto& c : cases) {
        const ItemFileContents contents = ReadItemFile(c.path, 1000);
        EXPECT_EQ(contents.outcome, ReadOutcome::Refused) << c.path;
        EXPECT_TRUE(contents.items.empty());
        EXPECT_EQ(contents.message, (Message{c.text, "Error", MessageIcon::Warning})) << c.path;
    }
}

TEST(ReadItemFile, PermissionRefused) {
    if (!test::CanTestPermissions()) GTEST_SKIP() << "cannot drop privileges";
    TempFolder folder;
    const std::string path = folder.file("locked.txt");
    WriteBytes(path, "1 2 3");
    ::chmod(path.c_str(), 0);
    const auto text = test::RunInChild({.dropPrivileges = true}, [&] {
        return ReadItemFile(path, 1000).message.value_or(Message{}).text;
    });
    EXPECT_EQ(text, "Permission denied  13");
}

TEST(ReadItemFile, SizeLimitIsSixteenMebibytes) {
    TempFolder folder;
    const std::string atLimit = folder.file("at-limit.txt");
    const std::string over = folder.file("over.txt");
    // Sparse files of NUL bytes: NULs are separators, so the first holds no item at all.
    std::filesystem::resize_file((WriteBytes(atLimit, ""), atLimit), kMaxItemFileBytes);
    std::filesystem::resize_file((WriteBytes(over, ""), over), kMaxItemFileBytes + 1);

    const ItemFileContents accepted = ReadItemFile(atLimit, 1000);
    EXPECT_EQ(accepted.outcome, ReadOutcome::Complete);
    EXPECT_TRUE(accepted.items.empty());

    const ItemFileContents refused = ReadItemFile(over, 1000);
    EXPECT_EQ(refused.outcome, ReadOutcome::Refused);
    EXPECT_EQ(refused.message, (Message{"File too large to be a set (over 16 MiB)  27", "Error",
                                        MessageIcon::Warning}));
}

#ifndef _WIN32  // an endless device
TEST(ReadItemFile, DeviceWithoutEndIsCutOffAtTheLimit) {
    const ItemFileContents contents = ReadItemFile("/dev/zero", 1000);
    EXPECT_EQ(contents.outcome, ReadOutcome::Refused);
    EXPECT_EQ(contents.message->text, "File too large to be a set (over 16 MiB)  27");
}
#endif

TEST(ReadItemFile, TextLongerThan32767CharactersIsRead) {
    TempFolder folder;
    Items items;
    std::string line;
    for (int i = 0; i < 1000; ++i) {
        items.push_back(std::string(60, static_cast<char>('a' + i % 26)) + std::to_string(i));
        line += items.back() + "\t";
    }
    WriteBytes(folder.file("long.txt"), line + "\r\n");
    ASSERT_GT(line.size(), 60000u);
    const ItemFileContents contents = ReadItemFile(folder.file("long.txt"), 1000);
    EXPECT_EQ(contents.outcome, ReadOutcome::Complete);
    EXPECT_EQ(contents.items, items);
}

TEST(ReadItemFile, CapacityKeepsTheFirstItemsAndReportsTheRest) {
    TempFolder folder;
    WriteBytes(folder.file("150.txt"), Numbered(150, "\r\n"));
    WriteBytes(folder.file("151.txt"), Numbered(151, "\r\n"));

    const ItemFileContents full = ReadItemFile(folder.file("150.txt"), 150);
    EXPECT_EQ(full.outcome, ReadOutcome::Complete);
    EXPECT_EQ(full.items, NumberedItems(150));

    const ItemFileContents over = ReadItemFile(folder.file("151.txt"), 150);
    EXPECT_EQ(over.outcome, ReadOutcome::Truncated);
    EXPECT_EQ(over.items, NumberedItems(150));
    EXPECT_EQ(over.message, (Message{"Too many items: only the first 150 are kept  7", "Error",
                                     MessageIcon::Warning}));
}

TEST(ReadItemFile, RandomBytesGiveOnlyWholeItems) {
    TempFolder folder;
    std::mt19937 generator(20240611);
    std::string bytes(64 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    WriteBytes(folder.file("noise.bin"), bytes);

    SharedState state;
    RecordingDisplay display;
    const LoadResult result = LoadResponses(state, folder.file("noise.bin"), display);
    EXPECT_TRUE(result.listReplaced());
    EXPECT_EQ(result.itemCount, 1000) << "64 KiB of noise holds well over 1000 items";
    for (int i = 1; i <= 1000; ++i) {
        ASSERT_FALSE(state.Responses[i].empty());
        for (unsigned char c : state.Responses[i]) ASSERT_TRUE(IsItemCharacter(c)) << i;
    }
}

TEST(SplitItemsUpTo, AgreesWithSplitItems) {
    const std::string texts[] = {"", ",,,", "a", " a,b  c\t" + Bytes({0xFF}) + "d,", "1 2 3 4 5"};
    for (const std::string& text : texts) {
        bool more = true;
        EXPECT_EQ(SplitItemsUpTo(text, 1000, more), SplitItems(text)) << text;
        EXPECT_FALSE(more);
    }
    bool more = false;
    EXPECT_EQ(SplitItemsUpTo("1 2 3,", 2, more), (Items{"1", "2"}));
    EXPECT_TRUE(more);
    EXPECT_EQ(SplitItemsUpTo("1 2 ,,", 2, more), (Items{"1", "2"}));
    EXPECT_FALSE(more) << "separators after the last item are no further item";
}

// ---- Loading into the shared state -----------------------------------------------------------

// A state as a user leaves it: 900 edited responses, 4 accepted alternatives, an edited grid.
SharedState EditedState() {
    SharedState state;
    for (int i = 1; i <= 900; ++i) state.Responses[i] = "old";
    state.ResponsesChanged = true;
    state.ResponseCount = 900;
    for (int i = 1; i <= 4; ++i) state.Alternatives[i] = "A" + std::to_string(i);
    state.AlternativeCount = 4;
    state.AlternativesDefined = true;
    state.AlternativesChanged = true;
    return state;
}

TEST(LoadResponses, RefusedLoadChangesNothing) {
    TempFolder folder;
    WriteBytes(folder.file("empty.txt"), "");
    for (const std::string& path : {folder.file("empty.txt"), folder.file("missing.txt")}) {
        SharedState state = EditedState();
        const SharedState before = state;
        RecordingDisplay display;
        const LoadResult result = LoadResponses(state, path, display);
        EXPECT_FALSE(result.listReplaced());
        EXPECT_TRUE(result.message.has_value());
        EXPECT_EQ(state.Responses, before.Responses);
        EXPECT_TRUE(state.ResponsesChanged);
        EXPECT_EQ(state.ResponseCount, 900);
        EXPECT_TRUE(display.statuses.empty()) << "nothing began";
    }
}

TEST(LoadResponses, CompleteLoadReplacesTheWholeList) {
    TempFolder folder;
    WriteBytes(folder.file("five.txt"), "1, 2, 3\r\n4 5\r\n");
    SharedState state = EditedState();
    RecordingDisplay display;
    const LoadResult result = LoadResponses(state, folder.file("five.txt"), display);

    EXPECT_TRUE(result.completed());
    EXPECT_EQ(result.itemCount, 5);
    EXPECT_FALSE(result.message.has_value());
    std::vector<std::string> expected(1001);
    for (int i = 1; i <= 5; ++i) expected[i] = std::to_string(i);
    EXPECT_EQ(state.Responses, expected) << "cells 6..1000 of the earlier set are emptied";
    EXPECT_FALSE(state.ResponsesChanged);
    EXPECT_EQ(state.ResponseCount, 900) << "only the checks set ResponseCount";
    EXPECT_EQ(display.statuses,
              (Items{"Status  :  Clearing Grid", "", "Status  :  Loading response file", ""}));
}

TEST(LoadResponses, TooManyItemsKeepsTheFirstThousand) {
    TempFolder folder;
    WriteBytes(folder.file("1001.txt"), Numbered(1001));
    SharedState state = EditedState();
    RecordingDisplay display;
    const LoadResult result = LoadResponses(state, folder.file("1001.txt"), display);

    EXPECT_EQ(result.outcome, ReadOutcome::Truncated);
    EXPECT_TRUE(result.listReplaced());
    EXPECT_FALSE(result.completed()) << "the current cell and Label2 are not updated";
    EXPECT_EQ(result.itemCount, 1000);
    EXPECT_EQ(state.Responses[1], "1");
    EXPECT_EQ(state.Responses[1000], "1000");
    EXPECT_EQ(state.Responses.size(), 1001u) << "nothing written past cell 1000";
    EXPECT_FALSE(state.ResponsesChanged);
    EXPECT_EQ(result.message->text, "Too many items: only the first 1000 are kept  7");
    EXPECT_EQ(result.message->title, "Error");
}

TEST(LoadSeries, ReplacesAlternativesButNotTheAcceptedCount) {
    TempFolder folder;
    WriteBytes(folder.file("abc.txt"), "a,b c\r\n\r\nd");
    SharedState state = EditedState();
    RecordingDisplay display;
    const LoadResult result = LoadSeries(state, folder.file("abc.txt"), display);

    EXPECT_TRUE(result.completed());
    EXPECT_EQ(Items(state.Alternatives.begin() + 1, state.Alternatives.begin() + 6),
              (Items{"a", "b", "c", "d", ""}));
    EXPECT_FALSE(state.AlternativesChanged);
    EXPECT_EQ(state.AlternativeCount, 4);
    EXPECT_TRUE(state.AlternativesDefined);
    EXPECT_EQ(state.Responses[900], "old") << "the response set is not touched";
    EXPECT_EQ(display.statuses[2], "Status  :  Loading Series");

    WriteBytes(folder.file("blank.txt"), "\r\n \r\n");
    state.AlternativesChanged = true;
    const LoadResult blank = LoadSeries(state, folder.file("blank.txt"), display);
    EXPECT_TRUE(blank.completed()) << "blank lines are not an empty file";
    EXPECT_EQ(blank.itemCount, 0);
    EXPECT_EQ(state.Alternatives, std::vector<std::string>(151));
    EXPECT_FALSE(state.AlternativesChanged);
}

}  // namespace
}  // namespace sequora

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/ItemFile.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::ReadBytes;
using test::RecordingDisplay;
using test::TempFolder;
using test::WriteBytes;
using Items = std::vector<std::string>;

const Message kSaved{"File saved successfully.", "Success", MessageIcon::Information};

Message WriteError(const std::string& description) {
    return Message{description, "Sequora", MessageIcon::None};
}

SharedState WithAlternatives(const Items& cells, int count) {
    SharedState state;
    for (std::size_t i = 0; i < cells.size(); ++i) state.Alternatives[i + 1] = cells[i];
    state.AlternativeCount = static_cast<std::int16_t>(count);
    return state;
}

TEST(SaveItems, WritesTheExactBytes) {
    TempFolder folder;
    RecordingDisplay display;
    const std::string path = folder.file("out.txt");

    SharedState gap = WithAlternatives({"1", "2", "3", "4", "", "6"}, 4);
    EXPECT_EQ(SaveSeries(gap, path, display).message, kSaved);
    EXPECT_EQ(ReadBytes(path), "1\t2\t3\t4\t\r\n") << "stops at the first empty cell";

    SharedState counted = WithAlternatives({"1", "2", "3", "4", "5"}, 3);
    EXPECT_TRUE(SaveRespAlternatives(counted, path, display).saved);
    EXPECT_EQ(ReadBytes(path), "1\t2\t3\t\r\n") << "writes 1..AlternativeCount";

    SharedState typed = WithAlternatives({"a b", "x,y", " "}, 3);
    EXPECT_TRUE(SaveSeries(typed, path, display).saved);
    EXPECT_EQ(ReadBytes(path), "a b\tx,y\t \t\r\n") << "no quoting, no trimming";

    SharedState none;
    EXPECT_TRUE(SaveResponses(none, path, display).saved);
    EXPECT_EQ(ReadBytes(path), "\r\n");

    EXPECT_EQ(display.statuses,
              (Items{"Status  :  Saving Series", "", "Status  :  Saving Series", "",
                     "Status  :  Saving Series", "", "Status  :  Saving responses", ""}));
}

TEST(SaveItems, FullResponseSetRoundTripsThroughEitherReader) {
    TempFolder folder;
    RecordingDisplay display;
    SharedState state;
    for (int i = 1; i <= 1000; ++i) state.Responses[i] = "R" + std::to_string(i % 37);
    state.ResponsesChanged = true;
    const std::string path = folder.file("set.txt");

    const SaveResult result = SaveResponses(state, path, display);
    EXPECT_EQ(result.message, kSaved);
    EXPECT_FALSE(state.ResponsesChanged);

    SharedState reread;
    EXPECT_TRUE(LoadResponses(reread, path, display).completed());
    EXPECT_EQ(reread.Responses, state.Responses);

    // A response set opens in the alternatives window too; 1000 items are more than it holds.
    const LoadResult asAlternatives = LoadSeries(reread, path, display);
    EXPECT_EQ(asAlternatives.outcome, ReadOutcome::Truncated);
    EXPECT_EQ(reread.Alternatives[150], state.Responses[150]);
}

// ---- Failures leave the previous file exactly as it was --------------------------------------

struct Outcome {
    // "saved", or the message text; "(bad message)" when a failure's message, flag or status
    // are not as a failed save leaves them.
    std::string text;
    std::string bytes;
    std::vector<std::string> names;
};

// Saves the one response "new" to `path`. Usable in a child process (no gtest inside).
Outcome SaveAndLook(const TempFolder& folder, const std::string& path) {
    SharedState state;
    state.Responses[1] = "new";
    state.ResponsesChanged = true;
    RecordingDisplay display;
    const SaveResult result = SaveResponses(state, path, display);
    Outcome outcome;
    outcome.text = result.saved ? "saved" : result.message.text;
    if (!result.saved && (result.message != WriteError(result.message.text) ||
                          !state.ResponsesChanged || display.statuses.back() != "")) {
        outcome.text = "(bad message)";
    }
    if (std::filesystem::is_regular_file(path)) outcome.bytes = ReadBytes(path);
    outcome.names = folder.names();
    return outcome;
}

TEST(SaveItems, MissingFolderAndDirectoryTarget) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file("sub"));
    EXPECT_EQ(SaveAndLook(folder, folder.file("nowhere/set.txt")).text,
              "No such file or directory");
    const Outcome directory = SaveAndLook(folder, folder.file("sub"));
    EXPECT_EQ(directory.text, "Is a directory");
    EXPECT_EQ(directory.names, (Items{"sub"})) << "no temporary file left behind";
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("sub")));
}

TEST(SaveItems, WriteProtectedFileAndFolderAreRefused) {
    if (!test::CanTestPermissions()) GTEST_SKIP() << "cannot drop privileges";
    TempFolder folder;
    const std::string file = folder.file("locked.txt");
    WriteBytes(file, "old\t\r\n");
    ::chmod(file.c_str(), 0444);  // the folder stays writable: a rename would get through
    std::filesystem::create_directory(folder.file("ro"));
    const std::string inReadOnly = folder.file("ro/set.txt");
    WriteBytes(inReadOnly, "old\t\r\n");
    ::chmod(inReadOnly.c_str(), 0666);
    ::chmod(folder.file("ro").c_str(), 0555);

    for (const std::string& path : {file, inReadOnly}) {
        const auto seen = test::RunInChild({.dropPrivileges = true}, [&] {
            const Outcome outcome = SaveAndLook(folder, path);
            return outcome.text + "|" + outcome.bytes;
        });
        EXPECT_EQ(seen, "Permission denied|old\t\r\n") << path;
    }
    EXPECT_EQ(folder.names(), (Items{"locked.txt", "ro"}));
}

TEST(SaveItems, FileSizeLimitLeavesTheOldFile) {
    TempFolder folder;
    const std::string path = folder.file("set.txt");
    WriteBytes(path, "old\t\r\n");
    // 3000 responses' worth of bytes against a limit of 1000: the write is cut short.
    const auto seen = test::RunInChild({.fileSizeLimit = 1000}, [&] {
        SharedState state;
        for (int i = 1; i <= 1000; ++i) state.Responses[i] = "abc";
        RecordingDisplay display;
        const SaveResult result = SaveResponses(state, path, display);
        return (result.saved ? "saved" : result.message.text) + "|" + ReadBytes(path);
    });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, "File too large|old\t\r\n");
    EXPECT_EQ(folder.names(), (Items{"set.txt"}));
}

TEST(SaveItems, KeepsPermissionsLinksAndDevices) {
    TempFolder folder;
    const std::string real = folder.file("real.txt");
    WriteBytes(real, "old\t\r\n");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, folder.file("link.txt"));

    EXPECT_EQ(SaveAndLook(folder, folder.file("link.txt")).text, "saved");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.txt")));
    EXPECT_EQ(ReadBytes(real), "new\t\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A device is written in place; renaming over it would replace the device node.
    EXPECT_EQ(SaveAndLook(folder, "/dev/null").text, "saved");
    EXPECT_EQ(SaveAndLook(folder, "/dev/full").text, "No space left on device");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace sequora

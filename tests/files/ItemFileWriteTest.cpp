#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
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

TEST(SaveItems, WriteProtectedFileIsRefused) {
    if (!test::CanTestPermissions()) GTEST_SKIP() << "cannot drop privileges";
    TempFolder folder;
    const std::string file = folder.file("locked.txt");
    WriteBytes(file, "old\t\r\n");
    ::chmod(file.c_str(), 0444);  // the folder stays writable: a rename would get through
    std::filesystem::create_directory(folder.file("ro"));
    const std::string inReadOnly = folder.file("ro/set.txt");
    WriteBytes(inReadOnly, "old\t\r\n");
    ::chmod(inReadOnly.c_str(), 0444);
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

// Where the atomic rename would give something other than the plain overwrite, the file is
// overwritten in place, and keeps what an overwrite keeps.
enum class InPlace { ReadOnlyFolder, SecondHardLink, OtherUsersFile };

struct InPlaceCase {
    const char* name;
    InPlace setup;
};

class SavedInPlace : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(SavedInPlace, HoldsTheNewBytesAndKeepsOwnerModeAndLinks) {
    if (!test::CanTestPermissions()) GTEST_SKIP() << "cannot drop privileges";
    const bool root = ::geteuid() == 0;
    TempFolder folder;
    // The saving child runs as 65534 when the test runs as root: give it the file, except where
    // the file is to be another user's.
    auto give = [&](const std::string& path) {
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
    };
    std::string path;
    switch (GetParam().setup) {
        case InPlace::ReadOnlyFolder:
            std::filesystem::create_directory(folder.file("ro"));
            path = folder.file("ro/set.txt");
            WriteBytes(path, "old\t\r\n");
            ::chmod(path.c_str(), 0640);
            give(path);
            ::chmod(folder.file("ro").c_str(), 0555);
            break;
        case InPlace::SecondHardLink:
            path = folder.file("a.txt");
            WriteBytes(path, "old\t\r\n");
            ::chmod(path.c_str(), 0640);
            give(path);
            ASSERT_EQ(::link(path.c_str(), folder.file("b.txt").c_str()), 0);
            break;
        case InPlace::OtherUsersFile:
            if (!root) GTEST_SKIP() << "needs root to hand a file to another user";
            path = folder.file("other.txt");
            WriteBytes(path, "old\t\r\n");
            ::chmod(path.c_str(), 0646);  // root's file, writable by everyone
            break;
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::vector<std::string> names = folder.names();

    const auto seen = test::RunInChild({.dropPrivileges = true}, [&] {
        const Outcome outcome = SaveAndLook(folder, path);
        return outcome.text + "|" + outcome.bytes;
    });
    EXPECT_EQ(seen, "saved|new\t\r\n");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a new one renamed over it";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (GetParam().setup == InPlace::SecondHardLink) {
        EXPECT_EQ(ReadBytes(folder.file("b.txt")), "new\t\r\n");
    }
    EXPECT_EQ(folder.names(), names) << "no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedInPlace,
                         ::testing::Values(InPlaceCase{"ReadOnlyFolder", InPlace::ReadOnlyFolder},
                                           InPlaceCase{"SecondHardLink", InPlace::SecondHardLink},
                                           InPlaceCase{"OtherUsersFile", InPlace::OtherUsersFile}),
                         [](const auto& info) { return std::string(info.param.name); });

// Makes the calling process root of a user namespace of its own, as in a container that maps
// only its own root: files of other users are then owned by no user it can give a file to.
bool EnterUserNamespaceAsRoot() {
    const std::string uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
    auto put = [](const char* file, const std::string& text) {
        const int fd = ::open(file, O_WRONLY);
        const bool ok =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        return ok;
    };
    return ::unshare(CLONE_NEWUSER) == 0 && put("/proc/self/setgroups", "deny") &&
           put("/proc/self/uid_map", "0 " + uid + " 1") &&
           put("/proc/self/gid_map", "0 " + gid + " 1");
}

// Root that cannot keep the old owner on the new file (a user namespace, a root-squashed network
// folder) overwrites the writable file in place rather than refusing the save.
TEST(SaveItems, OwnerThatRootCannotKeepIsOverwrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
    TempFolder folder;
    const std::string path = folder.file("theirs.txt");
    WriteBytes(path, "old\t\r\n");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    const auto seen = test::RunInChild({}, [&] {
        if (!EnterUserNamespaceAsRoot() || ::geteuid() != 0) return std::string("no namespace");
        const Outcome outcome = SaveAndLook(folder, path);
        return outcome.text + "|" + outcome.bytes;
    });
    if (seen == "no namespace") GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(seen, "saved|new\t\r\n");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"theirs.txt"}) << "no temporary file";
}

TEST(SaveItems, OwnFileIsStillReplacedAtomically) {
    TempFolder folder;
    const std::string path = folder.file("set.txt");
    WriteBytes(path, "old\t\r\n");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    EXPECT_EQ(SaveAndLook(folder, path).text, "saved");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(ReadBytes(path), "new\t\r\n");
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

    // A link to a file that is not there: the file is created where the link points.
    std::filesystem::create_symlink(folder.file("moved.txt"), folder.file("dangling.txt"));
    EXPECT_EQ(SaveAndLook(folder, folder.file("dangling.txt")).text, "saved");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("dangling.txt")));
    EXPECT_EQ(ReadBytes(folder.file("moved.txt")), "new\t\r\n");

    // A device is written in place; renaming over it would replace the device node.
    EXPECT_EQ(SaveAndLook(folder, "/dev/null").text, "saved");
    EXPECT_EQ(SaveAndLook(folder, "/dev/full").text, "No space left on device");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace sequora

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/FileSystem.h"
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

#ifndef _WIN32
// Owners, modes, hard links made with link() and user namespaces are POSIX matters; the Windows
// forms of these rules are tested in test_FileSystemWindows.cpp.
// Where the atomic rename would give something other than the plain overwrite, the file is
// overwritten in place, and keeps what an overwrite keeps. Atomic is the plain case beside them.
enum class Route { ReadOnlyFolder, SecondHardLink, OtherUsersFile, GroupNotKept, Atomic };

struct RouteCase {
    const char* name;
    Route setup;
};

const auto kRouteNames = [](const auto& info) { return std::string(info.param.name); };

// Makes the file of the case in `folder`, holding "old" TAB CR LF, for a save by a child that runs
// as 65534 when the test runs as root. Gives the file's path, or "" when the case needs root.
std::string MakeRouteCase(const std::string& folder, Route setup) {
    const bool root = ::geteuid() == 0;
    // Give the saving child the file, except where the file is to be another user's.
    auto give = [&](const std::string& path, gid_t group = 65534) {
        if (root) {
            EXPECT_EQ(::chown(path.c_str(), 65534, group), 0);
        }
    };
    const std::string path = folder + "/set.txt";
    switch (setup) {
        case Route::ReadOnlyFolder: {
            const std::string ro = folder + "/ro";
            std::filesystem::create_directory(ro);
            WriteBytes(ro + "/set.txt", "old\t\r\n");
            ::chmod((ro + "/set.txt").c_str(), 0640);
            give(ro + "/set.txt");
            ::chmod(ro.c_str(), 0555);
            return ro + "/set.txt";
        }
        case Route::SecondHardLink:
            WriteBytes(path, "old\t\r\n");
            ::chmod(path.c_str(), 0640);
            give(path);
            EXPECT_EQ(::link(path.c_str(), (folder + "/b.txt").c_str()), 0);
            return path;
        case Route::OtherUsersFile:
            if (!root) return "";
            WriteBytes(path, "old\t\r\n");
            ::chmod(path.c_str(), 0646);  // root's file, writable by everyone
            return path;
        case Route::GroupNotKept:
            // The child's file, of a group the child is not in: a new file cannot be given it.
            if (!root) return "";
            WriteBytes(path, "old\t\r\n");
            ::chmod(path.c_str(), 0664);
            give(path, 0);
            return path;
        case Route::Atomic:
            WriteBytes(path, "old\t\r\n");
            ::chmod(path.c_str(), 0640);
            give(path);
            return path;
    }
    return "";
}

class SavedInPlace : public ::testing::TestWithParam<RouteCase> {};

TEST_P(SavedInPlace, HoldsTheNewBytesAndKeepsOwnerModeAndLinks) {
    if (!test::CanTestPermissions()) GTEST_SKIP() << "cannot drop privileges";
    TempFolder folder;
    const std::string path = MakeRouteCase(folder.path(), GetParam().setup);
    if (path.empty()) GTEST_SKIP() << "needs root to hand a file to another user or group";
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
    if (GetParam().setup == Route::SecondHardLink) {
        EXPECT_EQ(ReadBytes(folder.file("b.txt")), "new\t\r\n");
    }
    EXPECT_EQ(folder.names(), names) << "no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedInPlace,
                         ::testing::Values(RouteCase{"ReadOnlyFolder", Route::ReadOnlyFolder},
                                           RouteCase{"SecondHardLink", Route::SecondHardLink},
                                           RouteCase{"OtherUsersFile", Route::OtherUsersFile},
                                           RouteCase{"GroupNotKept", Route::GroupNotKept}),
                         kRouteNames);

// A tmpfs of 64 KiB mounted on a temporary folder (the tests run as root in CI), unmounted again
// at the end; mounted() is false where mounting is not allowed.
class SmallDisk {
public:
    SmallDisk() {
        m_mounted =
            ::mount("sequora-test", m_folder.path().c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    }
    ~SmallDisk() {
        if (m_mounted) {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(m_folder.path(), ignored))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::all, ignored);
            ::umount2(m_folder.path().c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return m_mounted; }
    const TempFolder& folder() const { return m_folder; }
    // Fills the disk with a file of its own, then frees `bytes` of it.
    void leaveFree(long bytes) {
        const std::string filler = m_folder.file("filler");
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        ASSERT_EQ(::ftruncate(fd, std::max<off_t>(0, info.st_size - bytes)), 0);
        ::close(fd);
    }
    void freeAll() { ::unlink(m_folder.file("filler").c_str()); }

private:
    TempFolder m_folder;
    bool m_mounted = false;
};

class SavedOnAFullDisk : public ::testing::TestWithParam<RouteCase> {};

// Every route of a save refuses it on a full disk with the system's message and leaves the old
// content whole, and nothing beside it; with the space there it saves.
TEST_P(SavedOnAFullDisk, IsRefusedWithTheOldContentWhole) {
    if (!test::CanTestPermissions()) GTEST_SKIP() << "cannot drop privileges";
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string path = MakeRouteCase(disk.folder().path(), GetParam().setup);
    if (path.empty()) GTEST_SKIP() << "needs root to hand a file to another user or group";
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    disk.leaveFree(8 * 1024);
    const std::vector<std::string> names = disk.folder().names();

    // 1000 responses of 29 characters: 30002 bytes, where 8 KiB are free.
    auto save = [&] {
        return test::RunInChild({.dropPrivileges = true}, [&] {
            SharedState state;
            for (int i = 1; i <= 1000; ++i) state.Responses[i] = std::string(29, 'a' + i % 26);
            state.ResponsesChanged = true;
            RecordingDisplay display;
            const SaveResult result = SaveResponses(state, path, display);
            std::string text = result.saved ? "saved" : result.message.text;
            if (!result.saved &&
                (result.message != WriteError(result.message.text) || !state.ResponsesChanged))
                text = "(bad message)";
            const std::string bytes = ReadBytes(path);
            return text + "|" + (bytes == "old\t\r\n" ? "old" : std::to_string(bytes.size()));
        });
    };
    EXPECT_EQ(save(), "No space left on device|old");
    EXPECT_EQ(disk.folder().names(), names) << "nothing left beside the file";
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    disk.freeAll();
    EXPECT_EQ(save(), "saved|30002");
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedOnAFullDisk,
                         ::testing::Values(RouteCase{"ReadOnlyFolder", Route::ReadOnlyFolder},
                                           RouteCase{"SecondHardLink", Route::SecondHardLink},
                                           RouteCase{"OtherUsersFile", Route::OtherUsersFile},
                                           RouteCase{"GroupNotKept", Route::GroupNotKept},
                                           RouteCase{"Atomic", Route::Atomic}),
                         kRouteNames);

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
#endif  // _WIN32

#ifndef _WIN32
// Inode numbers, a file size limit, POSIX modes and /dev: see test_FileSystemWindows.cpp for the
// Windows forms.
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

std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
}

// A replaced file keeps its extended attributes, and so its ACL, on the atomic route.
TEST(SaveItems, ExtendedAttributesAndAclAreCarriedOver) {
    TempFolder folder;
    const std::string path = folder.file("set.txt");
    WriteBytes(path, "old\t\r\n");
    ::chmod(path.c_str(), 0640);
    if (::setxattr(path.c_str(), "user.sequora.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    const std::string acl = test::AclGivingNobodyRead();
    const bool withAcl =
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    EXPECT_EQ(SaveAndLook(folder, path).text, "saved");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "still the atomic route";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(ReadBytes(path), "new\t\r\n");
    EXPECT_EQ(Attribute(path, "user.sequora.note"), "kept");
    if (withAcl) {
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
    } else {
        ADD_FAILURE() << "the ACL was not set: " << std::strerror(errno);
    }
    EXPECT_EQ(folder.names(), (Items{"set.txt"}));
}

// A file without an ACL in a folder whose default ACL a new file inherits: the replaced file
// must not gain that ACL (here read access for user 65534), nor anything else the old file had
// not.
TEST(SaveItems, AclInheritedFromTheFolderIsNotAdded) {
    TempFolder folder;
    const std::string path = folder.file("set.txt");
    WriteBytes(path, "old\t\r\n");
    ::chmod(path.c_str(), 0640);
    const std::string acl = test::AclGivingNobodyRead();
    if (::setxattr(folder.path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) !=
        0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    EXPECT_EQ(SaveAndLook(folder, path).text, "saved");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(ReadBytes(path), "new\t\r\n");
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), "(none)");
    EXPECT_EQ(::listxattr(path.c_str(), nullptr, 0), 0) << "no attribute the old file had not";
    EXPECT_EQ(folder.names(), (Items{"set.txt"}));
}

// A save killed at any moment leaves the file whole (old or new) and nothing beside it: the
// temporary file has no name until it is complete, and one left under a name by a save that
// was killed (or by a system without unnamed files) is removed by the next save of the file.
TEST(SaveItems, KilledSaveLeavesNothingBehind) {
    TempFolder folder;
    const std::string path = folder.file("set.txt");
    const std::string old(4 * 1024 * 1024, 'o');
    const std::string fresh(4 * 1024 * 1024, 'n');
    WriteBytes(path, old);
    const pid_t saver = ::fork();
    if (saver == 0) {
        for (;;) WriteFileAtomically(path, fresh);
    }
    ASSERT_GT(saver, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
    const std::string now = ReadBytes(path);
    EXPECT_TRUE(now == old || now == fresh);
    // Only a kill in the moment between the link of the complete file and its rename leaves it
    // under a name ("-u"); the next save removes it as it removes any other leftover.
    const std::string linkedStem = ".set.txt.sequora-" + std::to_string(saver) + "-u";
    Items all;
    for (const std::string& name : folder.names()) {
        if (name.starts_with(linkedStem)) all.push_back(name);
    }

    // What a killed save leaves, of a process that has ended: on a system without unnamed files,
    // and one linked but not yet renamed; and one of a process that lives (this one's parent),
    // which must stay.
    const std::string ofEnded = ".set.txt.sequora-" + std::to_string(saver) + "-7";
    const std::string ofEndedLinked = linkedStem + "900000";
    const std::string ofLiving = ".set.txt.sequora-" + std::to_string(::getppid()) + "-0";
    WriteBytes(folder.file(ofEnded), "partial");
    WriteBytes(folder.file(ofEndedLinked), fresh);
    WriteBytes(folder.file(ofLiving), "in use");
    all.insert(all.end(), {ofEnded, ofEndedLinked, ofLiving, "set.txt"});
    std::sort(all.begin(), all.end());
    EXPECT_EQ(folder.names(), all) << "the file and the leftovers, nothing else";
    EXPECT_EQ(SaveAndLook(folder, path).text, "saved");
    Items kept{ofLiving, "set.txt"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder.names(), kept);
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

#endif  // _WIN32

}  // namespace
}  // namespace sequora

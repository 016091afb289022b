// Every system call of the saves and the appends failing in its turn (a build with
// SEQUORA_FAULT_INJECTION): each operation is run again and again, with its first call made to
// fail, then its second, and so on until it makes fewer calls than the one that was to fail,
// once for each of EIO, ENOSPC and EINTR (a write failing with ENOSPC first writes half of its
// bytes, as on a disk that fills up, so that a half-written line or file must be taken back).
// After each run the file must hold its old content whole or its new content whole (saves), or
// its old content and then whole lines (appends); a failure must be reported with the error
// that was injected, an interrupted call (EINTR) never, and nothing may be left beside the file.
// The same runs are made on Windows (under wine in the cross-build), where the saves' Win32 calls
// and the append primitives go through the same counter; there no call is ever interrupted, so
// EINTR is not injected, and the extended attributes and the shell's `>>` have no twin.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/StandardStreams.h"
#include "files/FileSystem.h"
#include "files/platform/FaultInjection.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

const std::string kOld = "old 1\t\r\nold 2\t\r\n";

// One operation on a file prepared afresh for every run.
struct Scenario {
    const char* name;
    bool save;  // a save (old or new whole) rather than an append (old, then whole lines)
    // Makes the file in `folder` and gives its path; the content it had is kOld unless the file
    // is missing (`exists` false).
    std::function<std::string(const TempFolder& folder)> prepare;
    bool exists;
    std::function<std::optional<FileError>(const std::string& path)> run;
    std::string expected;  // the file's content after a run that succeeded
};

std::string NewBytes(std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) bytes += "new " + std::to_string(bytes.size()) + "\t";
    return bytes + "\r\n";
}

std::string PlainFile(const TempFolder& folder, const std::string& content) {
    const std::string path = folder.file("file.txt");
    WriteBytes(path, content);
    return path;
}

std::string WithSecondLink(const TempFolder& folder) {
    const std::string path = PlainFile(folder, kOld);
    std::filesystem::create_hard_link(path, folder.file("link.txt"));
    return path;
}

#ifndef _WIN32
// A file without an ACL in a folder with a default ACL (read access for user 65534), which the
// new file of a save inherits and must lose again.
std::string InFolderWithDefaultAcl(const TempFolder& folder) {
    const std::string path = PlainFile(folder, kOld);
    const std::string acl = test::AclGivingNobodyRead();
    ::setxattr(folder.path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0);
    return path;
}
#endif

const std::string kLonger = NewBytes(20000);
const std::string kShorter = "new\t\r\n";
const std::string kLine = " 20 \t1.0\t\r\n";

std::vector<Scenario> Scenarios() {
    auto save = [](const std::string& bytes) {
        return [bytes](const std::string& path) { return WriteFileAtomically(path, bytes); };
    };
    auto append = [](const std::string& line, const std::string& header = {}) {
        return [line, header](const std::string& path) { return AppendWhole(path, line, header); };
    };
#ifndef _WIN32
    // The scorer's standard output appended to the file, as a shell's `>>` opens it.
    auto appendStandardOutput = [](const std::string& line) {
        return [line](const std::string& path) -> std::optional<FileError> {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
            std::optional<FileError> error;
            {
                cli::OutputDescriptor out(fd);
                out.sputn(line.data(), static_cast<std::streamsize>(line.size()));
                if (!out.finish()) error = out.error();
            }
            ::close(fd);
            return error;
        };
    };
#endif
    return {
        {"SaveOverOwnFile", true, [](auto& f) { return PlainFile(f, kOld); }, true, save(kLonger),
         kLonger},
        {"SaveNewFile", true, [](auto& f) { return f.file("file.txt"); }, false, save(kLonger),
         kLonger},
#ifndef _WIN32
        {"SaveWithAttributes", true,
         [](auto& f) {
             const std::string path = PlainFile(f, kOld);
             ::setxattr(path.c_str(), "user.sequora.note", "kept", 4, 0);
             return path;
         },
         true, save(kLonger), kLonger},
        {"SaveInFolderWithDefaultAcl", true, InFolderWithDefaultAcl, true, save(kLonger), kLonger},
#endif
        {"SaveInPlaceLonger", true, WithSecondLink, true, save(kLonger), kLonger},
        {"SaveInPlaceShorter", true, WithSecondLink, true, save(kShorter), kShorter},
        {"AppendToLines", false, [](auto& f) { return PlainFile(f, kOld); }, true, append(kLine),
         kOld + kLine},
        {"AppendAfterTornLine", false, [](auto& f) { return PlainFile(f, kOld + " 20 \t1."); },
         true, append(kLine), kOld + " 20 \t1.\r\n" + kLine},
#ifndef _WIN32
        {"StandardOutputAfterTornLine", false,
         [](auto& f) { return PlainFile(f, kOld + " 20 \t1."); }, true, appendStandardOutput(kLine),
         kOld + " 20 \t1.\r\n" + kLine},
#endif
        {"AppendToNewFileWithHeader", false, [](auto& f) { return f.file("file.txt"); }, false,
         append(kLine, "header\r\n"), "header\r\n" + kLine},
    };
}

// What a file holds, short enough for a failure message.
std::string Content(const std::string& bytes, const std::string& old, const std::string& fresh) {
    if (bytes == old) return "the old content";
    if (bytes == fresh) return "the new content";
    return std::to_string(bytes.size()) + " bytes of neither: \"" + bytes.substr(0, 60) + "\"";
}

int FailureCount() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// Runs the scenario with every one of its calls failing in turn with `error`; returns how many
// failures were injected. `noReservation`: as on a file system that cannot reserve space, where
// an in-place save writes the part beyond the old end first.
long RunWithEveryCallFailing(const Scenario& scenario, int error, bool noReservation) {
    long injected = 0;
    for (long n = 1;; ++n) {
        TempFolder folder;
        const std::string path = scenario.prepare(folder);
        const std::string old = scenario.exists ? ReadBytes(path) : "";
        const std::vector<std::string> names = folder.names();
        faults::FailCall(n, error);
        if (noReservation) faults::AlwaysFail("fallocate", EOPNOTSUPP);
        const std::optional<FileError> reported = scenario.run(path);
        const std::string failed = faults::FailedCall();
        faults::AlwaysFail(nullptr, 0);
        faults::FailCall(0, 0);
        if (failed.empty()) {
            // Fewer calls than n: the operation ran without a failure, and must have done its work.
            EXPECT_FALSE(reported) << scenario.name << ": " << reported->description;
            EXPECT_EQ(Content(ReadBytes(path), old, scenario.expected), "the new content");
            return injected;
        }
        const int failuresBefore = FailureCount();
        ++injected;
        SCOPED_TRACE(std::string(scenario.name) + ": call " + std::to_string(n) + " (" + failed +
                     ") failed with " + std::strerror(error));
        const bool present = std::filesystem::exists(path);
        const std::string now = present ? ReadBytes(path) : "";
        const std::string content = Content(now, old, scenario.expected);
        if (error == EINTR) {
            // An interrupted call is made again: nothing is reported and the work is done.
            EXPECT_FALSE(reported) << reported->description;
            EXPECT_EQ(content, "the new content");
        } else if (reported) {
            EXPECT_EQ(reported->number, error) << reported->description;
            EXPECT_EQ(present, scenario.exists);
            EXPECT_EQ(content, "the old content") << "a reported failure leaves the old content";
        } else {
            // A failure the operation went round (a save in place where an owner or an attribute
            // could not be carried over) or that came after the work was done: it is done whole.
            EXPECT_EQ(content, "the new content");
        }
        std::vector<std::string> expectedNames = names;
        if (!scenario.exists && present) expectedNames = {"file.txt"};
        EXPECT_EQ(folder.names(), expectedNames) << "nothing left beside the file";
        if (scenario.name == std::string("SaveInPlaceLonger") ||
            scenario.name == std::string("SaveInPlaceShorter")) {
            EXPECT_EQ(ReadBytes(folder.file("link.txt")), now) << "both names, one file";
        }
        if (FailureCount() > failuresBefore) return injected;  // one run's report is enough
    }
}

#ifdef _WIN32
const int kErrors[] = {EIO, ENOSPC};
#else
const int kErrors[] = {EIO, ENOSPC, EINTR};
#endif

TEST(FaultInjection, EverySystemCallOfSavesAndAppendsFailingInTurn) {
    long saves = 0, appends = 0;
    for (const Scenario& scenario : Scenarios()) {
        const bool inPlace = std::string(scenario.name).starts_with("SaveInPlace");
        for (const bool noReservation : {false, true}) {
            if (noReservation && !inPlace) continue;
#ifdef _WIN32
            if (noReservation) continue;  // Windows reserves nothing: the same path
#endif
            SCOPED_TRACE(noReservation ? "without reservation" : "");
            for (const int error : kErrors) {
                const long injected = RunWithEveryCallFailing(scenario, error, noReservation);
                EXPECT_GE(injected, 2) << scenario.name << ": the calls go through the injection";
                (scenario.save ? saves : appends) += injected;
            }
        }
    }
    std::cout << "[ counts   ] " << saves + appends << " injected failures: " << saves
              << " in saves, " << appends << " in appends\n";
}

// A run's block of texts (AppendingFile) with every call failing in turn: the file holds its old
// content and then exactly the texts that the block says are written, each whole.
TEST(FaultInjection, BlockOfTextsKeepsWhatItCountsAndNothingTorn) {
    const std::string texts[] = {NewBytes(3000), NewBytes(50), NewBytes(3000)};
    long injected = 0;
    for (const int error : kErrors) {
        for (long n = 1;; ++n) {
            TempFolder folder;
            const std::string path = PlainFile(folder, kOld + " 20 \t1.");  // a torn last line
            const std::vector<std::string> names = folder.names();
            faults::FailCall(n, error);
            std::optional<FileError> reported;
            long written = 0;
            {
                AppendingFile file(path, "header\r\n");
                for (const std::string& text : texts) file.add(text);
                reported = file.finish();
                written = file.written();
            }
            const std::string failed = faults::FailedCall();
            faults::FailCall(0, 0);
            SCOPED_TRACE("call " + std::to_string(n) + " (" + failed + ") failed with " +
                         std::strerror(error));
            std::string expected = kOld + " 20 \t1.";
            if (written > 0) expected += "\r\n";
            for (long i = 0; i < written; ++i) expected += texts[i];
            EXPECT_EQ(ReadBytes(path), expected) << written << " texts written";
            EXPECT_EQ(folder.names(), names);
            if (failed.empty() || error == EINTR || !reported) {
                // Done without a failure, an interrupted call made again, or a failure that
                // changed nothing (the close of the reader of the last byte): done whole.
                EXPECT_FALSE(reported) << reported->description;
                EXPECT_EQ(written, 3);
                if (failed.empty()) break;
            } else {
                EXPECT_EQ(reported->number, error);
                ++injected;
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GE(injected, 4);
    std::cout << "[ counts   ] " << injected << " injected failures in blocks of texts\n";
}

}  // namespace
}  // namespace sequora

// The scorer's waits and stops as a process: an output that cannot take another line ends the
// run there, at once, with one message that names the file, the reason and the sets written;
// a wait for another writer's lock ends on the first stop request.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ScorerChild.h"
#include "ScorerFixture.h"
#include "cli/StandardStreams.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace sequora::cli::test;

// The child's exit status (as Wait gives it); a child still running after `seconds` is killed
// and the test fails.
int WaitWithin(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "still running " << seconds << " seconds later";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A run that would take minutes: only a stop ends it soon.
const std::vector<std::string> kEndlessRun = {
    "--range", "1", "150", "--random", "1000", "--iterations", "2000000000"};

class OutputStops : public ::testing::Test {
protected:
    sequora::test::TempFolder m_folder;
    fs::path m_dir{m_folder.path()};
};

// The one message of a run stopped by its output, and the count it gives.
long StoppedAfter(const std::string& err, const std::string& file, const std::string& reason) {
    const std::regex message(
        std::regex_replace(file + ": " + reason, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
        "; stopped after ([0-9]+) sets? (was|were) written\n");
    std::smatch match;
    if (!std::regex_match(err, match, message)) {
        ADD_FAILURE() << "not the one message of a stopped run: " << err;
        return -1;
    }
    return std::stol(match[1]);
}

// A full device: the first block fails and the run ends there, not after every set is tried.
TEST_F(OutputStops, FullDeviceEndsTheRunAtTheFirstBlock) {
    std::vector<std::string> args = kEndlessRun;
    args.insert(args.end(), {"--output", "/dev/full"});
    Child child = Start(args, Stdout::Closed);
    const std::string err = ReadAll(child.errRead);
    EXPECT_EQ(WaitWithin(child.pid, 20), 1);
    EXPECT_EQ(StoppedAfter(err, "/dev/full", "No space left on device  28"), 0);
}

// A FIFO whose reader has gone: the write fails (EPIPE, SIGPIPE being ignored) and the run
// ends, instead of waiting for ever in the open of a new reader.
TEST_F(OutputStops, FifoWhoseReaderHasGoneEndsTheRun) {
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[200000];
        for (std::size_t got = 0; got < sizeof buffer;) {
            const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
            read.assign(buffer, got);
        }
        ::close(fd);
    });
    std::vector<std::string> args = kEndlessRun;
    args.insert(args.end(), {"--output", fifo.string()});
    Child child = Start(args, Stdout::Closed);
    reader.join();
    const std::string err = ReadAll(child.errRead);
    EXPECT_EQ(WaitWithin(child.pid, 20), 1);
    const long sets = StoppedAfter(err, fifo.string(), "Broken pipe  32");
    EXPECT_GE(sets, sequora::test::WholeResultsLines(read.substr(0, read.rfind('\n') + 1), 150));
}

// The file replaced by a folder in the middle of a run: the next block finds the folder, the
// run stops, and the count is that of the lines in the file that was there.
TEST_F(OutputStops, FileReplacedByAFolderEndsTheRunWithTheCount) {
    const fs::path file = m_dir / "results.txt";
    std::vector<std::string> args = kEndlessRun;
    args.insert(args.end(), {"--output", file.string()});
    Child child = Start(args, Stdout::Closed);
    sequora::test::WaitForFileSize(file.string(), 200000, 20);
    const fs::path moved = m_dir / "moved.txt";
    fs::rename(file, moved);
    fs::create_directory(file);
    const std::string err = ReadAll(child.errRead);
    EXPECT_EQ(WaitWithin(child.pid, 20), 1);
    const int lines =
        sequora::test::WholeResultsLines(sequora::test::ReadBytes(moved.string()), 150);
    ASSERT_GT(lines, 0) << "only whole lines";
    EXPECT_EQ(StoppedAfter(err, file.string(), "Is a directory  21"), lines);
}

struct LockCase {
    const char* name;
    bool toOutputFile;  // --output FILE, else `>> FILE`
    int signal;
};

class LockHeldElsewhere : public OutputStops, public ::testing::WithParamInterface<LockCase> {};

// Another writer holds the lock of the file (an append of another run that hangs, say): the
// scorer waits for it, and the first stop request ends the wait with nothing written.
TEST_P(LockHeldElsewhere, FirstStopRequestEndsTheWait) {
    const LockCase& c = GetParam();
    const fs::path file = m_dir / "results.txt";
    const std::string before = " 20 \t1.0\t\r\n";
    sequora::test::WriteBytes(file.string(), before);
    const int holder = ::open(file.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::vector<std::string> args = {"--range", "0", "9", SEQUORA_EXAMPLES "/digits.set1.txt"};
    if (c.toOutputFile) args.insert(args.end(), {"--output", file.string()});
    Child child = Start(args, c.toOutputFile ? Stdout::Closed : Stdout::AppendFile, file.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(::waitpid(child.pid, nullptr, WNOHANG), 0) << "it waits for the lock";
    ::kill(child.pid, c.signal);
    EXPECT_EQ(WaitWithin(child.pid, 5), 128 + c.signal);
    ::close(holder);
    EXPECT_EQ(ReadAll(child.errRead), "sequora-score: interrupted after 0 sets\n");
    EXPECT_EQ(sequora::test::ReadBytes(file.string()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LockHeldElsewhere,
                         ::testing::Values(LockCase{"OutputFileSigint", true, SIGINT},
                                           LockCase{"OutputFileSigterm", true, SIGTERM},
                                           LockCase{"OutputFileSighup", true, SIGHUP},
                                           LockCase{"AppendedStdoutSigint", false, SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output counts the sets it has written whole, for the interrupt's message: a set that
// completed a block (written as it was put) counts at once, a buffered one once it is written.
TEST_F(OutputStops, StandardOutputCountsTheSetsWrittenWhole) {
    const fs::path file = m_dir / "out.txt";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    {
        sequora::cli::OutputDescriptor out(fd);
        const std::string large = std::string(70000, 'a') + "\n";
        out.sputn(large.data(), static_cast<std::streamsize>(large.size()));
        out.endText();
        EXPECT_EQ(out.texts(), 1) << "beyond a block: written at once";
        out.sputn("b\n", 2);
        out.endText();
        EXPECT_EQ(out.texts(), 1) << "buffered";
        EXPECT_TRUE(out.finish());
        EXPECT_EQ(out.texts(), 2);
        EXPECT_TRUE(out.finish());
        EXPECT_EQ(out.texts(), 2);
    }
    ::close(fd);
    EXPECT_EQ(fs::file_size(file), 70003u);
}

}  // namespace

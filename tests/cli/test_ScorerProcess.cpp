// The scorer as a process: standard output that fails, a pipe closed by its reader, a file size
// limit, and SIGINT / SIGTERM in the middle of a long run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ScorerChild.h"
#include "ScorerFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace sequora::cli::test;

std::string ReadFile(const fs::path& path) { return sequora::test::ReadBytes(path.string()); }

class ScorerProcess : public ::testing::Test {
protected:
    sequora::test::TempFolder m_folder;
    fs::path m_dir{m_folder.path()};
};

// clang-format off
const std::vector<std::string> kLongRun = {"--range", "1", "150", "--random", "1000",
                                           "--iterations", "32767"};
// clang-format on

struct FailingOutput {
    const char* name;
    Stdout target;
    std::string message;  // on standard error
};

class FailingStandardOutput : public ScorerProcess,
                              public ::testing::WithParamInterface<FailingOutput> {};

TEST_P(FailingStandardOutput, IsReportedWithStatus1) {
    const FailingOutput& c = GetParam();
    Child child = Start({"--range", "0", "9", SEQUORA_EXAMPLES "/digits.set1.txt"}, c.target);
    EXPECT_EQ(ReadAll(child.errRead), c.message);
    EXPECT_EQ(Wait(child.pid), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingStandardOutput,
    ::testing::Values(FailingOutput{"DevFull", Stdout::DevFull,
                                    "sequora-score: standard output: No space left on device\n"},
                      FailingOutput{"Closed", Stdout::Closed,
                                    "sequora-score: standard output: Bad file descriptor\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScorerProcess, PipeClosedByItsReaderEndsQuietly) {
    Child child = Start(kLongRun, Stdout::Pipe);
    char first[16];
    ASSERT_EQ(::read(child.outRead, first, sizeof first), static_cast<ssize_t>(sizeof first));
    ::close(child.outRead);  // like `| head -1`
    EXPECT_EQ(ReadAll(child.errRead), "");
    EXPECT_EQ(Wait(child.pid), 128 + SIGPIPE) << "exits with the status a shell shows for SIGPIPE";
}

TEST_F(ScorerProcess, FileSizeLimitLeavesWholeLinesAndAMessage) {
    const fs::path out = m_dir / "out.txt";
    Child child = Start({"--range", "1", "150", "--random", "1000", "--iterations", "300"},
                        Stdout::File, out.string(), 100 * 1024);
    EXPECT_EQ(ReadAll(child.errRead), "sequora-score: standard output: File too large\n");
    EXPECT_EQ(Wait(child.pid), 1) << "not killed by SIGXFSZ";
    const int lines = sequora::test::WholeResultsLines(ReadFile(out), 150);
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 300);
}

struct TornCase {
    const char* name;
    std::string before;  // the file's bytes before the run
    std::string lead;    // what the run puts in front of its first line
};

class AppendedStandardOutput : public ScorerProcess,
                               public ::testing::WithParamInterface<TornCase> {};

// `sequora-score ... >> results.txt` after a run that was killed in the middle of a write: the
// torn line is ended first, as an append to --output ends it, so no line is glued onto it.
TEST_P(AppendedStandardOutput, EndsATornLastLineFirst) {
    const TornCase& c = GetParam();
    const std::vector<std::string> args = {"--range", "0", "9",
                                           SEQUORA_EXAMPLES "/digits.set1.txt"};
    const fs::path alone = m_dir / "alone.txt";
    Child first = Start(args, Stdout::File, alone.string());
    EXPECT_EQ(ReadAll(first.errRead), "");
    ASSERT_EQ(Wait(first.pid), 0);
    const std::string line = ReadFile(alone);
    ASSERT_EQ(sequora::test::WholeResultsLines(line, 10), 1);

    const fs::path file = m_dir / "results.txt";
    std::ofstream(file, std::ios::binary) << c.before;
    Child child = Start(args, Stdout::AppendFile, file.string());
    EXPECT_EQ(ReadAll(child.errRead), "");
    EXPECT_EQ(Wait(child.pid), 0);
    EXPECT_EQ(ReadFile(file), c.before + c.lead + line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendedStandardOutput,
    ::testing::Values(TornCase{"Empty", "", ""}, TornCase{"WholeLine", " 20 \t1.0\t\r\n", ""},
                      TornCase{"TornInAField", " 20 \t1.0\t\r\n 20 \t1.", "\r\n"},
                      TornCase{"TornBetweenCrAndLf", " 20 \t1.0\t\r", "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Interrupt {
    const char* name;
    int signal;
    bool toOutputFile;       // --output FILE rather than standard output
    const char* jobs = "1";  // scoring threads
};

class InterruptedRun : public ScorerProcess, public ::testing::WithParamInterface<Interrupt> {};

TEST_P(InterruptedRun, FinishesTheLineAndStops) {
    const Interrupt& c = GetParam();
    const fs::path file = m_dir / "results.txt";
    std::vector<std::string> args = kLongRun;
    if (c.toOutputFile) args.insert(args.end(), {"--output", file.string()});
    args.insert(args.end(), {"--jobs", c.jobs});
    Child child = Start(args, c.toOutputFile ? Stdout::Closed : Stdout::File,
                        (m_dir / "stdout.txt").string());
    const fs::path written = c.toOutputFile ? file : m_dir / "stdout.txt";
    // Wait until the run is well under way (standard output is written in blocks).
    sequora::test::WaitForFileSize(written.string(), 100000, 20);
    ::kill(child.pid, c.signal);
    const std::string err = ReadAll(child.errRead);
    EXPECT_EQ(Wait(child.pid), 128 + c.signal);

    const int lines = sequora::test::WholeResultsLines(ReadFile(written), 150);
    ASSERT_GT(lines, 0) << "only whole lines";
    EXPECT_EQ(err, "sequora-score: interrupted after " + std::to_string(lines) + " sets\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedRun,
                         ::testing::Values(Interrupt{"SigtermStdout", SIGTERM, false},
                                           Interrupt{"SigintStdout", SIGINT, false},
                                           Interrupt{"SigtermOutputFile", SIGTERM, true},
                                           Interrupt{"SighupStdout", SIGHUP, false},
                                           Interrupt{"SigquitOutputFile", SIGQUIT, true},
                                           Interrupt{"SigintStdoutJobs", SIGINT, false, "4"},
                                           Interrupt{"SigtermOutputFileJobs", SIGTERM, true, "4"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the scorer waits for input that does not come, no line is being written: the first
// signal ends it at once, with the message and status of an interrupted run, and whatever it had
// scored before is written out.
enum class Input {
    FifoNobodyOpens,
    FifoNobodyWrites,
    AlternativesFifo,
    EndlessBaseline,
    OutputFifoNobodyReads
};

// The child's exit status (as Wait gives it), or, when it has not ended within five seconds,
// kills it and reports that.
int WaitWithin5Seconds(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "still running five seconds later";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Whether process `pid` has `path` open (its descriptors in /proc).
bool HoldsOpen(pid_t pid, const std::string& path) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (fs::read_symlink(fd.path(), error) == path) return true;
    return false;
}

struct WaitingCase {
    const char* name;
    Input input;
    int signal;
    const char* jobs = "1";  // scoring threads: the read waits on a worker
};

class WaitingForInput : public ScorerProcess, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(WaitingForInput, FirstSignalEndsTheScorerAtOnce) {
    const WaitingCase& c = GetParam();
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string set = SEQUORA_EXAMPLES "/digits.set1.txt";
    std::vector<std::string> args = {"--range", "0", "9", set, fifo.string()};
    std::string scoredBefore = "1 set";
    int writer = -1;  // a write end held open, so that the scorer's read waits for data
    switch (c.input) {
        case Input::FifoNobodyOpens:
            break;
        case Input::FifoNobodyWrites:
            writer = ::open(fifo.c_str(), O_RDWR);
            break;
        case Input::AlternativesFifo:
            args = {"--alternatives", fifo.string(), set};
            scoredBefore = "0 sets";
            break;
        case Input::EndlessBaseline:
            args = {"--range", "0", "9", "--baseline", "/dev/zero", "--format", "csv", set};
            scoredBefore = "0 sets";
            break;
        case Input::OutputFifoNobodyReads:
            // Opening it for writing waits for a reader, before the first set.
            args = {"--range", "0", "9", "--output", fifo.string(), set};
            scoredBefore = "0 sets";
            break;
    }
    args.insert(args.end(), {"--jobs", c.jobs});
    const fs::path out = m_dir / "out.txt";
    Child child = Start(args, Stdout::File, out.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // An emulated or loaded scorer may not have reached its wait by then: the endless baseline
    // is waited for until the scorer holds it open (its stop requests are taken long before).
    const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (c.input == Input::EndlessBaseline && !HoldsOpen(child.pid, "/dev/zero") &&
           std::chrono::steady_clock::now() < opened)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A loaded machine (a sanitizer build beside other builds) may take longer to score the first
    // set: the signal comes once its line is out, so that it always falls into the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (scoredBefore == "1 set" && sequora::test::WholeResultsLines(ReadFile(out), 10) < 1 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(child.pid, c.signal);
    EXPECT_EQ(WaitWithin5Seconds(child.pid), 128 + c.signal);
    if (writer >= 0) ::close(writer);
    EXPECT_EQ(ReadAll(child.errRead), "sequora-score: interrupted after " + scoredBefore + "\n");
    EXPECT_EQ(sequora::test::WholeResultsLines(ReadFile(out), 10), scoredBefore == "1 set" ? 1 : 0)
        << "the set scored before the wait is written out";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitingForInput,
    ::testing::Values(
        WaitingCase{"FifoNobodyOpensSigint", Input::FifoNobodyOpens, SIGINT},
        WaitingCase{"FifoNobodyWritesSigterm", Input::FifoNobodyWrites, SIGTERM},
        WaitingCase{"AlternativesFifoSighup", Input::AlternativesFifo, SIGHUP},
        WaitingCase{"EndlessBaselineSigint", Input::EndlessBaseline, SIGINT},
        WaitingCase{"EndlessBaselineSigquit", Input::EndlessBaseline, SIGQUIT},
        WaitingCase{"OutputFifoNobodyReadsSigterm", Input::OutputFifoNobodyReads, SIGTERM},
        WaitingCase{"FifoNobodyOpensSigintJobs", Input::FifoNobodyOpens, SIGINT, "3"},
        WaitingCase{"FifoNobodyWritesSigtermJobs", Input::FifoNobodyWrites, SIGTERM, "3"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef SEQUORA_SCORE_LAUNCHER
// The blocked signals of each thread of a process, from /proc: the tid of the process's own
// thread is its pid.
std::vector<std::pair<long, unsigned long long>> BlockedSignalsOfThreads(pid_t pid) {
    std::vector<std::pair<long, unsigned long long>> threads;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) == 0)
                threads.emplace_back(std::stol(task.path().filename().string()),
                                     std::stoull(line.substr(7), nullptr, 16));
        }
    }
    return threads;
}

// With --jobs, a stop request must reach the thread that writes (which finishes its line) and
// never a scoring thread, where it could end the process in the middle of a line being written.
TEST(ScorerThreads, OnlyTheWritingThreadTakesStopRequests) {
    Child child = Start(
        {"--range", "1", "10", "--random", "1000", "--iterations", "2000000000", "--jobs", "4"},
        Stdout::File, "/dev/null");
    std::vector<std::pair<long, unsigned long long>> threads;
    for (int tries = 0; tries < 100 && threads.size() < 6; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        threads = BlockedSignalsOfThreads(child.pid);
    }
    ::kill(child.pid, SIGINT);
    EXPECT_EQ(WaitWithin5Seconds(child.pid), 128 + SIGINT);
    ::close(child.errRead);
    ASSERT_EQ(threads.size(), 6u) << "the writing thread, the drawing thread and four workers";
    auto bit = [](int signal) { return 1ull << (signal - 1); };
    const unsigned long long requests = bit(SIGINT) | bit(SIGTERM) | bit(SIGHUP) | bit(SIGQUIT);
    for (const auto& [tid, blocked] : threads) {
        if (tid == child.pid)
            EXPECT_EQ(blocked & requests, 0u) << "the writing thread takes them";
        else
            EXPECT_EQ(blocked & requests, requests) << "thread " << tid;
    }
}
#endif

// A FIFO as --output is held open for the whole run: a reader such as `cat` sees every line
// and then one end, not an end after the first line (and the scorer does not wait for a reader
// that has gone).
TEST_F(ScorerProcess, OutputFifoIsOneStreamForTheRun) {
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] { read = ReadAll(::open(fifo.c_str(), O_RDONLY)); });
    const std::string set = SEQUORA_EXAMPLES "/digits.set1.txt";
    Child child =
        Start({"--range", "0", "9", "--output", fifo.string(), set, set, set}, Stdout::Closed);
    const int status = WaitWithin5Seconds(child.pid);
    if (status != 0) {
        const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // let the reader end
        if (unblock >= 0) ::close(unblock);
    }
    reader.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(child.errRead), "");
    EXPECT_EQ(sequora::test::WholeResultsLines(read, 10), 3);
}

// At a terminal a run that takes more than a second shows its progress on standard error, one
// line rewritten in place and cleared at the end, so the terminal is left as without it. The
// run is held up by a FIFO that gets its set 1.3 seconds after the first set's line.
TEST_F(ScorerProcess, ProgressAtATerminalIsClearedAtTheEnd) {
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string set = SEQUORA_EXAMPLES "/digits.set1.txt";
    const fs::path out = m_dir / "out.txt";
    int terminal = -1;
    int stderrEnd = -1;
    ASSERT_EQ(::openpty(&terminal, &stderrEnd, nullptr, nullptr, nullptr), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(stderrEnd, 2);
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::close(terminal);
        ::close(stderrEnd);
        ExecScorer({"--range", "0", "9", set, fifo.string(), set, set});
        ::_exit(127);
    }
    ::close(stderrEnd);
    // 1.3 seconds from the first set's line, however long a loaded machine takes to start it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sequora::test::WholeResultsLines(ReadFile(out), 10) < 1 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    { std::ofstream(fifo, std::ios::binary) << sequora::test::ReadBytes(set); }
    std::string shown;
    char buffer[512];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;  // EIO: the scorer has ended, the terminal is closed
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(terminal);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(sequora::test::WholeResultsLines(ReadFile(out), 10), 4);
    EXPECT_NE(shown.find("\r2 / 4 sets, "), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << "no line of its own";
    ASSERT_GE(shown.size(), 2u);
    // Blanks over the last line shown, and the cursor back at the start.
    const std::size_t cleared = shown.rfind('\r', shown.size() - 2);
    ASSERT_NE(cleared, std::string::npos);
    EXPECT_EQ(shown.substr(cleared + 1), std::string(shown.size() - cleared - 2, ' ') + "\r");
}

}  // namespace

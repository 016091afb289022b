// The scorer as a Windows process, started with CreateProcessW and its standard handles: output
// in binary mode (CR LF written once), an appended output whose torn last line is ended first,
// a pipe closed by its reader, a closed standard output, and Ctrl+Break in the middle of a long
// run. The POSIX forms of these tests are in test_ScorerProcess.cpp.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ScorerFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& text) { return fs::path(text).wstring(); }

// A handle the child inherits.
SECURITY_ATTRIBUTES Inherited() {
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    return inherit;
}

// Reads a pipe to its end, then closes it.
std::string ReadToEnd(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    ::CloseHandle(pipe);
    return text;
}

struct Child {
    PROCESS_INFORMATION process{};
    HANDLE errRead = nullptr;

    // Standard error to its end, then the exit status.
    std::pair<std::string, DWORD> finish() {
        std::string err = ReadToEnd(errRead);
        ::WaitForSingleObject(process.hProcess, 60000);
        DWORD status = 0;
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
        return {err, status};
    }
};

// Starts the scorer with `out` as its standard output (nullptr: none at all) and a pipe as its
// standard error. `flags` are CreateProcessW's (a new process group for Ctrl+Break).
Child Start(const std::vector<std::string>& args, HANDLE out, DWORD flags = 0) {
    std::wstring command = L"\"" + Wide(SEQUORA_SCORE) + L"\"";
    for (const std::string& arg : args) command += L" \"" + Wide(arg) + L"\"";
    SECURITY_ATTRIBUTES inherit = Inherited();
    HANDLE errRead = nullptr, errWrite = nullptr;
    if (!::CreatePipe(&errRead, &errWrite, &inherit, 0)) return {};
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = errWrite;
    Child child;
    child.errRead = errRead;
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags,
                                          nullptr, nullptr, &startup, &child.process);
    ::CloseHandle(errWrite);
    if (!started) child.process = PROCESS_INFORMATION{};
    return child;
}

HANDLE OpenForChild(const fs::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit = Inherited();
    return ::CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadFile(const fs::path& path) { return sequora::test::ReadBytes(path.string()); }

class ScorerProcess : public ::testing::Test {
protected:
    sequora::test::TempFolder m_folder;
    fs::path m_dir{m_folder.path()};
    const std::vector<std::string> m_set = {"--range", "0", "9",
                                            SEQUORA_EXAMPLES "/digits.set1.txt"};

    // The scorer's output for `args` to a new file, checked to have succeeded.
    std::string OutputOf(const std::vector<std::string>& args) {
        const fs::path path = m_dir / "alone.txt";
        const HANDLE out = OpenForChild(path, GENERIC_WRITE, CREATE_ALWAYS);
        Child child = Start(args, out);
        ::CloseHandle(out);
        const auto [err, status] = child.finish();
        EXPECT_EQ(err, "");
        EXPECT_EQ(status, 0u);
        return ReadFile(path);
    }
};

const std::vector<std::string> kLongRun = {"--range",      "1",    "150", "--random", "1000",
                                           "--iterations", "32767"};

TEST_F(ScorerProcess, StandardOutputIsWrittenInBinaryMode) {
    const std::string line = OutputOf(m_set);
    EXPECT_EQ(sequora::test::WholeResultsLines(line, 10), 1) << "one line ended by a single CR LF";
    EXPECT_EQ(line.find("\r\r"), std::string::npos);

    std::vector<std::string> json = m_set;
    json.insert(json.end(), {"--format", "json"});
    const std::string object = OutputOf(json);
    ASSERT_FALSE(object.empty());
    EXPECT_EQ(object.back(), '\n');
    EXPECT_EQ(object.find('\r'), std::string::npos) << "JSON lines end with LF alone, as elsewhere";
}

struct TornCase {
    const char* name;
    std::string before;  // the file's bytes before the run
    std::string lead;    // what the run puts in front of its first line
    DWORD access;        // how the standard output was opened
};

class AppendedStandardOutput : public ScorerProcess,
                               public ::testing::WithParamInterface<TornCase> {};

// `sequora-score ... >> results.txt` after a run that was killed in the middle of a write: the
// torn line is ended first, whether the shell opened the file for appending only or for writing
// with the position at its end.
TEST_P(AppendedStandardOutput, EndsATornLastLineFirst) {
    const TornCase& c = GetParam();
    const std::string line = OutputOf(m_set);
    const fs::path file = m_dir / "results.txt";
    sequora::test::WriteBytes(file.string(), c.before);
    const HANDLE out = OpenForChild(file, c.access, OPEN_EXISTING);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    LARGE_INTEGER zero{};
    ::SetFilePointerEx(out, zero, nullptr, FILE_END);
    Child child = Start(m_set, out);
    ::CloseHandle(out);
    const auto [err, status] = child.finish();
    EXPECT_EQ(err, "");
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(ReadFile(file), c.before + c.lead + line);
}

constexpr DWORD kAppendOnly = FILE_APPEND_DATA | SYNCHRONIZE;
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendedStandardOutput,
    ::testing::Values(TornCase{"Empty", "", "", kAppendOnly},
                      TornCase{"WholeLine", " 20 \t1.0\t\r\n", "", kAppendOnly},
                      TornCase{"TornInAField", " 20 \t1.0\t\r\n 20 \t1.", "\r\n", kAppendOnly},
                      TornCase{"TornBetweenCrAndLf", " 20 \t1.0\t\r", "\n", kAppendOnly},
                      TornCase{"TornWrittenAtTheEnd", " 20 \t1.", "\r\n", GENERIC_WRITE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScorerProcess, PipeClosedByItsReaderEndsQuietly) {
    SECURITY_ATTRIBUTES inherit = Inherited();
    HANDLE outRead = nullptr, outWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&outRead, &outWrite, &inherit, 0));
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    Child child = Start(kLongRun, outWrite);
    ::CloseHandle(outWrite);
    char first[16];
    DWORD n = 0;
    ASSERT_TRUE(::ReadFile(outRead, first, sizeof first, &n, nullptr));
    ::CloseHandle(outRead);  // like `| head -1`
    const auto [err, status] = child.finish();
    EXPECT_EQ(err, "");
    EXPECT_EQ(status, 141u) << "the status a POSIX shell shows for SIGPIPE";
}

TEST_F(ScorerProcess, ClosedStandardOutputIsReportedWithStatus1) {
    Child child = Start(m_set, nullptr);
    const auto [err, status] = child.finish();
    EXPECT_EQ(err, "sequora-score: standard output: Bad file descriptor\n");
    EXPECT_EQ(status, 1u);
}

// Ctrl+Break reaches a process group of its own, where Ctrl+C would reach the test too: the
// scorer treats both alike, as SIGINT.
TEST_F(ScorerProcess, CtrlBreakFinishesTheLineAndStops) {
    // Console events travel through a console that the test and the scorer share: a test run
    // without one (its output redirected) makes one.
    if (!::GetConsoleWindow()) ::AllocConsole();
    const fs::path written = m_dir / "stdout.txt";
    const HANDLE out = OpenForChild(written, GENERIC_WRITE, CREATE_ALWAYS);
    Child child = Start(kLongRun, out, CREATE_NEW_PROCESS_GROUP);
    ::CloseHandle(out);
    ASSERT_NE(child.process.hProcess, nullptr);
    // Wait until the run is well under way (standard output is written in blocks).
    sequora::test::WaitForFileSize(written.string(), 100000, 20);
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.process.dwProcessId)) {
        ::TerminateProcess(child.process.hProcess, 1);
        child.finish();
        GTEST_SKIP() << "no console to send Ctrl+Break through";
    }
    const auto [err, status] = child.finish();
    EXPECT_EQ(status, 130u);
    const int lines = sequora::test::WholeResultsLines(ReadFile(written), 150);
    ASSERT_GT(lines, 0) << "only whole lines";
    EXPECT_EQ(err, "sequora-score: interrupted after " + std::to_string(lines) + " sets\n");
}

}  // namespace

// The scorer as a Windows process, started with CreateProcessW and its standard handles: output
// in binary mode (CR LF written once), an appended output whose torn last line is ended first,
// a pipe closed by its reader, a closed standard output, and Ctrl+Break in the middle of a long
// run. The POSIX forms of these tests are in test_ScorerProcess.cpp. Then what only Windows
// needs: names in any script given on the command line, and wildcards that no shell expanded.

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
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ScorerFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Texts in these tests are UTF-8, as the scorer's are.
fs::path Utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}
std::wstring Wide(const std::string& text) { return Utf8Path(text).wstring(); }

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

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

// A name's UTF-8 text, as a test writes it and as the scorer gives it back.
std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Response set files and an alternatives file named in other scripts than the ANSI code page's
// are read, scored, named in the output and written to and appended to by those names; the
// bytes are those of the same files under plain names.
TEST_F(ScorerProcess, NamesInAnyScriptAreReadAndWritten) {
    const std::string set = sequora::test::ReadBytes(SEQUORA_EXAMPLES "/digits.set1.txt");
    const std::string names[] = {"Bär.txt", "参加者.txt", "Ελληνικά.txt", "plain.txt"};
    std::vector<std::string> args = {"--range", "0", "9", "--format", "csv"};
    for (const std::string& name : names) {
        Put(m_dir / Utf8Path(name), set);
        args.push_back(Utf8Of(m_dir / Utf8Path(name)));
    }
    const std::string csv = OutputOf(args);
    // Each row names its file in UTF-8, and is the plain file's row but for the name.
    std::vector<std::string> rows;
    for (std::size_t at = csv.find('\n') + 1; at < csv.size();) {
        const std::size_t end = csv.find('\n', at);
        rows.push_back(csv.substr(at, end - at + 1));
        at = end + 1;
    }
    ASSERT_EQ(rows.size(), 4u);
    const std::string plain = Utf8Of(m_dir / "plain.txt");
    for (int i = 0; i < 3; ++i) {
        std::string expected = rows[3];
        expected.replace(0, plain.size(), Utf8Of(m_dir / Utf8Path(names[i])));
        EXPECT_EQ(rows[static_cast<std::size_t>(i)], expected) << names[i];
    }

    // Alternatives, and --output appended to twice, by such names.
    const fs::path alternatives = m_dir / Utf8Path("Alternativen-ä.txt");
    Put(alternatives, "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n");
    const fs::path results = m_dir / Utf8Path("Ergebnisse-ü-結果.txt");
    const std::string line = OutputOf({"--range", "0", "9", Utf8Of(m_dir / Utf8Path(names[1]))});
    for (int run = 0; run < 2; ++run) {
        Child child = Start({"--alternatives", Utf8Of(alternatives), "--output", Utf8Of(results),
                             Utf8Of(m_dir / Utf8Path(names[1]))},
                            nullptr);
        const auto [err, status] = child.finish();
        EXPECT_EQ(err, "");
        EXPECT_EQ(status, 0u);
    }
    EXPECT_EQ(Bytes(results), line + line);
}

// cmd.exe and PowerShell pass `*` and `?` on as they are: the scorer expands them in the last
// part of a name, to the files (not folders) that match, sorted by name without regard to case;
// a pattern that matches nothing ends the run before any set with a message that names it.
TEST_F(ScorerProcess, WildcardsNameTheFilesTheyMatchInOrder) {
    const std::string set = sequora::test::ReadBytes(SEQUORA_EXAMPLES "/digits.set1.txt");
    for (const char* name : {"p10.txt", "P2.txt", "p1.txt", "q1.txt", "pä.txt"})
        Put(m_dir / Utf8Path(name), set);
    fs::create_directory(m_dir / "p-folder.txt");
    const std::string folder = Utf8Of(m_dir) + "\\";
    const std::string csv =
        OutputOf({"--range", "0", "9", "--format", "csv", folder + "p*.txt", folder + "q?.txt"});
    std::vector<std::string> files;
    for (std::size_t at = csv.find('\n') + 1; at < csv.size(); at = csv.find('\n', at) + 1)
        files.push_back(csv.substr(at, csv.find(',', at) - at));
    const std::vector<std::string> expected = {folder + "p1.txt", folder + "p10.txt",
                                               folder + "P2.txt", folder + "pä.txt",
                                               folder + "q1.txt"};
    EXPECT_EQ(files, expected);

    Child child = Start({"--range", "0", "9", folder + "nothing*.txt"}, nullptr);
    const auto [err, status] = child.finish();
    EXPECT_EQ(err.substr(0, err.find('\n') + 1),
              "sequora-score: no file matches '" + folder + "nothing*.txt'\n");
    EXPECT_EQ(status, 2u);
}

}  // namespace

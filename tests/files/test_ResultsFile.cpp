#include "files/ResultsFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <tuple>

#include <filesystem>
#include <string>
#include <vector>

#include "files/ResultsLine.h"
#include "run/CalculationRun.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

using test::ReadBytes;
using test::RecordingDisplay;
using test::TempFolder;
using test::WriteBytes;

const Message kSuccess{"Results saved successfully.", "Success", MessageIcon::Information};
const Message kProtected{"File is open in another application or is write-protected.", "Error",
                         MessageIcon::Warning};

// Twenty responses over four alternatives, scored.
SharedState ScoredState() {
    SharedState state;
    for (int a = 1; a <= 4; ++a) state.Alternatives[a] = std::to_string(a);
    state.AlternativeCount = 4;
    const char* responses = "12341324432112233441";
    for (int i = 1; i <= 20; ++i) state.Responses[i] = std::string(1, responses[i - 1]);
    SilentDisplay display;
    EXPECT_TRUE(CheckForGaps(state, display) && CheckResponses(state, display));
    Calculate(state, display);
    return state;
}

TEST(SaveResults, AppendsOneLinePerCallAndReportsOnlyMode1) {
    TempFolder folder;
    const SharedState state = ScoredState();
    const std::string path = folder.file("results.txt");
    RecordingDisplay display;

    EXPECT_TRUE(SaveResults(state, path, 2, display));
    EXPECT_TRUE(display.messages.empty());
    EXPECT_TRUE(SaveResults(state, path, 1, display, ','));
    EXPECT_EQ(display.messages, std::vector<Message>{kSuccess});

    const std::string line = BuildResultsLine(state);
    ASSERT_NE(line, BuildResultsLine(state, ',')) << "the fixture shows the decimal mark";
    EXPECT_EQ(ReadBytes(path), line + BuildResultsLine(state, ','));
}

struct FailureCase {
    std::string path;
    Message message;
};

TEST(SaveResults, FailuresAreReportedAndChangeNoFile) {
    TempFolder folder;
    const SharedState state = ScoredState();
    std::filesystem::create_directory(folder.file("sub"));
    const FailureCase cases[] = {
        {folder.file("missing/results.txt"),
         {"No such file or directory  2", "Error", MessageIcon::Warning}},
        {folder.file("sub"), {"Is a directory  21", "Error", MessageIcon::Warning}},
#ifndef _WIN32  // a full device
        {"/dev/full", {"No space left on device  28", "Error", MessageIcon::Warning}},
#endif
    };
    for (const FailureCase& c : cases) {
        RecordingDisplay display;
        EXPECT_FALSE(SaveResults(state, c.path, 1, display)) << c.path;
        EXPECT_EQ(display.messages, std::vector<Message>{c.message}) << c.path;
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"sub"});
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
#endif
}

TEST(SaveResults, RefusedPermissionHasItsOwnMessage) {
    if (!test::CanTestPermissions()) GTEST_SKIP() << "cannot drop privileges";
    TempFolder folder;
    const SharedState state = ScoredState();
    const std::string readOnlyFile = folder.file("locked.txt");
    WriteBytes(readOnlyFile, "earlier line\r\n");
    ::chmod(readOnlyFile.c_str(), 0444);
    std::filesystem::create_directory(folder.file("ro"));
    ::chmod(folder.file("ro").c_str(), 0555);

    for (const std::string& path : {readOnlyFile, folder.file("ro/results.txt")}) {
        const auto seen = test::RunInChild({.dropPrivileges = true}, [&] {
            RecordingDisplay display;
            const bool saved = SaveResults(state, path, 1, display);
            return std::string(saved ? "saved" : "refused") + "|" +
                   (display.messages.size() == 1 && display.messages[0] == kProtected ? "ok"
                                                                                      : "wrong");
        });
        EXPECT_EQ(seen, "refused|ok") << path;
    }
    EXPECT_EQ(ReadBytes(readOnlyFile), "earlier line\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder.file("ro/results.txt")));
}

#ifndef _WIN32  // a file size limit (setrlimit) in a forked child
TEST(SaveResults, ShortWriteIsCutBackToTheOldLength) {
    TempFolder folder;
    const SharedState state = ScoredState();
    const std::string path = folder.file("results.txt");
    const std::string earlier = BuildResultsLine(state);
    WriteBytes(path, earlier);
    // Room for part of a second line only: the write stops at the limit with no error.
    const long limit = static_cast<long>(earlier.size()) + 10;
    const auto seen = test::RunInChild({.fileSizeLimit = limit}, [&] {
        RecordingDisplay display;
        const bool saved = SaveResults(state, path, 1, display);
        return std::string(saved ? "saved" : "refused") + "|" +
               (display.messages.empty() ? "" : display.messages[0].text);
    });
    EXPECT_EQ(seen, "refused|File too large  27");
    EXPECT_EQ(ReadBytes(path), earlier) << "no part of the failed line stays";
}
#endif

struct TornCase {
    const char* name;
    std::string before;  // the file's bytes before the append
    std::string lead;    // what the append puts in front of the new line
};

class TornLastLine : public ::testing::TestWithParam<TornCase> {};

// A process killed (or a machine crashed) in the middle of an append can leave a torn last line;
// the next line must still stand whole on a line of its own, and nothing before it change.
TEST_P(TornLastLine, IsEndedBeforeTheNewLine) {
    const TornCase& c = GetParam();
    TempFolder folder;
    const SharedState state = ScoredState();
    const std::string path = folder.file("results.txt");
    WriteBytes(path, c.before);
    RecordingDisplay display;
    EXPECT_TRUE(SaveResults(state, path, 2, display));
    EXPECT_EQ(ReadBytes(path), c.before + c.lead + BuildResultsLine(state));
}

INSTANTIATE_TEST_SUITE_P(Cases, TornLastLine,
                         ::testing::Values(TornCase{"WholeLine", " 20 \t1.0\t\r\n", ""},
                                           TornCase{"TornInAField", " 20 \t1.0\t\r\n 20 \t1.",
                                                    "\r\n"},
                                           TornCase{"TornAfterATab", " 20 \t", "\r\n"},
                                           TornCase{"TornBetweenCrAndLf", " 20 \t1.0\t\r", "\n"},
                                           TornCase{"EndsWithLfOnly", "{\"file\":\"a\"}\n", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines of a format that ends them with LF alone (JSON Lines, the text summary) mend a torn
// line with LF, so that the file keeps one line end; CSV and results lines with CR LF.
TEST(TornLastLine, IsEndedWithTheLineEndOfTheNewLines) {
    TempFolder folder;
    const std::string path = folder.file("scores.jsonl");
    for (const auto& [before, appended, expected] :
         {std::tuple<std::string, std::string, std::string>{"{\"file\":\"a\",\"Red", "{\"b\":1}\n",
                                                            "{\"file\":\"a\",\"Red\n{\"b\":1}\n"},
          {"file,R\r\na.txt,3.5", "b.txt,4.1\r\n", "file,R\r\na.txt,3.5\r\nb.txt,4.1\r\n"},
          {"{\"a\":1}\r", "{\"b\":1}\n", "{\"a\":1}\r\n{\"b\":1}\n"}}) {
        WriteBytes(path, before);
        EXPECT_EQ(AppendToResultsFile(path, appended), std::nullopt);
        EXPECT_EQ(ReadBytes(path), expected);
    }
}

#ifndef _WIN32  // a file size limit (setrlimit) in a forked child
TEST(SaveResults, FailedFirstAppendLeavesNoFile) {
    TempFolder folder;
    const SharedState state = ScoredState();
    const std::string fresh = folder.file("new.txt");
    const std::string earlier = folder.file("earlier.txt");
    WriteBytes(earlier, "");
    // A limit below one line: the first write is cut short (as on a full disk).
    const auto seen = test::RunInChild({.fileSizeLimit = 10}, [&] {
        RecordingDisplay freshDisplay, earlierDisplay;
        const bool freshSaved = SaveResults(state, fresh, 1, freshDisplay);
        const bool earlierSaved = SaveResults(state, earlier, 1, earlierDisplay);
        return std::string(freshSaved || earlierSaved ? "saved" : "refused") + "|" +
               freshDisplay.messages.at(0).text;
    });
    EXPECT_EQ(seen, "refused|File too large  27");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"earlier.txt"})
        << "the created file is removed, the empty file that was there stays";
    EXPECT_EQ(ReadBytes(earlier), "");
}
#endif

TEST(AppendToResultsFile, HeaderOnlyIntoANewOrEmptyFile) {
    TempFolder folder;
    const std::string fresh = folder.file("new.csv");
    const std::string empty = folder.file("empty.csv");
    WriteBytes(empty, "");
    EXPECT_FALSE(AppendToResultsFile(fresh, "1,2\r\n", "a,b\r\n"));
    EXPECT_FALSE(AppendToResultsFile(fresh, "3,4\r\n", "a,b\r\n"));
    EXPECT_FALSE(AppendToResultsFile(empty, "5,6\r\n", "a,b\r\n"));
    EXPECT_EQ(ReadBytes(fresh), "a,b\r\n1,2\r\n3,4\r\n");
    EXPECT_EQ(ReadBytes(empty), "a,b\r\n5,6\r\n");
}

}  // namespace
}  // namespace sequora

// "Print to file..." of the results window: the save dialog, the appended line and its messages,
// and the line against what the command-line scorer prints for the same set.

#include <gtest/gtest.h>

#include <QLocale>
#include <QPushButton>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "WindowFixtures.h"
#include "cli/Scorer.h"
#include "core/SharedState.h"
#include "files/ResultsLine.h"
#include "run/CalculationRun.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/frmResults.h"

namespace sequora::ui::test {
namespace {

// The item file form both readers take: each item followed by a tab, then CR LF.
std::string itemLine(const std::vector<std::string>& items) {
    std::string line;
    for (const std::string& item : items) line += item + '\t';
    return line + "\r\n";
}

// A scored run over k = 4 alternatives and N = 30 responses.
SharedState scoredRun() {
    SharedState state;
    const std::vector<std::string> alternatives = {"north", "east", "south", "west"};
    for (std::size_t i = 0; i < alternatives.size(); ++i)
        state.Alternatives[i + 1] = alternatives[i];
    state.AlternativeCount = 4;
    state.AlternativesDefined = true;
    state.Responses.assign(static_cast<std::size_t>(state.MaxSampleSize) + 1, std::string());
    state.CodedSequence.assign(static_cast<std::size_t>(state.MaxSampleSize) + 1, 0);
    const int codes[] = {1, 2, 3, 4, 1, 3, 2, 4, 4, 1, 2, 1, 3, 3, 2,
                         4, 1, 2, 3, 1, 4, 2, 2, 3, 1, 4, 3, 2, 1, 4};
    for (std::size_t i = 0; i < std::size(codes); ++i)
        state.Responses[i + 1] = alternatives[static_cast<std::size_t>(codes[i] - 1)];
    SilentDisplay display;
    EXPECT_TRUE(CheckForGaps(state, display));
    EXPECT_TRUE(CheckResponses(state, display));
    Calculate(state, display);
    return state;
}

class PrintToFile : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

    QString path(const char* name) const {
        return QDir(folder.path()).filePath(QString::fromLatin1(name));
    }

    SharedState state = scoredRun();
    ScriptedDialogs dialogs;
    QTemporaryDir folder;

private:
    QLocale m_savedLocale;
};

TEST_F(PrintToFile, AsksForTheFileThenAppendsOneLineAndReportsSuccess) {
    frmResults window(state, dialogs, nullptr);
    const QString file = path("results.txt");
    writeFile(file, "earlier line\r\n");
    dialogs.pickFile(file);
    window.PrintToFile->click();

    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0], expectedResultsFileRequest());  // no file-must-exist
    const std::string line = BuildResultsLine(state, '.');
    EXPECT_EQ(readFile(file), "earlier line\r\n" + line);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 40 + 3 * 4);
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{{"Results saved successfully.", "Success",
                                                       MessageIcon::Information}}));

    // A second click appends a second line; the dialog starts from the name chosen before.
    dialogs.pickFile(file);
    window.PrintToFile->click();
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[1].fileName, file);
    EXPECT_EQ(readFile(file), "earlier line\r\n" + line + line);
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(PrintToFile, CancelWritesAndShowsNothing) {
    frmResults window(state, dialogs, nullptr);
    dialogs.cancelFile();
    window.PrintToFile->click();
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(window.CommonDialog1.FileName.isEmpty());
}

TEST_F(PrintToFile, AFailedAppendShowsItsErrorAndNoSuccess) {
    frmResults window(state, dialogs, nullptr);
    dialogs.pickFile(path("missing-folder/results.txt"));
    window.PrintToFile->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Error");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.messages[0].text, "No such file or directory  2");
    EXPECT_FALSE(QFile::exists(path("missing-folder/results.txt")));
}

// The whole road in the window (a response file opened, Calculate, "Print to file...") appends the
// very bytes that the command-line scorer prints for the same two files.
struct ScorerCase {
    const char* name;
    std::vector<std::string> alternatives;
    int responses;
};

class PrintToFileMatchesScorer : public MainWindowTest,
                                 public ::testing::WithParamInterface<ScorerCase> {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        QLocale::setDefault(m_savedLocale);
    }

private:
    QLocale m_savedLocale;
};

TEST_P(PrintToFileMatchesScorer, ByteForByte) {
    const ScorerCase& c = GetParam();
    PseudoRandomSource draw(static_cast<std::uint64_t>(c.responses) * 31 + c.alternatives.size());
    std::vector<std::string> responses;
    for (int i = 0; i < c.responses; ++i)
        responses.push_back(c.alternatives[static_cast<std::size_t>(
            AlternativeIndex(static_cast<int>(c.alternatives.size()), draw.next()) - 1)]);
    const QString alternativesFile = path("alternatives.txt");
    const QString responsesFile = path("responses.txt");
    writeFile(alternativesFile, itemLine(c.alternatives));
    writeFile(responsesFile, itemLine(responses));

    accept(c.alternatives);
    dialogs.pickFile(responsesFile);
    window->mnuOpenResp->trigger();
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    const QString resultsFile = path("results.txt");
    bool printed = false;
    whenModal([&](QWidget* modal) {
        auto* results = qobject_cast<frmResults*>(modal);
        if (!results) return;
        dialogs.pickFile(resultsFile);
        results->PrintToFile->click();
        printed = true;
        results->close();
    });
    window->cmdCalculate->click();
    ASSERT_TRUE(printed);

    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(cli::RunScorer({"--alternatives", alternativesFile.toStdString(), "--format",
                              "results", responsesFile.toStdString()},
                             out, err),
              0)
        << err.str();
    EXPECT_EQ(readFile(resultsFile), out.str());
}

std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> texts;
    for (int i = from; i <= to; ++i) texts.push_back(std::to_string(i));
    return texts;
}

INSTANTIATE_TEST_SUITE_P(
    Sets, PrintToFileMatchesScorer,
    ::testing::Values(ScorerCase{"TwoAlternatives", {"heads", "tails"}, 40},
                      ScorerCase{"LongWords", {"seventeen", "Seventeen", "eighteen"}, 12},
                      ScorerCase{"TwentySix", numbered(1, 26), 600},
                      ScorerCase{"FullSize", numbered(1, 150), 1000}),
    [](const ::testing::TestParamInfo<ScorerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sequora::ui::test

// The Analysis menu: when its entries are enabled, the dialog of the random sets with its draw on
// a thread of its own (the numbers of the scorer's --baseline, Cancel at once, a baseline file
// without the set's N and k), the comparison window (its histogram, Save Baseline, Export) and
// the extended indices window.

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <numeric>
#include <sstream>

#include "WindowFixtures.h"
#include "api/Analysis.h"
#include "api/Scoring.h"
#include "cli/Scorer.h"
#include "core/NumberText.h"
#include "files/ResultsLine.h"
#include "tests/support/ui/RecordingChart.h"
#include "tests/support/ui/RecordingPrintSurface.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/AnalysedSet.h"
#include "ui/CompareDialog.h"
#include "ui/frmCompare.h"
#include "ui/frmExtended.h"
#include "ui/platform/Chart.h"
#include "ui/platform/ChartView.h"
#include "ui/platform/Panels.h"
#include "ui/platform/PrintSurface.h"
#include "ui/platform/PrinterSurface.h"

namespace sequora::ui::test {
namespace {

// The ten alternatives as the scorer is given them. They match the range 0 to 9 passed to the
// scorer runs below, so window and scorer work on the same k = 10.
std::vector<std::string> digits() { return {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}; }

// A participant's 100 digits: few repetitions, some counting.
std::vector<std::string> participant(int count = 100) {
    // The formula has no randomness, so the grid, the scorer's input file and a direct scorer run
    // get equal sets. It starts 0, 7, 4, 1, 9, 6, 3, 0: the step is 7, or 8 at each fourth place,
    // so neighbours differ. A shorter count gives the start of the longer set.
    std::vector<std::string> set;
    for (int i = 0; i < count; ++i) set.push_back(std::to_string((i * 7 + i / 4) % 10));
    return set;
}

// Runs the scorer inside the test process and returns what it wrote to its output stream. A
// non-zero exit code fails the test with the scorer's error text, but the function still returns,
// so the caller goes on with whatever was written.
std::string scorerOutput(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunScorer(args, out, err), 0) << err.str();
    return out.str();
}

// Cuts the text at the separator and keeps empty parts, because CSV columns are matched to their
// names by position. A carriage return at the end of a part is dropped, so the last column of a
// CRLF line compares as plain text.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) {
        if (!part.empty() && part.back() == '\r') part.pop_back();
        parts.push_back(part);
    }
    // getline yields nothing after a final separator, so the empty last part is added by hand:
    // "a,b," gives "a", "b" and "". Without it a row whose last value is empty would come out one
    // column short.
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

// Puts the comparison window's numbers beside those the command line scorer gives for the same
// set. calculate() has to run before compare() or the extended indices entry is used, as both
// entries are disabled until a set is calculated.
class AnalysisTest : public MainWindowTest {
protected:
    // The participant in the grid, calculated (the results window closed at once).
    void calculate(const std::vector<std::string>& set = participant()) {
        // Responses are counted from 1, so set[0] goes to slot 1. Slots behind a shorter set are
        // not touched here.
        for (std::size_t i = 0; i < set.size(); ++i) state.Responses[i + 1] = set[i];
        window->editing().showList();
        // The closing action is set up before the click, because the click does not come back
        // while the modal results window is open.
        whenModal([](QWidget* results) { results->close(); });
        window->cmdCalculate->click();
    }
    bool analysisEnabled() const {
        // Both entries must be in the same state, which lets one return value stand for the pair.
        // A difference is recorded as a failure at each call.
        EXPECT_EQ(window->mnuCompare->isEnabled(), window->mnuExtended->isEnabled());
        return window->mnuCompare->isEnabled();
    }
    // Writes the participant as a response set file, for the scorer.
    std::string participantFile() {
        std::string bytes;
        // A tab follows each response, the last one too, and the line break ends the set. The file
        // therefore holds one set of 100 responses.
        for (const std::string& r : participant()) bytes += r + "\t";
        writeFile(path("participant.txt"), bytes + "\r\n");
        return path("participant.txt").toStdString();
    }
    // The scorer's --baseline CSV columns of the participant, by name.
    std::map<std::string, std::string> scorerComparison(const std::string& baseline) {
        // Row 0 holds the column names and row 1 the values of the single set in the file. The
        // at() calls throw if the scorer wrote fewer rows, which ends the test instead of
        // comparing nothing.
        const std::vector<std::string> rows =
            split(scorerOutput({"--range", "0", "9", "--baseline", baseline, "--format", "csv",
                                participantFile()}),
                  '\n');
        const std::vector<std::string> names = split(rows.at(0), ',');
        const std::vector<std::string> values = split(rows.at(1), ',');
        std::map<std::string, std::string> byName;
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            byName[names[i]] = values[i];
        return byName;
    }
    // The seed is fixed, so repeated calls are expected to give the same text. The tests rely on
    // this when they use one call as a baseline file and another as the expected result. Both the
    // set length and the number of sets are 100.
    std::string seededScorerLines() {
        return scorerOutput(
            {"--range", "0", "9", "--random", "100", "--iterations", "100", "--seed", "5"});
    }
    // Compares the scores that come first in the table, up to kComparedScoreCount; the extended
    // indices behind them are checked by the tests themselves. A failed ASSERT leaves this helper,
    // not the calling test.
    void expectScorersNumbers(const BaselineComparisonTable& table, const std::string& baseline) {
        std::map<std::string, std::string> scorer = scorerComparison(baseline);
        EXPECT_EQ(std::to_string(table.baselineCount), scorer["BaselineCount"]);
        for (int s = 0; s < kComparedScoreCount; ++s) {
            const std::string name = AnalysisIndices()[s].csvName;
            ASSERT_TRUE(table.rows[s].percentile.has_value()) << name;
            // Numbers are compared as their shortest exact text, so a difference in the last digit
            // of a double counts, not just one in the decimals shown. A z score without a value
            // must be an empty column; a column name that is absent also reads as empty.
            EXPECT_EQ(ShortestDoubleText(*table.rows[s].percentile), scorer[name + "_pct"]) << name;
            const std::optional<double>& z = table.rows[s].zScore;
            EXPECT_EQ(z ? ShortestDoubleText(*z) : "", scorer[name + "_z"]) << name;
        }
    }

    // Opens "Compare with Random Sets...", lets `onDialog` work the dialog (it may leave it open:
    // the draw then runs), then lets `onComparison` look at the comparison window, which closes.
    void compare(const std::function<void(CompareDialog&)>& onDialog,
                 const std::function<void(frmCompare&)>& onComparison = {}) {
        // Triggering the menu entry blocks in the modal windows, so a timer works them from inside
        // their event loop. Every 2 ms it looks at the active modal window: the dialog is handed
        // over once, and a comparison window is handed over and closed, which lets trigger()
        // return.
        bool dialogSeen = false;
        QTimer probe;
        probe.setInterval(2);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<CompareDialog*>(modal); dialog && !dialogSeen) {
                // Set before the callback runs, because a callback may itself process events while
                // waiting. The timer would then fire again with the same dialog active and start
                // the callback a second time.
                dialogSeen = true;
                onDialog(*dialog);
            } else if (auto* comparison = qobject_cast<frmCompare*>(modal)) {
                comparisonSeen = true;
                if (onComparison) onComparison(*comparison);
                comparison->close();
            }
        });
        probe.start();
        window->mnuCompare->trigger();
        EXPECT_TRUE(dialogSeen);
    }
    // Fills the dialog for a draw and presses OK.
    static void draw(CompareDialog& dialog, const QString& sets, const QString& seed) {
        // An empty seed text is accepted by the dialog. With valid texts the click returns while
        // the draw is still running, so a caller can look at the running dialog or leave it to
        // finish.
        dialog.txtSets->setText(sets);
        dialog.txtSeed->setText(seed);
        dialog.cmdOK->click();
    }

    // Tells a test whether the comparison window was reached. compare() does not reset it, so it
    // speaks for a single comparison per test.
    bool comparisonSeen = false;
};

TEST_F(AnalysisTest, MenuStandsBetweenEditAndAboutAndFollowsTheCalculation) {
    QStringList bar;
    for (QAction* a : window->menuBar()->actions())
        if (a->isVisible()) bar.append(a->text());
    EXPECT_EQ(bar, (QStringList{"&File", "&Edit", "A&nalysis", "&Task", "&About"}));
    EXPECT_EQ(window->mnuCompare->text(), QStringLiteral("&Compare with Random Sets..."));
    EXPECT_EQ(window->mnuExtended->text(), QStringLiteral("&Extended Indices..."));
    EXPECT_FALSE(analysisEnabled());

    acceptDigits();
    EXPECT_FALSE(analysisEnabled());
    calculate();
    EXPECT_TRUE(analysisEnabled());
    // Alt+N opens the menu.
    QApplication::setActiveWindow(window.get());
    window->Text1->setFocus();
    QTest::keyClick(window->Text1, Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(waitFor([this] { return window->mnuAnalysis->isVisible(); }));
    window->mnuAnalysis->hide();

    state.ResponsesChanged = false;  // nothing to ask before the grid is emptied
    window->cmdClear->click();
    EXPECT_FALSE(analysisEnabled());
    calculate();
    acceptDigits();  // the alternatives window closed without a change
    EXPECT_TRUE(analysisEnabled());
    accept({"0", "1", "2", "3", "4", "5", "6", "7", "8", "x"});  // a new alternatives set
    EXPECT_FALSE(analysisEnabled());
    acceptDigits();
    calculate();
    // Another set in the grid: generated, or opened from a file.
    window->txtSize->setText(QStringLiteral("100"));
    state.ResponsesChanged = false;
    window->cmdGenerate->click();
    EXPECT_FALSE(analysisEnabled());
    calculate();
    writeFile(path("other.txt"), "1\t2\t3\r\n");
    state.ResponsesChanged = false;
    window->LoadResponses(path("other.txt"));
    EXPECT_FALSE(analysisEnabled());
    calculate();
    window->LoadResponses(path("missing.txt"));  // refused: the grid keeps its set
    EXPECT_TRUE(analysisEnabled());
    state.Responses[3] = "x";  // refused: "Response  3 is not valid"
    window->editing().showList();
    window->cmdCalculate->click();
    EXPECT_FALSE(analysisEnabled());

    // A multi-random run leaves its last set calculated.
    state.ResponsesChanged = false;
    state.MultiRandomSampleSize = 20;
    state.MultiRandomIterations = 2;
    dialogs.pickFile(path("runs.txt"));
    window->MultiRandom();
    EXPECT_TRUE(analysisEnabled());
}

// The set's name: the file it was opened from while unchanged, "unsaved set" once edited.
TEST_F(AnalysisTest, TheWindowsNameTheFileTheSetCameFromUntilItIsEdited) {
    acceptDigits();
    writeFile(path("p07.txt"), "1\t2\t3\t4\r\n");
    window->LoadResponses(path("p07.txt"));
    const auto extendedTitle = [this] {
        QString title;
        whenModal([&](QWidget* modal) {
            title = modal->windowTitle();
            modal->close();
        });
        window->mnuExtended->trigger();
        return title;
    };
    whenModal([](QWidget* results) { results->close(); });
    window->cmdCalculate->click();
    const QString opened = extendedTitle();
    EXPECT_TRUE(
        opened.startsWith(QStringLiteral("Extended Indices: p07.txt, N = 4, k = 10, calculated ")))
        << opened.toStdString();
    EXPECT_TRUE(
        QDateTime::fromString(opened.right(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    QTest::keyClicks(window->Text1, QStringLiteral("5"));  // an edit of the first cell
    QTest::keyClick(window->Text1, Qt::Key_Return);
    ASSERT_TRUE(state.ResponsesChanged);
    whenModal([](QWidget* results) { results->close(); });
    window->cmdCalculate->click();
    EXPECT_TRUE(extendedTitle().startsWith(QStringLiteral("Extended Indices: unsaved set, N = 4")));
}

TEST_F(AnalysisTest, ASeededDrawIsTheScorersRunAndGivesItsBaselineNumbers) {
    acceptDigits();
    calculate();
    BaselineComparisonTable table;
    QStringList lines;
    compare([](CompareDialog& dialog) { draw(dialog, QStringLiteral("100"), QStringLiteral("5")); },
            [&](frmCompare& comparison) {
                table = comparison.outcome().table;
                EXPECT_EQ(comparison.outcome().baseline.seed, 5u);
                EXPECT_FALSE(comparison.outcome().baseline.seedFromClock);
                for (int i = 0; i < comparison.List1->count(); ++i)
                    lines << comparison.List1->item(i)->text();
            });
    ASSERT_TRUE(comparisonSeen);
    const std::string baseline = path("baseline.txt").toStdString();
    writeFile(path("baseline.txt"), seededScorerLines());
    expectScorersNumbers(table, baseline);

    // The lines: name, value, percentile, z, reading. The participant's RNG lies above every
    // random set's, the side on which RNG is less random; its redundancy below every one, the
    // side on which it is more even; the autocorrelation of lag 3 lies inside the middle 95 %.
    ASSERT_EQ(lines.size(), kAnalysisRowCount);
    const QStringList rng = lines[1].split(QLatin1Char('\t'));
    ASSERT_EQ(rng.size(), 6);
    EXPECT_EQ(rng[0], QStringLiteral("RNG"));
    EXPECT_EQ(rng[2], QString::fromStdString(FixedText(table.rows[1].percentile, 1)));
    EXPECT_EQ(rng[4], QString::fromStdString(FixedText(table.rows[1].adjustedPercent, 1)));
    EXPECT_EQ(rng[5], QStringLiteral("less random than chance"));
    EXPECT_EQ(lines[0].split(QLatin1Char('\t'))[5], QStringLiteral("more even than chance"));
    EXPECT_EQ(lines[kComparedScoreCount + 8].split(QLatin1Char('\t'))[5],
              QStringLiteral("less random either way"));
    // The extended indices are compared with the random sets' own.
    EXPECT_EQ(table.rows[kComparedScoreCount].baseline.count(), 100);
    EXPECT_TRUE(table.rows[kAnalysisRowCount - 1].percentile.has_value());
}

// A draw without a seed takes one from the clock and says which: Save Baseline gives the
// scorer's lines of that seed.
TEST_F(AnalysisTest, ADrawWithoutASeedNamesTheSeedItTookAndSavesItsLines) {
    acceptDigits();
    calculate();
    const QString results = path("clock.txt");
    std::uint64_t seed = 0;
    QString source;
    compare([](CompareDialog& dialog) { draw(dialog, QStringLiteral("100"), QString()); },
            [&](frmCompare& comparison) {
                seed = comparison.outcome().baseline.seed;
                source = comparison.Label1->text();
                dialogs.pickFile(results);
                comparison.cmdSave->click();
            });
    ASSERT_TRUE(comparisonSeen);
    EXPECT_TRUE(source.endsWith(
        QStringLiteral("drawn with the seed %1 (taken from the clock)").arg(QString::number(seed))))
        << source.toStdString();
    EXPECT_EQ(readFile(results),
              scorerOutput({"--range", "0", "9", "--random", "100", "--iterations", "100", "--seed",
                            std::to_string(seed)}));
}

TEST_F(AnalysisTest, ABaselineFileGivesTheScorersNumbers) {
    acceptDigits();
    calculate();
    writeFile(path("baseline.txt"), seededScorerLines());
    BaselineComparisonTable table;
    compare(
        [&](CompareDialog& dialog) {
            dialog.optFile->click();
            EXPECT_FALSE(dialog.txtSets->isEnabled());
            dialog.txtFile->setText(path("baseline.txt"));
            dialog.cmdOK->click();
        },
        [&](frmCompare& comparison) {
            table = comparison.outcome().table;
            EXPECT_FALSE(comparison.cmdSave->isEnabled());  // already in a file
        });
    ASSERT_TRUE(comparisonSeen);
    expectScorersNumbers(table, path("baseline.txt").toStdString());
    // Result lines in a file do not carry the extended indices, so those rows give a reason
    // instead of a percentile. After a draw the same row has a baseline of 100 values.
    EXPECT_EQ(table.rows[kComparedScoreCount].emptyReason, kNotInResultsFile);
}

TEST_F(AnalysisTest, AFileWithoutTheSetsNAndKIsReportedAndTheDialogStaysOpen) {
    acceptDigits();
    calculate(participant(90));
    writeFile(path("baseline.txt"), seededScorerLines());  // N = 100 only
    bool stayedOpen = false;
    compare([&](CompareDialog& dialog) {
        dialog.optFile->click();
        dialog.txtFile->setText(path("baseline.txt"));
        dialog.cmdOK->click();
        // The file is looked through after OK was pressed, so the test waits for the dialog to
        // come to rest before it judges it.
        waitFor([&] { return !dialog.running(); });
        // Noted before Cancel is pressed, since afterwards the dialog is gone. Cancel is needed to
        // end the modal loop, or trigger() would not return.
        stayedOpen = dialog.isVisible() && dialog.cmdOK->isEnabled();
        dialog.cmdCancel->click();
    });
    EXPECT_FALSE(comparisonSeen);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dialogs.messages.back(), (Message{"No baseline line with N = 90 and k = 10 in " +
                                                    path("baseline.txt").toStdString(),
                                                "Error", MessageIcon::Warning}));
}

TEST_F(AnalysisTest, CancelStopsTheDrawAtOnceAndKeepsNothing) {
    acceptDigits();
    calculate();
    const std::string lineBefore = BuildResultsLine(state);
    bool sawProgress = false;
    qint64 cancelMs = -1;
    compare([&](CompareDialog& dialog) {
        // 100000 is the largest number of sets the dialog accepts, which keeps the draw running
        // long enough to be cancelled.
        draw(dialog, QStringLiteral("100000"), QString());
        EXPECT_TRUE(dialog.running());
        EXPECT_FALSE(dialog.cmdOK->isEnabled() || dialog.txtSets->isEnabled());
        // The window goes on: its panels show the draw.
        sawProgress = waitFor([&] { return window->Percent->percent() > 0; }, 5000) &&
                      window->Status->caption() == QStringLiteral("Status  :  Drawing Random Sets");
        QElapsedTimer clock;
        clock.start();
        // The click must have stopped the draw by the time it returns: running() is checked
        // straight after it, without processing events in between. The measured time therefore
        // covers the whole stop.
        dialog.cmdCancel->click();
        cancelMs = clock.elapsed();
        EXPECT_FALSE(dialog.running());
    });
    EXPECT_TRUE(sawProgress);
    EXPECT_FALSE(comparisonSeen);
    // The value starts at -1, so this shows that the callback got as far as the cancelling.
    EXPECT_GE(cancelMs, 0);
    // The threads end after the sets they are scoring: milliseconds, where the whole draw would
    // take a minute (the bound leaves room for a debug build on a loaded machine).
    EXPECT_LT(cancelMs, 1000);
    EXPECT_EQ(window->Status->caption(), QString());
    EXPECT_FALSE(window->Percent->isProgressVisible());
    // The calculated set must be as it was: its results line is the same, the menu stays enabled,
    // and the panels and the cursor are back at rest.
    EXPECT_EQ(BuildResultsLine(state), lineBefore);
    EXPECT_TRUE(analysisEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AnalysisTest, RefusedDrawTextsAreShownAndTheDialogWaits) {
    acceptDigits();
    calculate();
    compare([&](CompareDialog& dialog) {
        EXPECT_EQ(dialog.txtSets->text(), QStringLiteral("1000"));
        EXPECT_EQ(dialog.txtSeed->text(), QString());
        // 99 is one below the smallest number allowed. The second draw has a valid number of sets,
        // so its refusal comes from the seed alone.
        draw(dialog, QStringLiteral("99"), QString());
        EXPECT_FALSE(dialog.running());
        EXPECT_TRUE(dialog.isVisible());
        draw(dialog, QStringLiteral("100"), QStringLiteral("x"));
        EXPECT_FALSE(dialog.running());
        // Tab order by position.
        QWidget* at = dialog.optDraw;
        for (QWidget* expected :
             std::vector<QWidget*>{dialog.txtSets, dialog.txtSeed, dialog.optFile, dialog.txtFile,
                                   dialog.cmdBrowse, dialog.cmdOK, dialog.cmdCancel}) {
            // Steps at least once, then on past widgets that cannot take the focus, such as
            // labels. Each expected widget must be the next one that can, so an extra stop in
            // between fails as well.
            do at = at->nextInFocusChain();
            while (at->focusPolicy() == Qt::NoFocus);
            EXPECT_EQ(at, expected) << at->objectName().toStdString();
        }
        dialog.reject();
    });
    // One message per refused draw, in the order of the attempts. The upper limit of the seed is
    // the largest unsigned 64-bit number, 2^64 - 1.
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{
                  "The number of random sets must be a whole number from 100 to 100000",
                  "The seed must be empty or a whole number from 0 to 18446744073709551615"}));
}

TEST_F(AnalysisTest, SaveBaselineAppendsTheScorersLinesAndExportWritesTheTable) {
    acceptDigits();
    calculate();
    const QString results = path("baseline.txt");
    writeFile(results, "");
    const QString csv = path("comparison");  // ".csv" is added
    BaselineComparisonTable table;
    compare([](CompareDialog& dialog) { draw(dialog, QStringLiteral("100"), QStringLiteral("5")); },
            [&](frmCompare& comparison) {
                table = comparison.outcome().table;
                dialogs.pickFile(results);
                comparison.cmdSave->click();
                dialogs.pickFile(csv);
                comparison.cmdExport->click();
                dialogs.cancelFile();
                comparison.cmdSave->click();  // a cancelled dialog writes nothing
            });
    ASSERT_TRUE(comparisonSeen);
    EXPECT_EQ(readFile(results), seededScorerLines());
    // The engine's table of the set as the window names it.
    const std::string written = readFile(csv + ".csv");
    const std::vector<std::string> rows = split(written, '\n');
    ASSERT_GT(rows.size(), 2u);
    const std::size_t time = rows[1].find(",unsaved set,100,10,");
    ASSERT_NE(time, std::string::npos) << rows[1];
    const std::string calculated = rows[1].substr(time + 20, 19);
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(calculated),
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .isValid())
        << calculated;
    EXPECT_EQ(written, ComparisonCsv(table, {"unsaved set", calculated}));
    ASSERT_EQ(dialogs.fileRequests.size(), 3u);
    EXPECT_EQ(dialogs.fileRequests[1].fileName, QStringLiteral("unsaved-set-comparison.csv"));
    EXPECT_EQ(dialogs.fileRequests[0], expectedResultsFileRequest());
    EXPECT_EQ(dialogs.fileRequests[1].title, QStringLiteral("Export Comparison"));
    EXPECT_TRUE(dialogs.fileRequests[1].confirmOverwrite);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Results saved successfully.",
                                                        "Comparison saved successfully."}));
}

// A comparison of one extended index by hand: the counts 0..9 once each, the set's value 4.
ComparisonOutcome handMadeOutcome() {
    ComparisonOutcome outcome;
    outcome.drawn = true;
    outcome.sets = 10;
    outcome.table.responseCount = 50;
    outcome.table.alternativeCount = 10;
    outcome.table.baselineCount = 10;
    ComparisonRow& row = outcome.table.rows[kComparedScoreCount + 1];  // Repetitions
    row.value = 4;
    row.baseline = ScoreDistribution::Of({9, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    // Four of the ten counts lie below 4 and one equals it. Counting the tie as half gives (4 +
    // 0.5) / 10, the 45.0 expected in the chart title.
    row.percentile = row.baseline.percentile(4);
    row.zScore = row.baseline.zScore(4);
    ComparisonRow& regularity = outcome.table.rows[kAnalysisRowCount - 1];
    regularity.emptyReason = "N < k x k";
    return outcome;
}

AnalysedSet handMadeSet() {
    return {QStringLiteral("/data/p01.txt"), 50, 10,
            QDateTime(QDate(2027, 1, 2), QTime(20, 31, 5))};
}

TEST(ComparisonWindow, HistogramOfOneScoreGoesThroughTheChartInOrder) {
    ScriptedDialogs dialogs;
    frmCompare window(handMadeOutcome(), handMadeSet(), dialogs, nullptr);
    RecordingChart chart;
    window.PlotBaseline(chart, kComparedScoreCount + 1);
    EXPECT_EQ(chart.calls,
              (QStringList{"title Percentile 45.0",
                           "vertical Random sets",
                           "horizontal Repetitions",
                           "series 1",
                           "points 10",
                           "value 1 1",
                           "label 1 0",
                           "value 2 1",
                           "label 2 1",
                           "value 3 1",
                           "label 3 2",
                           "value 4 1",
                           "label 4 3",
                           "value 5 1",
                           "label 5 4",
                           "value 6 1",
                           "label 6 5",
                           "value 7 1",
                           "label 7 6",
                           "value 8 1",
                           "label 8 7",
                           "value 9 1",
                           "label 9 8",
                           "value 10 1",
                           "label 10 9",
                           "marker 5 4"}));  // one bar per count, the set's in the middle of its

    RecordingChart empty;
    window.PlotBaseline(empty, kAnalysisRowCount - 1);
    EXPECT_EQ(empty.calls, (QStringList{"title No value: N < k x k", "vertical Random sets",
                                        "horizontal Regularity index", "series 1", "points 0"}));
}

TEST(ComparisonWindow, OpensOnTheScoreFurthestFromChanceWithItsLineMarked) {
    ScriptedDialogs dialogs;
    frmCompare window(handMadeOutcome(), handMadeSet(), dialogs, nullptr);
    window.show();
    EXPECT_EQ(window.List1->currentRow(), kComparedScoreCount + 1);  // the only one compared
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("Comparison with Random Sets: p01.txt, N = 50, k = 10, calculated "
                             "2027-01-02 20:31:05"));
    EXPECT_EQ(window.setLabel->text(),
              QStringLiteral("Set: p01.txt, N = 50, k = 10, calculated 2027-01-02 20:31:05"));
    EXPECT_TRUE(window.overallLabel->isHidden());  // the hand-made table has none
    const QRect screen(0, 0, 800, 600);
    EXPECT_LE(window.width(), screen.width() - 16);
    EXPECT_LE(window.height(), screen.height() - 50);
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    ASSERT_TRUE(waitFor([&] { return window.Graph1->markerX().has_value(); }));
    EXPECT_EQ(window.Graph1->chart()->title(), QStringLiteral("Percentile 45.0"));
    EXPECT_EQ(window.baselineLabel->text(), QStringLiteral("Random sets: mean 4.50, SD 3.03"));
    EXPECT_EQ(window.List1->item(kAnalysisRowCount - 1)->text().split(QLatin1Char('\t'))[1],
              QStringLiteral("(N < k x k)"));
    // A title is drawn as it reads, not as markup.
    window.List1->setCurrentRow(kAnalysisRowCount - 1);
    EXPECT_EQ(window.Graph1->chart()->title(), QStringLiteral("No value: N &lt; k x k"));
    QTest::keyClick(window.List1, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    window.show();
    QTest::keyClick(window.Graph1, Qt::Key_Escape);  // from the chart too
    EXPECT_FALSE(window.isVisible());
}

TEST(ComparisonWindow, ReadsTheOverallValueACensoredCouponAndTheMarkedSides) {
    ComparisonOutcome outcome = handMadeOutcome();
    outcome.table.overallPercent = 12.34;
    ComparisonRow& coupon = outcome.table.rows[6];
    coupon.value = 0;                                              // never completed within N = 50
    coupon.baseline = ScoreDistribution::Of({0, 20, 22, 25, 30});  // one never completed
    coupon.percentile = 100;
    ComparisonRow& rng = outcome.table.rows[1];  // less random when higher
    rng.value = 0.9;
    rng.baseline = ScoreDistribution::Of({0.1, 0.2, 0.3});
    rng.percentile = 100;
    rng.zScore = 8;
    rng.adjustedPercent = 3.45;
    ComparisonRow& r = outcome.table.rows[0];  // less random when higher, and lies low
    r.value = 0.01;
    r.baseline = ScoreDistribution::Of({1, 2, 3});
    r.percentile = 0;
    ScriptedDialogs dialogs;
    frmCompare window(std::move(outcome), handMadeSet(), dialogs, nullptr);
    EXPECT_FALSE(window.overallLabel->isHidden());
    EXPECT_EQ(window.overallLabel->text(),
              QStringLiteral("Overall: 12.3 % of the random sets are at least as extreme on their "
                             "most extreme score"));
    const auto cells = [&](int row) { return window.List1->item(row)->text().split('\t'); };
    EXPECT_EQ(cells(6),
              (QStringList{"Coupon", "> 50", "100.0", "", "", "not completed within 50"}));
    EXPECT_EQ(cells(1)[5], QStringLiteral("less random than chance"));
    EXPECT_EQ(cells(1)[4], QStringLiteral("3.5"));  // the step-down value
    EXPECT_EQ(cells(0)[5], QStringLiteral("more even than chance"));
    EXPECT_TRUE(window.List1->item(0)->font().bold());
    EXPECT_EQ(cells(2)[5], QStringLiteral("less random if higher"));  // not compared, not bold
    EXPECT_TRUE(window.Label2->text().contains(QStringLiteral("about one bold row is expected")));
    // The censored coupon has no place on the histogram's axis: no marker.
    RecordingChart chart;
    window.PlotBaseline(chart, 6);
    EXPECT_EQ(chart.title, QStringLiteral("Percentile 100.0"));
    EXPECT_FALSE(chart.marker.has_value());
    // The random set that never completed its coupon is counted apart, not drawn at 0.
    EXPECT_EQ(std::accumulate(chart.points.values.begin(), chart.points.values.end(), 0), 4);
    window.List1->setCurrentRow(6);
    EXPECT_TRUE(window.baselineLabel->text().endsWith(QStringLiteral("; 1 not completed")));
}

// Up to 60 bins in a chart a third of a small window wide: every 5th bin at most carries a
// label, the chart fewer where they would touch, and no two labels overlap.
TEST(ComparisonWindow, HistogramLabelsStayApartAtManySets) {
    ComparisonOutcome outcome = handMadeOutcome();
    ComparisonRow& row = outcome.table.rows[kComparedScoreCount + 3];  // ClusterRatio
    std::vector<double> values;
    for (int i = 0; i < 100000; ++i) values.push_back(0.5 + (i % 997) * 0.001 + (i % 7) * 0.01);
    row.value = 1.1;
    row.baseline = ScoreDistribution::Of(values);
    row.percentile = row.baseline.percentile(1.1);
    ScriptedDialogs dialogs;
    frmCompare window(std::move(outcome), handMadeSet(), dialogs, nullptr);
    RecordingChart chart;
    window.PlotBaseline(chart, kComparedScoreCount + 3);
    ASSERT_GT(chart.points.count(), 24);
    EXPECT_EQ(chart.labelSpacing, 5);
    window.show();
    window.List1->setCurrentRow(kComparedScoreCount + 3);
    ASSERT_TRUE(waitFor([&] { return window.Graph1->markerX().has_value(); }));
    const std::vector<ChartView::PlacedLabel> labels = window.Graph1->placedLabels();
    ASSERT_GE(labels.size(), 2u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ((labels[i].point - 1) % 5, 0) << labels[i].point;
        if (i > 0) {
            EXPECT_FALSE(labels[i].box.intersects(labels[i - 1].box)) << i;
        }
    }
}

TEST(ComparisonWindow, SaveChartWritesThePngOfTheHistogramShown) {
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    frmCompare window(handMadeOutcome(), handMadeSet(), dialogs, nullptr);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.Graph1->markerX().has_value(); }));
    const QString name = QDir(folder.path()).filePath(QStringLiteral("chart"));
    dialogs.pickFile(name);  // ".png" is added
    window.cmdSaveChart->click();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].fileName, QStringLiteral("p01-Repetitions.png"));
    QImage image(name + QStringLiteral(".png"), "PNG");
    EXPECT_EQ(image.size(), window.Graph1->grab().size());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Chart saved successfully.");
    // A folder that does not exist: the system's word, and no file.
    dialogs.pickFile(QDir(folder.path()).filePath(QStringLiteral("missing/chart.png")));
    window.cmdSaveChart->click();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].title, "Error");
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("missing/chart.png"))));
}

TEST(ComparisonWindow, SaveChartWritesAnSvgDrawingByItsExtension) {
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    frmCompare window(handMadeOutcome(), handMadeSet(), dialogs, nullptr);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.Graph1->markerX().has_value(); }));
    const QString name = QDir(folder.path()).filePath(QStringLiteral("chart.SVG"));
    dialogs.pickFile(name);
    window.cmdSaveChart->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Chart saved successfully.");
    EXPECT_TRUE(dialogs.fileRequests[0].filter.contains(QStringLiteral("*.svg")));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    // A drawing with the chart's texts in it, not a picture of the screen.
    EXPECT_TRUE(svg.contains(QStringLiteral("<svg")));
    EXPECT_FALSE(svg.contains(QStringLiteral("<image")));
    for (const QString& text : {QStringLiteral("Repetitions"), QStringLiteral("Percentile 45.0"),
                                QStringLiteral("Random sets")})
        EXPECT_TRUE(svg.contains(QStringLiteral(">") + text + QStringLiteral("<")))
            << text.toStdString();
}

// Print... puts the whole comparison on one page named after the set: its title, the set, the
// baseline, the overall value, every line in its columns with the window's bold, the legend.
TEST(ComparisonWindow, PrintPutsTheWholeComparisonOnOnePageNamedAfterTheSet) {
    ScriptedDialogs dialogs;
    RecordingPrintSurface printer;
    ComparisonOutcome outcome = handMadeOutcome();
    outcome.table.overallPercent = 12.34;
    ComparisonRow& rng = outcome.table.rows[1];
    rng.value = 0.9;
    rng.baseline = ScoreDistribution::Of({0.1, 0.2, 0.3});
    rng.percentile = 100;
    rng.adjustedPercent = 3.45;
    frmCompare window(std::move(outcome), handMadeSet(), dialogs, nullptr, &printer);
    window.cmdPrint->click();
    EXPECT_EQ(printer.chosenTitles, std::vector<QString>{QStringLiteral("p01-comparison")});
    EXPECT_EQ(printer.documentPages, std::vector<int>{1});
    ASSERT_GT(printer.items.size(), 4u);
    EXPECT_EQ(printer.items[0].text, QStringLiteral("Comparison with Random Sets"));
    EXPECT_EQ(printer.items[1].text,
              QStringLiteral("Set: p01.txt, N = 50, k = 10, calculated 2027-01-02 20:31:05"));
    EXPECT_EQ(printer.items[3].text, window.overallLabel->text());
    // Each line of the list, cell by cell at its column, bold where the window has it bold.
    std::vector<const PrintItem*> firstCells;
    for (const PrintItem& item : printer.items)
        if (item.x == 0 && item.h > printer.items[3].h && !item.text.isEmpty())
            firstCells.push_back(&item);
    ASSERT_GE(firstCells.size(), 1u + kAnalysisRowCount);
    EXPECT_EQ(firstCells[0]->text, QStringLiteral("Score"));
    for (int row = 0; row < kAnalysisRowCount; ++row) {
        const QListWidgetItem* item = window.List1->item(row);
        EXPECT_EQ(firstCells[1 + row]->text, item->text().section(QLatin1Char('\t'), 0, 0));
        EXPECT_EQ(firstCells[1 + row]->font.bold, item->font().bold()) << row;
    }
    QStringList rngCells;
    for (const PrintItem& item : printer.items)
        if (item.h == firstCells[2]->h) rngCells << item.text;
    EXPECT_EQ(rngCells, window.List1->item(1)->text().split(QLatin1Char('\t')));
    EXPECT_TRUE(std::any_of(printer.items.begin(), printer.items.end(), [](const PrintItem& item) {
        return item.text.startsWith(QStringLiteral("With 32 rows about one bold row"));
    }));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(printer.pictures.empty());  // a window not shown has no histogram to print

    // Shown, the window prints the histogram it shows below the legend, on the same page.
    window.show();
    window.List1->setCurrentRow(kComparedScoreCount + 1);
    ASSERT_TRUE(waitFor([&] { return window.Graph1->markerX().has_value(); }));
    printer.items.clear();
    window.cmdPrint->click();
    ASSERT_EQ(printer.pictures.size(), 1u);
    const PlacedPicture& picture = printer.pictures[0];
    EXPECT_EQ(picture.page, 1);
    EXPECT_EQ(picture.x, 0);
    EXPECT_EQ(picture.width, 15 * window.Graph1->width());  // the size on the screen
    EXPECT_DOUBLE_EQ(picture.height, 15.0 * window.Graph1->height());
    const auto heading = std::find_if(
        printer.items.begin(), printer.items.end(),
        [](const PrintItem& i) { return i.text == QStringLiteral("Random sets: Repetitions"); });
    ASSERT_NE(heading, printer.items.end());
    EXPECT_LT(heading->h, picture.h);
    EXPECT_EQ(printer.items.back().text, window.baselineLabel->text());
    EXPECT_GE(printer.items.back().h, picture.h + picture.height);

    printer.acceptPrinter = false;  // cancelled in the print dialog: nothing printed
    window.cmdPrint->click();
    EXPECT_EQ(printer.documentPages.size(), 2u);
    printer.printers = 0;
    window.cmdPrint->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Printer Error");
}

// The same into a real PDF file: one page, its lines as the window's.
TEST(ComparisonWindow, PrintIntoAPdfFileReadsBack) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir folder;
    const QString pdf = QDir(folder.path()).filePath(QStringLiteral("p01-comparison.pdf"));
    ScriptedDialogs dialogs;
    frmCompare window(handMadeOutcome(), handMadeSet(), dialogs, nullptr);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.Graph1->markerX().has_value(); }));
    const auto surface = PrinterSurface::toPdfFile(pdf);
    ASSERT_TRUE(surface->choosePrinter(window.printTitle()));
    ASSERT_EQ(window.PrintComparison(*surface), std::nullopt);
    const QString keep = qEnvironmentVariable("SEQUORA_KEEP_PDF");
    if (!keep.isEmpty()) QFile::copy(pdf, keep);
    QProcess process;
    process.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << text.toStdString();
    const QString simple = text.simplified();
    for (const QString& expected :
         {QStringLiteral("Comparison with Random Sets"),
          QStringLiteral("Set: p01.txt, N = 50, k = 10, calculated 2027-01-02 20:31:05"),
          QStringLiteral("Score Value Pct z Adj Reading"),
          QStringLiteral("Repetitions 4 45.0 -0.17 less random either way"),
          QStringLiteral("Regularity index (N < k x k)"),
          QStringLiteral("Random sets: Repetitions"), QStringLiteral("Random sets: mean 4.50")})
        EXPECT_TRUE(simple.contains(expected)) << expected.toStdString() << "\n"
                                               << text.toStdString();
}

TEST_F(AnalysisTest, ExtendedIndicesShowTheScorersValuesAndWhyOneIsEmpty) {
    acceptDigits();
    calculate(participant(50));  // N < k x k: no regularity index
    SequenceScorer scorer(digits());
    ASSERT_FALSE(scorer.scoreTexts(participant(50)).has_value());
    const ExtendedValues expected = ExtendedColumnValues(scorer.extended());
    bool closedByEscape = false;
    whenModal([&](QWidget* modal) {
        auto* extended = qobject_cast<frmExtended*>(modal);
        ASSERT_NE(extended, nullptr);
        EXPECT_TRUE(extended->windowTitle().startsWith(
            QStringLiteral("Extended Indices: unsaved set, N = 50, k = 10, calculated ")));
        EXPECT_EQ(extended->setLabel->text(),
                  extended->windowTitle().mid(QStringLiteral("Extended Indices: ").size()));
        EXPECT_EQ(extended->minimumSize(), extended->maximumSize());
        for (int i = 0; i < kExtendedIndexCount; ++i) {
            const int decimals = AnalysisIndices()[kComparedScoreCount + i].decimals;
            EXPECT_EQ(extended->Label1[i]->text(),
                      QString::fromStdString(FixedText(expected[i], decimals)))
                << i;
        }
        EXPECT_EQ(extended->Label1[0]->text(), QString::number(*expected[0]));
        EXPECT_EQ(extended->Label1[13]->text(), QString());
        EXPECT_TRUE(extended->Label2[13]->text().endsWith(QStringLiteral("(empty: N < k x k)")));
        QTest::keyClick(extended, Qt::Key_Escape);
        closedByEscape = !extended->isVisible();
        if (!closedByEscape) extended->close();
    });
    window->mnuExtended->trigger();
    EXPECT_TRUE(closedByEscape);
}

}  // namespace
}  // namespace sequora::ui::test

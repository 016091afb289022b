// The multi-random run in the main window: the Run menu's entry, the MultiRand dialog, the checks
// after it, and the run that draws, shows, scores and appends every set.

#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "WindowFixtures.h"
#include "files/ResultsLine.h"
#include "generation/MultiRandom.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/MultiRand.h"
#include "ui/RunProgress.h"
#include "ui/frmResults.h"

// Qt's queue of the window system's events, into which a platform puts a window's close request
// when its close box is pressed. Its header belongs to Qt's platform API, which Debian installs
// only with the private headers; the function itself is exported.
class QWindowSystemInterface {
public:
    class AsynchronousDelivery;
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
};

namespace sequora::ui::test {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line + "\n");
    return result;
}

long fields(const std::string& line) { return std::count(line.begin(), line.end(), '\t'); }

class MultiRandomTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        results = path("baseline.txt");
    }

    // Chooses Run > "Multiple Pseudo-random Sets..." and fills the dialog when it shows; a null
    // text leaves the dialog to its close box. `duringRun` is called once while the run is under
    // way (its status caption shows). Any other modal window that opens (a second dialog, the
    // results window) is counted in otherModals and closed, so that a fault cannot hang a test.
    // Returns whether the dialog was shown.
    bool runMenu(const std::optional<QString>& size, const std::optional<QString>& iterations,
                 const std::function<void()>& duringRun = {}) {
        bool shown = false;
        bool acted = false;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<MultiRand*>(modal);
            if (dialog && !shown) {
                shown = true;
                fill(*dialog, size, iterations);
                return;
            }
            if (duringRun && !acted && !window->Status->caption().isEmpty()) {
                acted = true;
                duringRun();
            }
            if (modal) {
                ++otherModals;
                modal->close();
            }
        });
        probe.start();
        emit window->mnuRun->aboutToShow();
        window->mnuMulti->trigger();
        return shown;
    }

    void fill(MultiRand& dialog, const std::optional<QString>& size,
              const std::optional<QString>& iterations) {
        boxesWereEmpty =
            dialog.txtSampleSize->text().isEmpty() && dialog.txtIterations->text().isEmpty();
        if (!size || !iterations) {
            dialog.close();
            return;
        }
        dialog.txtSampleSize->setText(*size);
        dialog.txtIterations->setText(*iterations);
        dialog.SSCommand1->click();
        // A refused value keeps the dialog open; the test then closes it.
        stayedOpen = dialog.isVisible();
        if (stayedOpen) dialog.close();
    }

    // Notes for every message whether the hourglass was up while it showed, and whether the grid
    // showed the set in Responses (the set drawn last).
    void watchPointerAtMessages() {
        dialogs.onMessage = [this](const Message&) {
            const QCursor* pointer = QApplication::overrideCursor();
            hourglassAtMessage.push_back(pointer && pointer->shape() == Qt::WaitCursor);
            bool same = true;
            for (int i = 1; i <= state.MaxSampleSize; ++i)
                same =
                    same && window->Grid1->text(1 + (i - 1) / 10, 1 + (i - 1) % 10).toStdString() ==
                                state.Responses[static_cast<std::size_t>(i)];
            gridAtMessage.push_back(same);
        };
    }

    // A run of digits into the results file, with a close of the window to come during it: the
    // close's question about the last set drawn is answered No, and the questions asked by the
    // time of each message are noted.
    void prepareRunAndCloseAfterIt() {
        acceptDigits();
        dialogs.pickFile(results);
        dialogs.answer(Answer::No);
        dialogs.onMessage = [this](const Message&) {
            questionsAtMessage.push_back(dialogs.questions.size());
        };
    }

    // The close was carried out after the run: its question came after the run's one message,
    // and No let the window close.
    void expectClosedAfterTheRunWithItsQuestion() {
        EXPECT_EQ(questionsAtMessage, std::vector<std::size_t>{0});
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0].title, QStringLiteral("Responses Change"));
        EXPECT_FALSE(window->isVisible());
    }

    QString results;
    std::vector<std::size_t> questionsAtMessage;
    std::vector<bool> hourglassAtMessage;
    std::vector<bool> gridAtMessage;
    bool boxesWereEmpty = false;
    bool stayedOpen = false;
    int otherModals = 0;
};

TEST_F(MultiRandomTest, DialogShowsItsCaptionBoxesOKAndCancel) {
    acceptDigits();
    MultiRand dialog(state, dialogs, window.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Multi-Random Run"));
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Sample size"));
    EXPECT_EQ(dialog.Label2->text(), QStringLiteral("No. of iterations"));
    EXPECT_EQ(dialog.Label1->parent(), dialog.SSPanel1);
    EXPECT_EQ(dialog.txtIterations->parent(), dialog.SSPanel1);
    for (QLineEdit* box : {static_cast<QLineEdit*>(dialog.txtSampleSize),
                           static_cast<QLineEdit*>(dialog.txtIterations)}) {
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_TRUE(box->font().bold());
        EXPECT_DOUBLE_EQ(box->font().pointSizeF(), 8.25);
    }
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(dialog.SSCommand1->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.cmdCancel->text(), QStringLiteral("Cancel"));
    EXPECT_GT(dialog.SSCommand1->y(), dialog.SSPanel1->geometry().bottom());  // below the panel
    EXPECT_LT(dialog.SSCommand1->geometry().right(), dialog.cmdCancel->x());
    const QRect screen = dialog.screen()->geometry();
    EXPECT_LE(std::abs(dialog.frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(dialog.frameGeometry().center().y() - screen.center().y()), 1);

    // Escape, Cancel and the close box each close it with the settings as they were.
    for (const std::function<void()>& dismiss : std::vector<std::function<void()>>{
             [&] { QTest::keyClick(dialog.txtSampleSize, Qt::Key_Escape); },
             [&] { dialog.cmdCancel->click(); }, [&] { dialog.close(); }}) {
        dialog.show();
        dialog.txtSampleSize->setText(QStringLiteral("10"));
        dismiss();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(state.MultiRandomSampleSize, 0);
    }
}

TEST_F(MultiRandomTest, NeedsTwoAlternativesBeforeTheDialog) {
    accept({"only"});
    EXPECT_FALSE(runMenu(QStringLiteral("10"), QStringLiteral("2")));
    EXPECT_EQ(
        dialogs.messages,
        (std::vector<Message>{{"Response Alternatives set must contain at least 2 alternatives",
                               "Invalid set", MessageIcon::Warning}}));
    EXPECT_TRUE(dialogs.fileRequests.empty());
}

// What the dialog's two boxes hold, and what follows its OK button.
struct SettingsCase {
    const char* name;
    const char* size;
    const char* iterations;
    const char* message;  // nullptr: the run starts
    int responses;        // of each set, when the run starts
};

class MultiRandomSettings : public MultiRandomTest,
                            public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(MultiRandomSettings, ChecksTheValuesOrRunsWithThem) {
    const SettingsCase& c = GetParam();
    acceptDigits();
    if (!c.message) dialogs.pickFile(results);
    ASSERT_TRUE(runMenu(QString::fromLatin1(c.size), QString::fromLatin1(c.iterations)));
    EXPECT_TRUE(boxesWereEmpty);
    EXPECT_FALSE(stayedOpen);
    if (c.message) {
        EXPECT_EQ(dialogs.messages,
                  (std::vector<Message>{{c.message, "Error", MessageIcon::Warning}}));
        EXPECT_TRUE(dialogs.fileRequests.empty());
        EXPECT_FALSE(QFile::exists(results));
        return;
    }
    EXPECT_EQ(window->txtSize->text(), QString::number(c.responses));
    EXPECT_EQ(state.ResponseCount, c.responses);
    EXPECT_EQ(lines(readFile(results)).size(), 1u);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Results saved successfully."}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, MultiRandomSettings,
    ::testing::Values(
        SettingsCase{"SizeZero", "0", "3", "Sample Size must be entered", 0},
        SettingsCase{"BothEmpty", "", "", "Sample Size must be entered", 0},
        SettingsCase{"SizeBlanks", "   ", "3", "Sample Size must be entered", 0},
        SettingsCase{"IterationsEmpty", "20", "", "You must enter a value for Iterations", 0},
        SettingsCase{"SizeAboveMaximum", "1001", "3", "Maximum Sample size of  1000", 0},
        SettingsCase{"SizeNegative", "-5", "3", "Sample Size must be greater than zero", 0},
        SettingsCase{"BlanksAroundAndSign", "  25 ", "+1", nullptr, 25},
        SettingsCase{"LargestSize", "1000", "1", nullptr, 1000}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(MultiRandomTest, ValueOutsideSixteenBitsIsRefusedAndTheDialogStaysOpen) {
    acceptDigits();
    ASSERT_TRUE(runMenu(QStringLiteral("40000"), QStringLiteral("2")));
    EXPECT_TRUE(stayedOpen);
    ASSERT_GE(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (Message{"Sample size must lie between -32768 and 32767",
                                            "Error", MessageIcon::Warning}));
    // Closed with its close box afterwards: the settings are still the start-up zeros, and there
    // is no run, so nothing more is said.
    EXPECT_EQ(state.MultiRandomSampleSize, 0);
    EXPECT_EQ(state.MultiRandomIterations, 0);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.fileRequests.empty());
}

TEST_F(MultiRandomTest, ThreeSetsOfTwentyGiveThreeLinesAndOneSuccessMessage) {
    accept({"a", "b", "c", "d"});
    dialogs.pickFile(results);
    watchPointerAtMessages();
    ASSERT_TRUE(runMenu(QStringLiteral("20"), QStringLiteral("3")));
    EXPECT_EQ(otherModals, 0);  // the results window does not open

    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0], expectedResultsFileRequest());

    const std::vector<std::string> written = lines(readFile(results));
    ASSERT_EQ(written.size(), 3u);
    for (const std::string& line : written) {
        EXPECT_EQ(fields(line), 52);
        EXPECT_EQ(line.substr(0, 4), " 20 ");
        EXPECT_EQ(line.substr(line.size() - 3), "\t\r\n");
    }
    EXPECT_EQ(written[2], BuildResultsLine(state, '.'));  // the scores left are the last set's
    EXPECT_EQ(dialogs.messages, (std::vector<Message>{{"Results saved successfully.", "Success",
                                                       MessageIcon::Information}}));
    EXPECT_EQ(hourglassAtMessage, std::vector<bool>{false});  // the box waits for a click
    // The grid shows the last set, the one whose line was saved last, while the box is up.
    EXPECT_EQ(gridAtMessage, std::vector<bool>{true});

    // The window shows the last set as a generated set: from its first cell, changed, unsaved.
    EXPECT_EQ(window->txtSize->text(), QStringLiteral("20"));
    EXPECT_EQ(state.ResponseCount, 20);
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(window->Grid1->text(1 + (i - 1) / 10, 1 + (i - 1) % 10).toStdString(),
                  state.Responses[static_cast<std::size_t>(i)])
            << i;
    EXPECT_EQ(window->Grid1->text(3, 1), QString());
    EXPECT_EQ(window->Grid1->currentRow(), 1);
    EXPECT_EQ(window->Grid1->currentColumn(), 1);
    EXPECT_EQ(window->Grid1->topRow(), 1);
    EXPECT_EQ(window->Label2->text(), QStringLiteral("Responses"));
    EXPECT_TRUE(state.ResponsesChanged);
    EXPECT_EQ(window->Status->caption(), QString());
    EXPECT_FALSE(window->Percent->isProgressVisible());
    EXPECT_EQ(window->Percent->percent(), 0.0f);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The run scores its sets on every core; its file, the set it leaves in the window and the place
// where the window's source goes on are those of the run one set at a time from the same source.
TEST_F(MultiRandomTest, ScoresOnEveryCoreAsTheRunOneSetAtATime) {
    acceptDigits();
    SharedState reference = state;
    PseudoRandomSource referenceSource = random;
    dialogs.pickFile(results);
    ASSERT_TRUE(runMenu(QStringLiteral("97"), QStringLiteral("700")));

    reference.MultiRandomSampleSize = 97;
    reference.MultiRandomIterations = 700;
    const QString oneAtATime = path("one-at-a-time.txt");
    SilentDisplay display;
    const MultiRandomSummary summary =
        sequora::MultiRandom(reference, oneAtATime.toStdString(), referenceSource, display);
    ASSERT_EQ(summary.linesSaved, 700);
    EXPECT_EQ(readFile(results), readFile(oneAtATime));
    EXPECT_EQ(BuildResultsLine(state, '.'), BuildResultsLine(reference, '.'));
    for (int i = 1; i <= state.MaxSampleSize; ++i)
        ASSERT_EQ(state.Responses[static_cast<std::size_t>(i)],
                  reference.Responses[static_cast<std::size_t>(i)])
            << i;
    EXPECT_EQ(random.next(), referenceSource.next());
}

// Cancel in the progress window ends the run after the sets under way: whole lines only, and a
// message that says how many.
TEST_F(MultiRandomTest, CancelEndsTheRunWithTheLinesOfTheSetsDone) {
    acceptDigits();
    dialogs.pickFile(results);
    bool cancelled = false;
    ASSERT_TRUE(runMenu(QStringLiteral("1000"), QStringLiteral("20000"), [&] {
        auto* progress = window->findChild<RunProgress*>();
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->windowTitle(), QStringLiteral("Multi-Random Run"));
        progress->cmdCancel->click();
        cancelled = true;
    }));
    ASSERT_TRUE(cancelled);
    const std::vector<std::string> written = lines(readFile(results));
    ASSERT_LT(written.size(), 20000u);
    for (const std::string& line : written) EXPECT_EQ(fields(line), 70);
    EXPECT_EQ(
        messageTexts(),
        (std::vector<std::string>{"The run was cancelled after " + std::to_string(written.size()) +
                                  " of 20000 sets; the results file holds the lines of those "
                                  "sets."}));
    EXPECT_EQ(written.back(), BuildResultsLine(state, '.'));  // the window holds the last set
    EXPECT_EQ(window->findChild<RunProgress*>(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The counts and the estimate of the progress window.
TEST(RunProgressText, CountsAndTimeLeft) {
    EXPECT_EQ(RunProgress::countText(0, 10), QStringLiteral("Set 0 of 10"));
    EXPECT_EQ(RunProgress::timeLeftText(0, 10, 5000), QString());   // nothing done yet
    EXPECT_EQ(RunProgress::timeLeftText(5, 10, 500), QString());    // too early to tell
    EXPECT_EQ(RunProgress::timeLeftText(10, 10, 5000), QString());  // done
    EXPECT_EQ(RunProgress::timeLeftText(5, 10, 5000), QStringLiteral("About 5 s left"));
    EXPECT_EQ(RunProgress::timeLeftText(1, 100, 2000), QStringLiteral("About 3 min left"));
    EXPECT_EQ(RunProgress::timeLeftText(1, 10000, 2000), QStringLiteral("About 5 h 33 min left"));
}

TEST_F(MultiRandomTest, SettingsAreKeptForTheNextRunAndTheBoxesStartEmpty) {
    acceptDigits();
    dialogs.pickFile(results);
    ASSERT_TRUE(runMenu(QStringLiteral("5"), QStringLiteral("2")));
    ASSERT_EQ(lines(readFile(results)).size(), 2u);

    // Closed with the close box: no run, nothing asked or said, and the values of the last OK
    // are kept.
    const std::string lastSet = state.Responses[1];
    ASSERT_TRUE(runMenu(std::nullopt, std::nullopt));
    EXPECT_TRUE(boxesWereEmpty);
    EXPECT_EQ(state.MultiRandomSampleSize, 5);
    EXPECT_EQ(state.MultiRandomIterations, 2);
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(state.Responses[1], lastSet);
    EXPECT_EQ(lines(readFile(results)).size(), 2u);

    // The next run appends. The last set drawn counts as changed, as a generated set does; No
    // lets it go. The results dialog starts with the results file chosen before.
    dialogs.answer(Answer::No);
    dialogs.pickFile(results);
    ASSERT_TRUE(runMenu(QStringLiteral("5"), QStringLiteral("1")));
    EXPECT_EQ(lines(readFile(results)).size(), 3u);
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[1].fileName, results);
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(MultiRandomTest, ResultsDialogDoesNotOfferTheResponseFile) {
    acceptDigits();
    typeResponses({"1", "2", "3"});
    const QString responses = path("participant.txt");
    dialogs.pickFile(responses);
    window->mnuSaveResp->trigger();
    dialogs.clear();
    dialogs.cancelFile();
    ASSERT_TRUE(runMenu(QStringLiteral("10"), QStringLiteral("1")));
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(dialogs.fileRequests[0].fileName.isEmpty());
}

TEST_F(MultiRandomTest, CancelledSaveDialogLeavesGridAndFileAlone) {
    acceptDigits();
    typeResponses({"7", "8", "9"});
    state.ResponsesChanged = false;
    dialogs.cancelFile();
    ASSERT_TRUE(runMenu(QStringLiteral("10"), QStringLiteral("2")));
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(state.Responses[1], "7");
    EXPECT_EQ(state.Responses[4], "");
    EXPECT_EQ(window->Grid1->text(1, 3), QStringLiteral("9"));
    EXPECT_FALSE(state.ResponsesChanged);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// A run of no sets replaces nothing, so a changed set is not offered for saving either.
TEST_F(MultiRandomTest, NegativeIterationsAskForTheFileThenWriteNothing) {
    acceptDigits();
    typeResponses({"7", "8", "9"});
    dialogs.pickFile(results);
    ASSERT_TRUE(runMenu(QStringLiteral("10"), QStringLiteral("-2")));
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(state.ResponsesChanged);
    EXPECT_FALSE(QFile::exists(results));
    EXPECT_EQ(state.Responses[1], "7");
    EXPECT_EQ(window->txtSize->text(), QStringLiteral("10"));
}

// A changed set is offered for saving before the run replaces it, as Generate does.
TEST_F(MultiRandomTest, ChangedSetIsOfferedForSavingFirst) {
    acceptDigits();
    typeResponses({"7", "8", "9"});
    const ScriptedDialogs::Question asked{
        QStringLiteral("The Response Set has changed.\rSave changes ?"),
        QStringLiteral("Responses Change")};

    dialogs.answer(Answer::Cancel);
    ASSERT_TRUE(runMenu(QStringLiteral("10"), QStringLiteral("2")));
    EXPECT_EQ(dialogs.questions, (std::vector<ScriptedDialogs::Question>{asked}));
    EXPECT_TRUE(dialogs.fileRequests.empty());  // Cancel ends the run before its file dialog
    EXPECT_EQ(state.Responses[1], "7");
    EXPECT_TRUE(state.ResponsesChanged);

    // Yes whose save does not happen (its dialog cancelled) ends the run there too.
    dialogs.clear();
    dialogs.answer(Answer::Yes);
    dialogs.cancelFile();
    ASSERT_TRUE(runMenu(QStringLiteral("10"), QStringLiteral("2")));
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);  // the save's dialog only
    EXPECT_EQ(state.Responses[1], "7");
    EXPECT_TRUE(state.ResponsesChanged);

    // Yes saves the typed set, then the run goes on into the results file.
    dialogs.clear();
    dialogs.answer(Answer::Yes);
    const QString saved = path("participant.txt");
    dialogs.pickFile(saved);
    dialogs.pickFile(results);
    ASSERT_TRUE(runMenu(QStringLiteral("10"), QStringLiteral("2")));
    EXPECT_EQ(dialogs.questions, (std::vector<ScriptedDialogs::Question>{asked}));
    EXPECT_EQ(readFile(saved), "7\t8\t9\t\r\n");
    EXPECT_EQ(lines(readFile(results)).size(), 2u);
    EXPECT_EQ(state.ResponseCount, 10);
}

const Message kNoSuchFile{"No such file or directory  2", "Error", MessageIcon::Warning};

TEST_F(MultiRandomTest, FailedAppendShowsOneMessageAndEndsTheRun) {
    acceptDigits();
    dialogs.pickFile(path("no-such-folder/baseline.txt"));
    watchPointerAtMessages();
    ASSERT_TRUE(runMenu(QStringLiteral("10"), QStringLiteral("3")));
    EXPECT_EQ(dialogs.messages, std::vector<Message>{kNoSuchFile});
    // The box shows the arrow, in a run that keeps the hourglass up, over the set it is about.
    EXPECT_EQ(hourglassAtMessage, std::vector<bool>{false});
    EXPECT_EQ(gridAtMessage, std::vector<bool>{true});
    EXPECT_EQ(state.ResponseCount, 10);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->Status->caption(), QString());
}

// The folder of the results file goes while the run appends to it (as a removed folder, a full
// disk or a file made read-only would): one message, and the lines appended before stay.
TEST_F(MultiRandomTest, AppendFailingDuringTheRunKeepsTheLinesBefore) {
    acceptDigits();
    const QString folderPath = path("study");
    ASSERT_TRUE(QDir().mkpath(folderPath));
    const QString inFolder = QDir(folderPath).filePath(QStringLiteral("baseline.txt"));
    const QString kept = path("kept.txt");
    dialogs.pickFile(inFolder);
    QTimer remover;
    remover.setInterval(1);
    QObject::connect(&remover, &QTimer::timeout, &remover, [&] {
        if (lines(readFile(inFolder)).size() < 2) return;
        remover.stop();
        // A second name for the file (a hard link) keeps what was appended once the folder
        // is gone.
        ASSERT_EQ(
            ::link(QFile::encodeName(inFolder).constData(), QFile::encodeName(kept).constData()),
            0);
        ASSERT_TRUE(QDir(folderPath).removeRecursively());
    });
    remover.start();
    ASSERT_TRUE(runMenu(QStringLiteral("1000"), QStringLiteral("20000")));
    remover.stop();
    EXPECT_EQ(dialogs.messages, std::vector<Message>{kNoSuchFile});
    const std::vector<std::string> before = lines(readFile(kept));
    EXPECT_GE(before.size(), 2u);
    EXPECT_LT(before.size(), 20000u);
    for (const std::string& line : before) EXPECT_EQ(fields(line), 70);
}

// While the run yields, a close, a second menu click and Calculate arrive; none may act before
// the run is over. The close is carried out after the run, with its questions.
TEST_F(MultiRandomTest, CommandsAndClosingAreHeldBackDuringTheRun) {
    prepareRunAndCloseAfterIt();
    int menuClicks = 0;
    bool closedDuringRun = true;
    bool acted = false;
    bool busyDuringRun = false;
    QObject::connect(window->mnuMulti, &QAction::triggered, window.get(), [&] { ++menuClicks; });
    // Each arrives from the event loop on its own, as a click would.
    ASSERT_TRUE(runMenu(QStringLiteral("1000"), QStringLiteral("3000"), [&] {
        acted = true;
        const QCursor* pointer = QApplication::overrideCursor();
        busyDuringRun = pointer && pointer->shape() == Qt::WaitCursor;
        QTimer::singleShot(0, window.get(), [&] {
            window->close();
            closedDuringRun = !window->isVisible();
        });
        QTimer::singleShot(0, window->mnuMulti, &QAction::trigger);
        QTimer::singleShot(0, window->cmdCalculate, &QPushButton::click);
    }));
    ASSERT_TRUE(acted);
    EXPECT_TRUE(busyDuringRun);  // the hourglass, between the sets too
    EXPECT_EQ(menuClicks, 2);    // the second click reached the window and was refused
    EXPECT_EQ(otherModals, 0);   // neither a second dialog nor the results window opened
    EXPECT_FALSE(closedDuringRun);
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(lines(readFile(results)).size(), 3000u);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Results saved successfully."}));
    // After the run the close is carried out: the last set drawn is asked about, after the run's
    // success message, and No lets the window close.
    expectClosedAfterTheRunWithItsQuestion();
}

// The close box pressed during the run: the window system queues the request as it queues clicks
// and keys. It must reach the window while the run goes on, because once the run shows its last
// message the window is blocked and the request would be lost, and it is carried out after the
// run, with its questions.
TEST_F(MultiRandomTest, CloseBoxDuringTheRunIsCarriedOutAfterIt) {
    prepareRunAndCloseAfterIt();
    ASSERT_TRUE(runMenu(QStringLiteral("1000"), QStringLiteral("3000"), [&] {
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window->windowHandle());
    }));
    EXPECT_EQ(lines(readFile(results)).size(), 3000u);  // the run went on to its end
    expectClosedAfterTheRunWithItsQuestion();
    QCoreApplication::processEvents();  // nothing of the request may be left for the next test
}

}  // namespace
}  // namespace sequora::ui::test

// The main window: its design state, the refresh after an alternatives set is accepted, the
// closing prompts, the Calculate command, the response set files with Label2's captions, Empty
// Grid and Generate.

#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include "WindowFixtures.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/frmCreate.h"
#include "ui/frmResults.h"
#include "ui/frmSplash.h"

namespace sequora::ui::test {
namespace {

using MainWindow = MainWindowTest;

// Drives the window through its own widgets and then reads three places: the shared state, the
// grids with their captions, and the questions, messages and file requests the scripted dialogs
// recorded. Replies and file names are queued before the action that uses them, in the order the
// prompts come up. Commands that open a modal window do not return until it closes, so its handler
// is installed with whenModal beforehand. The parameterized suites run one test body over a table
// of replies or inputs, and the RealDialogs tests use the actual dialog class instead of the
// scripted one.
std::vector<std::string> numbers(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

TEST_F(MainWindow, LoadsWithOnlyTheMenuBarAndTheResponseCommandsDisabled) {
    frmMain fresh(state, dialogs, random);
    EXPECT_FALSE(fresh.isEnabled());  // until the splash window is dismissed
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Sequora"));
    EXPECT_EQ(fresh.centralWidget()->size(), QSize(451, 390));  // 6765 x 5850 twips

    struct Entry {
        const char* name;
        const char* caption;
        bool enabled;
    };
    for (const Entry& e :
         {Entry{"mnuSelect", "O&pen/ Define Response Alternatives..", true},
          Entry{"mnuOpenResp", "&Open Response Set ...", false},
          Entry{"mnuSaveResp", "&Save Response Set...", false}, Entry{"mnuExit", "&Exit", true},
          Entry{"mnuCut", "Cu&t", false}, Entry{"mnuCopy", "&Copy", false},
          Entry{"mnuPaste", "&Paste", false}, Entry{"mnuDelete", "&Delete", false},
          Entry{"mnuCompare", "&Compare with Random Sets...", false},
          Entry{"mnuExtended", "&Extended Indices...", false}, Entry{"mnuAbout", "&About", true}}) {
        auto* action = fresh.findChild<QAction*>(QString::fromLatin1(e.name));
        ASSERT_NE(action, nullptr) << e.name;
        EXPECT_EQ(action->text(), QString::fromLatin1(e.caption)) << e.name;
        EXPECT_EQ(action->isEnabled(), e.enabled) << e.name;
    }
    QStringList bar;
    for (QAction* a : fresh.menuBar()->actions())
        if (a->isVisible()) bar.append(a->text());
    // "&Run" stays hidden; "A&nalysis" and "&Task" stand between "&Edit" and "&About".
    EXPECT_EQ(bar, (QStringList{"&File", "&Edit", "A&nalysis", "&Task", "&About"}));
    EXPECT_EQ(fresh.mnuRun->title(), QStringLiteral("&Run"));

    for (const char* panel : {"SSPanel2", "SSPanel1", "Status", "Percent"})
        EXPECT_TRUE(fresh.findChild<QWidget*>(QString::fromLatin1(panel))->isHidden()) << panel;
    EXPECT_EQ(fresh.Label1->text(), QStringLiteral("Response : 1"));
    EXPECT_EQ(fresh.SSFrame1->title(), QStringLiteral("Pseudo-random Set"));
    EXPECT_EQ(fresh.cmdCalculate->text(), QStringLiteral("&Calculate"));
    EXPECT_EQ(fresh.cmdClear->text(), QStringLiteral("&Empty Grid"));
    EXPECT_EQ(fresh.cmdGenerate->text(), QStringLiteral("&Generate"));
    EXPECT_EQ(state.Responses.size(), 1001u);
    EXPECT_FALSE(state.AlternativesDefined || state.GridsLaidOut);
}

TEST_F(MainWindow, RefreshShowsTheSetAndEnablesTheResponseCommands) {
    // Eleven is the smallest count that spills into a second row of ten: item 10 lands at (1, 10)
    // and item 11 at (2, 1).
    accept(numbers(1, 11));
    for (const char* panel : {"SSPanel2", "SSPanel1", "Status", "Percent"})
        EXPECT_TRUE(window->findChild<QWidget*>(QString::fromLatin1(panel))->isVisible()) << panel;
    EXPECT_EQ(window->Grid2->text(1, 10), QStringLiteral("10"));
    EXPECT_EQ(window->Grid2->text(2, 1), QStringLiteral("11"));
    EXPECT_EQ(window->Grid2->text(2, 2), QString());
    // Row 0 and column 0 carry the headings. A row's heading is (row - 1) * 10, so row 100 shows
    // 990 and row 15 shows 140; heading plus column gives the item number, for example 990 + 10 =
    // 1000.
    EXPECT_EQ(window->Grid1->fixedText(0, 1), QStringLiteral("1"));
    EXPECT_EQ(window->Grid1->fixedText(100, 0), QStringLiteral("990"));
    EXPECT_EQ(window->Grid2->fixedText(15, 0), QStringLiteral("140"));
    for (QAction* a : {window->mnuOpenResp, window->mnuSaveResp, window->mnuCut, window->mnuCopy,
                       window->mnuPaste, window->mnuDelete})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Entry can begin at once, because the refresh puts the focus in the response box.
    EXPECT_TRUE(window->Text1->hasFocus());
    EXPECT_TRUE(state.GridsLaidOut);

    // A later, smaller set leaves nothing of the earlier one in the strip; responses stay.
    state.Responses[1] = "kept";
    // Draws the value written straight into the state, so that the check on Grid1 below has
    // something the next refresh could wipe.
    window->editing().showList();
    accept({"x", "y"});
    EXPECT_EQ(window->Grid2->text(1, 2), QStringLiteral("y"));
    EXPECT_EQ(window->Grid2->text(1, 3), QString());
    // This cell held item 11 of the earlier set; it must be blanked although the new set never
    // reaches the second row.
    EXPECT_EQ(window->Grid2->text(2, 1), QString());
    EXPECT_EQ(window->Grid1->text(1, 1), QStringLiteral("kept"));

    // The full set of 150 fills the strip.
    accept(numbers(1, 150));
    // 150 items are exactly 15 rows of 10, so the last one sits in the bottom right cell.
    EXPECT_EQ(window->Grid2->text(15, 10), QStringLiteral("150"));
}

TEST_F(MainWindow, AlternativesWindowClosedWithoutASetChangesNothing) {
    state.AlternativesDefined = false;
    // The timer is started directly and no alternatives window is opened. With the flag false, the
    // window must look the same once the timer has stopped.
    window->Timer1->start();
    // Runs the event loop until the timer is inactive; checking at once would pass before the
    // timer had done anything.
    ASSERT_TRUE(waitFor([this] { return !window->Timer1->isActive(); }));
    EXPECT_TRUE(window->SSPanel1->isHidden());
    EXPECT_FALSE(window->mnuOpenResp->isEnabled());
}

TEST_F(MainWindow, DefiningTheSetInTheAlternativesWindowRefreshesTheStrip) {
    // The handler must be in place before the menu entry is triggered, because trigger does not
    // return while the alternatives window is open.
    whenModal([](QWidget* modal) {
        auto* create = qobject_cast<frmCreate*>(modal);
        ASSERT_NE(create, nullptr);
        // Typing waits until the window's own start-up timer has stopped, so the keys meet a
        // window that has settled.
        waitFor([create] { return !create->Timer1->isActive(); });
        QTest::keyClicks(create->Text1, QStringLiteral("a"));
        // Return stores the entry and leaves the box ready for the next one.
        QTest::keyClick(create->Text1, Qt::Key_Return);
        QTest::keyClicks(create->Text1, QStringLiteral("b"));
        // Escape ends the entry and still takes the text in the box: "b" was never confirmed with
        // Return, yet the set below has two items.
        QTest::keyClick(create->Text1, Qt::Key_Escape);
    });
    window->mnuSelect->trigger();
    // The panel may appear some time after trigger returns, so the test lets the event loop run
    // until it does.
    ASSERT_TRUE(waitFor([this] { return window->SSPanel2->isVisible(); }));
    EXPECT_EQ(state.AlternativeCount, 2);
    // A set typed by hand counts as unsaved, which is what later makes the window ask about it on
    // closing.
    EXPECT_TRUE(state.AlternativesChanged);
    EXPECT_EQ(window->Grid2->text(1, 1), QStringLiteral("a"));
    EXPECT_EQ(window->Grid2->text(1, 2), QStringLiteral("b"));
}

TEST_F(MainWindow, RunMenuEnablesItsEntryOnlyWithAnAcceptedSet) {
    // The Run menu is hidden from the bar, so the signal is emitted by hand. The entry's state is
    // worked out at this moment, which is why the signal must be sent again after the flag
    // changes.
    emit window->mnuRun->aboutToShow();
    EXPECT_FALSE(window->mnuMulti->isEnabled());
    state.AlternativesDefined = true;
    emit window->mnuRun->aboutToShow();
    EXPECT_TRUE(window->mnuMulti->isEnabled());
}

TEST_F(MainWindow, AboutShowsTheSplashWindowModally) {
    bool shown = false;
    whenModal([&shown](QWidget* modal) {
        auto* splash = qobject_cast<frmSplash*>(modal);
        // The null check comes first, so a modal window of another type leaves shown false instead
        // of crashing the test.
        shown = splash != nullptr && splash->cmdOK->isVisible();
        // Without this click the splash window would stay open and trigger below would not return.
        if (splash) splash->cmdOK->click();
    });
    window->mnuAbout->trigger();
    EXPECT_TRUE(shown);
    // At start-up the main window is disabled until the splash window goes; showing the same
    // window through About must not leave it disabled.
    EXPECT_TRUE(window->isEnabled());
}

// ------------------------------------------------------------------------------------------
// Closing

const QString kResponsesQuestion = QStringLiteral("The Response Set has changed.\rSave changes ? ");
// This text has no space after the question mark, while the responses question asked on closing
// has one. The tests compare whole strings, so that space matters.
const QString kAlternativesQuestion =
    QStringLiteral("The Response Alternatives Set has changed.\rSave changes ?");

struct CloseCase {
    const char* name;
    bool responsesChanged;
    bool alternativesChanged;
    // Queued before the close, one reply for each question expected, in the order the questions
    // come.
    std::vector<Answer> answers;
    // Compared as a whole list, so a missing, extra or swapped question fails the case; an empty
    // list means that nothing may be asked.
    QStringList titlesAsked;
    bool closes;
};

class ClosingTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> {};

// Sets the two change flags directly, queues the replies and closes the window, then compares the
// recorded questions with the row. The replies are No and Cancel only, so no save is involved.
TEST_P(ClosingTest, AsksInOrderAndCancelKeepsTheWindow) {
    const CloseCase& c = GetParam();
    acceptDigits();
    // Set after the digits have been accepted, so that nothing done while accepting a set can
    // alter the flags under test.
    state.ResponsesChanged = c.responsesChanged;
    state.AlternativesChanged = c.alternativesChanged;
    for (Answer a : c.answers) dialogs.answer(a);
    // QWidget::close returns false when the close event is ignored, so the result tells directly
    // whether the window agreed to go.
    EXPECT_EQ(window->close(), c.closes);
    QStringList titles;
    for (const auto& q : dialogs.questions) {
        titles.append(q.title);
        // The title decides which text is expected, so a question shown with the other one's text
        // is caught as well.
        EXPECT_EQ(q.text, q.title == QStringLiteral("Responses Change") ? kResponsesQuestion
                                                                        : kAlternativesQuestion);
    }
    EXPECT_EQ(titles, c.titlesAsked);
    EXPECT_EQ(window->isVisible(), !c.closes);
}

// Either Cancel keeps the window open, and a Cancel at the first question does not skip the
// second. In CancelFirstStillAsksSecond the later No does not undo the earlier Cancel.
INSTANTIATE_TEST_SUITE_P(
    Prompts, ClosingTest,
    ::testing::Values(
        CloseCase{"NothingChanged", false, false, {}, {}, true},
        CloseCase{
            "OnlyAlternatives", false, true, {Answer::No}, {"Response Alternatives Change"}, true},
        CloseCase{"BothNo",
                  true,
                  true,
                  {Answer::No, Answer::No},
                  {"Responses Change", "Response Alternatives Change"},
                  true},
        CloseCase{"CancelFirstStillAsksSecond",
                  true,
                  true,
                  {Answer::Cancel, Answer::No},
                  {"Responses Change", "Response Alternatives Change"},
                  false},
        CloseCase{"CancelSecond",
                  true,
                  true,
                  {Answer::No, Answer::Cancel},
                  {"Responses Change", "Response Alternatives Change"},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, YesAtTheClosingPromptsSavesBothSets) {
    acceptDigits();
    // Typing sets the responses' change flag by itself; the alternatives' flag has to be raised by
    // hand on the next line.
    typeResponses({"1", "2"});
    state.AlternativesChanged = true;
    // The script follows the run of prompts: question, file dialog, question, file dialog. The
    // responses come first.
    dialogs.answer(Answer::Yes);
    dialogs.pickFile(path("responses.txt"));
    dialogs.answer(Answer::Yes);
    dialogs.pickFile(path("alternatives.txt"));
    EXPECT_TRUE(window->close());
    // Each item is followed by a tab, the last one included, and the line ends with a carriage
    // return and a line feed.
    EXPECT_EQ(readFile(path("responses.txt")), "1\t2\t\r\n");
    EXPECT_EQ(readFile(path("alternatives.txt")), "0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t\r\n");
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    // One file dialog for the window: it starts with the name chosen last.
    FileDialogRequest expected =
        FileDialogRequest::save(QStringLiteral("Save Response Alternatives File"),
                                QStringLiteral("Text files (*.txt)|*.txt"), 2054);
    expected.fileName = path("responses.txt");
    EXPECT_EQ(dialogs.fileRequests[1], expected);
    // Each successful save clears its own flag.
    EXPECT_FALSE(state.ResponsesChanged || state.AlternativesChanged);
}

// ------------------------------------------------------------------------------------------
// The save questions: only a save that happened lets the command replace the set

enum class ResponseCommand { Close, EmptyGrid, Generate, Open };

// The switch has no default, so a compiler that checks enum switches can point out an enumerator
// added without a name. The final return is reached only by a value outside the enum.
const char* commandName(ResponseCommand command) {
    switch (command) {
        case ResponseCommand::Close:
            return "Close";
        case ResponseCommand::EmptyGrid:
            return "EmptyGrid";
        case ResponseCommand::Generate:
            return "Generate";
        case ResponseCommand::Open:
            return "Open";
    }
    return "";
}

// Each test gets one command paired with one reply, so the rule about saving first is checked in
// the same way for every command that would drop the set.
class SaveQuestionTest : public MainWindowTest,
                         public ::testing::WithParamInterface<std::tuple<ResponseCommand, Reply>> {
};

TEST_P(SaveQuestionTest, OnlyASaveThatHappenedLetsTheCommandReplaceTheSet) {
    const auto [command, reply] = GetParam();
    acceptDigits();
    std::vector<std::string> typed{"1", "2", "3"};
    // The gap is at position 2, with a filled position after it; a missing tail would merely be a
    // shorter set.
    if (reply == Reply::YesGap) typed = {"1", "", "3"};
    if (reply == Reply::YesEmptySet) typed = {""};  // Enter alone marks the set changed
    typeResponses(typed);
    const QString saved = path("set.txt");
    // Two paths are passed, one that can be written and one in a folder that does not exist, so
    // that a failing write can be staged.
    script(dialogs, reply, saved, path("no-such-folder/set.txt"));
    const QString other = path("other.txt");
    writeFile(other, "7 8 9");
    // The file to open is queued only when the command gets as far as its Open dialog. A stopped
    // command must not ask for it, which the count of file requests checks below.
    if (command == ResponseCommand::Open && goesOn(reply)) dialogs.pickFile(other);

    switch (command) {
        case ResponseCommand::Close:
            window->close();
            break;
        case ResponseCommand::EmptyGrid:
            window->cmdClear->click();
            break;
        case ResponseCommand::Generate:
            // Generate needs a valid sample size; without one the test would end in a size message
            // and not in a new set.
            window->txtSize->setText(QStringLiteral("10"));
            window->cmdGenerate->click();
            break;
        case ResponseCommand::Open:
            window->mnuOpenResp->trigger();
            break;
    }

    // One question is expected on Close too, because accepting the digits alone does not mark the
    // alternatives as changed.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].title, QStringLiteral("Responses Change"));
    // Only the closing question ends with a space; the other three commands share the text without
    // it.
    EXPECT_EQ(dialogs.questions[0].text,
              command == ResponseCommand::Close
                  ? QStringLiteral("The Response Set has changed.\rSave changes ? ")
                  : QStringLiteral("The Response Set has changed.\rSave changes ?"));
    // readFile returns "<missing>" for a file that is not there, so all replies but YesWritten
    // must leave no file at all, not even an empty one.
    EXPECT_EQ(readFile(saved), reply == Reply::YesWritten ? "1\t2\t3\t\r\n" : "<missing>");
    // The checks in this branch read typed[0] to typed[2], so a reply that stops the command must
    // come with three typed entries. The single-entry list goes with a reply that goes on.
    if (!goesOn(reply)) {
        // Stopped as by Cancel: the set, its grid and its flag as they were, no Open dialog.
        EXPECT_EQ(
            std::vector<std::string>(state.Responses.begin() + 1, state.Responses.begin() + 5),
            (std::vector<std::string>{typed[0], typed[1], typed[2], ""}));
        // Position 3 holds "3" both in the plain set and in the one with a gap, so one check
        // serves every reply that stops the command.
        EXPECT_EQ(cell(1, 3), QStringLiteral("3"));
        EXPECT_TRUE(state.ResponsesChanged);
        EXPECT_TRUE(window->isVisible());
        // Only a cancelled dialog and a failed write get as far as a file dialog. Cancel stops at
        // the question, and a gap stops the save before a name is asked for.
        EXPECT_EQ(dialogs.fileRequests.size(),
                  reply == Reply::YesCancelledDialog || reply == Reply::YesWriteFails ? 1u : 0u);
        return;
    }
    switch (command) {
        case ResponseCommand::Close:
            EXPECT_FALSE(window->isVisible());
            break;
        case ResponseCommand::EmptyGrid:
            EXPECT_EQ(state.Responses[1], "");
            EXPECT_FALSE(state.ResponsesChanged);
            break;
        case ResponseCommand::Generate:
            // Three responses at most were typed, so a filled slot 10 can only come from the new
            // set of ten.
            EXPECT_FALSE(state.Responses[10].empty());
            EXPECT_TRUE(state.ResponsesChanged);  // a generated set counts as unsaved
            break;
        case ResponseCommand::Open:
            // The file holds "7 8 9", so positions 1 and 3 show that its items replaced the typed
            // 1 and 3.
            EXPECT_EQ(state.Responses[1], "7");
            EXPECT_EQ(state.Responses[3], "9");
            EXPECT_FALSE(state.ResponsesChanged);
            // The question comes before the Open dialog, which follows the save's.
            EXPECT_EQ(dialogs.fileRequests.back().title, QStringLiteral("Open Response File"));
            break;
    }
}

// Four commands times seven replies give 28 tests.
INSTANTIATE_TEST_SUITE_P(
    Commands, SaveQuestionTest,
    ::testing::Combine(::testing::Values(ResponseCommand::Close, ResponseCommand::EmptyGrid,
                                         ResponseCommand::Generate, ResponseCommand::Open),
                       ::testing::Values(Reply::Cancel, Reply::No, Reply::YesCancelledDialog,
                                         Reply::YesGap, Reply::YesWriteFails, Reply::YesWritten,
                                         Reply::YesEmptySet)),
    [](const auto& info) {
        // The test name is the command's name followed by the reply's. commandName gives a plain
        // character pointer, so the sum compiles only because replyName gives a string object.
        return commandName(std::get<0>(info.param)) + replyName(std::get<1>(info.param));
    });

// The second closing question, about the accepted alternatives (which cannot hold a gap).
struct AlternativesCloseCase {
    const char* name;
    Reply reply;
    // Chooses between an accepted set with no items and the set a, b.
    bool emptySet;
    bool closes;
};

class AlternativesCloseTest : public MainWindowTest,
                              public ::testing::WithParamInterface<AlternativesCloseCase> {};

TEST_P(AlternativesCloseTest, OnlyASaveThatHappenedLetsTheWindowClose) {
    const AlternativesCloseCase& c = GetParam();
    if (c.emptySet)
        accept({});
    else
        accept({"a", "b"});
    // Raised by hand after accepting, for the empty set too, because only a changed set leads to
    // the question.
    state.AlternativesChanged = true;
    script(dialogs, c.reply, path("alternatives.txt"), path("no-such-folder/alternatives.txt"));
    EXPECT_EQ(window->close(), c.closes);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].title, QStringLiteral("Response Alternatives Change"));
    // The flag falls exactly when the window may close. That includes the empty set, where Yes
    // writes no file.
    EXPECT_EQ(state.AlternativesChanged, !c.closes);
    EXPECT_EQ(readFile(path("alternatives.txt")),
              c.reply == Reply::YesWritten ? "a\tb\t\r\n" : "<missing>");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AlternativesCloseTest,
    ::testing::Values(AlternativesCloseCase{"YesCancelledDialog", Reply::YesCancelledDialog, false,
                                            false},
                      AlternativesCloseCase{"YesWriteFails", Reply::YesWriteFails, false, false},
                      AlternativesCloseCase{"YesWritten", Reply::YesWritten, false, true},
                      // An empty set has nothing to lose: Yes writes nothing and the window closes.
                      AlternativesCloseCase{"YesEmptySet", Reply::YesEmptySet, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A response set whose save did not happen keeps the window, and the alternatives are still
// asked about, as after Cancel.
TEST_F(MainWindow, FailedResponsesSaveStillAsksAboutTheAlternatives) {
    acceptDigits();
    typeResponses({"1"});
    state.AlternativesChanged = true;
    dialogs.answer(Answer::Yes);
    // Cancels the file dialog of the first save, so the responses stay unsaved although the
    // question was answered with Yes.
    dialogs.cancelFile();
    dialogs.answer(Answer::Yes);
    dialogs.pickFile(path("alternatives.txt"));
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_TRUE(state.ResponsesChanged);
    // The second save counts even though the window stays open, so only the responses are still
    // marked as changed.
    EXPECT_FALSE(state.AlternativesChanged);
    EXPECT_EQ(readFile(path("alternatives.txt")), "0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t\r\n");
}

// ------------------------------------------------------------------------------------------
// Calculate

TEST_F(MainWindow, CalculateRefusesTooFewAlternativesWithoutMovingTheFocus) {
    // One item is just below the minimum of two. No responses are entered either, so the message
    // also shows that the alternatives are checked first.
    accept({"1"});
    // click() does not move the focus itself, so a focus that has left this box would have been
    // moved by the command.
    window->txtSize->setFocus();
    window->cmdCalculate->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (Message{"Response Alternatives set must contain at least 2 alternatives",
                       "Invalid set", MessageIcon::Warning}));
    EXPECT_TRUE(window->txtSize->hasFocus());
}

TEST_F(MainWindow, EnterPressesTheFocusedButton) {
    acceptDigits();
    window->cmdCalculate->setFocus();
    // A Qt push button outside a dialog normally answers to the space bar, so Return needs
    // handling of its own.
    QTest::keyClick(window->cmdCalculate, Qt::Key_Return);
    // With nothing typed, this message is the sign that the key really ran Calculate.
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"You must enter some responses"});
}

TEST_F(MainWindow, CalculateRefusesAGapOrAnEmptySet) {
    acceptDigits();
    window->cmdCalculate->click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"You must enter some responses"});
    // Positions 5 to 8 are empty and 9 is filled. The first empty one is reported, hence 5; the
    // empty places after the last response are no gap.
    typeResponses({"1", "2", "3", "4", "", "", "", "", "9"});
    window->txtSize->setFocus();
    window->cmdCalculate->click();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    // Here the title is "Gap found", while the save command writes "Gap Found". The whole message
    // is compared, so the two must not be merged carelessly.
    EXPECT_EQ(dialogs.messages[1],
              (Message{"Element  5 is empty", "Gap found", MessageIcon::Warning}));
    // Unlike the check for too few alternatives, the gap check moves the focus to the response
    // box, where the entry can be completed.
    EXPECT_TRUE(window->Text1->hasFocus());
}

TEST_F(MainWindow, CalculateOpensTheResultsWindowModallyAndResetsThePanels) {
    acceptDigits();
    typeResponses(numbers(0, 9));
    QString shownN;
    whenModal([&shownN](QWidget* modal) {
        auto* results = qobject_cast<frmResults*>(modal);
        ASSERT_NE(results, nullptr);
        // Read while the results window is open; the text is copied because the window may be gone
        // once the command returns.
        shownN = results->Label1->text();
        results->close();
    });
    // Returns only after the handler has closed the results window, so the checks below see the
    // state after the whole command.
    window->cmdCalculate->click();
    EXPECT_EQ(shownN, QStringLiteral("10"));
    EXPECT_EQ(state.ResponseCount, 10);
    EXPECT_EQ(window->Status->caption(), QString());
    EXPECT_FALSE(window->Percent->isProgressVisible());
    EXPECT_EQ(window->Percent->percent(), 0.0f);
    // Override cursors are stacked in Qt, so null means that each one set during the calculation
    // was also restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The headless platform does not hand activation back after the modal window; the window's
    // own focus widget is what the user gets when it is active again.
    EXPECT_EQ(window->focusWidget(), window->Text1);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindow, ClosingIsRefusedWhileTheCommandRuns) {
    acceptDigits();
    typeResponses(numbers(0, 9));
    // With the flag cleared, the last close of this test asks nothing, and no reply has to be
    // queued for it.
    state.ResponsesChanged = false;
    // The close arrives while the checks yield to the event loop or while the results window is
    // open: either way the command is still on the stack, and the window must stay.
    QTimer::singleShot(0, window.get(), &QWidget::close);
    // Closes the results window so that the click below can return.
    whenModal([](QWidget* modal) { modal->close(); });
    window->cmdCalculate->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->close());  // afterwards it closes as usual
}

TEST_F(MainWindow, CalculateReportsAResponseThatIsNoAlternative) {
    acceptDigits();
    // The second entry ends in a space. Responses are matched exactly, without trimming, so "7 "
    // is not the alternative "7".
    typeResponses({"1", "7 "});
    window->cmdCalculate->click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Response  2 is not valid"});
}

// ------------------------------------------------------------------------------------------
// Response set files

TEST_F(MainWindow, OpenLoadsTheResponsesAndNamesTheFile) {
    acceptDigits();
    const QString name = path("set.txt");
    // Commas, spaces, a CR LF pair and a lone CR all separate items, and neighbouring separators
    // count as one: "1, 2" gives two items with no empty one between.
    writeFile(name, "1, 2 3\r\n4,5\r\n6 7\r8,9\r\n");
    // 31 responses reach row 4, column 1, since (31 - 1) / 10 + 1 = 4. That is the cell checked
    // for leftovers after the file is loaded.
    typeResponses(numbers(0, 30));
    dialogs.answer(Answer::No);  // the typed set may go
    dialogs.pickFile(name);
    window->mnuOpenResp->trigger();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0],
              FileDialogRequest::open(
                  QStringLiteral("Open Response File"),
                  QStringLiteral("Text files (*.txt)|*.txt|All Files (*.*)|*.*"), 4100));
    // Covers slots 1 to 10: the nine items of the file and the first slot after them, which must
    // have been emptied.
    EXPECT_EQ(std::vector<std::string>(state.Responses.begin() + 1, state.Responses.begin() + 11),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", ""}));
    EXPECT_EQ(cell(1, 9), QStringLiteral("9"));
    EXPECT_EQ(cell(4, 1), QString());  // the earlier responses are gone
    EXPECT_EQ(window->Label2->text(),
              QStringLiteral("Responses  ' ") + name + QStringLiteral(" '"));
    // A set just read from a file has nothing unsaved, although a changed set was there before.
    EXPECT_FALSE(state.ResponsesChanged);
    EXPECT_EQ(window->Grid1->currentRow(), 1);
    EXPECT_EQ(window->Grid1->currentColumn(), 1);
    EXPECT_EQ(window->Text1->text(), QStringLiteral("1"));
    // After moving in the grid the caption has two spaces before the number; the design text has
    // one.
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Response :  1"));

    // A double click on the grid is the same command, starting with the last name.
    dialogs.cancelFile();
    // The loaded set is unchanged, so no question comes first and the only prompt is the file
    // dialog, for which the cancel is queued above.
    emit window->Grid1->doubleClicked();
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[1].fileName, name);
}

TEST(RealDialogs, ShowTheFiltersAndTextsAsTheUserReadsThem) {
    // "All Files" must list every file, also one without a dot in its name.
    EXPECT_EQ(qtNameFilters(QStringLiteral("Text files (*.txt)|*.txt|All Files (*.*)|*.*")),
              (QStringList{"Text files (*.txt)", "All Files (*)"}));
    // A label without its pattern in brackets gets the pattern added, because Qt takes the pattern
    // from the brackets.
    EXPECT_EQ(qtNameFilters(QStringLiteral("Text files|*.txt")), QStringList{"Text files (*.txt)"});
    EXPECT_EQ(
        WidgetDialogs::displayText(QStringLiteral("The Response Set has changed.\rSave changes ?")),
        QStringLiteral("The Response Set has changed.\nSave changes ?"));
    // An empty title falls back to the program's name.
    EXPECT_EQ(WidgetDialogs::windowTitle(""), QStringLiteral("Sequora"));
    EXPECT_EQ(WidgetDialogs::windowTitle("Gap Found"), QStringLiteral("Gap Found"));
}

// The real save dialog does not take a name in a folder that does not exist: it says so and asks
// again, so a results file run never starts on a path that every append would refuse.
TEST(RealDialogs, SaveDialogAsksAgainForANameInAFolderThatDoesNotExist) {
    QTemporaryDir folder;
    const QString missing = QDir(folder.path()).filePath(QStringLiteral("no-such-folder/r.txt"));
    const QString good = QDir(folder.path()).filePath(QStringLiteral("r.txt"));
    WidgetDialogs dialogs;
    std::vector<QString> shown;  // "file dialog" or the warning's text, in the order they came
    QTimer poll;
    poll.setInterval(2);
    // chooseFile blocks below, so this timer plays the user: it fires inside the dialogs' event
    // loops and handles whichever modal window is up.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            // This is the object name of the edit field in Qt's own file dialog; a native system
            // dialog would not be found this way.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // A way out: if the field is missing or the dialogs keep coming back, rejecting ends
            // the loop and the test fails instead of hanging.
            if (!name || shown.size() > 4) {
                files->reject();
                return;
            }
            // The list is still empty at the first dialog only, so the bad path is typed once and
            // the good one from then on.
            name->setText(shown.empty() ? missing : good);
            // Recorded before Return is pressed, so that the entry stands ahead of anything the
            // key brings up.
            shown.push_back(QStringLiteral("file dialog"));
            QTest::keyClick(name, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown.push_back(box->text());
            box->accept();
        }
    });
    poll.start();
    const std::optional<QString> chosen = dialogs.chooseFile(FileDialogRequest::save(
        QStringLiteral("Save to Result File"), QStringLiteral("Text files (*.txt)|*.txt"), 2052));
    poll.stop();
    // A cancelled dialog gives no value; the empty string then makes the comparison fail with a
    // readable message.
    EXPECT_EQ(chosen.value_or(QString()).toStdString(), good.toStdString());
    // The expected run is the dialog with the bad path, the warning, and the dialog with the good
    // path.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], QStringLiteral("file dialog"));
    EXPECT_TRUE(shown[1].contains(QStringLiteral("This folder does not exist.")))
        << shown[1].toStdString();
    EXPECT_EQ(shown[2], QStringLiteral("file dialog"));
    // The refused folder must not have been created on the way.
    EXPECT_FALSE(QDir(QFileInfo(missing).path()).exists());
}

TEST_F(MainWindow, OpenOfTooManyItemsKeepsTheFirstThousand) {
    acceptDigits();
    std::string items;
    // Item i is its last digit: item 1000 is "0" and item 1001 is "1". A "0" in slot 1000
    // therefore shows that the extra item did not overwrite the last one kept.
    for (int i = 1; i <= 1001; ++i) items += std::to_string(i % 10) + " ";
    writeFile(path("many.txt"), items);
    dialogs.pickFile(path("many.txt"));
    window->mnuOpenResp->trigger();
    EXPECT_EQ(state.Responses[1000], "0");
    EXPECT_EQ(cell(100, 10), QStringLiteral("0"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Error");
    // The caption does not take the file's name, since the grid does not hold the whole file.
    EXPECT_EQ(window->Label2->text(), QStringLiteral("Responses"));
}

TEST_F(MainWindow, SaveWritesTheResponsesAndNamesTheFile) {
    acceptDigits();
    typeResponses({"1", "2", "3"});
    const QString name = path("out.txt");
    dialogs.pickFile(name);
    window->mnuSaveResp->trigger();
    EXPECT_EQ(readFile(name), "1\t2\t3\t\r\n");
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0],
              FileDialogRequest::save(QStringLiteral("Save Response File"),
                                      QStringLiteral("Text files (*.txt)|*.txt"), 2054));
    // After a save the caption has a dash before the name; after opening a file it has a second
    // space instead.
    EXPECT_EQ(window->Label2->text(),
              QStringLiteral("Responses - ' ") + name + QStringLiteral(" '"));
    EXPECT_FALSE(state.ResponsesChanged);
    EXPECT_EQ(state.ResponseCount, 3);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (Message{"File saved successfully.", "Success", MessageIcon::Information}));
}

TEST_F(MainWindow, SaveOfAGapOrAnEmptyGridWritesNothing) {
    acceptDigits();
    // An empty grid is passed over in silence, without even a message, whereas a gap is reported.
    window->mnuSaveResp->trigger();
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_TRUE(dialogs.messages.empty());

    typeResponses({"1", "2", "3", "4", "", "6"});
    window->mnuSaveResp->trigger();
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_EQ(dialogs.messages.at(0),
              (Message{"Element  5 is empty", "Gap Found", MessageIcon::Warning}));
    EXPECT_TRUE(state.AlternativesDefined);  // Paste stays available
}

TEST_F(MainWindow, FailedSaveKeepsTheCaptionAndTheChange) {
    acceptDigits();
    typeResponses({"1"});
    // The folder does not exist, so the name is accepted by the scripted dialog and the write
    // itself fails.
    dialogs.pickFile(path("no/such/folder/out.txt"));
    window->mnuSaveResp->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(dialogs.messages[0].title, "Sequora");
    EXPECT_EQ(window->Label2->text(), QStringLiteral("Responses"));
    // The set stays marked as changed, so the user is still asked before it is replaced.
    EXPECT_TRUE(state.ResponsesChanged);
    EXPECT_EQ(window->Status->caption(), QString());
}

// ------------------------------------------------------------------------------------------
// Empty Grid

TEST_F(MainWindow, EmptyGridAsksAboutAChangedSetFirst) {
    acceptDigits();
    typeResponses({"1", "2"});
    dialogs.answer(Answer::Cancel);
    window->cmdClear->click();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(
        dialogs.questions[0],
        (ScriptedDialogs::Question{QStringLiteral("The Response Set has changed.\rSave changes ?"),
                                   QStringLiteral("Responses Change")}));
    EXPECT_EQ(state.Responses[2], "2");
    EXPECT_TRUE(state.ResponsesChanged);

    // Gives the caption a file name, so that its return to the plain text can be seen.
    window->Label2->setText(QStringLiteral("Responses  ' x '"));
    dialogs.answer(Answer::No);
    window->cmdClear->click();
    EXPECT_EQ(state.Responses[1], "");
    EXPECT_EQ(cell(1, 2), QString());
    EXPECT_EQ(window->Label2->text(), QStringLiteral("Responses"));
    EXPECT_FALSE(state.ResponsesChanged);
    EXPECT_EQ(window->Grid1->topRow(), 1);

    // Unchanged: no question at all.
    window->cmdClear->click();
    // Still the two questions from before: emptying the grid cleared the change flag, so this
    // third click asks nothing.
    EXPECT_EQ(dialogs.questions.size(), 2u);
}

// ------------------------------------------------------------------------------------------
// Generate

struct SizeCase {
    const char* name;
    // Put into the box as text, so a case can hold something that is not a number.
    const char* size;
    const char* message;  // nullptr: accepted
    // The number of slots that must be filled; unused when a message is expected.
    int generated;
};

class GenerateSizeTest : public MainWindowTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(GenerateSizeTest, ChecksTheSizeThenFillsTheGrid) {
    const SizeCase& c = GetParam();
    accept({"a", "b"});
    window->txtSize->setText(QString::fromLatin1(c.size));
    window->cmdGenerate->click();
    if (c.message) {
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], (Message{c.message, "Error", MessageIcon::Warning}));
        EXPECT_TRUE(window->txtSize->hasFocus());
        // A refused size must leave the set and its flag untouched.
        EXPECT_EQ(state.Responses[1], "");
        EXPECT_FALSE(state.ResponsesChanged);
        return;
    }
    EXPECT_TRUE(dialogs.messages.empty());
    for (int i = 1; i <= c.generated; ++i)
        ASSERT_TRUE(state.Responses[i] == "a" || state.Responses[i] == "b") << i;
    // The slot after the last one must be empty. For 1000 there is no such slot, as the vector
    // ends at index 1000.
    if (c.generated < 1000) {
        EXPECT_EQ(state.Responses[c.generated + 1], "");
    }
    // Counted from zero to find the cell: 1000 gives 999, so row 100 and column 10; 10 gives 9, so
    // row 1 and column 10.
    const int last = c.generated - 1;
    EXPECT_EQ(cell(last / 10 + 1, last % 10 + 1),
              QString::fromStdString(state.Responses[c.generated]));
    EXPECT_TRUE(state.ResponsesChanged);
    // Filling the grid must not leave the cursor or the scroll position at its end.
    EXPECT_EQ(window->Grid1->currentRow(), 1);
    EXPECT_EQ(window->Grid1->topRow(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, GenerateSizeTest,
    ::testing::Values(SizeCase{"Empty", "", "Sample Size must be entered", 0},
                      SizeCase{"Zero", "0", "Sample Size must be greater than zero", 0},
                      SizeCase{"Negative", "-5", "Sample Size must be greater than zero", 0},
                      SizeCase{"NotANumber", "abc", "Sample Size must be a whole number", 0},
                      SizeCase{"TooLarge", "1001", "Maximum Sample size of  1000", 0},
                      SizeCase{"Largest", "1000", nullptr, 1000},
                      SizeCase{"BlanksAround", " 10 ", nullptr, 10},
                      SizeCase{"Fraction", "10.7", "Sample Size must be a whole number", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, GenerateNeedsTwoAlternatives) {
    accept({"a"});
    window->txtSize->setText(QStringLiteral("10"));
    window->cmdGenerate->click();
    EXPECT_EQ(dialogs.messages.at(0),
              (Message{"Response Alternatives set must contain at least 2 alternatives",
                       "Invalid set", MessageIcon::Warning}));
    EXPECT_EQ(state.Responses[1], "");
}

TEST_F(MainWindow, GenerateReplacesTheWholeSetAndResetsTheCaption) {
    acceptDigits();
    // A long set comes first, so that a short one drawn later has many old entries to clear.
    window->txtSize->setText(QStringLiteral("900"));
    window->cmdGenerate->click();
    EXPECT_FALSE(state.Responses[900].empty());
    window->Label2->setText(QStringLiteral("Responses - ' x '"));

    // A changed set: Cancel leaves everything as it was ...
    window->txtSize->setText(QStringLiteral("5"));
    // Kept for comparison, because the drawn value is random and cannot be written into the test.
    const std::string before = state.Responses[900];
    dialogs.answer(Answer::Cancel);
    window->cmdGenerate->click();
    EXPECT_EQ(state.Responses[900], before);
    EXPECT_TRUE(state.ResponsesChanged);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text,
              QStringLiteral("The Response Set has changed.\rSave changes ?"));

    // ... No draws the new set of five, and nothing of the old one stays.
    dialogs.answer(Answer::No);
    window->cmdGenerate->click();
    EXPECT_FALSE(state.Responses[5].empty());
    // Slot 6 is the first after the new set and slot 900 the last of the old one; both must be
    // empty, as must the old one's last cell at row 90, column 10.
    EXPECT_EQ(state.Responses[6], "");
    EXPECT_EQ(state.Responses[900], "");
    EXPECT_EQ(cell(90, 10), QString());
    EXPECT_EQ(window->Label2->text(), QStringLiteral("Responses"));
    // The progress display must be cleared again once the set has been drawn.
    EXPECT_EQ(window->Status->caption(), QString());
    EXPECT_FALSE(window->Percent->isProgressVisible());
}

}  // namespace
}  // namespace sequora::ui::test

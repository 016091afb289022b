// The print options dialog, and the printout started from "Printout..." of the results window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include "core/SharedState.h"
#include "tests/support/ui/RecordingPrintSurface.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/frmPrint.h"
#include "ui/frmResults.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/Panels.h"
#include "ui/platform/PrintSurface.h"
#include "ui/platform/Twips.h"

using sequora::Message;
using sequora::MessageIcon;
using sequora::SharedState;
using sequora::ui::frmPrint;
using sequora::ui::frmResults;
using sequora::ui::RecordingPrintSurface;
using sequora::ui::ScriptedDialogs;
using sequora::ui::twipsRect;
using sequora::ui::twipsToPixels;

namespace {

// The state and the scripted dialogs live here, outside the dialogs that tests create as locals. A
// test can therefore read what a dialog wrote after it closed, and open a second one on the same
// state.
class frmPrintTest : public testing::Test {
protected:
    // Uses show() rather than exec(), so the call returns at once and the test itself drives the
    // widgets. The caller owns the dialog.
    std::unique_ptr<frmPrint> open() {
        auto dialog = std::make_unique<frmPrint>(state, dialogs);
        dialog->show();
        return dialog;
    }
    // Counts what the boxes show, while flagsSet() counts what the state holds. Checking both
    // proves that the two agree.
    int ticked(const frmPrint& dialog) const {
        int count = 0;
        for (QCheckBox* box : dialog.Check1) count += box->isChecked() ? 1 : 0;
        return count;
    }
    // Only -1 counts as set. A flag stored as 1 would be missed, so the totals also check the
    // value that is written.
    int flagsSet() const {
        int count = 0;
        for (std::int16_t flag : state.PrintSelection) count += flag == -1 ? 1 : 0;
        return count;
    }
    // The qualified name is needed: inside the class a plain messageTexts would find this member
    // and hide the fixture function.
    std::vector<std::string> messageTexts() const {
        return sequora::ui::test::messageTexts(dialogs);
    }

    SharedState state;
    ScriptedDialogs dialogs;
};

// Expected place of one measure box, in twips relative to the dialog. The index is both the slot
// in Check1 and the box's "index" property.
struct BoxPlace {
    int index;
    const char* caption;
    int left;
    int top;
};

}  // namespace

TEST_F(frmPrintTest, WindowAndMeasureBoxesStandAsDesigned) {
    auto dialog = open();
    EXPECT_TRUE(dialog->windowTitle().isEmpty());
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_EQ(dialog->size(), QSize(twipsToPixels(5295), twipsToPixels(4935)));
    // Rows follow the screen, not the index: box 16 stands between 11 and 12. Both columns start
    // at 1560 and step by 300 twips, which gives 8 boxes on the left (down to 3660) and 9 on the
    // right (down to 3960).
    const BoxPlace places[] = {
        {0, "Sample size", 420, 1560},
        {1, "R", 420, 1860},
        {2, "Evans' RNG", 420, 2160},
        {3, "NSQ", 420, 2460},
        {4, "RNG2", 420, 2760},
        {5, "TPI", 420, 3060},
        {6, "Runs", 420, 3360},
        {7, "Coupon", 420, 3660},
        {8, "Adjacency", 2880, 1560},
        {9, "Response Frequencies", 2880, 1860},
        {10, "First Order Differences", 2880, 2160},
        {11, "Repetition Distances", 2880, 2460},
        {16, "Repetition Gap", 2880, 2760},
        {12, "Phase Lengths", 2880, 3060},
        {13, "Preferred Pairs", 2880, 3360},
        {14, "Preferred Triplets", 2880, 3660},
        {15, "Phi Index", 2880, 3960},
    };
    for (const BoxPlace& place : places) {
        // The slot is taken from the row's index, so "Repetition Gap" is looked up in slot 16
        // although it is the fifth box of its column.
        QCheckBox* box = dialog->Check1[static_cast<std::size_t>(place.index)];
        EXPECT_EQ(box->objectName(), QStringLiteral("Check1"));
        EXPECT_EQ(box->property("index").toInt(), place.index);
        EXPECT_EQ(box->text(), QString::fromLatin1(place.caption));
        EXPECT_EQ(box->pos(), QPoint(twipsToPixels(place.left), twipsToPixels(place.top)))
            << place.caption;
    }
    EXPECT_EQ(dialog->chkAll->text(), QStringLiteral("All Measures"));
    EXPECT_EQ(dialog->cmdOK->text(), QStringLiteral("Print"));
    EXPECT_EQ(dialog->cmdCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->Text1->geometry(), twipsRect(1680, 240, 3375, 285));
    EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Title for printout"));
    EXPECT_EQ(dialog->Label1->pos(), QPoint(twipsToPixels(180), twipsToPixels(300)));
    EXPECT_TRUE(dialog->Label1->font().bold());
    EXPECT_EQ(dialog->Label2->text(), QStringLiteral("Select measures to print..."));
    EXPECT_EQ(dialog->Label2->pos(), QPoint(twipsToPixels(1560), twipsToPixels(780)));
    EXPECT_TRUE(dialog->Label2->font().bold());
    EXPECT_EQ(dialog->chkAll->pos(), QPoint(twipsToPixels(2040), twipsToPixels(1140)));
    EXPECT_EQ(dialog->cmdCancel->geometry(), twipsRect(2880, 4380, 1095, 315));
    EXPECT_EQ(dialog->cmdOK->geometry(), twipsRect(4020, 4380, 1095, 315));

    // Tab order: the title, "All Measures", the left column, the right column as it stands on
    // the screen, Cancel, Print.
    QStringList order;
    QWidget* widget = dialog->Text1;
    // 21 stops are the title, "All Measures", 17 boxes and two buttons. The focus chain is a ring,
    // so the walk needs this fixed count to end. Widgets that take no focus, such as the labels,
    // are skipped; an extra focusable widget between the title and Print would shift the list and
    // fail the comparison.
    for (int i = 0; i < 21; ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus) widget = widget->nextInFocusChain();
        // The measure boxes share one object name, so their index stands for them in the list.
        order << (widget->objectName() == QStringLiteral("Check1")
                      ? QString::number(widget->property("index").toInt())
                      : widget->objectName());
    }
    EXPECT_EQ(
        order.join(QLatin1Char(' ')),
        QStringLiteral("Text1 chkAll 0 1 2 3 4 5 6 7 8 9 10 11 16 12 13 14 15 cmdCancel cmdOK"));
}

TEST_F(frmPrintTest, LoadShowsTheKeptTicksAndResetsTitleAndConfirmation) {
    // Every value set here differs from what a fresh state gives, so the checks show that opening
    // the dialog keeps the ticks but really overwrites the title and the confirmation.
    state.PrintSelection[3] = -1;
    state.PrintSelection[16] = -1;
    state.PrintTitle = "old title";
    state.PrintConfirmed = -1;
    auto dialog = open();
    EXPECT_TRUE(dialog->Check1[3]->isChecked());
    EXPECT_TRUE(dialog->Check1[16]->isChecked());
    // A total of 2 shows that no box beyond 3 and 16 was ticked.
    EXPECT_EQ(ticked(*dialog), 2);
    EXPECT_FALSE(dialog->chkAll->isChecked());
    EXPECT_TRUE(dialog->Text1->text().isEmpty());
    EXPECT_EQ(state.PrintTitle, "");
    EXPECT_EQ(state.PrintConfirmed, 0);
}

// The first click finds both title and measures missing but reports the title alone. With a title
// typed, the second click gets as far as the measures. Two clicks thus leave exactly two messages,
// in that order.
TEST_F(frmPrintTest, PrintAsksForATitleThenForAMeasure) {
    auto dialog = open();
    dialog->cmdOK->click();
    QTest::keyClicks(dialog->Text1, QStringLiteral("   "));  // blanks are a title
    // The title reaches the state while it is typed, before Print accepts anything.
    EXPECT_EQ(state.PrintTitle, "   ");
    dialog->cmdOK->click();
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{"Please enter a title for the printout",
                                        "You have not chosen any measures to be printed"}));
    for (const Message& m : dialogs.messages) {
        EXPECT_EQ(m.title, "Incomplete entry");
        EXPECT_EQ(m.icon, MessageIcon::Warning);
    }
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(state.PrintConfirmed, 0);

    QTest::mouseClick(dialog->Check1[15], Qt::LeftButton);
    // Like the title, a tick is written to the state at once and does not wait for Print.
    EXPECT_EQ(state.PrintSelection[15], -1);
    dialog->cmdOK->click();
    // Still two: the third click passes both checks and adds no message. The dialog then closes as
    // accepted and sets the confirmation to -1.
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(state.PrintConfirmed, -1);
}

TEST_F(frmPrintTest, AllMeasuresTicksEveryBoxAndAMouseOnABoxUnticksIt) {
    auto dialog = open();
    QTest::mouseClick(dialog->chkAll, Qt::LeftButton);
    EXPECT_EQ(ticked(*dialog), 17);
    EXPECT_EQ(flagsSet(), 17);

    // One click on a box has two effects: it clears its own flag, taking the total from 17 to 16,
    // and it takes the tick off "All Measures", which no longer holds.
    QTest::mouseClick(dialog->Check1[16], Qt::LeftButton);
    EXPECT_FALSE(dialog->chkAll->isChecked());
    EXPECT_FALSE(dialog->Check1[16]->isChecked());
    EXPECT_EQ(state.PrintSelection[16], 0);
    EXPECT_EQ(flagsSet(), 16);

    // Unticking "All Measures" itself leaves the boxes as they are.
    QTest::mouseClick(dialog->chkAll, Qt::LeftButton);
    // This first click ticked "All Measures" again and so filled in box 16, bringing 16 back to
    // 17. Only the next click is the unticking.
    EXPECT_EQ(flagsSet(), 17);
    QTest::mouseClick(dialog->chkAll, Qt::LeftButton);
    EXPECT_FALSE(dialog->chkAll->isChecked());
    EXPECT_EQ(ticked(*dialog), 17);
    EXPECT_EQ(flagsSet(), 17);
}

// Counterpart to the mouse test: the box changes and its flag follows, but "All Measures" keeps
// its tick because no mouse was used on the box.
TEST_F(frmPrintTest, KeyboardToggleLeavesAllMeasuresAlone) {
    auto dialog = open();
    // Set from code, not by a click, and it still ticks the boxes: box 4 starts unticked, so a
    // single Space can only leave it unticked if this line ticked it first.
    dialog->chkAll->setChecked(true);
    // setFocus() takes effect only in the active window, so the dialog is made active first.
    QApplication::setActiveWindow(dialog.get());
    dialog->Check1[4]->setFocus();
    QTest::keyClick(dialog->Check1[4], Qt::Key_Space);
    EXPECT_FALSE(dialog->Check1[4]->isChecked());
    EXPECT_EQ(state.PrintSelection[4], 0);
    EXPECT_TRUE(dialog->chkAll->isChecked());
}

TEST_F(frmPrintTest, CancelKeepsTheTicksForTheNextPrintout) {
    {
        auto dialog = open();
        QTest::keyClicks(dialog->Text1, QStringLiteral("Pilot"));
        QTest::mouseClick(dialog->Check1[0], Qt::LeftButton);
        QTest::mouseClick(dialog->Check1[12], Qt::LeftButton);
        dialog->cmdCancel->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(state.PrintConfirmed, 0);
    }
    // The first dialog is destroyed at the end of the block above, so the two ticks can only have
    // come from the state. The typed title "Pilot" is not carried over.
    auto again = open();
    EXPECT_TRUE(again->Check1[0]->isChecked());
    EXPECT_TRUE(again->Check1[12]->isChecked());
    EXPECT_EQ(ticked(*again), 2);
    EXPECT_TRUE(again->Text1->text().isEmpty());
    EXPECT_TRUE(dialogs.messages.empty());
}

// A plain QDialog rejects on Escape and clicks its default button on Return. This dialog has to
// suppress both and refuse the close event, so that Print and Cancel remain the ways out.
TEST_F(frmPrintTest, EscapeAndTheWindowSystemDoNotCloseIt) {
    auto dialog = open();
    QApplication::setActiveWindow(dialog.get());
    QTest::keyClick(dialog->Text1, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->Text1, Qt::Key_Return);  // no default button either
    EXPECT_TRUE(dialog->isVisible());
    // Also shows that Return did not reach Print: the title is empty, and Print would have asked
    // for one.
    EXPECT_TRUE(dialogs.messages.empty());
}

// ---------------------------------------------------------------------------------------------
// The printout from the results window

namespace {

SharedState scoredRun() {
    SharedState state;
    for (int i = 1; i <= 3; ++i) state.Alternatives[i] = std::to_string(i);
    state.AlternativeCount = 3;
    state.ResponseCount = 12;
    // Slot 0 is a filler because counts start at slot 1. The frequencies 5 + 4 + 3 add up to the
    // 12 responses.
    state.Results.ResponseFrequencies = {0, 5, 4, 3};
    state.Results.DifferenceCounts = {0, 1, 2, 3, 4, 2};
    // 13 slots are ResponseCount + 1, so distances 1 to 12 can be used directly as indexes.
    state.Results.RepetitionDistanceCounts.assign(13, 0);
    return state;
}

// Answers the options dialog when it comes up during the test: a title, the sample size ticked,
// then Print (or Cancel). Polls for as long as it lives.
class OptionsAnswer {
public:
    OptionsAnswer(const QString& title, bool print) {
        m_poll.setInterval(2);
        // The handler captures this, so the object must stay where it was built. The timer is a
        // member, and its destruction also ends the connection.
        QObject::connect(&m_poll, &QTimer::timeout, [this, title, print] {
            auto* options = qobject_cast<frmPrint*>(QApplication::activeModalWidget());
            // Nothing modal yet, or some other window: leave the timer running and look again at
            // the next tick.
            if (!options) return;
            // Stopped before the clicks, so one dialog is answered once and the handler cannot run
            // again while click() is at work.
            m_poll.stop();
            shown = true;
            options->Text1->setText(title);
            options->Check1[0]->setChecked(true);
            (print ? options->cmdOK : options->cmdCancel)->click();
        });
        m_poll.start();
    }
    // Stays false when the options dialog never comes up, as in the case without a printer.
    bool shown = false;

private:
    QTimer m_poll;
};

}  // namespace

TEST(ResultsPrintout, PrintoutButtonPrintsTheReportAndClearsThePanels) {
    SharedState state = scoredRun();
    ScriptedDialogs dialogs;
    RecordingPrintSurface surface;
    frmResults window(state, dialogs, nullptr, &surface);
    window.show();
    ASSERT_TRUE(window.cmdPrint->isEnabled());
    // Must exist before the click. click() does not return while the modal options dialog is open,
    // and it is this timer, running in the dialog's event loop, that closes it.
    OptionsAnswer answer(QStringLiteral("Study 4"), true);
    window.cmdPrint->click();
    EXPECT_TRUE(answer.shown);
    EXPECT_EQ(surface.chosenTitles, std::vector<QString>{QStringLiteral("Study 4")});
    // Exactly three items: ticking only the sample size yields the heading in slot 1 and one score
    // line in slot 2, with nothing from the other measures.
    ASSERT_EQ(surface.items.size(), 3u);
    EXPECT_EQ(surface.items[1].text,
              QStringLiteral("Random generation scores for  :  ' Study 4 '"));
    EXPECT_EQ(surface.items[2].text, QStringLiteral("Sample size\t12"));
    EXPECT_EQ(surface.documentPages, std::vector<int>{1});
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(window.Status->caption(), QString());
    EXPECT_EQ(window.Percent->percent(), 0.0f);
    EXPECT_FALSE(window.Percent->isProgressVisible());
    // The tick remains in the state after printing, ready for the next printout.
    EXPECT_EQ(state.PrintSelection[0], -1);
}

namespace {
// Each case ends the chain of printer check, options dialog and system print dialog at a different
// step, and says what is visible by then.
struct NothingPrintedCase {
    const char* name;
    int printers;
    bool optionsShown;
    bool printOptions;   // Print (else Cancel) in the options dialog
    bool acceptPrinter;  // OK (else Cancel) in the system's print dialog
    std::vector<Message> messages;
};
}  // namespace

class ResultsPrintoutNothing : public testing::TestWithParam<NothingPrintedCase> {};

TEST_P(ResultsPrintoutNothing, NothingIsPrintedAndThePanelsStayAsTheyWere) {
    const NothingPrintedCase& c = GetParam();
    SharedState state = scoredRun();
    ScriptedDialogs dialogs;
    RecordingPrintSurface surface;
    surface.printers = c.printers;
    surface.acceptPrinter = c.acceptPrinter;
    frmResults window(state, dialogs, nullptr, &surface);
    window.show();
    OptionsAnswer answer(QStringLiteral("Study"), c.printOptions);
    // Returns once the chain has ended, wherever the case breaks it off, so everything below sees
    // the final state.
    window.cmdPrint->click();
    EXPECT_EQ(answer.shown, c.optionsShown);
    EXPECT_TRUE(surface.items.empty());
    EXPECT_TRUE(surface.documentPages.empty());
    EXPECT_EQ(dialogs.messages, c.messages);
    EXPECT_EQ(window.Status->caption(), QString());
    EXPECT_FALSE(window.Percent->isProgressVisible());
    // The system dialog is reached only after Print in the options dialog. "PrintDialogCancelled"
    // therefore records one title although nothing is printed; the other two cases record none.
    EXPECT_EQ(surface.chosenTitles.size(), c.optionsShown && c.printOptions ? 1u : 0u);
}

// Steps after the breaking one are set as if they would succeed where that matters: with
// "OptionsCancelled" the printer would be accepted, so the empty output can only come from the
// Cancel in the options dialog.
INSTANTIATE_TEST_SUITE_P(Cases, ResultsPrintoutNothing,
                         testing::Values(
                             NothingPrintedCase{
                                 "NoPrinterInstalled",
                                 0,
                                 false,
                                 false,
                                 true,
                                 {{"There is no default printer currently set up or installed",
                                   "Printer Error", MessageIcon::Warning}}},
                             NothingPrintedCase{"OptionsCancelled", 1, true, false, true, {}},
                             NothingPrintedCase{"PrintDialogCancelled", 1, true, true, false, {}}),
                         [](const testing::TestParamInfo<NothingPrintedCase>& info) {
                             // Becomes part of the test's name, so each must be unique and hold
                             // only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(ResultsPrintout, FailureOfThePrinterIsShownWithTheSystemsDescription) {
    SharedState state = scoredRun();
    ScriptedDialogs dialogs;
    RecordingPrintSurface surface;
    // The surface reports this text as its failure, and it must arrive in the message unchanged,
    // under the same title as a missing printer.
    surface.failure = QStringLiteral("No space left on device");
    frmResults window(state, dialogs, nullptr, &surface);
    window.show();
    OptionsAnswer answer(QStringLiteral("Study"), true);
    window.cmdPrint->click();
    EXPECT_EQ(
        dialogs.messages,
        (std::vector<Message>{{"No space left on device", "Printer Error", MessageIcon::Warning}}));
    // The progress display has to be taken down on the failure path too, not only after a finished
    // report.
    EXPECT_FALSE(window.Percent->isProgressVisible());
}

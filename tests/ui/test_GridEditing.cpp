// Editing the grids: the entry box, Enter and the arrows, scrolling, the element label, and the
// Edit menu's Cut, Copy, Paste and Delete with their clipboard texts. Driven through the main
// window's response grid; the alternatives window shares the same code (its own differences are
// in test_frmCreate.cpp).

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>

#include "WindowFixtures.h"
#include "ui/GridEditing.h"

namespace sequora::ui::test {
namespace {

using GridEditingTest = MainWindowTest;

TEST_F(GridEditingTest, TypingWritesCellAndListAndEnterMovesOn) {
    acceptDigits();
    typeResponses({"3", "7"});
    QTest::keyClicks(window->Text1, QStringLiteral("a, b"));
    EXPECT_EQ(state.Responses[1], "3");
    EXPECT_EQ(state.Responses[2], "7");
    EXPECT_EQ(state.Responses[3], "a, b");  // blanks and commas go into the cell as typed
    EXPECT_EQ(cell(1, 3), QStringLiteral("a, b"));
    EXPECT_EQ(window->Grid1->currentColumn(), 3);
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Response :  3"));
    EXPECT_TRUE(state.ResponsesChanged);

    // Enter from column 10 goes on to column 1 of the next row.
    goTo(1, 10);
    key(Qt::Key_Return);
    EXPECT_EQ(window->Grid1->currentRow(), 2);
    EXPECT_EQ(window->Grid1->currentColumn(), 1);
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Response :  11"));
}

TEST_F(GridEditingTest, ArrowsMoveWithoutChangingAnythingAndTypingSetsTheFlag) {
    acceptDigits();
    window->Grid1->setText(2, 2, QStringLiteral("x"));
    state.Responses[12] = "x";
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    EXPECT_EQ(window->Text1->text(), QStringLiteral("x"));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Response :  12"));
    key(Qt::Key_Left);  // to (2,1)
    key(Qt::Key_Left);  // wraps to (1,10)
    EXPECT_EQ(window->Grid1->currentRow(), 1);
    EXPECT_EQ(window->Grid1->currentColumn(), 10);
    key(Qt::Key_Right);  // wraps to (2,1)
    EXPECT_EQ(window->Grid1->currentRow(), 2);
    EXPECT_EQ(window->Grid1->currentColumn(), 1);
    goTo(1, 1);
    key(Qt::Key_Up);
    key(Qt::Key_Left);  // nothing before the first cell
    EXPECT_EQ(window->Grid1->currentRow(), 1);
    EXPECT_EQ(window->Grid1->currentColumn(), 1);
    EXPECT_FALSE(state.ResponsesChanged);
    EXPECT_EQ(state.Responses[12], "x");

    QTest::keyClick(window->Text1, Qt::Key_Escape);  // any character, Esc included
    EXPECT_TRUE(state.ResponsesChanged);
}

TEST_F(GridEditingTest, DeleteKeyDeletesNothingButBackspaceDoes) {
    acceptDigits();
    QTest::keyClicks(window->Text1, QStringLiteral("45"));
    key(Qt::Key_Home);  // no box handling of key codes: the caret stays at the end
    key(Qt::Key_Delete);
    EXPECT_EQ(state.Responses[1], "45");
    key(Qt::Key_Backspace);
    EXPECT_EQ(state.Responses[1], "4");
    EXPECT_EQ(cell(1, 1), QStringLiteral("4"));
}

TEST_F(GridEditingTest, EnterOnTheLastCellOnlySetsTheFlag) {
    acceptDigits();
    goTo(100, 10);
    state.ResponsesChanged = false;
    key(Qt::Key_Return);
    EXPECT_EQ(window->Grid1->currentRow(), 100);
    EXPECT_EQ(window->Grid1->currentColumn(), 10);
    EXPECT_TRUE(state.ResponsesChanged);
    EXPECT_EQ(state.Responses[1000], "");
}

TEST_F(GridEditingTest, MovingIntoAHiddenRowScrollsByTheRule) {
    acceptDigits();
    CellGrid* grid = window->Grid1;
    EXPECT_TRUE(grid->isRowVisible(9));
    EXPECT_FALSE(grid->isRowVisible(10));

    // Enter into a row that is not visible makes it the top row.
    goTo(9, 10);
    key(Qt::Key_Return);
    EXPECT_EQ(grid->topRow(), 10);

    // MoveDown from 12 to 13 (not visible) makes 13 the top row ...
    grid->setTopRow(4);
    goTo(12, 3);
    key(Qt::Key_Down);
    EXPECT_EQ(grid->topRow(), 13);
    // ... and near the end the top row stops at 101 - 9 = 92.
    grid->setTopRow(80);
    goTo(95, 3);
    key(Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 96);
    EXPECT_EQ(grid->topRow(), 92);
    EXPECT_TRUE(grid->isRowVisible(100));
    // A move within the visible rows does not scroll.
    key(Qt::Key_Up);
    EXPECT_EQ(grid->topRow(), 92);
}

// ------------------------------------------------------------------------------------------
// Cut, Copy, Paste, Delete

struct CopyCase {
    const char* name;
    std::vector<std::pair<int, std::string>> cells;  // list position, text
    CellGrid::Selection selection;
    QString clipboard;  // expected; "<unchanged>" when Copy must leave it alone
};

class CopyTest : public MainWindowTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTest, PutsTheSelectionOnTheClipboard) {
    acceptDigits();
    for (const auto& [position, text] : GetParam().cells) state.Responses[position] = text;
    window->editing().showList();
    window->Grid1->setSelection(GetParam().selection);
    setClipboard(QStringLiteral("<unchanged>"));
    window->mnuCopy->trigger();
    EXPECT_EQ(clipboardText(), GetParam().clipboard);
    EXPECT_FALSE(state.ResponsesChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, CopyTest,
    ::testing::Values(
        CopyCase{"Block",
                 {{1, "a"}, {2, "b"}, {11, "c"}, {12, "d"}},
                 {1, 1, 2, 2},
                 QStringLiteral("a\tb\r\nc\td\r\n")},
        CopyCase{"OneColumnEmptyTop",
                 {{12, "x"}, {22, "y"}},
                 {1, 2, 3, 2},
                 QStringLiteral("x\r\ny\r\n")},
        CopyCase{"OneColumnAllEmpty", {}, {1, 2, 3, 2}, QStringLiteral("<unchanged>")},
        CopyCase{"TwoColumnsAllEmpty", {}, {1, 1, 2, 2}, QStringLiteral("\t\r\n\t\r\n")},
        CopyCase{"EmptyCellInsideARow",
                 {{1, "a"}, {3, "c"}},
                 {1, 1, 1, 3},
                 QStringLiteral("a\t\tc\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridEditingTest, CutEmptiesTheSelectionAndEndsOnItsLastCell) {
    acceptDigits();
    typeResponses({"1", "2", "3"});
    state.ResponsesChanged = false;
    window->Grid1->setSelection({1, 1, 1, 2});
    window->mnuCut->trigger();
    EXPECT_EQ(clipboardText(), QStringLiteral("1\t2\r\n"));
    EXPECT_EQ(state.Responses[1], "");
    EXPECT_EQ(state.Responses[2], "");
    EXPECT_EQ(state.Responses[3], "3");
    EXPECT_EQ(cell(1, 1), QString());
    EXPECT_EQ(window->Grid1->currentColumn(), 2);
    EXPECT_EQ(window->Text1->text(), QString());  // the box shows the emptied cell
    EXPECT_TRUE(state.ResponsesChanged);

    // A cut that yields no text changes neither the clipboard nor the flag.
    state.ResponsesChanged = false;
    window->Grid1->setSelection({5, 5, 5, 5});
    window->mnuCut->trigger();
    EXPECT_EQ(clipboardText(), QStringLiteral("1\t2\r\n"));
    EXPECT_FALSE(state.ResponsesChanged);
}

TEST_F(GridEditingTest, DeleteEmptiesTheSelectionAndAlwaysSetsTheFlag) {
    acceptDigits();
    typeResponses({"1", "2", "3"});
    setClipboard(QStringLiteral("kept"));
    window->Grid1->setSelection({1, 2, 1, 3});
    state.ResponsesChanged = false;
    window->mnuDelete->trigger();
    EXPECT_EQ(state.Responses[1], "1");
    EXPECT_EQ(state.Responses[2], "");
    EXPECT_EQ(state.Responses[3], "");
    EXPECT_EQ(cell(1, 3), QString());
    EXPECT_EQ(clipboardText(), QStringLiteral("kept"));
    EXPECT_TRUE(state.ResponsesChanged);

    state.ResponsesChanged = false;
    window->Grid1->setSelection({7, 7, 7, 7});  // already empty
    window->mnuDelete->trigger();
    EXPECT_TRUE(state.ResponsesChanged);
}

TEST_F(GridEditingTest, CutAndDeleteLeaveTheBlockSelectedForTheNextCommand) {
    acceptDigits();
    const CellGrid::Selection block{1, 1, 2, 2};
    for (QAction* command : {window->mnuCut, window->mnuDelete}) {
        SCOPED_TRACE(command->objectName().toStdString());
        setClipboard(QStringLiteral("a b c d e f g h i j k l"));
        goTo(1, 1);
        window->mnuPaste->trigger();
        window->Grid1->setSelection(block);
        command->trigger();
        EXPECT_EQ(window->Grid1->selection(), block);
        EXPECT_EQ(window->Grid1->currentRow(), 2);
        EXPECT_EQ(window->Grid1->currentColumn(), 2);
        EXPECT_EQ(
            state.Responses[1] + state.Responses[2] + state.Responses[11] + state.Responses[12],
            "");
        EXPECT_EQ(state.Responses[3], "c");
        // Copy acts on the same block again: its empty cells.
        window->mnuCopy->trigger();
        EXPECT_EQ(clipboardText(), QStringLiteral("\t\r\n\t\r\n"));
    }
}

TEST_F(GridEditingTest, StandardKeysCutCopyAndPasteOnTheGrid) {
    acceptDigits();
    EXPECT_EQ(window->mnuCut->shortcut(), QKeySequence(QKeySequence::Cut));
    EXPECT_EQ(window->mnuCopy->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(window->mnuPaste->shortcut(), QKeySequence(QKeySequence::Paste));
    EXPECT_TRUE(window->mnuDelete->shortcut().isEmpty());  // Delete keeps its own meaning
    typeResponses({"1", "2", "3"});
    CellGrid* grid = window->Grid1;
    grid->setFocus();
    grid->setSelection({1, 1, 1, 2});
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("1\t2\r\n"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(state.Responses[1] + state.Responses[2], "");
    // The menu last opened on an empty clipboard; text copied since enables Paste for the key.
    QGuiApplication::clipboard()->clear();
    emit window->mnuEdit->aboutToShow();
    ASSERT_FALSE(window->mnuPaste->isEnabled());
    setClipboard(QStringLiteral("8 9"));
    EXPECT_TRUE(window->mnuPaste->isEnabled());
    window->editing().setCurrentAndHighlight(2, 1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell(2, 1), QStringLiteral("8"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("9"));
}

TEST_F(GridEditingTest, CtrlVInTheEntryBoxPastesSeveralItemsIntoCells) {
    acceptDigits();
    goTo(1, 2);
    state.ResponsesChanged = false;
    setClipboard(QStringLiteral("4 5 6"));
    QTest::keyClick(window->Text1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell(1, 2), QStringLiteral("4"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("5"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("6"));
    EXPECT_EQ(state.Responses[4], "6");
    EXPECT_EQ(window->Grid1->currentColumn(), 2);
    EXPECT_EQ(window->Text1->text(), QStringLiteral("4"));
    EXPECT_TRUE(state.ResponsesChanged);

    // One item stays the box's own paste: it replaces the selected text of this cell only.
    setClipboard(QStringLiteral("7"));
    QTest::keyClick(window->Text1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(cell(1, 2), QStringLiteral("7"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("5"));
}

TEST_F(GridEditingTest, CtrlCAndCtrlXInTheEntryBoxActOnASelectedBlock) {
    acceptDigits();
    typeResponses({"1", "2", "3"});
    goTo(1, 1);
    // One cell: the box's own copy of its selected text, which is the whole cell.
    setClipboard(QStringLiteral("old"));
    QTest::keyClick(window->Text1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("1"));

    // A block selected with the mouse or Shift+click, the focus back in the box.
    window->Grid1->setSelection({1, 2, 1, 3});
    ASSERT_TRUE(window->Text1->hasFocus());
    state.ResponsesChanged = false;
    QTest::keyClick(window->Text1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), QStringLiteral("2\t3\r\n"));
    EXPECT_FALSE(state.ResponsesChanged);  // a copy changes nothing
    QTest::keyClick(window->Text1, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(state.Responses[2] + state.Responses[3], "");
    EXPECT_EQ(state.Responses[1], "1");
    EXPECT_TRUE(state.ResponsesChanged);
}

TEST_F(GridEditingTest, PasteFillsCellsInReadingOrderFromTheCurrentCell) {
    acceptDigits();
    setClipboard(QStringLiteral("a\tb\r\nc\td\r\n"));
    goTo(1, 9);
    window->mnuPaste->trigger();
    EXPECT_EQ(state.Responses[9], "a");
    EXPECT_EQ(state.Responses[10], "b");
    EXPECT_EQ(state.Responses[11], "c");
    EXPECT_EQ(state.Responses[12], "d");
    EXPECT_EQ(cell(2, 2), QStringLiteral("d"));
    // The cell the paste started from is current again, alone.
    EXPECT_EQ(window->Grid1->currentRow(), 1);
    EXPECT_EQ(window->Grid1->currentColumn(), 9);
    EXPECT_EQ(window->Grid1->selection(), (CellGrid::Selection{1, 9, 1, 9}));
    EXPECT_EQ(window->Text1->text(), QStringLiteral("a"));
    EXPECT_TRUE(state.ResponsesChanged);

    setClipboard(QStringLiteral("1,2 3"));
    goTo(3, 1);
    window->mnuPaste->trigger();
    EXPECT_EQ(state.Responses[21], "1");
    EXPECT_EQ(state.Responses[22], "2");
    EXPECT_EQ(state.Responses[23], "3");
    EXPECT_EQ(state.Responses[24], "");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GridEditingTest, PastePastTheLastCellIsTruncatedOnce) {
    acceptDigits();
    setClipboard(QStringLiteral("7 8 9"));
    goTo(100, 10);
    window->mnuPaste->trigger();
    EXPECT_EQ(state.Responses[1000], "7");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (Message{"Pasted text has been truncated", "Error", MessageIcon::Warning}));
    EXPECT_TRUE(state.ResponsesChanged);
    EXPECT_EQ(window->Text1->text(), QStringLiteral("7"));
}

TEST_F(GridEditingTest, PasteOfALongTextFillsTheWholeGrid) {
    acceptDigits();
    // 1000 items of 40 characters: far beyond 32767 characters.
    QStringList items;
    for (int i = 1; i <= 1000; ++i)
        items.append(QStringLiteral("%1").arg(i, 40, 10, QLatin1Char('0')));
    setClipboard(items.join(QLatin1Char('\t')));
    window->mnuPaste->trigger();
    EXPECT_EQ(state.Responses[1], items[0].toStdString());
    EXPECT_EQ(state.Responses[1000], items[999].toStdString());
    EXPECT_EQ(cell(100, 10), items[999]);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GridEditingTest, PasteWithoutTextOnTheClipboardSaysSo) {
    acceptDigits();
    QGuiApplication::clipboard()->clear();
    window->mnuPaste->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // An empty title shows the program's name.
    EXPECT_EQ(dialogs.messages[0],
              (Message{"There is no text on the clipboard.", "", MessageIcon::Information}));
    EXPECT_FALSE(state.ResponsesChanged);
}

TEST_F(GridEditingTest, PasteSeparatesOnCharactersOutsidePrintableAscii) {
    acceptDigits();
    setClipboard(QStringLiteral("ab\u00e9cd x\u20acy"));
    window->mnuPaste->trigger();
    EXPECT_EQ(state.Responses[1], "ab");
    EXPECT_EQ(state.Responses[2], "cd");
    EXPECT_EQ(state.Responses[3], "x");
    EXPECT_EQ(state.Responses[4], "y");
}

TEST_F(GridEditingTest, EditMenuEnablesPasteOnlyWithTextAndAnAcceptedSet) {
    acceptDigits();
    setClipboard(QStringLiteral("1"));
    emit window->mnuEdit->aboutToShow();
    EXPECT_TRUE(window->mnuPaste->isEnabled());

    QGuiApplication::clipboard()->clear();
    emit window->mnuEdit->aboutToShow();
    EXPECT_FALSE(window->mnuPaste->isEnabled());

    setClipboard(QStringLiteral("1"));
    state.AlternativesDefined = false;
    emit window->mnuEdit->aboutToShow();
    EXPECT_FALSE(window->mnuPaste->isEnabled());
    // The other entries are not decided here.
    EXPECT_TRUE(window->mnuCut->isEnabled());
}

TEST_F(GridEditingTest, DraggingSelectsARectangleAndKeepsTheCurrentCellWhereItBegan) {
    acceptDigits();
    CellGrid* grid = window->Grid1;
    const auto centre = [grid](int row, int column) {
        return grid->visualRect(grid->model()->index(row - 1, column - 1)).center();
    };
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centre(2, 2));
    QTest::mouseMove(grid->viewport(), centre(3, 3));
    QTest::mouseMove(grid->viewport(), centre(4, 4));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(4, 4));
    EXPECT_EQ(grid->selection(), (CellGrid::Selection{2, 2, 4, 4}));
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentColumn(), 2);
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Response :  12"));

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(5, 3));
    EXPECT_EQ(grid->selection(), (CellGrid::Selection{2, 2, 5, 3}));
    EXPECT_EQ(grid->currentRow(), 2);
}

TEST_F(GridEditingTest, RightButtonOnTheGridShowsTheEditMenu) {
    acceptDigits();
    goTo(3, 3);
    QTest::mousePress(window->Grid1->viewport(), Qt::RightButton, {}, QPoint(60, 30));
    EXPECT_TRUE(waitFor([this] { return window->mnuEdit->isVisible(); }));
    window->mnuEdit->hide();
    // The button does not move the current cell.
    EXPECT_EQ(window->Grid1->currentRow(), 3);
}

TEST_F(GridEditingTest, EditingThroughTheBoxContextMenuCountsAsAChange) {
    acceptDigits();
    setClipboard(QStringLiteral("5"));
    window->Text1->paste();  // what the box's own context menu does: no key press
    EXPECT_EQ(state.Responses[1], "5");
    EXPECT_TRUE(state.ResponsesChanged);
}

}  // namespace
}  // namespace sequora::ui::test

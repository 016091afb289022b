// The alternatives window: set-up, the numeric series with its checks and key filter, Empty
// Grid, the closing gap check, Esc, and the File menu's Open and Save As.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "WindowFixtures.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/GridEditing.h"
#include "ui/frmCreate.h"

namespace sequora::ui::test {
namespace {

class AlternativesWindowTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void TearDown() override { window.reset(); }

    // Loads the window afresh and lets its timer set it up.
    void open() {
        window = std::make_unique<frmCreate>(state, dialogs);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(waitFor([this] { return !window->Timer1->isActive(); }));
    }
    void series(const char* from, const char* to) {
        window->txtGen[0]->setText(QString::fromLatin1(from));
        window->txtGen[1]->setText(QString::fromLatin1(to));
        window->cmdGenerate->click();
    }
    void fill(const std::vector<std::pair<int, std::string>>& cells) {
        for (const auto& [position, text] : cells) state.Alternatives[position] = text;
        window->editing().showList();
    }
    std::vector<std::string> list(int count) const {
        return {state.Alternatives.begin() + 1, state.Alternatives.begin() + 1 + count};
    }
    QString path(const char* name) const {
        return QDir(folder.path()).filePath(QString::fromLatin1(name));
    }

    SharedState state;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmCreate> window;
    QTemporaryDir folder;
};

TEST_F(AlternativesWindowTest, OpensWithTheAcceptedSetAndNoSetDefined) {
    window.reset();
    state.Alternatives[1] = "a";
    state.Alternatives[2] = "b";
    state.AlternativeCount = 2;
    state.AlternativesDefined = true;
    open();
    EXPECT_FALSE(state.AlternativesDefined);
    EXPECT_EQ(window->Grid1->text(1, 1), QStringLiteral("a"));
    EXPECT_EQ(window->Grid1->text(1, 2), QStringLiteral("b"));
    EXPECT_EQ(window->Grid1->fixedText(0, 10), QStringLiteral("10"));
    EXPECT_EQ(window->Grid1->fixedText(15, 0), QStringLiteral("140"));
    EXPECT_EQ(window->Text1->text(), QStringLiteral("a"));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Element  : 1"));
    EXPECT_TRUE(window->Text1->hasFocus());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Response Alternatives"));

    // The label follows the current cell with the window's prefix.
    window->editing().setCurrentAndHighlight(2, 2);
    EXPECT_EQ(window->Label1->text(), QStringLiteral("Element :  12"));
}

struct SeriesCase {
    const char* name;
    const char* from;
    const char* to;
    std::vector<std::string> values;  // the list afterwards when accepted
    const char* refusal;              // the message when refused
};

class SeriesTest : public AlternativesWindowTest,
                   public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(SeriesTest, FillsTheGridOrRefusesTheRange) {
    const SeriesCase& c = GetParam();
    fill({{1, "old"}});
    state.AlternativesChanged = false;
    series(c.from, c.to);
    if (c.refusal) {
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], (Message{c.refusal, "Range Error", MessageIcon::Warning}));
        EXPECT_EQ(state.Alternatives[1], "old");
        return;
    }
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(list(static_cast<int>(c.values.size())), c.values);
    if (c.values.size() < 150) {
        EXPECT_EQ(state.Alternatives[c.values.size() + 1], "");
    }
    const int last = static_cast<int>(c.values.size()) - 1;
    EXPECT_EQ(window->Grid1->text(last / 10 + 1, last % 10 + 1),
              QString::fromStdString(c.values.back()));
    EXPECT_EQ(window->Grid1->currentRow(), 1);
    EXPECT_EQ(window->Grid1->currentColumn(), 1);
    EXPECT_FALSE(state.AlternativesChanged);
}

std::vector<std::string> numbers(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SeriesTest,
    ::testing::Values(
        SeriesCase{"OneToNine", "1", "9", numbers(1, 9), nullptr},
        SeriesCase{"MinusFourToFive", "-4", "5", numbers(-4, 5), nullptr},
        SeriesCase{"FullGrid", "1", "150", numbers(1, 150), nullptr},
        SeriesCase{"HalvesToEven", "1.5", "3.5", numbers(2, 4), nullptr},
        SeriesCase{"OneTooMany", "0", "150", {}, "Max of  150 values"},
        SeriesCase{"RoundsToOneTooMany", "0.5", "149.5", {}, "Max of  150 values"},
        SeriesCase{"Backwards", "5", "3", {}, "Positive range only"},
        SeriesCase{"ToMissing", "1", "", {}, "Range must be entered"},
        SeriesCase{
            "Beyond16Bits", "40000", "40001", {}, "The range must lie between -32768 and 32767"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlternativesWindowTest, BoundBoxesRefuseLetters) {
    QTest::keyClicks(window->txtGen[0], QStringLiteral("-1e.5_Z"));
    EXPECT_EQ(window->txtGen[0]->text(), QStringLiteral("-1.5"));
}

// ------------------------------------------------------------------------------------------
// The save questions before a command replaces a changed set

enum class SetCommand { Generate, EmptyGrid, Open };

const char* commandName(SetCommand command) {
    switch (command) {
        case SetCommand::Generate:
            return "Generate";
        case SetCommand::EmptyGrid:
            return "EmptyGrid";
        case SetCommand::Open:
            return "Open";
    }
    return "";
}

class AlternativesSaveQuestionTest
    : public AlternativesWindowTest,
      public ::testing::WithParamInterface<std::tuple<SetCommand, Reply>> {};

TEST_P(AlternativesSaveQuestionTest, OnlyASaveThatHappenedLetsTheCommandReplaceTheSet) {
    const auto [command, reply] = GetParam();
    std::vector<std::string> before{"a", "b", "c"};
    if (reply == Reply::YesGap) before = {"a", "", "c"};
    if (reply == Reply::YesEmptySet) before = {"", "", ""};
    fill({{1, before[0]}, {2, before[1]}, {3, before[2]}});
    state.AlternativesChanged = true;
    const QString saved = path("alternatives.txt");
    script(dialogs, reply, saved, path("no-such-folder/alternatives.txt"));
    const QString other = path("other.txt");
    writeFile(other, "x y z");
    if (command == SetCommand::Open && goesOn(reply)) dialogs.pickFile(other);

    switch (command) {
        case SetCommand::Generate:
            series("1", "5");
            break;
        case SetCommand::EmptyGrid:
            window->cmdClear->click();
            break;
        case SetCommand::Open:
            window->mnuOpen->trigger();
            break;
    }

    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(
        dialogs.questions[0],
        command == SetCommand::Generate
            ? (ScriptedDialogs::Question{
                  QStringLiteral("Do you want to save the Response Alternatives Set ? "),
                  QStringLiteral("Responses Change")})
            : (ScriptedDialogs::Question{
                  QStringLiteral("The Response Alternatives Set has changed.\rSave changes ?"),
                  QStringLiteral("Response Alternatives Change")}));
    EXPECT_EQ(readFile(saved), reply == Reply::YesWritten ? "a\tb\tc\t\r\n" : "<missing>");
    if (reply == Reply::YesGap) {
        EXPECT_EQ(dialogs.messages.at(0),
                  (Message{"Element  2 is empty", "Gap Found", MessageIcon::Warning}));
    }
    if (!goesOn(reply)) {
        // Stopped as by Cancel: the set, its grid and its flag as they were, no Open dialog.
        EXPECT_EQ(list(4), (std::vector<std::string>{before[0], before[1], before[2], ""}));
        EXPECT_EQ(window->Grid1->text(1, 3), QStringLiteral("c"));
        EXPECT_TRUE(state.AlternativesChanged);
        EXPECT_EQ(dialogs.fileRequests.size(),
                  reply == Reply::YesCancelledDialog || reply == Reply::YesWriteFails ? 1u : 0u);
        return;
    }
    switch (command) {
        case SetCommand::Generate:
            EXPECT_EQ(list(6), (std::vector<std::string>{"1", "2", "3", "4", "5", ""}));
            break;
        case SetCommand::EmptyGrid:
            EXPECT_EQ(list(3), (std::vector<std::string>{"", "", ""}));
            EXPECT_EQ(window->Grid1->text(1, 1), QString());
            break;
        case SetCommand::Open:
            EXPECT_EQ(list(4), (std::vector<std::string>{"x", "y", "z", ""}));
            EXPECT_EQ(dialogs.fileRequests.back().title,
                      QStringLiteral("Open Randomization Series File"));
            break;
    }
    EXPECT_FALSE(state.AlternativesChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AlternativesSaveQuestionTest,
    ::testing::Combine(
        ::testing::Values(SetCommand::Generate, SetCommand::EmptyGrid, SetCommand::Open),
        ::testing::Values(Reply::Cancel, Reply::No, Reply::YesCancelledDialog, Reply::YesGap,
                          Reply::YesWriteFails, Reply::YesWritten, Reply::YesEmptySet)),
    [](const auto& info) {
        return commandName(std::get<0>(info.param)) + replyName(std::get<1>(info.param));
    });

TEST_F(AlternativesWindowTest, UnchangedSetIsReplacedWithoutAsking) {
    fill({{1, "a"}, {150, "z"}});
    state.AlternativesChanged = false;
    window->cmdClear->click();
    EXPECT_EQ(state.Alternatives[1], "");
    EXPECT_EQ(state.Alternatives[150], "");
    EXPECT_EQ(window->Grid1->text(15, 10), QString());
    series("1", "2");
    dialogs.cancelFile();
    window->mnuOpen->trigger();
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
}

TEST_F(AlternativesWindowTest, ClosingWithAGapKeepsTheWindowOpen) {
    fill({{1, "a"}, {2, "b"}, {3, "c"}, {5, "e"}});
    state.AlternativeCount = 7;
    window->close();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (Message{"Element  4 is empty", "Gap Found", MessageIcon::Warning}));
    EXPECT_FALSE(state.AlternativesDefined);
    EXPECT_EQ(state.AlternativeCount, 7);

    // Filling the gap lets it close, with the set accepted.
    window->editing().setCurrentAndHighlight(1, 4);
    QTest::keyClicks(window->Text1, QStringLiteral("d"));
    window->mnuExit->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(state.AlternativesDefined);
    EXPECT_EQ(state.AlternativeCount, 5);
}

TEST_F(AlternativesWindowTest, ClosingAnEmptyGridAcceptsAnEmptySet) {
    state.AlternativeCount = 3;
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(state.AlternativeCount, 0);
    EXPECT_TRUE(state.AlternativesDefined);
}

TEST_F(AlternativesWindowTest, EscInTheEntryBoxMarksAChangeAndCloses) {
    fill({{1, "a"}});
    QTest::keyClick(window->Text1, Qt::Key_Escape);
    EXPECT_TRUE(state.AlternativesChanged);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(state.AlternativeCount, 1);
}

TEST_F(AlternativesWindowTest, EscOnTheGridClosesButNotInTheBoundBoxes) {
    QTest::keyClick(window->txtGen[0], Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window->Grid1, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(state.AlternativesChanged);
}

TEST_F(AlternativesWindowTest, EnterScrollsIntoAHiddenRow) {
    window->editing().setCurrentAndHighlight(9, 10);
    QTest::keyClick(window->Text1, Qt::Key_Return);
    EXPECT_EQ(window->Grid1->currentRow(), 10);
    EXPECT_TRUE(window->Grid1->isRowVisible(10));
    // This grid cannot scroll past 16 - 9 = 7, the top row that shows rows 7 to 15.
    EXPECT_EQ(window->Grid1->topRow(), 7);
    window->Grid1->setTopRow(1);
    window->editing().setCurrentAndHighlight(11, 1);
    QTest::keyClick(window->Text1, Qt::Key_Down);
    EXPECT_EQ(window->Grid1->topRow(), 7);
}

TEST_F(AlternativesWindowTest, PasteNeedsOnlyClipboardText) {
    setClipboard(QStringLiteral("x"));
    state.AlternativesDefined = false;
    emit window->mnuEdit->aboutToShow();
    EXPECT_TRUE(window->mnuPaste->isEnabled());
}

// ------------------------------------------------------------------------------------------
// Files

TEST_F(AlternativesWindowTest, OpenLoadsTheItemsAndClearsTheChange) {
    const QString name = path("set.txt");
    writeFile(name, "a,b c\r\n\r\nd\r\n");
    fill({{1, "old"}, {7, "old"}});
    state.AlternativesChanged = true;
    dialogs.answer(Answer::No);  // the edited set may go
    dialogs.pickFile(name);
    window->mnuOpen->trigger();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    FileDialogRequest expected = FileDialogRequest::open(
        QStringLiteral("Open Randomization Series File"),
        QStringLiteral("Text files (*.txt)|*.txt|All Files (*.*)|*.*"), 4100);
    EXPECT_EQ(dialogs.fileRequests[0], expected);
    EXPECT_TRUE(expected.fileMustExist && expected.hideReadOnly && !expected.confirmOverwrite);
    EXPECT_EQ(list(5), (std::vector<std::string>{"a", "b", "c", "d", ""}));
    EXPECT_EQ(window->Grid1->text(1, 7), QString());
    EXPECT_EQ(window->Grid1->text(1, 4), QStringLiteral("d"));
    EXPECT_FALSE(state.AlternativesChanged);
    EXPECT_EQ(window->Grid1->currentRow(), 1);
    EXPECT_EQ(window->Grid1->currentColumn(), 1);
    EXPECT_EQ(window->Text1->text(), QStringLiteral("a"));
    EXPECT_EQ(window->SeriesFileName, name);
    EXPECT_TRUE(dialogs.messages.empty());

    // The dialog starts with the name last chosen in it; a cancel changes nothing.
    dialogs.cancelFile();
    window->mnuOpen->trigger();
    EXPECT_EQ(dialogs.fileRequests[1].fileName, name);
    EXPECT_EQ(state.Alternatives[1], "a");
}

TEST_F(AlternativesWindowTest, OpeningAnEmptyFileOrTooManyItems) {
    const QString empty = path("empty.txt");
    writeFile(empty, "");
    fill({{1, "kept"}});
    dialogs.pickFile(empty);
    window->mnuOpen->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (Message{"File is empty.", "Error", MessageIcon::Warning}));
    EXPECT_EQ(state.Alternatives[1], "kept");
    EXPECT_EQ(window->Grid1->text(1, 1), QStringLiteral("kept"));

    std::string items;
    for (int i = 1; i <= 151; ++i) items += std::to_string(i) + "\t";
    const QString many = path("many.txt");
    writeFile(many, items);
    dialogs.pickFile(many);
    window->mnuOpen->trigger();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].title, "Error");
    EXPECT_EQ(state.Alternatives[150], "150");
    EXPECT_EQ(window->Grid1->text(15, 10), QStringLiteral("150"));
    EXPECT_NE(window->Grid1->currentRow(), 1);  // not moved back to the first cell
}

TEST_F(AlternativesWindowTest, SaveAsWritesTheSetAndKeepsTheChange) {
    fill({{1, "1"}, {2, "2"}, {3, "3"}});
    state.AlternativesChanged = true;
    const QString name = path("alts.txt");
    dialogs.pickFile(name);
    window->mnuSave->trigger();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0],
              FileDialogRequest::save(QStringLiteral("Save Response Alternatives File"),
                                      QStringLiteral("Text files (*.txt)|*.txt"), 2054));
    EXPECT_EQ(readFile(name), "1\t2\t3\t\r\n");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (Message{"File saved successfully.", "Success", MessageIcon::Information}));
    EXPECT_TRUE(state.AlternativesChanged);
    EXPECT_EQ(state.AlternativeCount, 3);
}

TEST_F(AlternativesWindowTest, SaveAsOfAnEmptyGridOrAGapWritesNothing) {
    window->mnuSave->trigger();
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_TRUE(dialogs.messages.empty());

    fill({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {6, "f"}});
    window->mnuSave->trigger();
    EXPECT_TRUE(dialogs.fileRequests.empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Element  5 is empty");
    EXPECT_EQ(dialogs.messages[0].title, "Gap Found");
}

}  // namespace
}  // namespace sequora::ui::test

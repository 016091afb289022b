// What a desktop user expects of the editing windows beyond their commands: a main window of
// fixed size, typing that replaces the cell's text whenever the entry box gets the focus back,
// Alt+E opening the Edit menu at once, the alternatives strip shown from its top, a long caption
// cut in the middle with the whole of it as tool tip, and the splash window taking the keyboard.

#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include "WindowFixtures.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/frmCreate.h"
#include "ui/frmSplash.h"
#include "ui/platform/ElidedLabel.h"

namespace sequora::ui::test {
namespace {

using MainWindowHabits = MainWindowTest;

std::vector<std::string> numbers(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

bool wholeTextSelected(const TextBox* box) {
    return box->hasFocus() && box->selectedText() == box->text();
}

TEST_F(MainWindowHabits, WindowKeepsItsSizeAndHasNoMaximizeButton) {
    for (bool refreshed : {false, true}) {
        if (refreshed) acceptDigits();
        const QSize size = window->size();
        EXPECT_EQ(window->minimumSize(), size) << refreshed;
        EXPECT_EQ(window->maximumSize(), size) << refreshed;
        window->resize(size.width() + 300, size.height() + 200);
        EXPECT_EQ(window->size(), size) << refreshed;
    }
    EXPECT_EQ(window->centralWidget()->size(), QSize(451, 390));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(MainWindowHabits, TypingReplacesTheCellTextWhenTheFocusComesBack) {
    acceptDigits();
    QTest::keyClicks(window->Text1, QStringLiteral("7"));  // the cursor now stands after the 7
    ASSERT_FALSE(wholeTextSelected(window->Text1));

    // The alternatives window, opened again, shows cell 1 of the accepted set selected.
    bool selectedThere = false;
    whenModal([&selectedThere](QWidget* modal) {
        auto* create = qobject_cast<frmCreate*>(modal);
        ASSERT_NE(create, nullptr);
        waitFor([create] { return !create->Timer1->isActive(); });
        selectedThere = create->Text1->text() == QStringLiteral("0") &&
                        create->Text1->selectedText() == QStringLiteral("0");
        QTest::keyClicks(create->Text1, QStringLiteral("5"));
        QTest::keyClick(create->Text1, Qt::Key_Escape);
    });
    window->mnuSelect->trigger();
    EXPECT_TRUE(selectedThere);
    EXPECT_EQ(state.Alternatives[1], "5");  // "5" replaced "0"
    ASSERT_TRUE(waitFor([this] { return !window->Timer1->isActive(); }));
    // The window system activates the main window again when its modal window closes; the
    // headless platform does not.
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(wholeTextSelected(window->Text1));
    QTest::keyClicks(window->Text1, QStringLiteral("7"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("7"));

    // Back from any other window: the text is selected again.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(waitFor([&other] { return QApplication::activeWindow() == &other; }));
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(waitFor([this] { return QApplication::activeWindow() == window.get(); }));
    EXPECT_TRUE(wholeTextSelected(window->Text1));
}

TEST_F(MainWindowHabits, AltEOpensTheEditMenuAtTheFirstPress) {
    acceptDigits();
    QSignalSpy emptied(window->cmdClear, &QPushButton::clicked);
    QTest::keyClick(window->Text1, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(waitFor([this] { return window->mnuEdit->isVisible(); }));
    window->mnuEdit->hide();
    EXPECT_EQ(emptied.count(), 0);
    EXPECT_EQ(window->cmdClear->text(), QStringLiteral("&Empty Grid"));
    // Empty Grid is still a Space away.
    window->cmdClear->setFocus();
    QTest::keyClick(window->cmdClear, Qt::Key_Space);
    EXPECT_EQ(emptied.count(), 1);
}

TEST(AlternativesWindowHabits, AltEOpensTheEditMenuAtTheFirstPress) {
    SharedState state;
    state.Alternatives.assign(static_cast<std::size_t>(state.MaxAlternatives) + 1, {});
    ScriptedDialogs dialogs;
    frmCreate window(state, dialogs);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitFor([&window] { return !window.Timer1->isActive(); }));
    QSignalSpy emptied(window.cmdClear, &QPushButton::clicked);
    QTest::keyClick(window.Text1, Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&window] { return window.mnuEdit->isVisible(); }));
    window.mnuEdit->hide();
    EXPECT_EQ(emptied.count(), 0);
    state.AlternativesChanged = false;
}

TEST_F(MainWindowHabits, RefreshShowsTheStripFromItsFirstRow) {
    accept(numbers(1, 150));
    window->Grid2->setTopRow(7);
    ASSERT_EQ(window->Grid2->topRow(), 7);
    accept(numbers(1, 12));
    EXPECT_EQ(window->Grid2->topRow(), 1);
    EXPECT_EQ(window->Grid2->text(1, 1), QStringLiteral("1"));
}

TEST_F(MainWindowHabits, ALongCaptionIsCutInTheMiddleWithTheWholeCaptionAsToolTip) {
    acceptDigits();
    const auto toolTipAsked = [this] {
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), window->Label2->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(window->Label2, &help);
        return window->Label2->toolTip();
    };
    EXPECT_FALSE(window->Label2->isElided());
    EXPECT_EQ(toolTipAsked(), QString());

    const QString folderName = QString(60, QLatin1Char('f'));
    ASSERT_TRUE(QDir(folder.path()).mkpath(folderName + QStringLiteral("/") + folderName));
    const QString name = folder.path() + QStringLiteral("/") + folderName + QStringLiteral("/") +
                         folderName + QStringLiteral("/participant-17.txt");
    writeFile(name, "1 2 3\r\n");
    dialogs.pickFile(name);
    window->mnuOpenResp->trigger();

    const QString caption = QStringLiteral("Responses  ' ") + name + QStringLiteral(" '");
    EXPECT_EQ(window->Label2->text().toStdString(), caption.toStdString());  // whole
    ASSERT_TRUE(window->Label2->isElided());
    const QString shown = window->Label2->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Responses  ' "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("participant-17.txt '"))) << shown.toStdString();
    EXPECT_LE(window->Label2->fontMetrics().horizontalAdvance(shown),
              window->Label2->contentsRect().width());
    EXPECT_EQ(toolTipAsked().toStdString(), caption.toStdString());
}

TEST(SplashHabits, TakesTheKeyboardAtStartUpAndAsTheAboutBox) {
    // The main window is shown after the splash window and becomes active first.
    QWidget mainWindow;
    frmSplash splash;
    QSignalSpy unloaded(&splash, &frmSplash::unloaded);
    splash.hideOK();
    splash.show();
    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);
    ASSERT_TRUE(waitFor([&mainWindow] { return QApplication::activeWindow() == &mainWindow; }));
    splash.showOK();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&splash));
    ASSERT_EQ(QApplication::focusWidget(), splash.cmdOK);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(unloaded.count(), 1);

    // As the About box, shown in front of an active main window.
    QApplication::setActiveWindow(&mainWindow);
    bool active = false;
    QTimer::singleShot(0, &splash, [&] {
        active = QTest::qWaitForWindowActive(&splash);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &splash,
                        Qt::Key_Escape);
    });
    splash.exec();
    EXPECT_TRUE(active);
    EXPECT_EQ(unloaded.count(), 2);
}

}  // namespace
}  // namespace sequora::ui::test

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <set>
#include <string>
#include <vector>

#include "ui/frmSplash.h"

using sequora::ui::frmSplash;

namespace {

// Slot 0 is filler, so a label's index from 1 to 10 is used directly: label 1 starts as "5" and
// label 10 as "1".
const char* const kDesignedDigits[11] = {"", "5", "0", "6", "3", "8", "9", "4", "2", "7", "1"};

// The ten labels share one object name, so the property "index" tells them apart. A label without
// that property reads as 0 and cannot match 1 to 10.
QLabel* digit(frmSplash& splash, int index) {
    for (QLabel* label : splash.findChildren<QLabel*>(QStringLiteral("Label1")))
        if (label->property("index").toInt() == index) return label;
    return nullptr;
}

QColor colour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

struct Snapshot {
    QString text[11];
    QColor colour[11];
};

// Needs labels 1 to 10 to exist; slot 0 stays empty. Texts and colours are copied, so a later tick
// does not change a shot already taken.
Snapshot snapshot(frmSplash& splash) {
    Snapshot shot;
    for (int i = 1; i <= 10; ++i) {
        shot.text[i] = digit(splash, i)->text();
        shot.colour[i] = colour(digit(splash, i));
    }
    return shot;
}

void expectDesigned(frmSplash& splash) {
    // Labels 3 and 5 are expected in the window's own text colour, which depends on the platform's
    // palette and so is read here instead of being written as numbers.
    const QColor defaultText = splash.palette().color(QPalette::WindowText);
    const QColor designed[11] = {{},
                                 QColor(255, 0, 0),
                                 QColor(255, 255, 128),
                                 defaultText,
                                 QColor(255, 255, 255),
                                 defaultText,
                                 QColor(192, 64, 0),
                                 QColor(0, 0, 255),
                                 QColor(128, 0, 0),
                                 QColor(192, 255, 255),
                                 QColor(128, 128, 255)};
    for (int i = 1; i <= 10; ++i) {
        // A failed ASSERT leaves only this helper, not the calling test. It guards the two
        // dereferences that follow.
        ASSERT_NE(digit(splash, i), nullptr) << i;
        EXPECT_EQ(digit(splash, i)->text(), QString::fromLatin1(kDesignedDigits[i])) << i;
        EXPECT_EQ(colour(digit(splash, i)), designed[i]) << i;
    }
}

// A missing label gives a text that no expectation matches, so the check fails with a readable
// value instead of dereferencing null.
QString textOf(frmSplash& splash, const char* name) {
    auto* label = splash.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

}  // namespace

TEST(frmSplash, ShowsItsTextsAndStartsFromTheDesignedDigitsOnEveryShow) {
    frmSplash splash;
    EXPECT_EQ(textOf(splash, "Label2"), "- Sequora -");
    EXPECT_EQ(textOf(splash, "Label5"), "Quantifying order in response sequences.");
    EXPECT_EQ(textOf(splash, "Label3"), "Written by the Sequora developers");
    EXPECT_EQ(textOf(splash, "Label4"), "Version 1, 1997");
    EXPECT_EQ(textOf(splash, "Label6"), "Communication to : sequora@example.org");
    EXPECT_EQ(splash.findChild<QPushButton*>("cmdOK")->text(), "OK");
    expectDesigned(splash);

    for (int round = 0; round < 2; ++round) {
        splash.show();
        expectDesigned(splash);
        // The ticks move the labels away from the design, so the next show() passes only if it
        // restores them. The second round proves that the reset is not a one-time step.
        for (int tick = 0; tick < 200; ++tick) splash.Timer1Tick();
        splash.cmdOK->click();
    }
    splash.show();
    expectDesigned(splash);
}

struct TickCase {
    const char* name;
    // The expected values fit int(draw * 10) + 1 for the label and the digit, with ten shown as
    // "0", and int(draw * 255) + 1 for a colour part. In "Middle", 0.45 gives label 5, 0.85 gives
    // "9", 0.1 gives 25.5 and so red 26, 0.21 gives blue 54 and 0.3 gives green 77.
    std::vector<float> draws;  // r1 to r5
    int index;
    const char* digit;
    int red, green, blue;
};

class frmSplashTick : public testing::TestWithParam<TickCase> {};

TEST_P(frmSplashTick, FiveDrawsSetOneLabelsDigitAndColour) {
    const TickCase& c = GetParam();
    frmSplash splash;
    std::size_t drawn = 0;
    // at() throws on a sixth draw, and the count checked after the tick catches fewer than five.
    splash.setRandomDraw([&] { return c.draws.at(drawn++); });
    const Snapshot before = snapshot(splash);

    splash.Timer1Tick();

    EXPECT_EQ(drawn, 5u);
    EXPECT_EQ(digit(splash, c.index)->text(), QString::fromLatin1(c.digit));
    EXPECT_EQ(colour(digit(splash, c.index)), QColor(c.red, c.green, c.blue));
    for (int i = 1; i <= 10; ++i) {
        if (i == c.index) continue;
        EXPECT_EQ(digit(splash, i)->text(), before.text[i]) << i;
        EXPECT_EQ(colour(digit(splash, i)), before.colour[i]) << i;
    }
}

// Colours are drawn red, blue, green: r4 is blue and r5 green.
INSTANTIATE_TEST_SUITE_P(
    Draws, frmSplashTick,
    testing::Values(
        TickCase{"AllZero", {0, 0, 0, 0, 0}, 1, "1", 1, 1, 1},
        TickCase{
            "JustBelowOne", {0.99999994f, 0.95f, 0.99999994f, 0.5f, 0.25f}, 10, "0", 255, 64, 128},
        TickCase{"Middle", {0.45f, 0.85f, 0.1f, 0.21f, 0.3f}, 5, "9", 26, 77, 54},
        TickCase{"JustBelowTen", {0.3f, 0.8999f, 0.5f, 0.5f, 0.5f}, 4, "9", 128, 128, 128},
        // A generator that (wrongly) returns 1 still gives a label and a colour.
        TickCase{"GeneratorReturnsOne", {1, 1, 1, 1, 1}, 10, "0", 255, 255, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(frmSplash, OverManyTicksEveryLabelChangesAndEveryDigitIsShown) {
    frmSplash splash;
    bool changed[11] = {};
    std::set<QString> digits;
    for (int tick = 0; tick < 3000; ++tick) {
        const Snapshot before = snapshot(splash);
        splash.Timer1Tick();
        const Snapshot after = snapshot(splash);
        int changedNow = 0;
        for (int i = 1; i <= 10; ++i) {
            // A tick may draw the digit and colour that its label already has. That counts as no
            // change, so the limit below is at most one label, not exactly one.
            if (after.text[i] == before.text[i] && after.colour[i] == before.colour[i]) continue;
            ++changedNow;
            changed[i] = true;
            digits.insert(after.text[i]);
            const QColor c = after.colour[i];
            ASSERT_GE(c.red(), 1);
            ASSERT_GE(c.green(), 1);
            ASSERT_GE(c.blue(), 1);
        }
        ASSERT_LE(changedNow, 1) << "tick " << tick;
    }
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(changed[i]) << i;
    EXPECT_EQ(digits, (std::set<QString>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST(frmSplash, TimerChangesTheDigitsWhileShownAndStopsOnUnload) {
    frmSplash splash;
    EXPECT_EQ(splash.Timer1->interval(), 50);
    splash.show();
    EXPECT_TRUE(splash.Timer1->isActive());
    const Snapshot designed = snapshot(splash);
    // Timeouts arrive only while qWaitFor runs the event loop. At 50 ms a tick, 2000 ms leave room
    // for about 40 ticks, and the wait ends at the first changed colour.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const Snapshot now = snapshot(splash);
            for (int i = 1; i <= 10; ++i)
                if (now.colour[i] != designed.colour[i]) return true;
            return false;
        },
        2000));
    splash.cmdOK->click();
    EXPECT_FALSE(splash.Timer1->isActive());
}

TEST(frmSplash, OkButtonIsHiddenWhileTheMainWindowLoadsThenShownWithTheFocus) {
    frmSplash splash;
    splash.hideOK();
    splash.show();
    EXPECT_FALSE(splash.cmdOK->isVisible());
    EXPECT_FALSE(splash.cmdOK->isEnabled());

    // hasFocus() is true only inside the active window, so activation must be complete before
    // showOK() is tested for the focus.
    splash.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&splash));
    splash.showOK();
    EXPECT_TRUE(splash.cmdOK->isVisible());
    EXPECT_TRUE(splash.cmdOK->isEnabled());
    EXPECT_TRUE(splash.cmdOK->hasFocus());
}

enum class Dismissal { ClickOK, EscOnWindow, EscOnOK };

std::string DismissalName(const testing::TestParamInfo<Dismissal>& info) {
    // Indexed by the enumerator's value, so the names must keep the order of Dismissal.
    const char* const names[] = {"ClickOK", "EscOnWindow", "EscOnOK"};
    return names[static_cast<int>(info.param)];
}

class frmSplashUnload : public testing::TestWithParam<Dismissal> {};

TEST_P(frmSplashUnload, UnloadsAndTellsTheMainWindow) {
    frmSplash splash;
    QSignalSpy unloaded(&splash, &frmSplash::unloaded);
    splash.show();
    switch (GetParam()) {
        case Dismissal::ClickOK:
            QTest::mouseClick(splash.cmdOK, Qt::LeftButton);
            break;
        case Dismissal::EscOnWindow:
            QTest::keyClick(&splash, Qt::Key_Escape);
            break;
        case Dismissal::EscOnOK:
            QTest::keyClick(splash.cmdOK, Qt::Key_Escape);
            break;
    }
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.Timer1->isActive());
}

INSTANTIATE_TEST_SUITE_P(Ways, frmSplashUnload,
                         testing::Values(Dismissal::ClickOK, Dismissal::EscOnWindow,
                                         Dismissal::EscOnOK),
                         DismissalName);

TEST(frmSplash, AsTheAboutBoxItIsModalAndEndsOnEsc) {
    frmSplash splash;
    QSignalSpy unloaded(&splash, &frmSplash::unloaded);
    bool wasModal = false;
    // exec() blocks until the window is dismissed, so the check is queued first and runs inside
    // exec()'s own loop.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        wasModal = modal == &splash && splash.cmdOK->isVisible() && splash.cmdOK->isEnabled();
        // With no modal widget the key still goes to the splash, so that exec() can end and the
        // failure is reported.
        QTest::keyClick(modal ? modal : &splash, Qt::Key_Escape);
    });
    splash.exec();
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_FALSE(splash.isVisible());
}

// The paced task in the windows: Task > Run Paced Task..., the set-up dialog and its remembered
// values, the session window driven by key events, the recovery offer, and the set in the grid.

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>

#include <sstream>

#include "cli/Scorer.h"

#include "task/KeyMap.h"
#include "task/PacedSession.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/PacedTask.h"
#include "ui/TaskSetupDialog.h"
#include "ui/TaskTone.h"
#include "ui/TaskWindow.h"
#include "ui/WindowControls.h"

namespace sequora::ui::test {
namespace {

constexpr task::Nanoseconds kMs = task::kNanosecondsPerMillisecond;
constexpr const char* kHeader =
    "participant,trial,beat_onset_ms,response,response_time_ms,missed,invalid_keys\r\n";

class PacedTaskTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The set-up's last values go to a folder of the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        QSettings().clear();
        MainWindowTest::SetUp();
        window->pacedTask->setFullScreen(false);
    }
    void TearDown() override {
        if (TaskWindow* w = window->pacedTask->window()) w->hide();
        MainWindowTest::TearDown();
    }

    TaskStartValues allValues(int responses, int pace, int practice) {
        writeFile(path("digits.txt"), "0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t\r\n");
        TaskStartValues v;
        v.participant = QStringLiteral("P01");
        v.alternativesFile = path("digits.txt");
        v.responses = responses;
        v.paceMs = pace;
        v.practiceBeats = practice;
        v.outputFolder = out();
        return v;
    }
    QString out() const { return folder.path() + QStringLiteral("/out"); }
    QStringList outFiles(const QString& pattern) const {
        return QDir(out()).entryList({pattern}, QDir::Files, QDir::Name);
    }
    std::string outFile(const QString& pattern) const {
        const QStringList names = outFiles(pattern);
        return names.size() == 1 ? readFile(out() + '/' + names[0])
                                 : "<" + std::to_string(names.size()) + " files>";
    }
    QStringList gridRow(int count) const {
        QStringList texts;
        for (int c = 1; c <= count; ++c) texts << cell(1, c);
        return texts;
    }

    QTemporaryDir settingsFolder;
};

TEST_F(PacedTaskTest, SetUpStartsFromTheCurrentAlternativesAndRemembersItsValues) {
    acceptDigits();
    QDir().mkpath(out());
    ASSERT_EQ(window->mnuTask->title(), QStringLiteral("&Task"));
    window->mnuRunTask->trigger();
    TaskSetupDialog* setup = window->pacedTask->setupDialog();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(setup->isVisible());
    ASSERT_EQ(setup->tblKeys->rowCount(), 10);
    EXPECT_EQ(setup->tblKeys->item(7, 0)->text(), QStringLiteral("7"));
    EXPECT_EQ(setup->tblKeys->item(7, 1)->text(), QStringLiteral("7"));
    EXPECT_EQ(setup->spnPace->value(), 1000);

    // OK with no participant: the message, and the dialog stays.
    setup->txtParticipant->clear();
    setup->txtOutput->setText(out());
    QTest::mouseClick(setup->cmdOK, Qt::LeftButton);
    ASSERT_EQ(messageTexts(), std::vector<std::string>{"Enter the participant's id."});
    EXPECT_TRUE(setup->isVisible());

    setup->txtParticipant->setText(QStringLiteral("S12"));
    setup->spnResponses->setValue(30);
    setup->spnPace->setValue(1500);
    setup->spnPractice->setValue(0);
    setup->cboMissed->setCurrentIndex(1);
    setup->tblKeys->item(0, 1)->setText(QStringLiteral("q"));  // 0 on the key q
    EXPECT_EQ(setup->txtResults->text(), QString()) << "no results file unless one is chosen";
    dialogs.pickFile(path("study.txt"));
    QTest::mouseClick(setup->cmdResults, Qt::LeftButton);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].title, QStringLiteral("Save to Result File"));
    EXPECT_EQ(setup->txtResults->text(), path("study.txt"));
    QTest::mouseClick(setup->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(setup->isVisible());
    TaskWindow* session = window->pacedTask->window();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->session().settings().keys[0], 'q');
    EXPECT_EQ(session->session().settings().missedBeat, task::MissedBeat::Repeated);
    EXPECT_EQ(session->pages->currentIndex(), 0) << "at the instructions";
    EXPECT_TRUE(session->lblBegin->text().contains(QStringLiteral("Space")));
    session->close();

    // The next set-up starts where this one ended.
    window->mnuRunTask->trigger();
    setup = window->pacedTask->setupDialog();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->txtParticipant->text(), QStringLiteral("S12"));
    EXPECT_EQ(setup->spnResponses->value(), 30);
    EXPECT_EQ(setup->spnPace->value(), 1500);
    EXPECT_EQ(setup->cboMissed->currentIndex(), 1);
    EXPECT_EQ(setup->tblKeys->item(0, 1)->text(), QStringLiteral("q"));
    EXPECT_EQ(setup->txtOutput->text(), out());
    EXPECT_EQ(setup->txtResults->text(), path("study.txt"));
    setup->reject();
}

// A key event is timed by its own timestamp, not by when it is delivered; Escape and Yes stop
// the session with what it collected, and the set goes into the grid.
TEST_F(PacedTaskTest, ResponseTimeComesFromTheEventsTimestamp) {
    QDir().mkpath(out());
    task::ManualClock clock(1000 * kMs);
    window->pacedTask->setClock(clock);
    ASSERT_TRUE(window->pacedTask->runWith(allValues(10, 1000, 0)));
    EXPECT_EQ(window->pacedTask->setupDialog(), nullptr) << "every value given: no set-up";
    TaskWindow* session = window->pacedTask->window();
    ASSERT_NE(session, nullptr);
    QTest::keyClick(session, Qt::Key_Space);
    ASSERT_EQ(session->pages->currentIndex(), 1);
    const task::Nanoseconds onset = session->session().onset(0);  // 2000 ms

    const auto send = [session](Qt::Key key, const QString& text, quint64 timestampMs) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        event.setTimestamp(timestampMs);
        QApplication::sendEvent(session, &event);
    };
    // The window system's clock reads 5000 ms 400 ms after the onset (the q, delivered at
    // once). The 4 pressed at 4800 ms of that clock, 200 ms after the onset, is delivered
    // 250 ms late, after the q.
    clock.set(onset + 400 * kMs);
    send(Qt::Key_Q, QStringLiteral("q"), 5000);
    clock.set(onset + 450 * kMs);
    send(Qt::Key_4, QStringLiteral("4"), 4800);

    dialogs.answer(Answer::Yes);  // stop, keeping what was collected
    QTest::keyClick(session, Qt::Key_Escape);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text,
              QStringLiteral("The session is paused.\r\rStop it now and keep the 1 response "
                             "collected so far?"));
    EXPECT_EQ(session->pages->currentIndex(), 2);
    EXPECT_EQ(outFile(QStringLiteral("*.trials.csv")),
              std::string(kHeader) + "P01,1,0,4,200,0,q\r\n");
    EXPECT_EQ(outFile(QStringLiteral("P01-*[0-9].txt")), "4\t\r\n");
    EXPECT_TRUE(outFiles(QStringLiteral("*.recovery")).isEmpty());
    EXPECT_EQ(gridRow(2), (QStringList{QStringLiteral("4"), QString()}));
    EXPECT_EQ(state.AlternativeCount, 10) << "the session's alternatives became the window's";
}

// A session with a results file: once its set is in the grid it is scored and its line
// appended, byte for byte what the scorer writes for the session's response set file, with the
// message of "Print to file..."; a results file that cannot be written says why, and the set is
// in the grid all the same. The scores of the last Calculate (the Analysis menu) are untouched.
TEST_F(PacedTaskTest, TheSessionsResultsLineIsAppendedOnceItsSetIsInTheGrid) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QDir().mkpath(out());
    writeFile(path("results.txt"), "an earlier line\t\r\n");
    struct Case {
        QString resultsFile;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {path("results.txt"), {"Results saved successfully."}},
        {path("missing/results.txt"), {"No such file or directory  2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resultsFile.toStdString());
        dialogs.clear();
        task::ManualClock clock(1000 * kMs);
        window->pacedTask->setClock(clock);
        TaskStartValues values = allValues(10, 1000, 0);
        values.resultsFile = c.resultsFile;
        ASSERT_TRUE(window->pacedTask->runWith(values));
        TaskWindow* session = window->pacedTask->window();
        ASSERT_NE(session, nullptr);
        QTest::keyClick(session, Qt::Key_Space);
        int beat = 0;
        for (const char* key : {"3", "3", "8", "0", "5"}) {
            clock.set(session->session().onset(beat++) + 300 * kMs);
            // No timestamp: the key counts at its delivery, on the test's clock.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (key[0] - '0'), Qt::NoModifier,
                            QString::fromLatin1(key));
            QApplication::sendEvent(session, &press);
        }
        clock.set(session->session().onset(beat) - 200 * kMs);
        dialogs.answer(Answer::Yes);
        QTest::keyClick(session, Qt::Key_Escape);

        EXPECT_EQ(messageTexts(), c.messages);
        EXPECT_EQ(gridRow(6), (QStringList{"3", "3", "8", "0", "5", QString()}));
        EXPECT_FALSE(window->mnuCompare->isEnabled()) << "no Calculate was made";
        const QStringList sets = outFiles(QStringLiteral("P01-*[0-9].txt"));
        ASSERT_FALSE(sets.isEmpty());
        session->hide();
        if (c.messages[0] != "Results saved successfully.") continue;
        std::ostringstream line;
        std::ostringstream err;
        ASSERT_EQ(cli::RunScorer({"--alternatives", path("digits.txt").toStdString(),
                                  (out() + '/' + sets.back()).toStdString()},
                                 line, err),
                  0)
            << err.str();
        EXPECT_EQ(readFile(c.resultsFile), "an earlier line\t\r\n" + line.str());
    }
    QLocale::setDefault(QLocale::system());
}

TEST_F(PacedTaskTest, AnUnfinishedSessionIsOfferedAndLoaded) {
    QDir().mkpath(out());
    {
        task::TaskSettings s;
        s.participant = "P09";
        s.alternatives = {"a", "b", "c"};
        s.keys = *task::AssignKeys(s.alternatives);
        s.responses = 20;
        s.outputFolder = pathBytes(out());
        task::ManualClock clock;
        task::PacedSession crashed(s, clock, "20270101-090000");
        ASSERT_FALSE(crashed.begin().has_value());
        int beat = 0;
        for (const char* key : {"c", "a", "b"}) {
            clock.set(crashed.onset(beat++) + 300 * kMs);
            crashed.key(key, clock.now());
        }
        // never finished: the program "crashed" here
    }
    dialogs.answer(Answer::Yes);
    ASSERT_TRUE(window->pacedTask->runWith(allValues(10, 1000, 0)));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text,
              QStringLiteral("An unfinished session was found: P09-20270101-090000, 3 of 20 "
                             "responses given.\r\rSave what it collected and load it into the "
                             "grid?"));
    EXPECT_EQ(window->pacedTask->window(), nullptr) << "no new session after the recovery";
    EXPECT_EQ(readFile(out() + "/P09-20270101-090000.txt"), "c\ta\tb\t\r\n");
    EXPECT_TRUE(outFiles(QStringLiteral("*.recovery")).isEmpty());
    EXPECT_EQ(gridRow(4), (QStringList{"c", "a", "b", QString()}));
    EXPECT_EQ(window->Grid2->text(1, 2), QStringLiteral("b"));
}

// The on-screen buttons answer like keys; No at the pause goes on with the next response, one
// pace after the pause, on a schedule of its own.
TEST_F(PacedTaskTest, ButtonsRespondAndTheSessionGoesOnAfterAPause) {
    QDir().mkpath(out());
    TaskOptions options;
    options.settings.participant = "P02";
    options.settings.alternatives = {"red", "green"};
    options.settings.keys = *task::AssignKeys(options.settings.alternatives);
    options.settings.responses = 5;
    options.settings.outputFolder = pathBytes(out());
    options.onScreenButtons = true;
    options.fullScreen = false;
    task::ManualClock clock(1000 * kMs);
    TaskWindow session(options, dialogs, clock, QStringLiteral("20270102-120000"));
    session.show();
    QPushButton* green = nullptr;
    for (QPushButton* b : session.keyMap->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("2\ngreen")) green = b;
    ASSERT_NE(green, nullptr) << "the assigned key is shown with its alternative";

    QTest::keyClick(&session, Qt::Key_Space);
    const task::Nanoseconds first = session.session().onset(0);
    clock.set(first + 300 * kMs);
    QTest::mouseClick(green, Qt::LeftButton);
    clock.set(first + 500 * kMs);
    dialogs.answer(Answer::No);
    QTest::keyClick(&session, Qt::Key_Escape);
    ASSERT_EQ(session.session().phase(), task::PacedSession::Phase::Running);
    EXPECT_EQ(session.session().onset(1), clock.now() + 1000 * kMs);
    clock.set(session.session().onset(1) + 150 * kMs);
    QTest::keyClick(&session, Qt::Key_1);
    const task::Nanoseconds resumed = session.session().onset(1) - first;
    dialogs.answer(Answer::Yes);
    QTest::keyClick(&session, Qt::Key_Escape);
    EXPECT_EQ(readFile(out() + "/P02-20270102-120000.trials.csv"),
              std::string(kHeader) + "P02,1,0,green,300,0,\r\nP02,2," +
                  std::to_string(resumed / kMs) + ",red,150,0,\r\n");
    EXPECT_EQ(readFile(out() + "/P02-20270102-120000.txt"), "green\tred\t\r\n");
}

// Each signal on this machine: where the tone cannot sound (no audio output device here and in
// CI, or a build without sound) the window says so and the flash paces every beat, also when the
// tone alone was asked for; where it can, the tone starts at every beat.
TEST_F(PacedTaskTest, TheFlashPacesWhereTheToneCannotSound) {
    QDir().mkpath(out());
    const QString reason = ToneUnavailableNote();
    const std::pair<PacingSignal, const char*> cases[] = {
        {PacingSignal::Tone, "Tone"},
        {PacingSignal::ToneAndFlash, "ToneAndFlash"},
        {PacingSignal::Flash, "Flash"}};
    for (const auto& [signal, name] : cases) {
        SCOPED_TRACE(name);
        TaskOptions options;
        options.settings.participant = name;
        options.settings.alternatives = {"a", "b"};
        options.settings.keys = *task::AssignKeys(options.settings.alternatives);
        options.settings.responses = 2;
        options.settings.paceMs = task::kMinPaceMs;
        options.settings.outputFolder = pathBytes(out());
        options.signal = signal;
        options.fullScreen = false;
        task::SteadyClock clock;
        TaskWindow session(options, dialogs, clock, QStringLiteral("20270103-100000"));
        bool ended = false;
        QObject::connect(&session, &TaskWindow::ended, [&ended] { ended = true; });
        session.show();
        const bool toneSounds = signal != PacingSignal::Flash && reason.isEmpty();
        EXPECT_EQ(
            session.lblSound->text(),
            signal == PacingSignal::Flash || reason.isEmpty()
                ? QString()
                : QStringLiteral("Sound skipped: %1; the flash paces the beats.").arg(reason));
        QTest::keyClick(&session, Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return ended; }, 3000));
        ASSERT_EQ(session.presentations().size(), 2u);
        for (const auto& p : session.presentations()) {
            EXPECT_EQ(p.flashed, signal != PacingSignal::Tone || !toneSounds);
            EXPECT_EQ(p.toneStarted >= 0, toneSounds);
        }
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

// End to end with real key events at a slow pace: practice, responses, an invalid key, a
// missed beat, the files and the grid. Nothing is timed strictly.
TEST_F(PacedTaskTest, ASessionRunsFromSpaceToTheGrid) {
    QDir().mkpath(out());
    ASSERT_TRUE(window->pacedTask->runWith(allValues(4, 300, 1)));
    TaskWindow* session = window->pacedTask->window();
    ASSERT_NE(session, nullptr);
    bool ended = false;
    QObject::connect(session, &TaskWindow::ended, [&ended] { ended = true; });
    QTest::keyClick(session, Qt::Key_Space);
    // Beat 0 is practice, beats 1 to 4 are stored: 3, then x and nothing, then 7, then 1.
    const std::vector<QString> keys = {QStringLiteral("5"), QStringLiteral("3"),
                                       QStringLiteral("x"), QStringLiteral("7"),
                                       QStringLiteral("1")};
    for (std::size_t beat = 0; beat < keys.size(); ++beat) {
        ASSERT_TRUE(waitFor([&] { return session->presentations().size() > beat; }, 3000))
            << "beat " << beat;
        EXPECT_EQ(session->lblPractice->text().isEmpty(), beat > 0);
        QTest::qWait(60);
        QTest::keyClicks(session, keys[beat]);
    }
    ASSERT_TRUE(waitFor([&] { return ended; }, 3000));
    for (const auto& p : session->presentations())
        EXPECT_LT(p.presented - p.scheduled, 100 * kMs) << "presented at its onset";

    const std::string trials = outFile(QStringLiteral("*.trials.csv"));
    ASSERT_EQ(trials.rfind(kHeader, 0), 0u) << trials;
    const std::vector<task::Beat>& beats = session->session().beats();
    ASSERT_EQ(beats.size(), 4u);
    const int expected[] = {3, -1, 7, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(beats[i].trial, i + 1);
        EXPECT_EQ(beats[i].response, expected[i]);
        EXPECT_EQ(beats[i].onset, i * 300 * kMs);
        if (expected[i] >= 0) {
            EXPECT_GE(beats[i].responseTime, 40 * kMs);
            EXPECT_LT(beats[i].responseTime, 300 * kMs);
        }
    }
    EXPECT_EQ(beats[1].invalidKeys, std::vector<std::string>{"x"});
    EXPECT_EQ(outFile(QStringLiteral("P01-*[0-9].txt")), "3\t7\t1\t\r\n");
    EXPECT_EQ(gridRow(4), (QStringList{"3", "7", "1", QString()}));
    EXPECT_TRUE(window->Label2->text().contains(QStringLiteral("P01-"))) << "the file's caption";
    // Ready for Calculate: the three responses are the set the calculation checks.
    EXPECT_TRUE(window->CheckGridEntries());
    EXPECT_EQ(state.ResponseCount, 3);
}

}  // namespace
}  // namespace sequora::ui::test

#pragma once
// The window of a paced task session: a thin layer over task::PacedSession. It shows the
// instructions until Space, then the practice and the paced beats (a flash of the circle at
// every onset, the key map below it, no feedback about the responses), and a closing page. Each
// key goes to the session with the time of the key event's own timestamp. Escape pauses and asks
// through `dialogs` whether to stop, keeping what was collected; closing the window does the
// same as a stop. At the end the session's files are written and ended() reports them.
//
// The beats are woken by a precise one-shot timer set from the session's schedule for each beat
// anew (never an interval timer): it wakes up to 2 ms early and waits out the rest, so a beat is
// presented within a fraction of a millisecond of its onset when the event loop is free.
//
// With a tone in the pacing signal the tone is prepared as the window opens (TaskTone) and
// started at each onset, right after the flash: starting it opens a stream on the audio server,
// about a millisecond that would otherwise delay the flash. Where it cannot sound (no audio output
// device, a build without sound) lblSound says that it is skipped and the flash paces every beat,
// also when the signal is the tone alone.

#include <QWidget>

#include <memory>
#include <vector>

#include "task/Clock.h"
#include "task/PacedSession.h"
#include "ui/TaskOptions.h"
#include "ui/platform/Dialogs.h"

class QLabel;
class QStackedWidget;
class QTimer;

namespace sequora::ui {

class TaskTone;

// The circle that flashes at each beat.
class BeatLamp : public QWidget {
    Q_OBJECT
public:
    explicit BeatLamp(QWidget* parent = nullptr);
    void setLit(bool lit);
    bool lit() const { return m_lit; }
    QSize sizeHint() const override { return {220, 220}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_lit = false;
};

class TaskWindow : public QWidget {
    Q_OBJECT
public:
    // `stamp` names the files ("YYYYMMDD-HHMMSS"); the clock must outlive the window.
    TaskWindow(const TaskOptions& options, Dialogs& dialogs, const task::Clock& clock,
               const QString& stamp, QWidget* parent = nullptr);
    ~TaskWindow() override;

    task::PacedSession& session() { return *m_session; }
    const TaskOptions& options() const { return m_options; }

    // When each beat was due, when it was presented (the flash shown, or the tone started when
    // it sounds alone) and when its tone was started, for the tests and the timing benchmark.
    struct Presentation {
        task::Nanoseconds scheduled;
        task::Nanoseconds presented;
        bool flashed = false;
        task::Nanoseconds toneStarted = -1;  // -1: no tone
    };
    const std::vector<Presentation>& presentations() const { return m_presentations; }

    QStackedWidget* pages = nullptr;
    QLabel* lblInstructions = nullptr;
    QLabel* lblBegin = nullptr;
    BeatLamp* lamp = nullptr;
    QLabel* lblPractice = nullptr;
    QWidget* keyMap = nullptr;
    QLabel* lblSound = nullptr;
    QLabel* lblEnd = nullptr;

signals:
    // The session is over (its last beat, or a stop); `files` tells what was written.
    void ended(const sequora::task::SessionFiles& files);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createPages();
    void createKeyMap();
    void begin();
    void wake();
    void schedule();
    void present(const task::PacedSession::Step& step);
    void pauseAndAsk();
    void end();
    void respond(const QString& name, task::Nanoseconds at);

    TaskOptions m_options;
    Dialogs& m_dialogs;
    const task::Clock& m_clock;
    std::unique_ptr<task::PacedSession> m_session;
    task::EventClock m_eventClock;
    QTimer* m_wakeTimer = nullptr;
    QTimer* m_flashTimer = nullptr;
    TaskTone* m_tone = nullptr;  // none when the signal is the flash alone
    std::vector<Presentation> m_presentations;
    bool m_asking = false;
};

}  // namespace sequora::ui

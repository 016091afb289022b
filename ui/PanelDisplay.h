#pragma once
// The Display of an editing window: its status panel, its progress panel (the alternatives window
// has none), the application's hourglass pointer, a time-checked yield and the window's Dialogs.

#include <QElapsedTimer>

#include <functional>

#include "core/Display.h"

namespace sequora::ui {

class Dialogs;
class ProgressPanel;
class StatusPanel;

// Lets a window paint something at most once a screen frame (16 ms), which is as often as an eye
// can follow: due() holds until the first paint noted with painted(), then again a frame after it.
class FrameGate {
public:
    bool due() const { return !m_since.isValid() || m_since.elapsed() >= kFrameMs; }
    void painted() { m_since.start(); }

private:
    static constexpr qint64 kFrameMs = 16;
    QElapsedTimer m_since;
};

class PanelDisplay final : public Display {
public:
    // `percent` may be null; the percentage then only reads back.
    PanelDisplay(StatusPanel* status, ProgressPanel* percent, Dialogs& dialogs);
    ~PanelDisplay() override;

    void setStatus(std::string_view caption) override;
    void setProgressVisible(bool visible) override;
    void setProgress(float percent) override;
    // The percentage exactly as last set (the bar itself follows in whole percents, at most once a
    // screen frame, and exactly before the event loop runs, a message shows or it is hidden).
    float progress() const override;
    void setBusy(bool busy) override;
    // Runs pending events at most every few milliseconds. Input is held back meanwhile: a
    // command that yields (the checks of a calculation) cannot be started again or have its
    // window closed from under it; the window still repaints.
    void yield() override;
    void showMessage(const Message& message) override;
    // Called before every message is shown: a window that paints a long command's state only now
    // and then brings it up to date there, so that the message stands over what it is about. An
    // empty function for none.
    void setBeforeMessage(std::function<void()> beforeMessage);
    // While set, yield() also hands the window system's close requests (a window's close box) to
    // the windows, so that a long command can note one and carry it out when it has ended. The
    // user's keys, clicks, wheel, shortcuts and drops are dropped meanwhile, not held back: after
    // such a command they would only meet a window blocked by its last message.
    void setCloseRequestsPass(bool pass);

private:
    // Tells the bar the percentage last set, when it shows another.
    void showProgress();

    StatusPanel* m_status;
    ProgressPanel* m_percent;
    Dialogs& m_dialogs;
    float m_progress = 0;
    bool m_busy = false;
    QElapsedTimer m_sinceYield;
    FrameGate m_panelFrame;  // the two panels share one frame
    std::function<void()> m_beforeMessage;
    bool m_closeRequestsPass = false;
};

}  // namespace sequora::ui

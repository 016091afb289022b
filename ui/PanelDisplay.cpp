#include "ui/PanelDisplay.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QInputEvent>

#include "ui/platform/Dialogs.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

namespace {
constexpr qint64 kYieldIntervalMs = 5;

// While installed on the application, drops the user's input to every window and control.
class InputDrop final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (dynamic_cast<QInputEvent*>(event)) return true;  // keys, mouse, wheel, touch, hover
        switch (event->type()) {
            case QEvent::Shortcut:
            case QEvent::InputMethod:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }
};

}  // namespace

PanelDisplay::PanelDisplay(StatusPanel* status, ProgressPanel* percent, Dialogs& dialogs)
    : m_status(status), m_percent(percent), m_dialogs(dialogs) {
    m_sinceYield.start();
}

PanelDisplay::~PanelDisplay() {
    if (m_busy) QApplication::restoreOverrideCursor();
}

void PanelDisplay::setStatus(std::string_view caption) {
    m_status->setCaption(toQString(caption));
    // The caption names the step that runs now, and the steps of a calculation do not yield: paint
    // it at once, but not more often than a screen frame, which no eye could follow anyway. The
    // two panels share that frame: painting one paints whatever else of the window has changed.
    if (!m_panelFrame.due()) return;
    m_status->repaint();
    m_panelFrame.painted();
}

void PanelDisplay::setProgressVisible(bool visible) {
    if (!m_percent) return;
    // The bar takes the exact percentage while it is hidden, where telling it paints nothing.
    if (visible) showProgress();
    m_percent->setProgressVisible(visible);
    if (!visible) showProgress();
}

void PanelDisplay::setProgress(float percent) {
    m_progress = percent;
    // The checks and the generator set the percentage once per response; the bar shows whole
    // percents, so it is told only when that figure changes. Telling it paints it at once (the
    // steps of a calculation do not yield), so it is told at most once a screen frame, shared
    // with the status panel; the exact value follows before the event loop runs, a message
    // shows or the bar is hidden.
    if (!m_percent) return;
    if (static_cast<int>(percent) == static_cast<int>(m_percent->percent()) &&
        (percent != 0 || m_percent->percent() == 0))
        return;
    if (!m_percent->isProgressVisible()) {
        m_percent->setPercent(percent);
        return;
    }
    if (!m_panelFrame.due()) return;
    m_percent->setPercent(percent);
    m_panelFrame.painted();
}

void PanelDisplay::showProgress() {
    if (m_percent && m_percent->percent() != m_progress) m_percent->setPercent(m_progress);
}

float PanelDisplay::progress() const { return m_progress; }

void PanelDisplay::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

void PanelDisplay::yield() {
    if (m_sinceYield.elapsed() < kYieldIntervalMs) return;
    showProgress();
    if (m_closeRequestsPass) {
        // Qt counts a close request among the user's input, which ExcludeUserInputEvents keeps
        // queued until the event loop runs freely; by then the command's last message blocks the
        // window and Qt drops the request. So every event is handled, and the input is dropped.
        InputDrop drop;
        QCoreApplication::instance()->installEventFilter(&drop);
        QCoreApplication::processEvents();
        QCoreApplication::instance()->removeEventFilter(&drop);
    } else {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    m_sinceYield.restart();
}

void PanelDisplay::setBeforeMessage(std::function<void()> beforeMessage) {
    m_beforeMessage = std::move(beforeMessage);
}

void PanelDisplay::setCloseRequestsPass(bool pass) { m_closeRequestsPass = pass; }

void PanelDisplay::showMessage(const Message& message) {
    if (m_beforeMessage) m_beforeMessage();
    showProgress();
    // A message waits for a click: it shows the arrow, also when a command keeps the hourglass up
    // around it (the multi-random run does between its sets).
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy) QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    m_dialogs.message(message);
    if (busy) QApplication::restoreOverrideCursor();
}

}  // namespace sequora::ui

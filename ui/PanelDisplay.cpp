#include "ui/PanelDisplay.h"

#include <QApplication>
#include <QCursor>

#include "ui/platform/Dialogs.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

namespace {
constexpr qint64 kYieldIntervalMs = 5;
}

PanelDisplay::PanelDisplay(StatusPanel* status, ProgressPanel* percent, Dialogs& dialogs)
    : m_status(status), m_percent(percent), m_dialogs(dialogs) {
    m_sinceYield.start();
}

PanelDisplay::~PanelDisplay() {
    if (m_busy) QApplication::restoreOverrideCursor();
}

void PanelDisplay::setStatus(std::string_view caption) {
    m_status->setCaption(toQString(caption));
    // The caption names the step that runs now; the steps do not yield, so show it at once.
    m_status->repaint();
}

void PanelDisplay::setProgressVisible(bool visible) {
    if (m_percent) m_percent->setProgressVisible(visible);
}

void PanelDisplay::setProgress(float percent) {
    m_progress = percent;
    if (m_percent) m_percent->setPercent(percent);
}

float PanelDisplay::progress() const { return m_percent ? m_percent->percent() : m_progress; }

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
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceYield.restart();
}

void PanelDisplay::showMessage(const Message& message) { m_dialogs.message(message); }

}  // namespace sequora::ui

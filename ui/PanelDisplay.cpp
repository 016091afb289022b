#include "ui/PanelDisplay.h"

#include <QApplication>
#include <QCursor>

#include "ui/platform/Dialogs.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

namespace {
constexpr qint64 kYieldIntervalMs = 5;
constexpr qint64 kFrameMs = 16;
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
    // it at once, but not more often than a screen frame, which no eye could follow anyway.
    if (m_sinceStatusPaint.isValid() && m_sinceStatusPaint.elapsed() < kFrameMs) return;
    m_status->repaint();
    m_sinceStatusPaint.start();
}

void PanelDisplay::setProgressVisible(bool visible) {
    if (m_percent) m_percent->setProgressVisible(visible);
}

void PanelDisplay::setProgress(float percent) {
    m_progress = percent;
    // The checks and the generator set the percentage once per response; the bar shows whole
    // percents, so it is told only when that figure changes (and always when it drops to 0).
    if (!m_percent) return;
    if (static_cast<int>(percent) == static_cast<int>(m_percent->percent()) && percent != 0) return;
    m_percent->setPercent(percent);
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
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceYield.restart();
}

void PanelDisplay::showMessage(const Message& message) { m_dialogs.message(message); }

}  // namespace sequora::ui

#include "ui/RunProgress.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

#include "ui/WindowControls.h"
#include "ui/WindowStyle.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

RunProgress::RunProgress(const QString& title, long total, QWidget* parent)
    : QDialog(parent), m_total(total) {
    setObjectName(QStringLiteral("RunProgress"));
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFont(formFont());
    fixSizeInTwips(this, 4335, 1725);
    lblCount = named(new QLabel(countText(0, total), this), "lblCount");
    placeInTwips(lblCount, 240, 180, 3855, 255);
    lblTimeLeft = named(new QLabel(this), "lblTimeLeft");
    placeInTwips(lblTimeLeft, 240, 450, 3855, 255);
    barProgress = named(new QProgressBar(this), "barProgress");
    barProgress->setRange(0, 1000);
    barProgress->setTextVisible(false);
    placeInTwips(barProgress, 240, 780, 3855, 225);
    cmdCancel = plainButton(QStringLiteral("Cancel"), this, "cmdCancel");
    placeInTwips(cmdCancel, 3120, 1170, 975, 375);
    connect(cmdCancel, &QPushButton::clicked, this, &RunProgress::cancel);
    m_clock.start();
}

QString RunProgress::countText(long done, long total) {
    const QLocale locale;
    return QStringLiteral("Set %1 of %2")
        .arg(locale.toString(static_cast<qlonglong>(done)),
             locale.toString(static_cast<qlonglong>(total)));
}

QString RunProgress::timeLeftText(long done, long total, qint64 elapsedMs) {
    if (done < 1 || elapsedMs < 1000 || done >= total) return {};
    const double seconds = static_cast<double>(elapsedMs) / 1000.0 *
                           static_cast<double>(total - done) / static_cast<double>(done);
    if (seconds < 59.5)
        return QStringLiteral("About %1 s left").arg(std::max(1.0, std::round(seconds)));
    const long minutes = std::lround(seconds / 60.0);
    if (minutes < 60) return QStringLiteral("About %1 min left").arg(minutes);
    return QStringLiteral("About %1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}

void RunProgress::update(long done) {
    const qint64 elapsed = m_clock.elapsed();
    lblCount->setText(countText(done, m_total));
    lblTimeLeft->setText(timeLeftText(done, m_total, elapsed));
    barProgress->setValue(m_total > 0 ? static_cast<int>(1000.0 * done / m_total) : 0);
    if (!isVisible() && elapsed >= kShowAfterMs && !m_cancelled && !m_finished) {
        // Beside the window's bottom edge, where the window's own progress display is.
        if (QWidget* owner = parentWidget()) {
            const QRect frame = owner->frameGeometry();
            move(frame.center().x() - width() / 2, frame.bottom() - height() - 60);
        }
        show();
    }
}

void RunProgress::finish() {
    m_finished = true;
    hide();
}

void RunProgress::cancel() {
    m_cancelled = true;
    cmdCancel->setEnabled(false);
    lblTimeLeft->setText(QStringLiteral("Stopping after the sets under way ..."));
}

void RunProgress::closeEvent(QCloseEvent* event) {
    // The close box cancels the run; the window goes when the run has stopped.
    cancel();
    event->ignore();
}

void RunProgress::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace sequora::ui

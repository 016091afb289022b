#pragma once
// The progress of a long run of the main window (the multi-random run): a small window beside
// it, not modal, with the sets done of all, the time left, a bar and a Cancel button (Escape
// presses it). It shows only once the run has lasted a moment, so a short run does not flash it.

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sequora::ui {

class RunProgress : public QDialog {
    Q_OBJECT
public:
    RunProgress(const QString& title, long total, QWidget* parent);

    // `done` of the total are finished: the texts and the bar follow, and the window shows once
    // the run has lasted kShowAfterMs.
    void update(long done);
    bool cancelled() const { return m_cancelled; }
    // The run has ended (or shows a message): the window goes and does not come back.
    void finish();

    // "Set 1,234 of 10,000" and "About 12 s left" (nothing until the estimate can be made: a
    // second and a few sets into the run).
    static QString countText(long done, long total);
    static QString timeLeftText(long done, long total, qint64 elapsedMs);

    QLabel* lblCount = nullptr;
    QLabel* lblTimeLeft = nullptr;
    QProgressBar* barProgress = nullptr;
    QPushButton* cmdCancel = nullptr;

    static constexpr int kShowAfterMs = 400;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cancel();

    long m_total;
    bool m_cancelled = false;
    bool m_finished = false;
    QElapsedTimer m_clock;
};

}  // namespace sequora::ui

#pragma once
// The dialog of "Compare with Random Sets...": how many random sets to draw (default 1000, 100 to
// 100000) and an optional seed (empty: one taken from the clock, which the comparison window
// shows, so that the sets can be drawn again), or instead a baseline results file to load (the
// program's multi-random run or `sequora-score --random` wrote it).
//
// OK checks the boxes, then draws and scores the sets (or reads the file) on threads of its own
// (one draws, one per core scores) from a copy of the calculated set: the window's state is not
// touched by them. Meanwhile
// the dialog's boxes and OK are disabled, the status and progress panels of `display` show the
// work, the event loop runs, and Cancel (or Escape, or the close box) stops the draw at once and
// closes the dialog with nothing kept. When the work is done the dialog closes accepted and
// takeOutcome() gives the comparison. A file that cannot be read, or that has no line of the
// set's N and k, is reported and the dialog stays open.

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "api/Analysis.h"
#include "core/SharedState.h"
#include "ui/platform/Dialogs.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QThread;
class QTimer;

namespace sequora {
class Display;
}

namespace sequora::ui {

class Panel;
class TextBox;

// What the comparison window shows, and what "Save Baseline..." appends.
struct ComparisonOutcome {
    BaselineComparisonTable table;
    bool drawn = false;  // drawn here; false: read from `file`
    int sets = 0;        // the sets drawn
    // The drawn sets as far as Save Baseline needs them to draw them again (DrawnBaselineLines):
    // their N, count and seed (taken from the clock where the dialog's box was empty); their
    // scores are in `table`, and not kept twice.
    DrawnBaseline baseline;
    std::vector<std::string> alternatives;
    QString file;           // the baseline file read
    long skippedLines = 0;  // lines of that file that are no results lines
};

class CompareDialog : public QDialog {
    Q_OBJECT
public:
    // `calculated`: the last calculated set (scored: MeasureResults, N, k, the coded sequence).
    // `dialogs` shows messages and the file dialog; `display` is the main window's panels.
    CompareDialog(const SharedState& calculated, Dialogs& dialogs, Display& display,
                  QWidget* parent);
    ~CompareDialog() override;

    // The comparison, once the dialog was accepted.
    std::optional<ComparisonOutcome> takeOutcome() { return std::move(m_outcome); }
    // True while the sets are drawn or the file is read.
    bool running() const { return m_worker != nullptr; }
    // The last file name chosen in the dialog's file dialog.
    CommonDialog CommonDialog1;

    void cmdOK_Click();
    void cmdBrowse_Click();
    // Stops a running draw at once (nothing is kept), then closes the dialog.
    void reject() override;

    Panel* SSPanel1 = nullptr;
    QRadioButton* optDraw = nullptr;
    QLabel* Label1 = nullptr;  // "Number of sets"
    TextBox* txtSets = nullptr;
    QLabel* Label2 = nullptr;  // "Seed"
    TextBox* txtSeed = nullptr;
    QRadioButton* optFile = nullptr;
    TextBox* txtFile = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    struct Job;

    void setUpWindow();
    void createDrawOption();
    void createFileOption();
    void createButtons();
    void closeOnEscape(TextBox* box);
    void showChoice();
    void setInputsEnabled(bool enabled);
    void start(std::shared_ptr<Job> job);
    void poll();
    void finish();
    void stopWorker();

    const SharedState& m_calculated;
    Dialogs& m_dialogs;
    Display& m_display;
    std::shared_ptr<Job> m_job;
    QThread* m_worker = nullptr;
    QTimer* m_poll = nullptr;
    std::optional<ComparisonOutcome> m_outcome;
};

}  // namespace sequora::ui

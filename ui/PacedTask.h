#pragma once
// The paced task as the main window runs it: Task > Run Paced Task... and the start-up option
// --task. First a changed response set is offered for saving, then the set-up dialog (left out
// when the start-up gave every value), then an unfinished session found in the output folder
// is offered for recovery, then the session window. At the end the session's response set is
// loaded into the main window's grid (with the session's alternatives, when they are not the
// current ones), ready for Calculate. With a results file in the options, the set is then scored
// as Calculate scores it and its results line appended with SaveResults, whose message (saved,
// or why not) shows as after "Print to file..."; the grid, the scores of the last Calculate and
// the Analysis menu stay as they were. A recovered session's set is loaded, never appended: the
// results file belongs to the session being set up.
//
// Dialogs and message boxes go through `dialogs`; the set-up dialog is opened without a modal
// loop of its own (setupDialog() while it is up), so a test fills it in and presses its buttons.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "core/SharedState.h"
#include "task/Clock.h"
#include "ui/TaskOptions.h"
#include "ui/platform/Dialogs.h"

class QSettings;

namespace sequora::ui {

class frmMain;
class TaskSetupDialog;
class TaskWindow;

// Values given at start-up; what is missing comes from the set-up's last values.
struct TaskStartValues {
    std::optional<QString> participant;
    std::optional<QString> alternativesFile;
    std::optional<int> responses;
    std::optional<int> paceMs;
    std::optional<int> practiceBeats;
    std::optional<QString> outputFolder;
    std::optional<QString> resultsFile;  // empty for none; not needed for a complete start
    bool complete() const {
        return participant && alternativesFile && responses && paceMs && practiceBeats &&
               outputFolder;
    }
};

class PacedTask : public QObject {
    Q_OBJECT
public:
    PacedTask(frmMain& window, SharedState& state, Dialogs& dialogs);
    ~PacedTask() override;

    // The menu command.
    void run();
    // The start-up option: the session at its instructions when every value is given, else the
    // set-up dialog with the given values filled in. False (after its message) when a given
    // alternatives file cannot be read.
    bool runWith(const TaskStartValues& values);
    // Past the set-up: the recovery offer, then the session window.
    void start(const TaskOptions& options);

    TaskSetupDialog* setupDialog() const;
    TaskWindow* window() const { return m_window.get(); }
    // Whether the session window is shown full screen (the windows' tests show it as a window).
    void setFullScreen(bool fullScreen) { m_fullScreen = fullScreen; }
    // The clock of the sessions; the program's steady clock unless a test or benchmark sets one
    // (which must outlive the sessions).
    void setClock(const task::Clock& clock) { m_clock = &clock; }

signals:
    // A session window has been shown / a session has ended and its set is in the grid.
    void sessionStarted();
    void sessionLoaded();

private:
    void showSetup(const TaskOptions& options);
    // True when the recovery offer leaves the way to a new session open.
    bool offerRecovery(const std::string& folder);
    void loadIntoGrid(const std::vector<std::string>& alternatives, const std::string& responseSet);
    void appendResults(const QString& resultsFile);

    frmMain& m_main;
    SharedState& m_state;
    Dialogs& m_dialogs;
    task::SteadyClock m_steadyClock;
    const task::Clock* m_clock = &m_steadyClock;
    QPointer<TaskSetupDialog> m_setup;
    std::unique_ptr<TaskWindow> m_window;
    bool m_fullScreen = true;
};

}  // namespace sequora::ui

#pragma once
// The main window: menus, the strip of accepted response alternatives (Grid2), the response grid
// (Grid1) with its entry box, the Calculate, Empty Grid and Generate commands, and the status and
// progress panels.
//
// The window works on the shared state it is given and shows every message, question and file
// dialog through `dialogs`. Until an alternatives set has been accepted only the menu bar shows;
// the one-shot Timer1, started when the alternatives window closes, refreshes the window.
//
// Controls and menu entries are public members named as the program names them, and carry the
// same objectName, so that tests and the start-up routine can reach them.

#include <QMainWindow>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "core/SharedState.h"
#include "ui/AnalysedSet.h"
#include "ui/SaveQuestion.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/ElidedLabel.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace sequora {
class Display;
class PseudoRandomSource;
}  // namespace sequora

namespace sequora::ui {

class CellGrid;
class GridEditing;
class PacedTask;
class Panel;
class PanelDisplay;
class ProgressPanel;
class StatusPanel;
class TextBox;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // Loading the window: centres it, creates Responses and CodedSequence and clears the flags.
    // The window starts disabled; the start-up routine enables it when the splash window goes.
    // `random` is the program's one generator (Generate draws from it, the About box's digits
    // too); it must outlive the window.
    frmMain(SharedState& state, Dialogs& dialogs, PseudoRandomSource& random,
            QWidget* parent = nullptr);
    ~frmMain() override;

    // What the engine reports through while a command of this window runs.
    Display& display();

    // Operations named as the program names them.
    void UpdateGrid2();
    void ShowControls();
    void SetUpGrid();
    void ClearGrid2();
    void AddRandomSet();
    void ClearGrid1();
    bool CheckGridEntries();
    void LoadResponses(const QString& Filename);
    // True when the file was written.
    bool SaveResponses(const QString& Filename);
    SaveOutcome SaveAlternativesAs();

    // Commands.
    void mnuSelect_Click();
    // A changed response set is offered for saving first (Cancel, or a save that did not happen,
    // ends the command before the file dialog).
    void mnuOpenResp_Click();
    SaveOutcome mnuSaveResp_Click();
    void mnuAbout_Click();
    void mnuRun_Click();
    // The multi-random run: its checks, the MultiRand dialog, then MultiRandom.
    void mnuMulti_Click();
    // The save question for a changed response set (as Generate asks it; Cancel, or a save that
    // did not happen, ends the run), the results file's save dialog, then every set of the run
    // drawn into the grid, scored and appended; a failed append shows its message and ends the
    // run. While a message shows, the grid shows the set drawn last. The user's input is
    // dropped during the run, so that no other command starts, and a request to close the window
    // (its close box) is carried out after it, with its usual questions; the window still
    // repaints. The results window does not open.
    void MultiRandom();
    void Timer1_Timer();
    void cmdCalculate_Click();
    void cmdClear_Click();
    void cmdGenerate_Click();
    // The analysis of the last calculated set: the dialog of the random sets, then the comparison
    // window; the extended indices window. Both work on the set as it was calculated (a copy kept
    // by the calculation, named by m_analysedSet), whatever edits the grid holds since; both are
    // modal, so the grid's set cannot change under them.
    void mnuCompare_Click();
    void mnuExtended_Click();

    // The editing of the response grid (entry box, Edit menu, clipboard).
    GridEditing& editing() { return *m_editing; }

    QTimer* Timer1 = nullptr;
    Panel* SSPanel2 = nullptr;
    QLabel* Label3 = nullptr;
    CellGrid* Grid2 = nullptr;
    Panel* SSPanel1 = nullptr;
    ElidedLabel* Label2 = nullptr;
    CellGrid* Grid1 = nullptr;
    QGroupBox* SSFrame1 = nullptr;
    QLabel* Label6 = nullptr;
    TextBox* txtSize = nullptr;
    QPushButton* cmdGenerate = nullptr;
    QLabel* Label1 = nullptr;
    TextBox* Text1 = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdCalculate = nullptr;
    CommonDialog CommonDialog1;
    StatusPanel* Status = nullptr;
    ProgressPanel* Percent = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuSelect = nullptr;
    QAction* mnuOpenResp = nullptr;
    QAction* mnuSaveResp = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuCut = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuPaste = nullptr;
    QAction* mnuDelete = nullptr;
    QMenu* mnuRun = nullptr;
    QAction* mnuMulti = nullptr;
    // "A&nalysis": enabled once a calculation was made (Calculate, or a multi-random run), disabled
    // before, and whenever the grid holds another set: Empty Grid, Generate, a response file
    // opened, a changed alternatives set accepted (the alternatives window closed without a
    // change leaves it as it was).
    QMenu* mnuAnalysis = nullptr;
    QAction* mnuCompare = nullptr;
    QAction* mnuExtended = nullptr;
    // The paced task (ui/PacedTask.h): set-up, session window, its set loaded into the grid.
    QMenu* mnuTask = nullptr;
    QAction* mnuRunTask = nullptr;
    PacedTask* pacedTask = nullptr;
    QAction* mnuAbout = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpWindow();
    void createAlternativesStrip();
    void createResponsePanel();
    void createGenerateFrame();
    void createStatusPanels();
    void createMenus();
    void createTimer();
    void connectEvents();
    void loadState();

    // Asks whether to save a changed response set (nothing when it has not changed); false when
    // the command must stop: Cancel, or Yes and the save did not happen.
    bool askToSaveResponses(const QString& text);
    void setUpOneGrid(CellGrid* grid);
    // Shows a set just drawn into Responses: the grid in one batch from its first cell and row,
    // the entry box on that cell, Label2 "Responses".
    void showGeneratedSet();
    // Keeps a copy of the set just calculated for the Analysis menu, or drops it (and disables the
    // menu's entries) when `calculated` is false.
    void keepCalculatedSet(bool calculated);

    SharedState& m_state;
    Dialogs& m_dialogs;
    PseudoRandomSource& m_random;
    std::unique_ptr<PanelDisplay> m_display;
    GridEditing* m_editing = nullptr;
    bool m_commandRunning = false;
    bool m_multiRandomRunning = false;
    // A close of the window asked for while the multi-random run was under way.
    bool m_closeRequested = false;
    // The alternatives as the last refresh after the alternatives window showed them (cell 0
    // kept): a refresh with others drops the calculated set.
    std::vector<std::string> m_shownAlternatives;
    // The name the results file dialog starts with: kept apart from CommonDialog1, so that the
    // run never offers the response file last opened or saved to append its scores to.
    QString m_resultsFileName;
    std::unique_ptr<SharedState> m_calculated;
    // Which set m_calculated is, for the windows' titles and exports.
    AnalysedSet m_analysedSet;
    // The response file the grid's set was opened from or saved to; empty once the grid holds
    // another set. Edits since are told by ResponsesChanged.
    QString m_responseFile;
};

}  // namespace sequora::ui

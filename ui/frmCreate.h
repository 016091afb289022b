#pragma once
// The response alternatives window: a modal window (shown with exec()) in which the user types
// the alternatives into a grid of 150 cells, opens or saves an alternatives file, fills the grid
// with a numeric series, or empties it.
//
// It edits the shared Alternatives directly and holds no copy. It closes only when its gap check
// passes, which sets AlternativeCount and AlternativesDefined; every way of closing (the close
// box, "&Exit", Esc in the entry box or on the grid) runs that check, and a gap keeps the window
// open. Loading the window clears AlternativesDefined.
//
// Controls are public members named as the program names them, with the same objectName; the
// two bound boxes form the array txtGen (objectName "txtGen", property "index" 0 and 1).

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

#include "core/SharedState.h"
#include "ui/SaveQuestion.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace sequora {
class Display;
}

namespace sequora::ui {

class CellGrid;
class Dialogs;
class GridEditing;
class Panel;
class PanelDisplay;
class StatusPanel;
class TextBox;

class frmCreate : public QDialog {
    Q_OBJECT
public:
    frmCreate(SharedState& state, Dialogs& dialogs, QWidget* parent = nullptr);
    ~frmCreate() override;

    Display& display();
    GridEditing& editing() { return *m_editing; }

    // Operations named as the program names them.
    void SetUpGrid();
    void LoadArrayIntoGrid();
    bool CheckGridEntries();
    void ClearGrid();
    void LoadSeries(const QString& Filename);
    // True when the file was written.
    bool SaveSeries();

    // Commands. Generate, Empty Grid and Open replace the set: a changed set is offered for
    // saving first, and Cancel, or a Save As that did not happen, ends the command there.
    void Timer1_Timer();
    void cmdGenerate_Click();
    void cmdClear_Click();
    void mnuOpen_Click();
    SaveOutcome mnuSave_Click();

    // The name last chosen in the window's file dialog, which starts with it.
    QString SeriesFileName;

    QMenuBar* menuBar = nullptr;
    Panel* SSPanel1 = nullptr;
    CellGrid* Grid1 = nullptr;
    QGroupBox* SSFrame1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    std::array<TextBox*, 2> txtGen{};
    QPushButton* cmdGenerate = nullptr;
    QLabel* Label1 = nullptr;
    TextBox* Text1 = nullptr;
    QPushButton* cmdClear = nullptr;
    QTimer* Timer1 = nullptr;
    StatusPanel* Status = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSep1 = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuSep2 = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuCut = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuPaste = nullptr;
    QAction* mnuDelete = nullptr;

public slots:
    // Every way of closing ends here: the gap check decides whether the window closes.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUpWindow();
    void createGrid();
    void createSeriesFrame();
    void createEntryControls();
    void createStatusPanel();
    void createMenus();
    void createTimer();
    void connectEvents();
    void load();
    // The question before Empty Grid and Open replace a changed set; false when the command must
    // stop. Generate asks in its own words.
    bool askToSaveAlternatives(const QString& text, const QString& title);

    SharedState& m_state;
    Dialogs& m_dialogs;
    std::unique_ptr<PanelDisplay> m_display;
    GridEditing* m_editing = nullptr;
};

}  // namespace sequora::ui

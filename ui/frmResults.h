#pragma once
// The results window: every score of the last calculation run in one fixed-size window. Value
// boxes for the single scores, the lists of response frequencies, first order differences,
// repetition distances and phase lengths, the repetition gap with its mode or modes, and the
// buttons that lead on to the plots, the detail windows, the printout and the results file.
//
// Reads MeasureResults, ResponseCount, AlternativeCount and Alternatives once, when it is
// constructed (a fresh window for every run, shown with exec()); it changes nothing. Escape
// closes it; a click on the background panel gives the focus to the window itself.
//
// "Plot", "Pairs / Triplets", "Adjacency" and "Phi index" each open a fresh window modally over
// this one (frmGraph, frmPairs, frmAdjacency, frmPhi). The repetition distance plot is offered
// only when some repetition distance of 2 or more occurs (repetitionPlotAllowed()).
// "Print to file..." appends the scores as one line to a results file chosen in the window's save
// dialog (through `dialogs`, which also shows the outcome). "Printout..." asks for the print
// options and prints the report (ui/Printout.h).
//
// The three "Plot" buttons form one array: cmdPlot[0] (response frequencies), cmdPlot[1] (first
// order differences), cmdPlot[2] (repetition distances). Each has the objectName "cmdPlot" and
// its index in the property "index".

#include <QDialog>
#include <array>
#include <memory>

#include "ui/platform/Dialogs.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace sequora {
struct SharedState;
}

namespace sequora::ui {

class Panel;
class PanelDisplay;
class Chart;
class ProgressPanel;
class StatusPanel;
class ValueBox;

class PrintSurface;

class frmResults : public QDialog {
    Q_OBJECT
public:
    // `dialogs` shows the results file's save dialog and messages; it must outlive the window.
    // The printout goes to `printer` (not owned), or, when it is null, to the system's printers.
    frmResults(SharedState& state, Dialogs& dialogs, QWidget* parent,
               PrintSurface* printer = nullptr);
    ~frmResults() override;

    // The results file: the save dialog, then SaveResults with Mode 1 (its success or failure
    // message). Cancel writes and shows nothing.
    void PrintToFile_Click();
    // "Printout...": the print options, then the report on the printer the user picks.
    void cmdPrint_Click();

    // Whether a repetition distance of 2 or more occurs, so that the repetition distance plot has
    // something to show; cmdPlot[2] is disabled when it is false.
    bool repetitionPlotAllowed() const { return lastRepetitionDistance() >= 2; }

    // The plot procedures: each puts the graph window's caption, the axis titles, series 1, the
    // number of points, the label spacing (only beyond 26 points, 25 for the differences) and
    // then every point's value and label into `Graph1`, in that order.
    void PlotFrequencyGraph(Chart& Graph1) const;
    void PlotDiffGraph(Chart& Graph1) const;
    void PlotDistanceGraph(Chart& Graph1) const;

    Panel* SSPanel1 = nullptr;
    QGroupBox* SSFrame1 = nullptr;  // "Response Frequency"
    QGroupBox* SSFrame2 = nullptr;  // "1st Order Differences"
    QGroupBox* SSFrame3 = nullptr;  // "Repetition Distances"
    QGroupBox* SSFrame5 = nullptr;  // "Repetition Gap"
    QGroupBox* SSFrame6 = nullptr;  // "Phase Length"

    QListWidget* List1 = nullptr;  // response frequencies
    QListWidget* List2 = nullptr;  // first order differences
    QListWidget* List3 = nullptr;  // repetition distances
    QListWidget* List4 = nullptr;  // repetition gap modes, shown with two or more modes
    QListWidget* List5 = nullptr;  // phase lengths

    ValueBox* Label1 = nullptr;   // N
    ValueBox* Label3 = nullptr;   // Runs
    ValueBox* Label5 = nullptr;   // RNG2
    ValueBox* Label6 = nullptr;   // R
    ValueBox* Label7 = nullptr;   // RNG
    ValueBox* Label8 = nullptr;   // NSQ
    ValueBox* Label9 = nullptr;   // TPI
    ValueBox* Label10 = nullptr;  // Coupon
    ValueBox* Label30 = nullptr;  // repetition gap mean
    ValueBox* Label31 = nullptr;  // repetition gap median
    ValueBox* Label32 = nullptr;  // the single mode; hidden with two or more modes
    QLabel* Label35 = nullptr;    // "Mode" or "Modes"

    std::array<QPushButton*, 3> cmdPlot{};
    QPushButton* cmdPairs = nullptr;
    QPushButton* cmdAdj = nullptr;
    QPushButton* cmdPhi = nullptr;
    QPushButton* PrintToFile = nullptr;
    QPushButton* cmdPrint = nullptr;

    StatusPanel* Status = nullptr;
    ProgressPanel* Percent = nullptr;
    CommonDialog CommonDialog1;

private:
    void setUpWindow();
    void createBackgroundPanel();
    void createFrequencyFrame();
    void createDifferencesFrame();
    void createDistancesFrame();
    void createPhaseFrame();
    void createGapFrame();
    void createScoreBoxes();
    void createOutputButtons();
    void createStatusPanels();
    void connectButtons();

    void ShowResults();
    void CreateLists();
    int lastRepetitionDistance() const;

    void cmdPlot_Click(int index);
    void cmdPairs_Click();
    void cmdAdj_Click();
    void cmdPhi_Click();

    SharedState& m_state;
    Dialogs& m_dialogs;
    std::unique_ptr<PrintSurface> m_ownPrinter;  // made at the first printout
    PrintSurface* m_printer = nullptr;
    std::unique_ptr<PanelDisplay> m_display;
    char m_decimalMark = '.';
};

}  // namespace sequora::ui

#pragma once
// The comparison window: the calculated set against its baseline of random sets, one line per
// score (the single scores of the results line, then the extended indices): the set's value, the
// percentile rank, the z-score, the step-down value adjusted for the many scores (the results
// line's scores only) and how to read it. The title and the first line name the set
// (AnalysedSet), the second the baseline, the third the overall value where the engine gave one.
//
// The lines keep the order of the results line and of the scorer's columns, so that every
// comparison reads alike and matches its export; the scores furthest from chance are drawn bold
// (a percentile below 2.5 or above 97.5) with the side they lie on in words, taken from the
// catalogue's direction ("less random than chance", "more even than chance"); the other lines say
// which side is the less random one. The one furthest of all is selected when the window opens.
// A coupon never completed reads "> N" and "not completed within N". Selecting a line draws the
// baseline's histogram of that score in Graph1, with the set's value as a marked line and its
// percentile as the chart's title, and the baseline's mean and deviation below the chart.
//
// "Save Baseline..." appends the drawn sets' results lines to a results file (the save dialog and
// messages of "Print to file..."); it is disabled for a baseline read from a file. "Export..."
// writes the engine's comparison CSV (ComparisonCsv: the set's name, N, k and time on every row),
// ".csv" added to a name without an extension. "Save Chart..." writes the histogram shown as a PNG
// image, or as an SVG drawing where the name ends in ".svg". "Print..." prints the whole comparison
// (or writes it as a PDF named after the set) through the program's print surface. Fixed size,
// small enough for an 800 x 600 screen, centred; Escape closes the window. The window only shows
// what the engine computed (ComparisonOutcome); it computes no score.

#include <QDialog>

#include <memory>
#include <optional>

#include "ui/AnalysedSet.h"
#include "ui/CompareDialog.h"
#include "ui/platform/Dialogs.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace sequora::ui {

class Chart;
class ChartView;
class ElidedLabel;
class Panel;
class PanelDisplay;
class PrintSurface;
class ProgressPanel;
class StatusPanel;

class frmCompare : public QDialog {
    Q_OBJECT
public:
    // `printer` is the surface Print... draws on; none: the system's printers and PDF writer.
    frmCompare(ComparisonOutcome outcome, AnalysedSet set, Dialogs& dialogs, QWidget* parent,
               PrintSurface* printer = nullptr);
    ~frmCompare() override;

    // The histogram of line `row` (0-based, as in List1) put into `Graph1`: the title, the axis
    // titles, series 1, the number of bins, the label spacing (beyond 12 bins: every 2nd, 5th,
    // 10th... bin, the chart thinning further in multiples of it where labels would still
    // touch), each bin's count and label, then the marker at the set's value. A line without a
    // value or without baseline values gives a chart of no points, with the reason in its title.
    void PlotBaseline(Chart& Graph1, int row) const;

    void cmdSave_Click();
    void cmdExport_Click();
    void cmdSaveChart_Click();
    void cmdPrint_Click();
    // The whole comparison on `surface`, one page: its title, the set, the baseline and the
    // overall value, the lines of List1 in their columns (bold where they are bold), the legend,
    // and, where the window is shown, the histogram it shows with the random sets' mean and SD.
    // Gives what endDoc gives.
    std::optional<QString> PrintComparison(PrintSurface& surface) const;
    // The document title of the printout, after the set: "digits.set1-comparison" (its PDF
    // file "digits.set1-comparison.pdf").
    QString printTitle() const;

    const ComparisonOutcome& outcome() const { return m_outcome; }

    Panel* SSPanel1 = nullptr;
    ElidedLabel* setLabel = nullptr;  // the set described
    ElidedLabel* Label1 = nullptr;    // what the set was compared with
    QLabel* overallLabel = nullptr;   // the overall value; hidden without one
    QGroupBox* SSFrame1 = nullptr;    // "Scores"
    QListWidget* List1 = nullptr;     // one line per score
    QLabel* Label2 = nullptr;         // what bold means, and what was not compared
    QGroupBox* SSFrame2 = nullptr;    // "Random Sets"
    ChartView* Graph1 = nullptr;
    QLabel* baselineLabel = nullptr;  // the selected score's baseline mean and deviation
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdSaveChart = nullptr;
    QPushButton* cmdPrint = nullptr;
    StatusPanel* Status = nullptr;
    ProgressPanel* Percent = nullptr;
    CommonDialog CommonDialog1;  // the results file of Save Baseline
    CommonDialog CommonDialog2;  // the CSV file of Export
    CommonDialog CommonDialog3;  // the image of Save Chart (PNG, or SVG by its extension)

private:
    void setUpWindow();
    void createScoreList();
    void createChart();
    void createButtons();
    void createStatusPanels();
    void fillScoreList();
    void showSelected();
    QString valueText(int row) const;
    QString readingText(int row) const;

    QStringList legendLines() const;
    // The histogram shown as an SVG drawing; empty when it could not be drawn.
    QByteArray chartSvg() const;

    ComparisonOutcome m_outcome;
    AnalysedSet m_set;
    Dialogs& m_dialogs;
    std::unique_ptr<PanelDisplay> m_display;
    std::unique_ptr<PrintSurface> m_ownPrinter;  // made at the first printout
    PrintSurface* m_printer = nullptr;
    char m_decimalMark = '.';
};

}  // namespace sequora::ui

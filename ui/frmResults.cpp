#include "ui/frmResults.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "api/ScoreCatalogue.h"
#include "core/NumberText.h"
#include "core/SharedState.h"
#include "files/ResultsFile.h"
#include "ui/PanelDisplay.h"
#include "ui/Printout.h"
#include "ui/ResultsControls.h"
#include "ui/WindowControls.h"
#include "ui/frmAdjacency.h"
#include "ui/frmGraph.h"
#include "ui/frmPairs.h"
#include "ui/frmPhi.h"
#include "ui/platform/Chart.h"
#include "ui/platform/ChartView.h"
#include "ui/platform/Panels.h"
#include "ui/platform/PrinterSurface.h"
#include "ui/platform/Text.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

namespace {

const QColor kLightGrey(192, 192, 192);

// A bold caption standing to the left of a value box at x 900, right-aligned against it.
void boxCaption(QWidget* parent, const QString& text, int top) {
    QLabel* label = boldCaption(parent, text, 120, top);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The fixed width makes the right alignment take effect: captions of different lengths all end
    // at 120 + 720 = 840, 60 twips before the value box.
    placeInTwips(label, 120, top, 720, 255);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width, int height) {
    auto* push = new QPushButton(text, parent);
    push->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    push->setAutoDefault(false);
    placeInTwips(push, left, top, width, height);
    return push;
}

// The buttons under the three upper lists.
constexpr int kListButtonWidth = 1455;
constexpr int kListButtonHeight = 315;

}  // namespace

frmResults::frmResults(SharedState& state, Dialogs& dialogs, QWidget* parent, PrintSurface* printer)
    : QDialog(parent), m_state(state), m_dialogs(dialogs), m_printer(printer) {
    setUpWindow();
    createBackgroundPanel();
    createFrequencyFrame();
    createDifferencesFrame();
    createDistancesFrame();
    createPhaseFrame();
    createGapFrame();
    createScoreBoxes();
    createOutputButtons();
    createStatusPanels();
    connectButtons();
    centreOnScreen(this);
    ShowResults();
}

// Defined here, where the includes make the classes held by the unique_ptr members complete, as
// their deletion requires.
frmResults::~frmResults() = default;

void frmResults::setUpWindow() {
    setObjectName(QStringLiteral("frmResults"));
    setWindowTitle(QStringLiteral("Calculation results"));
    setResultsWindowLook(this);
    // A click on the background panel (which takes no focus itself) gives the focus to the
    // window, so that Escape closes it from there too.
    setFocusPolicy(Qt::ClickFocus);
    fixSizeInTwips(this, 6795, 5730);
    // Read once, so that the boxes, the lists and the results file written from this window all
    // use the same mark.
    m_decimalMark = userDecimalMark();
}

void frmResults::createBackgroundPanel() {
    SSPanel1 = new Panel(this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    // The panel stops at 5400 twips; the remaining 330 of the window's 5730 belong to the status
    // and progress panels.
    placeInTwips(SSPanel1, 0, 0, 6795, 5400);
}

void frmResults::createFrequencyFrame() {
    SSFrame1 =
        frame(SSPanel1, "SSFrame1", QStringLiteral("Response Frequency"), 120, 120, 2055, 2535);
    caption(SSFrame1, QStringLiteral("Resp"), 240, 360);
    caption(SSFrame1, QStringLiteral("Freq"), 960, 360);
    List1 = columnList(SSFrame1, "List1", 180, 600, 1455, 1035, {240, 960});
    cmdPlot[0] = button(SSFrame1, "cmdPlot", QStringLiteral("Plot"), 180, 1740, kListButtonWidth,
                        kListButtonHeight);
    cmdPairs = button(SSFrame1, "cmdPairs", QStringLiteral("Pairs / Triplets"), 180, 2100,
                      kListButtonWidth, kListButtonHeight);
}

void frmResults::createDifferencesFrame() {
    SSFrame2 =
        frame(SSPanel1, "SSFrame2", QStringLiteral("1st Order Differences"), 2340, 120, 2055, 2535);
    caption(SSFrame2, QStringLiteral("Diff"), 240, 360);
    caption(SSFrame2, QStringLiteral("Freq"), 960, 360);
    List2 = columnList(SSFrame2, "List2", 180, 600, 1455, 1035, {240, 960});
    cmdPlot[1] = button(SSFrame2, "cmdPlot", QStringLiteral("Plot"), 180, 1740, kListButtonWidth,
                        kListButtonHeight);
    cmdAdj = button(SSFrame2, "cmdAdj", QStringLiteral("Adjacency"), 180, 2100, kListButtonWidth,
                    kListButtonHeight);
}

void frmResults::createDistancesFrame() {
    SSFrame3 =
        frame(SSPanel1, "SSFrame3", QStringLiteral("Repetition Distances"), 4560, 120, 2055, 2535);
    caption(SSFrame3, QStringLiteral("Length"), 240, 360);
    caption(SSFrame3, QStringLiteral("Freq"), 960, 360);
    List3 = columnList(SSFrame3, "List3", 180, 540, 1455, 1035, {240, 960});
    setListBackground(List3, Qt::white);
    cmdPlot[2] = button(SSFrame3, "cmdPlot", QStringLiteral("Plot"), 180, 1740, kListButtonWidth,
                        kListButtonHeight);
    cmdPhi = button(SSFrame3, "cmdPhi", QStringLiteral("Phi index"), 180, 2100, kListButtonWidth,
                    kListButtonHeight);
    for (int index = 0; index < 3; ++index) cmdPlot[index]->setProperty("index", index);
}

void frmResults::createPhaseFrame() {
    SSFrame6 = frame(SSPanel1, "SSFrame6", QStringLiteral("Phase Length"), 2340, 2700, 2595, 2475);
    QLabel* frequency = caption(SSFrame6, QStringLiteral("Frequency"), 900, 240);
    QFont italic = frequency->font();
    italic.setItalic(true);
    frequency->setFont(italic);
    // The label was sized for the upright font, so it is measured again after the change to
    // italic.
    frequency->adjustSize();
    caption(SSFrame6, QStringLiteral("Length"), 120, 420);
    caption(SSFrame6, QStringLiteral("Obs."), 780, 420);
    caption(SSFrame6, QStringLiteral("Exp."), 1560, 420);
    // Three columns, placed under the captions for length, observed count and expected count.
    List5 = columnList(SSFrame6, "List5", 60, 660, 2415, 1035, {120, 780, 1560});
    boxCaption(SSFrame6, QStringLiteral("TPI"), 1800);
    Label9 = valueBox(SSFrame6, "Label9", 900, 1800, 1095);
    boxCaption(SSFrame6, QStringLiteral("Runs"), 2100);
    Label3 = valueBox(SSFrame6, "Label3", 900, 2100, 1095);
}

void frmResults::createGapFrame() {
    SSFrame5 =
        frame(SSPanel1, "SSFrame5", QStringLiteral("Repetition Gap"), 5100, 2700, 1515, 2235);
    // The boxes reach as far right as the modes list does (660 + 735).
    constexpr int boxWidth = 975;
    caption(SSFrame5, QStringLiteral("Mean"), 420, 360);
    Label30 = valueBox(SSFrame5, "Label30", 420, 600, boxWidth);
    caption(SSFrame5, QStringLiteral("Median"), 420, 900);
    Label31 = valueBox(SSFrame5, "Label31", 420, 1140, boxWidth);
    Label35 = caption(SSFrame5, QStringLiteral("Mode"), 420, 1440);
    Label35->setObjectName(QStringLiteral("Label35"));
    Label35->resize(twipsToPixels(boxWidth), Label35->height());
    Label32 = valueBox(SSFrame5, "Label32", 420, 1680, boxWidth);
    Label32->setVisible(false);
    List4 = new QListWidget(SSFrame5);
    List4->setObjectName(QStringLiteral("List4"));
    List4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    placeInTwips(List4, 660, 1680, 735, 450);
    setListBackground(List4, kLightGrey);
    List4->setVisible(false);
}

void frmResults::createScoreBoxes() {
    struct Row {
        ValueBox* frmResults::*box;
        const char* name;
        const char* caption;
        int top;
    };
    static const Row rows[] = {
        {&frmResults::Label1, "Label1", "N", 2820},
        {&frmResults::Label6, "Label6", "R", 3180},
        {&frmResults::Label7, "Label7", "RNG", 3480},
        {&frmResults::Label8, "Label8", "NSQ", 3780},
        {&frmResults::Label5, "Label5", "RNG2", 4080},
        {&frmResults::Label10, "Label10", "Coupon", 4380},
    };
    for (const Row& row : rows) {
        boxCaption(SSPanel1, QString::fromLatin1(row.caption), row.top);
        this->*row.box = valueBox(SSPanel1, row.name, 900, row.top, 1095);
    }
}

void frmResults::createOutputButtons() {
    PrintToFile =
        button(SSPanel1, "PrintToFile", QStringLiteral("Print to file..."), 120, 4860, 1035, 315);
    cmdPrint = button(SSPanel1, "cmdPrint", QStringLiteral("Printout..."), 1320, 4860, 915, 315);
    connect(PrintToFile, &QPushButton::clicked, this, &frmResults::PrintToFile_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmResults::cmdPrint_Click);
}

void frmResults::createStatusPanels() {
    Status = new StatusPanel(this);
    Status->setObjectName(QStringLiteral("Status"));
    placeInTwips(Status, 0, 5400, 3975, 330);
    Percent = new ProgressPanel(this);
    Percent->setObjectName(QStringLiteral("Percent"));
    placeInTwips(Percent, 4020, 5400, 2775, 330);
    // Made last, because it takes both panels.
    m_display = std::make_unique<PanelDisplay>(Status, Percent, m_dialogs);
}

void frmResults::PrintToFile_Click() {
    const std::optional<QString> name =
        chooseFile(m_dialogs, resultsFileRequest(), CommonDialog1.FileName);
    // Without a chosen name the command ends here and nothing is written.
    if (!name) return;
    SaveResults(m_state, pathBytes(*name), 1, *m_display, m_decimalMark);
}

void frmResults::cmdPrint_Click() {
    // The window's own printer is made at the first printout and kept for later ones. m_printer
    // points at whichever is in use, while m_ownPrinter only holds the ownership, so a printer
    // passed in is never deleted here.
    if (!m_printer) {
        m_ownPrinter = std::make_unique<PrinterSurface>(this, &m_dialogs);
        m_printer = m_ownPrinter.get();
    }
    StartPrintout(m_state, *m_printer, m_dialogs, *m_display, this);
}

void frmResults::ShowResults() {
    const MeasureResults& results = m_state.Results;
    const int responseCount = m_state.ResponseCount;
    // Each score with the decimals the score catalogue gives the results window.
    const auto pattern = [this](float value, const char* score) {
        return toQString(FormatPattern(value, ResultsDecimals(score), m_decimalMark));
    };
    const QString percent = QStringLiteral(" %");

    Label1->setText(integerText(responseCount));
    Label3->setText(pattern(results.RunsScore, "Runs"));
    Label6->setText(pattern(results.Redundancy, "R") + percent);
    Label7->setText(pattern(results.RngIndex, "RNG"));
    Label5->setText(pattern(results.Rng2Index, "RNG2"));
    Label8->setText(pattern(results.NullScoreQuotient, "NSQ") + percent);
    Label9->setText(pattern(results.TurningPointIndex, "TPI") + percent);
    // A coupon score of 0: no complete set of alternatives was collected within the N responses.
    Label10->setText(results.CouponScore == 0.0f ? integerText(responseCount) + QStringLiteral(" +")
                                                 : pattern(results.CouponScore, "Coupon"));
    Label30->setText(pattern(results.RepetitionGapMean, "RepetitionGapMean"));
    Label31->setText(pattern(results.RepetitionGapMedian, "RepetitionGapMedian"));
    if (results.RepetitionGapModeCount < 2) {
        Label32->setVisible(true);
        Label32->setText(toQString(FloatText(cell(results.RepetitionGapModes, 1), m_decimalMark)));
    }

    if (!repetitionPlotAllowed()) cmdPlot[2]->setEnabled(false);

    CreateLists();
}

void frmResults::CreateLists() {
    const MeasureResults& results = m_state.Results;
    const int k = m_state.AlternativeCount;
    const QChar tab = QLatin1Char('\t');

    QStringList lines;
    for (int i = 1; i <= k; ++i) {
        const std::string& alternative = cell(m_state.Alternatives, i);
        lines << toQString(std::string_view(alternative).substr(0, 6)) + tab +
                     integerText(cell(results.ResponseFrequencies, i));
    }
    List1->addItems(std::exchange(lines, {}));
    for (int i = 1; i <= 2 * k - 1; ++i)
        lines << integerText(i - k) + tab + integerText(cell(results.DifferenceCounts, i));
    List2->addItems(std::exchange(lines, {}));
    for (int d = 1; d <= results.MaxRepetitionDistance; ++d)
        lines << integerText(d) + tab + integerText(cell(results.RepetitionDistanceCounts, d));
    List3->addItems(std::exchange(lines, {}));
    for (int l = 1; l <= results.LongestPhase; ++l) {
        const int observed = cell(results.ObservedPhaseCounts, l);
        const QString observedText = observed < 1 ? QStringLiteral("-") : integerText(observed);
        lines << integerText(l) + tab + observedText + tab +
                     toQString(
                         FormatPattern(cell(results.ExpectedPhaseCounts, l), 4, m_decimalMark));
    }
    List5->addItems(std::exchange(lines, {}));
    if (results.RepetitionGapModeCount >= 2) {
        List4->move(Label32->pos());
        List4->setVisible(true);
        Label35->setText(QStringLiteral("Modes"));
        for (int i = 1; i <= results.RepetitionGapModeCount; ++i)
            lines << toQString(FloatText(cell(results.RepetitionGapModes, i), m_decimalMark));
        List4->addItems(lines);
    }
}

// The last distance d in 1..N whose count is above 0; 0 when nothing repeats.
int frmResults::lastRepetitionDistance() const {
    // The scan covers the whole range, since a distance without repetitions can lie between
    // others: counts of 0, 3, 0, 1, 0 give 4, where stopping at the first 0 would give nothing.
    int last = 0;
    for (int distance = 1; distance <= m_state.ResponseCount; ++distance)
        if (cell(m_state.Results.RepetitionDistanceCounts, distance) > 0) last = distance;
    return last;
}

// Each plot button's handler captures its index by value, because the loop variable is gone by the
// time of a click.
void frmResults::connectButtons() {
    for (int index = 0; index < 3; ++index)
        connect(cmdPlot[static_cast<std::size_t>(index)], &QPushButton::clicked, this,
                [this, index] { cmdPlot_Click(index); });
    connect(cmdPairs, &QPushButton::clicked, this, &frmResults::cmdPairs_Click);
    connect(cmdAdj, &QPushButton::clicked, this, &frmResults::cmdAdj_Click);
    connect(cmdPhi, &QPushButton::clicked, this, &frmResults::cmdPhi_Click);
}

void frmResults::cmdPlot_Click(int index) {
    frmGraph graph(this);
    switch (index) {
        case 0:
            PlotFrequencyGraph(*graph.Graph1);
            break;
        case 1:
            PlotDiffGraph(*graph.Graph1);
            break;
        case 2:
            PlotDistanceGraph(*graph.Graph1);
            break;
        default:
            return;
    }
    graph.exec();
}

// A new window for each click, as its lists are filled only during construction. The adjacency and
// phi windows are opened in the same way.
void frmResults::cmdPairs_Click() {
    frmPairs window(m_state, this);
    window.exec();
}

void frmResults::cmdAdj_Click() {
    frmAdjacency window(m_state, this);
    window.exec();
}

void frmResults::cmdPhi_Click() {
    frmPhi window(m_state, this);
    window.exec();
}

namespace {

// The caption, the titles, series 1, the number of points and, when `spaced`, the spacing.
void beginPlot(Chart& graph, const QString& caption, const QString& horizontalTitle, int points,
               bool spaced) {
    graph.setCaption(caption);
    graph.setVerticalTitle(QStringLiteral("Frequency"));
    graph.setHorizontalTitle(horizontalTitle);
    graph.setSeries(1);
    graph.setPointCount(points);
    // Integer division: 27 points give a spacing of 1 and 50 give 2. The callers ask for it only
    // above 25 or 26 points, so the result is at least 1; below that the chart keeps its own
    // spacing.
    if (spaced) graph.setLabelSpacing(points / 25);
}

}  // namespace

// Draws one point per alternative in the order of the set, including alternatives that were not
// used.
void frmResults::PlotFrequencyGraph(Chart& Graph1) const {
    const int points = m_state.AlternativeCount;
    beginPlot(Graph1, QStringLiteral("Response Frequency Graph"), QStringLiteral("Response"),
              points, points > 26);
    for (int i = 1; i <= points; ++i) {
        Graph1.setPointValue(i, cell(m_state.Results.ResponseFrequencies, i));
        Graph1.setPointLabel(i, toQString(cell(m_state.Alternatives, i)));
    }
}

void frmResults::PlotDiffGraph(Chart& Graph1) const {
    const int k = m_state.AlternativeCount;
    // Seven alternatives give 13 points, labelled -6 to 6. Spacing starts with 14 alternatives,
    // which give 27 points; 13 give exactly 25 and go without.
    const int points = 2 * k - 1;
    beginPlot(Graph1, QStringLiteral("First Order Differences"),
              QStringLiteral("Difference between response n and (n - 1)"), points, points > 25);
    for (int i = 1; i <= points; ++i) {
        Graph1.setPointValue(i, cell(m_state.Results.DifferenceCounts, i));
        // The same shift as in the list of differences: the middle point, i = k, is labelled 0.
        Graph1.setPointLabel(i, integerText(i - k));
    }
}

void frmResults::PlotDistanceGraph(Chart& Graph1) const {
    // The graph ends at the last distance that occurred, so zeros at the end are dropped while
    // zeros in between remain as points. When nothing repeats there are 0 points and the loop does
    // not run.
    const int points = lastRepetitionDistance();
    beginPlot(Graph1, QStringLiteral("Repetition Distance Graph"),
              QStringLiteral("Number of steps between repeating items"), points, points > 26);
    for (int i = 1; i <= points; ++i) {
        Graph1.setPointValue(i, cell(m_state.Results.RepetitionDistanceCounts, i));
        Graph1.setPointLabel(i, integerText(i));
    }
}

}  // namespace sequora::ui

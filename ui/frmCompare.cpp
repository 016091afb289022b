#include "ui/frmCompare.h"

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "api/Analysis.h"
#include "core/NumberText.h"
#include "files/FileSystem.h"
#include "files/ResultsFile.h"
#include "ui/PanelDisplay.h"
#include "ui/ResultsControls.h"
#include "ui/WindowControls.h"
#include "ui/platform/ChartView.h"
#include "ui/platform/ElidedLabel.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

namespace {

constexpr int kWidth = 13860;
constexpr int kPanelHeight = 8625;
constexpr int kStatusHeight = 330;
// Where the columns of List1 start, in twips inside its frame; the headings stand there.
constexpr int kScoreColumn = 180;
constexpr int kValueColumn = 2400;
constexpr int kMeanColumn = 3360;
constexpr int kDeviationColumn = 4260;
constexpr int kPercentileColumn = 5160;
constexpr int kZColumn = 5700;
constexpr int kDirectionColumn = 6300;
// The frames of the list and of the chart, and the rows of 32 lines of the list's font.
constexpr int kFrameTop = 420;
constexpr int kFrameHeight = 7650;
constexpr int kListHeight = 6600;

QPushButton* button(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width) {
    QPushButton* push = plainButton(text, parent, name);
    placeInTwips(push, left, top, width, 315);
    return push;
}

QString text(const std::string& bytes) { return toQString(bytes); }

}  // namespace

frmCompare::frmCompare(ComparisonOutcome outcome, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_outcome(std::move(outcome)), m_dialogs(dialogs) {
    setUpWindow();
    createScoreList();
    createChart();
    createButtons();
    createStatusPanels();
    fillScoreList();
    centreOnScreen(this);
    List1->setFocus();
}

frmCompare::~frmCompare() = default;

void frmCompare::setUpWindow() {
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("Comparison with Random Sets"));
    setResultsWindowLook(this);
    fixSizeInTwips(this, kWidth, kPanelHeight + kStatusHeight);
    m_decimalMark = userDecimalMark();
    SSPanel1 = named(new Panel(this), "SSPanel1");
    placeInTwips(SSPanel1, 0, 0, kWidth, kPanelHeight);

    const BaselineComparisonTable& table = m_outcome.table;
    QString source = QStringLiteral("N = %1, k = %2 compared with ")
                         .arg(table.responseCount)
                         .arg(table.alternativeCount);
    if (m_outcome.drawn) {
        source += QStringLiteral("%1 random sets of the same N and k, ").arg(m_outcome.sets);
        source +=
            m_outcome.seed
                ? QStringLiteral("drawn with the seed %1").arg(QString::number(*m_outcome.seed))
                : QStringLiteral("each drawn with a seed from the clock");
    } else {
        source += QStringLiteral("the %1 lines of that N and k in ").arg(table.baselineCount) +
                  m_outcome.file;
        if (m_outcome.skippedLines == 1)
            source += QStringLiteral(" (1 line that is not a results line skipped)");
        else if (m_outcome.skippedLines > 1)
            source += QStringLiteral(" (%1 lines that are not results lines skipped)")
                          .arg(m_outcome.skippedLines);
    }
    Label1 = named(new ElidedLabel(source, SSPanel1), "Label1");
    placeInTwips(Label1, 120, 120, kWidth - 240, 255);
}

void frmCompare::createScoreList() {
    SSFrame1 =
        frame(SSPanel1, "SSFrame1", QStringLiteral("Scores"), 120, kFrameTop, 7440, kFrameHeight);
    caption(SSFrame1, QStringLiteral("Score"), kScoreColumn, 300);
    caption(SSFrame1, QStringLiteral("Value"), kValueColumn, 300);
    caption(SSFrame1, QStringLiteral("Mean"), kMeanColumn, 300);
    caption(SSFrame1, QStringLiteral("SD"), kDeviationColumn, 300);
    caption(SSFrame1, QStringLiteral("Pct"), kPercentileColumn, 300);
    caption(SSFrame1, QStringLiteral("z"), kZColumn, 300);
    caption(SSFrame1, QStringLiteral("Less random"), kDirectionColumn, 300);
    List1 = columnList(SSFrame1, "List1", 120, 540, 7200, kListHeight,
                       {kScoreColumn, kValueColumn, kMeanColumn, kDeviationColumn,
                        kPercentileColumn, kZColumn, kDirectionColumn});
    setListBackground(List1, Qt::white);
    QString legend = QStringLiteral(
        "Bold: percentile below 2.5 or above 97.5, outside the middle 95 % of the "
        "random sets.");
    if (!m_outcome.drawn)
        legend += QStringLiteral("\nThe extended indices are not in a results file: not compared.");
    Label2 = named(new QLabel(legend, SSFrame1), "Label2");
    Label2->setTextFormat(Qt::PlainText);
    placeInTwips(Label2, 120, 540 + kListHeight + 60, 7200, 390);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void frmCompare::createChart() {
    SSFrame2 = frame(SSPanel1, "SSFrame2", QStringLiteral("Random Sets"), 7680, kFrameTop,
                     kWidth - 7800, kFrameHeight);
    Graph1 = named(new ChartView(SSFrame2), "Graph1");
    placeInTwips(Graph1, 60, 240, kWidth - 7920, kFrameHeight - 360);
}

void frmCompare::createButtons() {
    cmdSave = button(SSPanel1, "cmdSave", QStringLiteral("Save Baseline..."), 120,
                     kFrameTop + kFrameHeight + 120, 1455);
    cmdExport = button(SSPanel1, "cmdExport", QStringLiteral("Export..."), 1695,
                       kFrameTop + kFrameHeight + 120, 1095);
    // A baseline read from a file is in a file already.
    cmdSave->setEnabled(m_outcome.drawn);
    connect(cmdSave, &QPushButton::clicked, this, &frmCompare::cmdSave_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmCompare::cmdExport_Click);
}

void frmCompare::createStatusPanels() {
    Status = named(new StatusPanel(this), "Status");
    placeInTwips(Status, 0, kPanelHeight, 8235, kStatusHeight);
    Percent = named(new ProgressPanel(this), "Percent");
    placeInTwips(Percent, 8280, kPanelHeight, kWidth - 8280, kStatusHeight);
    m_display = std::make_unique<PanelDisplay>(Status, Percent, m_dialogs);
}

QString frmCompare::valueText(int row) const {
    const ComparisonRow& line = m_outcome.table.rows[static_cast<std::size_t>(row)];
    if (!line.value) return QStringLiteral("(%1)").arg(text(line.emptyReason));
    // A coupon of 0 collected no complete set, as the results window shows it.
    if (row == 6 && *line.value == 0)
        return integerText(m_outcome.table.responseCount) + QStringLiteral(" +");
    return text(FixedText(line.value, AnalysisIndices()[row].decimals, m_decimalMark));
}

void frmCompare::fillScoreList() {
    const QChar tab = QLatin1Char('\t');
    for (int row = 0; row < kAnalysisRowCount; ++row) {
        const ComparisonRow& line = m_outcome.table.rows[static_cast<std::size_t>(row)];
        const AnalysisIndex& index = AnalysisIndices()[static_cast<std::size_t>(row)];
        // Means and deviations of counts need decimals that the counts themselves do not.
        const int decimals = std::max(index.decimals, 2);
        const bool hasBaseline = line.baseline.count() > 0;
        QString item = QString::fromLatin1(index.title) + tab + valueText(row) + tab;
        if (hasBaseline) {
            item += text(FixedText(line.baseline.mean, decimals, m_decimalMark)) + tab;
            item += text(FixedText(line.baseline.deviation, decimals, m_decimalMark));
        } else {
            item += tab;
        }
        item += tab + text(FixedText(line.percentile, 1, m_decimalMark)) + tab +
                text(FixedText(line.zScore, 2, m_decimalMark)) + tab +
                QString::fromLatin1(LessRandomText(index.lessRandom));
        auto* entry = new QListWidgetItem(item, List1);
        if (FarFromChance(line)) {
            QFont bold = List1->font();
            bold.setBold(true);
            entry->setFont(bold);
        }
    }
    connect(List1, &QListWidget::currentRowChanged, this, &frmCompare::showSelected);
    List1->setCurrentRow(FurthestFromChance(m_outcome.table));
}

void frmCompare::showSelected() {
    if (List1->currentRow() >= 0) PlotBaseline(*Graph1, List1->currentRow());
}

void frmCompare::PlotBaseline(Chart& Graph1, int row) const {
    const ComparisonRow& line = m_outcome.table.rows[static_cast<std::size_t>(row)];
    const AnalysisIndex& index = AnalysisIndices()[static_cast<std::size_t>(row)];
    const QString name = QString::fromLatin1(index.title);
    const bool plotted = line.value && line.baseline.count() > 0;
    QString title;
    if (!line.value)
        title = name + QStringLiteral(": no value, ") + text(line.emptyReason);
    else if (!plotted)
        title = name + QStringLiteral(" ") + valueText(row) + QStringLiteral(": ") +
                text(line.emptyReason);
    else
        title = name + QStringLiteral(" ") + valueText(row) + QStringLiteral(": percentile ") +
                text(FixedText(line.percentile, 1, m_decimalMark));
    Graph1.setTitle(title);
    Graph1.setVerticalTitle(QStringLiteral("Random sets"));
    Graph1.setHorizontalTitle(name);
    Graph1.setSeries(1);
    if (!plotted) {
        Graph1.setPointCount(0);
        return;
    }
    const Histogram histogram = HistogramOf(line.baseline, *line.value);
    const int points = static_cast<int>(histogram.counts.size());
    Graph1.setPointCount(points);
    if (points > 26) Graph1.setLabelSpacing(points / 25);
    for (int i = 1; i <= points; ++i) {
        Graph1.setPointValue(i, histogram.counts[static_cast<std::size_t>(i - 1)]);
        Graph1.setPointLabel(i, text(FixedText(histogram.labelStart + (i - 1) * histogram.width,
                                               histogram.labelDecimals, m_decimalMark)));
    }
    Graph1.setMarker(histogram.markedPoint, valueText(row));
}

void frmCompare::cmdSave_Click() {
    if (!m_outcome.drawn) return;
    const std::optional<QString> name =
        chooseFile(m_dialogs, resultsFileRequest(), CommonDialog1.FileName);
    if (!name) return;
    m_display->setStatus("Status  :  Saving Baseline");
    m_display->setBusy(true);
    const std::optional<Message> failure = AppendToResultsFile(pathBytes(*name), m_outcome.lines);
    m_display->setBusy(false);
    m_display->setStatus("");
    m_display->showMessage(failure ? *failure : ResultsSavedMessage());
}

void frmCompare::cmdExport_Click() {
    const std::optional<QString> name =
        chooseFile(m_dialogs,
                   FileDialogRequest::save(QStringLiteral("Export Comparison"),
                                           QStringLiteral("CSV files (*.csv)|*.csv"), kSaveFlags),
                   CommonDialog2.FileName);
    if (!name) return;
    const std::optional<FileError> error =
        WriteFileAtomically(pathBytes(*name), ComparisonCsv(m_outcome.table));
    m_display->showMessage(ComparisonExportMessage(
        error ? std::optional<std::string>(error->description) : std::nullopt));
}

}  // namespace sequora::ui

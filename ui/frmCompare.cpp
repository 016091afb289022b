#include "ui/frmCompare.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QSvgRenderer>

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
#include "ui/platform/PrinterSurface.h"
#include "ui/platform/Text.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

namespace {

// 780 x 540 pixels with the status line: the window fits on an 800 x 600 screen with its frame.
constexpr int kWidth = 11700;
constexpr int kPanelHeight = 7770;
constexpr int kStatusHeight = 330;
// The three lines above the frames: the set, the baseline, the overall value.
constexpr int kLineHeight = 255;
constexpr int kFrameTop = 870;
constexpr int kButtonTop = kPanelHeight - 435;
constexpr int kFrameHeight = kButtonTop - 120 - kFrameTop;
constexpr int kListFrameWidth = 8220;
// Where the columns of List1 start, in twips inside its frame; the headings stand there.
constexpr int kScoreColumn = 180;
constexpr int kValueColumn = 2400;
constexpr int kPercentileColumn = 3660;
constexpr int kZColumn = 4200;
constexpr int kAdjustedColumn = 4800;
constexpr int kReadingColumn = 5400;
constexpr int kListTop = 540;
constexpr int kLegendHeight = 840;
constexpr int kListHeight = kFrameHeight - kListTop - kLegendHeight - 120;
// The coupon's row, whose 0 is a coupon never completed.
const int kCouponRow = AnalysisRow("Coupon");

QPushButton* button(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width) {
    QPushButton* push = plainButton(text, parent, name);
    placeInTwips(push, left, top, width, 315);
    return push;
}

QString text(const std::string& bytes) { return toQString(bytes); }

// The coupons of a baseline that were completed: its zeros are the sets that never were.
std::vector<double> completedCoupons(const std::vector<double>& values) {
    std::vector<double> completed;
    completed.reserve(values.size());
    for (double v : values)
        if (v != 0) completed.push_back(v);
    return completed;
}

// The smallest of 1, 2, 5, 10, 20, 50... that leaves at most 12 labels for `points` bins.
int roundLabelSpacing(int points) {
    for (int scale = 1;; scale *= 10)
        for (int step : {1, 2, 5})
            if (points <= 12 * step * scale) return step * scale;
}

}  // namespace

frmCompare::frmCompare(ComparisonOutcome outcome, AnalysedSet set, Dialogs& dialogs,
                       QWidget* parent, PrintSurface* printer)
    : QDialog(parent),
      m_outcome(std::move(outcome)),
      m_set(std::move(set)),
      m_dialogs(dialogs),
      m_printer(printer) {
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
    setWindowTitle(QStringLiteral("Comparison with Random Sets: ") + m_set.description());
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
            QStringLiteral("drawn with the seed %1").arg(QString::number(m_outcome.baseline.seed));
        if (m_outcome.baseline.seedFromClock) source += QStringLiteral(" (taken from the clock)");
    } else {
        source += QStringLiteral("the %1 lines of that N and k in ").arg(table.baselineCount) +
                  m_outcome.file;
        if (m_outcome.skippedLines == 1)
            source += QStringLiteral(" (1 line that is not a results line skipped)");
        else if (m_outcome.skippedLines > 1)
            source += QStringLiteral(" (%1 lines that are not results lines skipped)")
                          .arg(m_outcome.skippedLines);
    }
    setLabel =
        named(new ElidedLabel(QStringLiteral("Set: ") + m_set.description(), SSPanel1), "setLabel");
    placeInTwips(setLabel, 120, 60, kWidth - 240, kLineHeight);
    QFont bold = setLabel->font();
    bold.setBold(true);
    setLabel->setFont(bold);
    Label1 = named(new ElidedLabel(source, SSPanel1), "Label1");
    placeInTwips(Label1, 120, 60 + kLineHeight, kWidth - 240, kLineHeight);
    overallLabel = named(new QLabel(SSPanel1), "overallLabel");
    overallLabel->setTextFormat(Qt::PlainText);
    placeInTwips(overallLabel, 120, 60 + 2 * kLineHeight, kWidth - 240, kLineHeight);
    if (table.overallPercent) {
        overallLabel->setText(
            QStringLiteral("Overall: %1 % of the random sets are at least as extreme on their "
                           "most extreme score")
                .arg(text(FixedText(table.overallPercent, 1, m_decimalMark))));
        overallLabel->setFont(bold);
    } else {
        overallLabel->hide();
    }
}

void frmCompare::createScoreList() {
    SSFrame1 = frame(SSPanel1, "SSFrame1", QStringLiteral("Scores"), 120, kFrameTop,
                     kListFrameWidth, kFrameHeight);
    caption(SSFrame1, QStringLiteral("Score"), kScoreColumn, 300);
    caption(SSFrame1, QStringLiteral("Value"), kValueColumn, 300);
    caption(SSFrame1, QStringLiteral("Pct"), kPercentileColumn, 300);
    caption(SSFrame1, QStringLiteral("z"), kZColumn, 300);
    caption(SSFrame1, QStringLiteral("Adj"), kAdjustedColumn, 300);
    caption(SSFrame1, QStringLiteral("Reading"), kReadingColumn, 300);
    List1 = columnList(
        SSFrame1, "List1", 120, kListTop, kListFrameWidth - 240, kListHeight,
        {kScoreColumn, kValueColumn, kPercentileColumn, kZColumn, kAdjustedColumn, kReadingColumn});
    setListBackground(List1, Qt::white);
    QString legend = legendLines().join(QLatin1Char(' '));
    if (!m_outcome.drawn)
        legend += QStringLiteral(" The extended indices are not in a results file: not compared.");
    Label2 = named(new QLabel(legend, SSFrame1), "Label2");
    Label2->setTextFormat(Qt::PlainText);
    Label2->setWordWrap(true);
    placeInTwips(Label2, 120, kListTop + kListHeight + 60, kListFrameWidth - 240, kLegendHeight);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QStringList frmCompare::legendLines() const {
    return {QStringLiteral("Bold: percentile below 2.5 or above 97.5, outside the middle 95 % of "
                           "the random sets; Reading says on which side."),
            QStringLiteral("With %1 rows about one bold row is expected by chance alone (random "
                           "sets have 1.5 on average).")
                .arg(kAnalysisRowCount),
            QStringLiteral("Adj: each of the %1 scores of the results line adjusted for the %1 "
                           "comparisons (step-down, in % of the random sets);")
                .arg(kComparedScoreCount),
            QStringLiteral("below 5 is rare by chance, and the smallest is the overall value.")};
}

void frmCompare::createChart() {
    constexpr int left = 120 + kListFrameWidth + 120;
    SSFrame2 = frame(SSPanel1, "SSFrame2", QStringLiteral("Random Sets"), left, kFrameTop,
                     kWidth - left - 120, kFrameHeight);
    Graph1 = named(new ChartView(SSFrame2), "Graph1");
    placeInTwips(Graph1, 60, 240, kWidth - left - 240, kFrameHeight - 840);
    baselineLabel = named(new QLabel(SSFrame2), "baselineLabel");
    baselineLabel->setTextFormat(Qt::PlainText);
    baselineLabel->setWordWrap(true);
    baselineLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeInTwips(baselineLabel, 120, kFrameHeight - 570, kWidth - left - 360, 2 * kLineHeight);
}

void frmCompare::createButtons() {
    cmdSave =
        button(SSPanel1, "cmdSave", QStringLiteral("Save Baseline..."), 120, kButtonTop, 1455);
    cmdExport = button(SSPanel1, "cmdExport", QStringLiteral("Export..."), 1695, kButtonTop, 1095);
    cmdPrint = button(SSPanel1, "cmdPrint", QStringLiteral("Print..."), 2910, kButtonTop, 1095);
    cmdSaveChart = button(SSPanel1, "cmdSaveChart", QStringLiteral("Save Chart..."),
                          120 + kListFrameWidth + 120, kButtonTop, 1455);
    // A baseline read from a file is in a file already.
    cmdSave->setEnabled(m_outcome.drawn);
    connect(cmdSave, &QPushButton::clicked, this, &frmCompare::cmdSave_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmCompare::cmdExport_Click);
    connect(cmdSaveChart, &QPushButton::clicked, this, &frmCompare::cmdSaveChart_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmCompare::cmdPrint_Click);
}

void frmCompare::createStatusPanels() {
    Status = named(new StatusPanel(this), "Status");
    // The two panels meet below the edge between the list and the chart.
    constexpr int edge = 120 + kListFrameWidth + 60;
    placeInTwips(Status, 0, kPanelHeight, edge - 45, kStatusHeight);
    Percent = named(new ProgressPanel(this), "Percent");
    placeInTwips(Percent, edge, kPanelHeight, kWidth - edge, kStatusHeight);
    m_display = std::make_unique<PanelDisplay>(Status, Percent, m_dialogs);
}

QString frmCompare::valueText(int row) const {
    const ComparisonRow& line = m_outcome.table.rows[static_cast<std::size_t>(row)];
    if (!line.value) return QStringLiteral("(%1)").arg(text(line.emptyReason));
    // The results line stores 0 for a coupon that never collected every alternative: it is no
    // number, only "more than N", and the engine ranks it so.
    if (row == kCouponRow && *line.value == 0)
        return QStringLiteral("> ") + integerText(m_outcome.table.responseCount);
    return text(FixedText(line.value, AnalysisIndices()[row].decimals, m_decimalMark));
}

QString frmCompare::readingText(int row) const {
    const ComparisonRow& line = m_outcome.table.rows[static_cast<std::size_t>(row)];
    const LessRandom direction = AnalysisIndices()[static_cast<std::size_t>(row)].lessRandom;
    // A coupon never completed lies beyond every completed set, on neither side of the reading:
    // some alternative was never given, which is no "more even" set.
    if (row == kCouponRow && line.value && *line.value == 0)
        return QStringLiteral("not completed within ") + integerText(m_outcome.table.responseCount);
    if (!FarFromChance(line)) {
        switch (direction) {
            case LessRandom::Higher:
                return QStringLiteral("less random if higher");
            case LessRandom::Lower:
                return QStringLiteral("less random if lower");
            case LessRandom::EitherWay:
                return QStringLiteral("less random either way");
            case LessRandom::None:
                return QString();
        }
        return QString();
    }
    const bool high = line.percentile && *line.percentile > 50;
    switch (direction) {
        case LessRandom::Higher:
            return high ? QStringLiteral("less random than chance")
                        : QStringLiteral("more even than chance");
        case LessRandom::Lower:
            return high ? QStringLiteral("more even than chance")
                        : QStringLiteral("less random than chance");
        case LessRandom::EitherWay:
            return QStringLiteral("less random than chance");
        case LessRandom::None:
            return high ? QStringLiteral("higher than chance")
                        : QStringLiteral("lower than chance");
    }
    return QString();
}

void frmCompare::fillScoreList() {
    const QChar tab = QLatin1Char('\t');
    for (int row = 0; row < kAnalysisRowCount; ++row) {
        const ComparisonRow& line = m_outcome.table.rows[static_cast<std::size_t>(row)];
        const AnalysisIndex& index = AnalysisIndices()[static_cast<std::size_t>(row)];
        const QString item = QString::fromLatin1(index.title) + tab + valueText(row) + tab +
                             text(FixedText(line.percentile, 1, m_decimalMark)) + tab +
                             text(FixedText(line.zScore, 2, m_decimalMark)) + tab +
                             text(FixedText(line.adjustedPercent, 1, m_decimalMark)) + tab +
                             readingText(row);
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
    const int row = List1->currentRow();
    if (row < 0) return;
    PlotBaseline(*Graph1, row);
    const ComparisonRow& line = m_outcome.table.rows[static_cast<std::size_t>(row)];
    if (line.baseline.count() == 0) {
        baselineLabel->clear();
        return;
    }
    // Means and deviations of counts need decimals that the counts themselves do not.
    const int decimals = std::max(AnalysisIndices()[static_cast<std::size_t>(row)].decimals, 2);
    QString summary = QStringLiteral("Random sets: mean %1, SD %2")
                          .arg(text(FixedText(line.baseline.mean, decimals, m_decimalMark)),
                               text(FixedText(line.baseline.deviation, decimals, m_decimalMark)));
    if (row == kCouponRow) {
        const std::size_t open =
            line.baseline.sorted.size() - completedCoupons(line.baseline.sorted).size();
        if (open > 0) summary += QStringLiteral("; %1 not completed").arg(QString::number(open));
    }
    baselineLabel->setText(summary);
}

void frmCompare::PlotBaseline(Chart& Graph1, int row) const {
    const ComparisonRow& line = m_outcome.table.rows[static_cast<std::size_t>(row)];
    const AnalysisIndex& index = AnalysisIndices()[static_cast<std::size_t>(row)];
    const QString name = QString::fromLatin1(index.title);
    const bool plotted = line.value && line.baseline.count() > 0;
    // The name stands below the axis and the value beside the marker: the title, in a narrow
    // chart, keeps to where the value stands.
    QString title;
    if (!line.value)
        title = QStringLiteral("No value: ") + text(line.emptyReason);
    else if (!plotted)
        title = valueText(row) + QStringLiteral(": ") + text(line.emptyReason);
    else
        title = QStringLiteral("Percentile ") + text(FixedText(line.percentile, 1, m_decimalMark));
    Graph1.setTitle(title);
    Graph1.setVerticalTitle(QStringLiteral("Random sets"));
    Graph1.setHorizontalTitle(name);
    Graph1.setSeries(1);
    if (!plotted) {
        Graph1.setPointCount(0);
        return;
    }
    const bool censored = row == kCouponRow && *line.value == 0;
    // The coupons never completed (the baseline's zeros) lie beyond every completed one, at no
    // place on the axis: the histogram is of the completed ones, and a set's own coupon never
    // completed has no marker.
    const std::vector<double>& values = line.baseline.sorted;
    const std::vector<double> completed = completedCoupons(values);
    if (row == kCouponRow && completed.empty()) {
        Graph1.setPointCount(0);
        return;
    }
    const ScoreDistribution drawn =
        row == kCouponRow ? ScoreDistribution::Of(completed) : ScoreDistribution{};
    const ScoreDistribution& shown = row == kCouponRow ? drawn : line.baseline;
    const Histogram histogram = HistogramOf(shown, censored ? shown.sorted.back() : *line.value);
    const int points = static_cast<int>(histogram.counts.size());
    Graph1.setPointCount(points);
    // Every m-th bin labelled, m of 1, 2, 5, 10...: the labels are then round numbers of the
    // bins' width; the chart labels fewer still where the window is too narrow for these.
    if (points > 12) Graph1.setLabelSpacing(roundLabelSpacing(points));
    for (int i = 1; i <= points; ++i) {
        Graph1.setPointValue(i, histogram.counts[static_cast<std::size_t>(i - 1)]);
        Graph1.setPointLabel(i, text(FixedText(histogram.labelStart + (i - 1) * histogram.width,
                                               histogram.labelDecimals, m_decimalMark)));
    }
    if (!censored) Graph1.setMarker(histogram.markedPoint, valueText(row));
}

void frmCompare::cmdSave_Click() {
    if (!m_outcome.drawn) return;
    const std::optional<QString> name =
        chooseFile(m_dialogs, resultsFileRequest(), CommonDialog1.FileName);
    if (!name) return;
    m_display->setStatus("Status  :  Saving Baseline");
    m_display->setBusy(true);
    // The lines are drawn again from the seed: the same sets, the same bytes, and none of the
    // hundreds of megabytes of a long draw's lines held while the window is open.
    const std::string lines =
        DrawnBaselineLines(m_outcome.alternatives, m_outcome.baseline, m_decimalMark);
    const std::optional<Message> failure = AppendToResultsFile(pathBytes(*name), lines);
    m_display->setBusy(false);
    m_display->setStatus("");
    m_display->showMessage(failure ? *failure : ResultsSavedMessage());
}

namespace {
// A name typed without an extension gets the one of its file type.
QString withExtension(const QString& name, const QString& extension) {
    return QFileInfo(name).suffix().isEmpty() ? name + extension : name;
}
}  // namespace

void frmCompare::cmdExport_Click() {
    if (CommonDialog2.FileName.isEmpty())
        CommonDialog2.FileName = m_set.exportName(QStringLiteral("-comparison.csv"));
    const std::optional<QString> name =
        chooseFile(m_dialogs,
                   FileDialogRequest::save(QStringLiteral("Export Comparison"),
                                           QStringLiteral("CSV files (*.csv)|*.csv"), kSaveFlags),
                   CommonDialog2.FileName);
    if (!name) return;
    const std::optional<FileError> error =
        WriteFileAtomically(pathBytes(withExtension(*name, QStringLiteral(".csv"))),
                            ComparisonCsv(m_outcome.table, m_set.comparedName()));
    m_display->showMessage(ComparisonExportMessage(
        error ? std::optional<std::string>(error->description) : std::nullopt));
}

void frmCompare::cmdSaveChart_Click() {
    const int row = std::max(0, List1->currentRow());
    CommonDialog3.FileName =
        m_set.exportName(QStringLiteral("-") + QString::fromLatin1(AnalysisIndices()[row].csvName) +
                         QStringLiteral(".png"));
    const std::optional<QString> name = chooseFile(
        m_dialogs,
        FileDialogRequest::save(
            QStringLiteral("Save Chart"),
            QStringLiteral("PNG images (*.png)|*.png|SVG drawings (*.svg)|*.svg"), kSaveFlags),
        CommonDialog3.FileName);
    if (!name) return;
    const QString path = withExtension(*name, QStringLiteral(".png"));
    QSaveFile file(path);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved &&
        QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0) {
        const QByteArray drawing = chartSvg();
        saved = !drawing.isEmpty() && file.write(drawing) == drawing.size();
    } else if (saved) {
        saved = Graph1->grab().save(&file, "PNG");
    }
    if (saved && file.commit()) {
        m_display->showMessage({"Chart saved successfully.", "Success", MessageIcon::Information});
        return;
    }
    file.cancelWriting();
    m_display->showMessage({toBytes(file.errorString()), "Error", MessageIcon::Warning});
}

QByteArray frmCompare::chartSvg() const {
    // Drawn again into the SVG generator: lines and texts, not a picture of the screen.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(Graph1->size());
    svg.setViewBox(QRect(QPoint(0, 0), Graph1->size()));
    svg.setTitle(windowTitle());
    const int row = std::max(0, List1->currentRow());
    svg.setDescription(QString::fromLatin1(AnalysisIndices()[static_cast<std::size_t>(row)].title));
    QPainter painter;
    if (!painter.begin(&svg)) return {};
    Graph1->render(&painter);
    if (!painter.end()) return {};
    return buffer.data();
}

QString frmCompare::printTitle() const { return m_set.exportName(QStringLiteral("-comparison")); }

void frmCompare::cmdPrint_Click() {
    if (!m_printer) {
        m_ownPrinter = std::make_unique<PrinterSurface>(this, &m_dialogs);
        m_printer = m_ownPrinter.get();
    }
    if (m_printer->printerCount() < 1) {
        m_display->showMessage({"There is no default printer currently set up or installed",
                                "Printer Error", MessageIcon::Warning});
        return;
    }
    if (!m_printer->choosePrinter(printTitle())) return;
    m_display->setStatus("Status  :  Printing Comparison");
    const std::optional<QString> failure = PrintComparison(*m_printer);
    m_display->setStatus("");
    if (failure) m_display->showMessage({toBytes(*failure), "Printer Error", MessageIcon::Warning});
}

std::optional<QString> frmCompare::PrintComparison(PrintSurface& surface) const {
    // Columns in twips from the left edge; the window's, a little wider on paper.
    constexpr double columns[] = {0, 2700, 4200, 4900, 5600, 6400};
    surface.setOrientation(PageOrientation::Portrait);
    surface.setFontName(QStringLiteral("Arial"));
    surface.setUnderline(false);
    surface.setFontSize(13);
    surface.setBold(true);
    surface.printLine(QStringLiteral("Comparison with Random Sets"));
    surface.setFontSize(9);
    surface.printLine(QStringLiteral("Set: ") + m_set.description());
    surface.setBold(false);
    surface.printLine(Label1->text());
    if (!overallLabel->isHidden()) {
        surface.setBold(true);
        surface.printLine(overallLabel->text());
    }
    surface.printLine();
    surface.setFontSize(8);  // the lines and the histogram on one page, A4 or Letter
    auto printRow = [&](const QStringList& cells) {
        for (qsizetype c = 0; c < cells.size() && c < 6; ++c) {
            surface.setX(columns[c]);
            if (c + 1 < cells.size() && c < 5)
                surface.printText(cells[c]);
            else
                surface.printLine(cells[c]);
        }
    };
    surface.setBold(true);
    printRow({QStringLiteral("Score"), QStringLiteral("Value"), QStringLiteral("Pct"),
              QStringLiteral("z"), QStringLiteral("Adj"), QStringLiteral("Reading")});
    for (int row = 0; row < List1->count(); ++row) {
        const QListWidgetItem* item = List1->item(row);
        surface.setBold(item->font().bold());
        printRow(item->text().split(QLatin1Char('\t')));
    }
    surface.setBold(false);
    surface.printLine();
    for (const QString& line : legendLines()) surface.printLine(line);
    if (!m_outcome.drawn)
        surface.printLine(
            QStringLiteral("The extended indices are not in a results file: not "
                           "compared."));
    // The histogram shown, at its size on the screen (15 twips to the pixel), under what it
    // shows.
    const int row = List1->currentRow();
    if (row >= 0 && Graph1->isVisible()) {
        surface.printLine();
        surface.setBold(true);
        surface.printLine(
            QStringLiteral("Random sets: ") +
            QString::fromLatin1(AnalysisIndices()[static_cast<std::size_t>(row)].title));
        surface.setBold(false);
        // Drawn as a drawing first, then into an image of four times its pixels (about 380 dots
        // to the inch on paper): the chart drawn straight at that scale sets its fonts wrongly.
        constexpr int kFine = 4;
        QSvgRenderer drawing(chartSvg());
        QImage chart(Graph1->size() * kFine, QImage::Format_RGB32);
        chart.fill(Qt::white);
        QPainter painter(&chart);
        drawing.render(&painter);
        painter.end();
        surface.printImage(chart, pixelsToTwips(Graph1->width()));
        if (!baselineLabel->text().isEmpty()) surface.printLine(baselineLabel->text());
    }
    return surface.endDoc();
}

}  // namespace sequora::ui

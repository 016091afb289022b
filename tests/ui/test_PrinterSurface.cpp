// The print surface's own rules (tabs, a line below the printable area) on the recording
// surface, and the real surface: a whole report drawn into a PDF file and read back with
// pdftotext, and the failures of the PDF file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <csignal>
#include <string>

#include "core/Display.h"
#include "core/SharedState.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ui/RecordingPrintSurface.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/Printout.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/PrintSurface.h"
#include "ui/platform/PrinterSurface.h"

using sequora::SharedState;
using sequora::SilentDisplay;
using sequora::ui::PrinterSurface;
using sequora::ui::PrintItem;
using sequora::ui::Printout;
using sequora::ui::RecordingPrintSurface;

TEST(PrintSurface, TabMovesOnToTheNextInch) {
    RecordingPrintSurface surface;
    surface.printText(QStringLiteral("ab\tc"));  // 200 wide, the tab to 1440, "c" to 1540
    EXPECT_EQ(surface.x(), 1540);
    surface.printText(QStringLiteral("\t"));
    EXPECT_EQ(surface.x(), 2880);
    surface.printText(QStringLiteral("\tx"));  // from a stop to the next one
    EXPECT_EQ(surface.x(), 4420);
    surface.printLine(QStringLiteral("end"));
    EXPECT_EQ(surface.x(), 0);
    EXPECT_EQ(surface.h(), 230);
}

TEST(PrintSurface, LineBelowThePrintableAreaGoesToTheTopOfANewPage) {
    RecordingPrintSurface surface(5000, 1000);
    surface.setH(800);
    surface.setX(300);
    surface.printLine(QStringLiteral("kept"));
    EXPECT_EQ(surface.items.back(),
              (PrintItem{2, 300, 0, QStringLiteral("kept"), surface.font(), true}));
    EXPECT_EQ(surface.h(), 230);
    // A page lower than one line still takes one line at its top, and only one.
    RecordingPrintSurface low(5000, 100);
    low.printLine(QStringLiteral("a"));
    low.printLine(QStringLiteral("b"));
    EXPECT_EQ(low.items[0].page, 1);
    EXPECT_EQ(low.items[1].page, 2);
    EXPECT_EQ(low.items[1].h, 0);
}

namespace {

// Twenty-three alternatives and 150 repetition distances: the distance table runs on to a second
// page.
SharedState longRun() {
    SharedState state;
    for (int i = 1; i <= 23; ++i) state.Alternatives[i] = "item" + std::to_string(i);
    state.AlternativeCount = 23;
    state.ResponseCount = 320;
    auto& r = state.Results;
    r.ResponseFrequencies.assign(24, 7);
    r.DifferenceCounts.assign(46, 3);
    r.RepetitionDistanceCounts.assign(321, 1);
    r.MaxRepetitionDistance = 150;
    r.Redundancy = 12.5f;
    r.RepetitionGapModeCount = 2;
    r.RepetitionGapModes[1] = 3;
    r.RepetitionGapModes[2] = 7;
    state.PrintSelection.fill(-1);
    state.PrintTitle = "Real PDF";
    return state;
}

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The box of the first word `word` on the first page, in points: {xMin, yMin, xMax, yMax}.
std::vector<double> wordBox(const QString& pdf, const QString& word) {
    const QString html = run(tool("pdftotext"), {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    const QRegularExpression pattern(
        QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">%1<")
            .arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch match = pattern.match(html);
    if (!match.hasMatch()) return {};
    return {match.captured(1).toDouble(), match.captured(2).toDouble(),
            match.captured(3).toDouble(), match.captured(4).toDouble()};
}

std::optional<QString> printInto(const QString& pdf, const SharedState& state) {
    auto surface = PrinterSurface::toPdfFile(pdf);
    EXPECT_TRUE(surface->choosePrinter(QString::fromStdString(state.PrintTitle)));
    SilentDisplay display;
    return Printout(state, *surface, display, '.').Print();
}

}  // namespace

TEST(PrinterSurface, ReportDrawnIntoAPdfFileReadsBackPageByPage) {
    if (tool("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
    const SharedState state = longRun();
    ASSERT_EQ(printInto(pdf, state), std::nullopt);

    const QString text = run(tool("pdftotext"), {"-layout", pdf, "-"});
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2) << text.toStdString();
    const QString first = pages[0].simplified();
    for (const char* expected :
         {"Random generation scores for : ' Real PDF '", "Sample size 320", "R 12.5000%",
          "Coupon 320 +", "Adjacency", "Response Frequencies", "item item item",
          "First Order Differences", "Diff -22 -21 -20", "Repetition Distances"})
        EXPECT_TRUE(first.contains(QString::fromLatin1(expected))) << expected;
    const QString second = pages[1].simplified();
    for (const char* expected : {"Repetition Distances", "Length", "150", "Repetition Gap",
                                 "Preferred Pairs", "Phi Index", "Order Phi"})
        EXPECT_TRUE(second.contains(QString::fromLatin1(expected))) << expected;
    EXPECT_TRUE(second.contains(QRegularExpression(QStringLiteral("Modes 3 ?, 7"))));
    EXPECT_FALSE(second.contains(QStringLiteral("Phase Lengths")));  // no phase at all

    // Twips on paper: the printable area starts a quarter inch in; the title at x 2000 (100
    // points), the values at the first tab stop (one inch); 10 and 14 points of Liberation
    // Serif are 11.07 and 15.5 points from the lowest descender to the highest ascender.
    const std::vector<double> sample = wordBox(pdf, QStringLiteral("Sample"));
    const std::vector<double> value = wordBox(pdf, QStringLiteral("320"));
    const std::vector<double> title = wordBox(pdf, QStringLiteral("Random"));
    ASSERT_EQ(sample.size(), 4u);
    ASSERT_EQ(value.size(), 4u);
    ASSERT_EQ(title.size(), 4u);
    EXPECT_NEAR(sample[0], 18, 0.1);
    EXPECT_NEAR(value[0], 18 + 72, 0.1);
    EXPECT_NEAR(title[0], 18 + 100, 0.1);
    EXPECT_NEAR(sample[3] - sample[1], 11.07, 0.2);
    EXPECT_NEAR(title[3] - title[1], 15.5, 0.2);
}

namespace {
struct PdfFailureCase {
    const char* name;
    sequora::test::ChildLimits limits;
    bool readOnlyFolder;
    const char* subfolder;  // "" for the test's folder itself
    std::string failure;
};
}  // namespace

class PrinterSurfaceFailure : public testing::TestWithParam<PdfFailureCase> {};

// The PDF is written in a child process that cannot write the folder, or may write files of 4096
// bytes at most (a full disk as far as the program can tell). The failure comes back with the
// system's description, and the folder holds no file, not even a temporary one.
TEST_P(PrinterSurfaceFailure, IsReportedAndLeavesNoFileBehind) {
    const PdfFailureCase& c = GetParam();
    sequora::test::TempFolder folder;
    if (c.readOnlyFolder) {
        if (!sequora::test::CanTestPermissions()) GTEST_SKIP() << "privileges cannot be dropped";
        std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_exec |
                                                        std::filesystem::perms::others_read |
                                                        std::filesystem::perms::others_exec);
    }
    const QString pdf = QDir(QString::fromStdString(folder.path()))
                            .filePath(QString::fromLatin1(c.subfolder) + "report.pdf");
    const std::optional<std::string> outcome = sequora::test::RunInChild(c.limits, [&] {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending us
        const std::optional<QString> failure = printInto(pdf, longRun());
        return failure ? failure->toStdString() : std::string("<printed>");
    });
    if (!outcome) GTEST_SKIP() << "the child's limits cannot be set";
    EXPECT_EQ(*outcome, c.failure);
    EXPECT_EQ(folder.names(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterSurfaceFailure,
    testing::Values(
        PdfFailureCase{"MissingFolder", {}, false, "missing/", "No such file or directory"},
        PdfFailureCase{"ReadOnlyFolder", {.dropPrivileges = true}, true, "", "Permission denied"},
        PdfFailureCase{"FullDisk", {.fileSizeLimit = 4096}, false, "", "File too large"}),
    [](const testing::TestParamInfo<PdfFailureCase>& info) {
        return std::string(info.param.name);
    });

TEST(PrinterSurface, SuggestedFileNameIsTheTitleInTheDocumentsFolder) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(folder).exists()) folder = QDir::homePath();
    EXPECT_EQ(PrinterSurface::suggestedPdfName(QStringLiteral(" Study 1/2: pilot ")),
              QDir(folder).filePath(QStringLiteral("Study 1_2_ pilot.pdf")));
    EXPECT_EQ(PrinterSurface::suggestedPdfName(QStringLiteral("   ")),
              QDir(folder).filePath(QStringLiteral("Printout.pdf")));
}

// The path of Windows and macOS, whose native print dialog refuses the PDF writer: on a machine
// without any printer the PDF file's name comes from a file dialog, and the report is written
// into that file; a cancelled file dialog prints nothing.
TEST(PrinterSurface, NativeDialogWithoutPrintersAsksForThePdfFileInAFileDialog) {
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has printers";
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("chosen.pdf"));
    sequora::ui::ScriptedDialogs dialogs;
    PrinterSurface surface(nullptr, &dialogs, sequora::ui::PrintDialogKind::Native);

    dialogs.cancelFile();
    EXPECT_FALSE(surface.choosePrinter(QStringLiteral("Study 1")));
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].mode, sequora::ui::FileDialogRequest::Mode::Save);
    EXPECT_EQ(dialogs.fileRequests[0].fileName, PrinterSurface::suggestedPdfName("Study 1"));
    EXPECT_TRUE(dialogs.fileRequests[0].confirmOverwrite);

    dialogs.pickFile(pdf);
    ASSERT_TRUE(surface.choosePrinter(QStringLiteral("Study 1")));
    EXPECT_EQ(surface.pdfFileName(), pdf);
    SharedState state;
    state.PrintTitle = "Study 1";
    SilentDisplay display;
    EXPECT_EQ(Printout(state, surface, display, '.').Print(), std::nullopt);
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5) == "%PDF-");
}

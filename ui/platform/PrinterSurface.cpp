#include "ui/platform/PrinterSurface.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

#include "core/SharedState.h"
#include "ui/platform/Dialogs.h"

namespace sequora::ui {

namespace {

constexpr double kTwipsPerPoint = 20;

// A PDF page: A4 or Letter as the user's locale says, with the quarter-inch border that a
// printer cannot print on, so that the file prints as it shows.
void setUpPdfPage(QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem
                                      ? QPageSize::Letter
                                      : QPageSize::A4));
    printer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Point);
}

}  // namespace

PrintDialogKind systemPrintDialogKind() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return PrintDialogKind::Native;
#else
    return PrintDialogKind::Qt;
#endif
}

PrinterSurface::PrinterSurface(QWidget* dialogParent, Dialogs* dialogs, PrintDialogKind kind)
    : m_dialogParent(dialogParent),
      m_dialogs(dialogs),
      m_kind(kind),
      m_printer(QPrinter::HighResolution) {
    if (QPrinterInfo::availablePrinters().isEmpty()) setUpPdfPage(m_printer);
    m_printer.setPageOrientation(QPageLayout::Portrait);
}

std::unique_ptr<PrinterSurface> PrinterSurface::toPdfFile(const QString& pdfFileName) {
    auto surface = std::make_unique<PrinterSurface>();
    surface->m_ask = false;
    setUpPdfPage(surface->m_printer);
    surface->m_printer.setOutputFileName(pdfFileName);
    return surface;
}

PrinterSurface::~PrinterSurface() {
    // A document not ended is not sent: its temporary file goes with m_file.
    if (m_painter.isActive()) m_painter.end();
}

int PrinterSurface::printerCount() const {
    // The PDF writer is always there.
    return static_cast<int>(QPrinterInfo::availablePrinters().size()) + 1;
}

bool PrinterSurface::choosePrinter(const QString& title) {
    m_printer.setDocName(title);
    if (!m_ask) return true;
    QWidget* parent = m_dialogParent ? m_dialogParent : QApplication::activeModalWidget();
    if (m_kind == PrintDialogKind::Native) return chooseNativePrinter(parent, title);
    if (QPrinterInfo::availablePrinters().isEmpty() ||
        m_printer.outputFormat() == QPrinter::PdfFormat)
        m_printer.setOutputFileName(suggestedPdfName(title));
    QPrintDialog dialog(&m_printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

bool PrinterSurface::chooseNativePrinter(QWidget* parent, const QString& title) {
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer at all, not even the system's PDF printer: the PDF writer, with the file's
        // name from a file dialog (a native print dialog would refuse it).
        FileDialogRequest request = FileDialogRequest::save(
            QStringLiteral("Print to PDF File"), QStringLiteral("PDF files (*.pdf)|*.pdf"), 2054);
        request.fileName = suggestedPdfName(title);
        WidgetDialogs shown(parent);
        const std::optional<QString> name =
            (m_dialogs ? static_cast<Dialogs&>(*m_dialogs) : shown).chooseFile(request);
        if (!name) return false;
        setUpPdfPage(m_printer);
        m_printer.setOutputFileName(*name);
        return true;
    }
    // The system's printers, its PDF printer among them; a PDF format left from an earlier
    // document would make the dialog refuse to open.
    if (m_printer.outputFormat() == QPrinter::PdfFormat) {
        m_printer.setOutputFileName(QString());
        m_printer.setOutputFormat(QPrinter::NativeFormat);
    }
    QPrintDialog dialog(&m_printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

QString PrinterSurface::suggestedPdfName(const QString& title) {
    QString name = title.trimmed();
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
    if (name.isEmpty()) name = QStringLiteral("Printout");
    // The print dialog refuses a file in a folder that does not exist.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

QString PrinterSurface::pdfFileName() const {
    return m_printer.outputFormat() == QPrinter::PdfFormat ? m_printer.outputFileName() : QString();
}

QRectF PrinterSurface::printableInches() const {
    return m_printer.pageLayout().paintRect(QPageLayout::Inch);
}

double PrinterSurface::width() const { return printableInches().width() * kTwipsPerInch; }

double PrinterSurface::height() const { return printableInches().height() * kTwipsPerInch; }

QFont PrinterSurface::qtFont(const PrintFont& font) {
    QFont qt(font.name);
    qt.setStyleHint(QFont::Serif);
    qt.setPixelSize(qRound(font.size * kTwipsPerPoint));
    qt.setBold(font.bold);
    qt.setUnderline(font.underline);
    qt.setKerning(false);
    return qt;
}

double PrinterSurface::textWidth(const QString& text, const PrintFont& font) {
    return QFontMetricsF(qtFont(font), &m_printer).horizontalAdvance(text);
}

double PrinterSurface::lineHeight(const PrintFont& font) {
    return QFontMetricsF(qtFont(font), &m_printer).lineSpacing();
}

bool PrinterSurface::begin() {
    if (m_started) return !m_failure;
    m_started = true;
    QPaintDevice* device = &m_printer;
    const QString pdf = pdfFileName();
    if (m_printer.outputFormat() == QPrinter::PdfFormat) {
        if (pdf.isEmpty()) {
            m_failure = QStringLiteral("No file name was given for the PDF file.");
            return false;
        }
        m_file = std::make_unique<QSaveFile>(pdf);
        if (!m_file->open(QIODevice::WriteOnly)) {
            m_failure = m_file->errorString();
            m_file.reset();
            return false;
        }
        m_pdf = std::make_unique<QPdfWriter>(m_file.get());
        m_pdf->setPageLayout(m_printer.pageLayout());
        m_pdf->setResolution(m_printer.resolution());
        m_pdf->setTitle(m_printer.docName());
        m_pdf->setCreator(QString::fromLatin1(kProgramName));
        device = m_pdf.get();
    }
    if (!m_painter.begin(device)) {
        m_failure =
            pdf.isEmpty()
                ? QStringLiteral("The printer %1 could not be opened.").arg(m_printer.printerName())
                : QStringLiteral("The PDF file %1 could not be written.").arg(pdf);
        abandon();
        return false;
    }
    // Twips from the top left corner of the printable area, where the painter's origin stands.
    const double scale = m_printer.resolution() / kTwipsPerInch;
    m_painter.scale(scale, scale);
    m_painter.setPen(Qt::black);
    return true;
}

void PrinterSurface::abandon() {
    if (m_painter.isActive()) m_painter.end();
    m_pdf.reset();
    if (m_file) m_file->cancelWriting();
    m_file.reset();
}

void PrinterSurface::drawItem(const PrintItem& item) {
    if (!begin() || item.text.isEmpty()) return;
    const QFont font = qtFont(item.font);
    m_painter.setFont(font);
    const double ascent = QFontMetricsF(font, &m_printer).ascent();
    for (const Segment& part : segments(item))
        if (!part.text.isEmpty()) m_painter.drawText(QPointF(part.x, item.h + ascent), part.text);
}

void PrinterSurface::drawImage(const QImage& image, const PlacedPicture& placed) {
    if (!begin()) return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter.drawImage(QRectF(placed.x, placed.h, placed.width, placed.height), image);
    m_painter.restore();
}

void PrinterSurface::startPage() {
    if (!begin()) return;
    const bool added = m_pdf ? m_pdf->newPage() : m_printer.newPage();
    if (!added && !m_failure) m_failure = QStringLiteral("A new page could not be started.");
}

std::optional<QString> PrinterSurface::finishDocument() {
    std::optional<QString> failure = std::exchange(m_failure, std::nullopt);
    if (!std::exchange(m_started, false)) return failure;
    if (m_painter.isActive()) m_painter.end();
    m_pdf.reset();
    if (m_file) {
        if (failure)
            m_file->cancelWriting();
        else if (!m_file->commit())
            failure = m_file->errorString();
        m_file.reset();
    } else if (!failure && m_printer.printerState() == QPrinter::Error) {
        failure = QStringLiteral("The printer %1 reported an error.").arg(m_printer.printerName());
    }
    return failure;
}

void PrinterSurface::orientationChanged() {
    m_printer.setPageOrientation(orientation() == PageOrientation::Portrait
                                     ? QPageLayout::Portrait
                                     : QPageLayout::Landscape);
}

}  // namespace sequora::ui

#pragma once
// The print surface on a real printer: the system's printers and the PDF writer, which counts as
// one more installed printer so that a machine without a printer can still print to a file.
//
// choosePrinter shows the system's print dialog; on a machine without a system printer it
// offers a PDF file named after the document's title in the user's documents folder. The page
// is A4 or Letter as the printer (or, for PDF, the user's locale) says; W and H are its
// printable area.
//
// Which print dialog that is depends on the system (PrintDialogKind). Qt's own dialog (Linux and
// the other Unix desktops) lists the system's printers and Qt's PDF writer ("Print to File").
// The native dialogs of Windows and macOS refuse a printer set to write a PDF file and list the
// system's printers only, among them the system's own PDF printer ("Microsoft Print to PDF",
// "Save as PDF"): there the PDF writer never reaches the dialog, and only a machine without any
// printer asks for the PDF file's name in a file dialog instead.
//
// Drawing starts with the first print call of a document. Coordinates are twips: the painter's
// window spans the printable area at 1440 to the inch, and font sizes are set as pixel sizes of
// 20 twips to the point, since point sizes are scaled wrongly under a window transform. A PDF
// is written into a temporary file beside the target and put in its place only when the whole
// document was written, so a failure (a folder that cannot be written, a full disk) leaves no
// half-written file behind; endDoc then gives the system's description.

#include <QPainter>
#include <QPrinter>
#include <QString>

#include <memory>
#include <optional>

#include "ui/platform/PrintSurface.h"

class QPdfWriter;
class QSaveFile;
class QWidget;

namespace sequora::ui {

class Dialogs;

// The print dialog a system has: Qt's own, which offers the PDF writer among the printers, or
// the system's native one, which takes the system's printers only.
enum class PrintDialogKind { Qt, Native };

// Native on Windows and macOS, Qt elsewhere.
PrintDialogKind systemPrintDialogKind();

class PrinterSurface final : public PrintSurface {
public:
    // Asks for the printer in the print dialog of `kind`, shown over `dialogParent`; a PDF
    // file's name, where a file dialog asks for it, through `dialogs` (the real file dialog when
    // none is given).
    explicit PrinterSurface(QWidget* dialogParent = nullptr, Dialogs* dialogs = nullptr,
                            PrintDialogKind kind = systemPrintDialogKind());
    // Prints every document into the PDF file `pdfFileName` without asking.
    static std::unique_ptr<PrinterSurface> toPdfFile(const QString& pdfFileName);
    ~PrinterSurface() override;

    int printerCount() const override;
    bool choosePrinter(const QString& title) override;
    double width() const override;
    double height() const override;

    // The PDF file a document goes to, or empty when it goes to a system printer.
    QString pdfFileName() const;
    QPrinter& printer() { return m_printer; }

    // The file name the dialog suggests for a document of this title: the title with the
    // characters a file name cannot hold replaced, ".pdf" appended, in the documents folder (the
    // home folder where there is none).
    static QString suggestedPdfName(const QString& title);

protected:
    double textWidth(const QString& text, const PrintFont& font) override;
    double lineHeight(const PrintFont& font) override;
    void drawItem(const PrintItem& item) override;
    void drawImage(const QImage& image, const PlacedPicture& placed) override;
    void startPage() override;
    std::optional<QString> finishDocument() override;
    void orientationChanged() override;

private:
    bool begin();
    void abandon();
    static QFont qtFont(const PrintFont& font);
    QRectF printableInches() const;

    bool chooseNativePrinter(QWidget* parent, const QString& title);

    QWidget* m_dialogParent = nullptr;
    Dialogs* m_dialogs = nullptr;
    PrintDialogKind m_kind = PrintDialogKind::Qt;
    bool m_ask = true;
    QPrinter m_printer;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_pdf;
    QPainter m_painter;
    bool m_started = false;
    std::optional<QString> m_failure;
};

}  // namespace sequora::ui

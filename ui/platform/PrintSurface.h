#pragma once
// The page surface the printout draws on: a font (name, size in points, bold, underline), a print
// position x and h in twips from the top left corner of the printable area, the printable width W
// and height H, printing a text as a whole line or without a line end, an image in a box, a new
// page and the end of the document.
//
// PrintSurface keeps the print position and the font and does the arithmetic of lines and tabs
// itself, so that every surface moves the position alike; a subclass measures and draws. The
// real one (PrinterSurface) draws with QPainter on the printer or PDF file the user picks; the
// recording one keeps every printed item with its page, position and font, for tests.
//
// - A tab in a printed text moves on to the next multiple of kTabStop (one inch) from the left
//   edge, so the values behind the padded captions of the report line up in one column.
// - A text that would reach below the printable area (a line the report's own page tests let
//   through) starts a new page first and is printed at its x at the top of it: nothing is lost.

#include <QString>

#include <optional>
#include <vector>

class QImage;

namespace sequora::ui {

struct PrintFont {
    QString name = QStringLiteral("Times New Roman");
    double size = 10;  // points
    bool bold = false;
    bool underline = false;

    bool operator==(const PrintFont&) const = default;
};

enum class PageOrientation { Portrait, Landscape };

// Where a picture was drawn: its page and its box in twips.
struct PlacedPicture {
    int page = 1;
    double x = 0;
    double h = 0;
    double width = 0;
    double height = 0;
    bool operator==(const PlacedPicture&) const = default;
};

// One print call: its text (tabs kept), where it started and in which font.
struct PrintItem {
    int page = 1;  // counted from 1 within the document
    double x = 0;
    double h = 0;
    QString text;
    PrintFont font;
    bool lineEnd = true;  // printed as a whole line

    bool operator==(const PrintItem&) const = default;
};

class PrintSurface {
public:
    static constexpr double kTwipsPerInch = 1440;
    static constexpr double kTabStop = 1440;

    virtual ~PrintSurface() = default;

    // The printers installed; below 1 nothing can be printed.
    virtual int printerCount() const = 0;
    // Lets the user choose where the next document goes (the system's print dialog); `title`
    // names the document. False when the user cancels: nothing is to be printed.
    virtual bool choosePrinter(const QString& title) = 0;

    void setOrientation(PageOrientation orientation);
    PageOrientation orientation() const { return m_orientation; }

    void setFontName(const QString& name) { m_font.name = name; }
    void setFontSize(double points) { m_font.size = points; }
    void setBold(bool bold) { m_font.bold = bold; }
    void setUnderline(bool underline) { m_font.underline = underline; }
    const PrintFont& font() const { return m_font; }

    double x() const { return m_x; }
    double h() const { return m_h; }
    void setX(double x) { m_x = x; }
    void setH(double h) { m_h = h; }
    // The printable width W and height H of the page, in twips.
    virtual double width() const = 0;
    virtual double height() const = 0;

    // Prints `text` at the print position; afterwards x is 0 and h one line of the current font
    // further down. An empty text ends the line (or prints an empty one).
    void printLine(const QString& text = QString());
    // Prints `text` at the print position; afterwards x stands behind it and h is unchanged.
    void printText(const QString& text);
    // Draws `image` (a chart drawn into it, say) at the print position, `width` twips wide and
    // as high as its proportions make it; afterwards x is 0 and h below it. An image that would
    // reach below the printable area starts a new page first and is drawn at its x at the top
    // of it.
    void printImage(const QImage& image, double width);
    // Starts a new page; x and h are 0.
    void newPage();
    // Ends the document and sends its pages to the printer. The system's description of what
    // went wrong while the document was drawn or sent, or nothing when it was printed. The next
    // print call starts a new document.
    std::optional<QString> endDoc();

    int page() const { return m_page; }

protected:
    // Width of a text without tabs in `font`, and the height of one line of `font`, in twips.
    virtual double textWidth(const QString& text, const PrintFont& font) = 0;
    virtual double lineHeight(const PrintFont& font) = 0;
    virtual void drawItem(const PrintItem& item) = 0;
    virtual void startPage() = 0;
    virtual std::optional<QString> finishDocument() = 0;
    virtual void orientationChanged() {}
    // Draws an image of printImage into the box of `placed` (its page, x, h, width, height).
    virtual void drawImage(const QImage& image, const PlacedPicture& placed) = 0;

    // The parts of an item's text between its tabs, each with the x it is drawn at.
    struct Segment {
        double x;
        QString text;
    };
    std::vector<Segment> segments(const PrintItem& item);

private:
    void print(const QString& text, bool lineEnd);
    double nextTabStop(double x) const;

    PrintFont m_font;
    PageOrientation m_orientation = PageOrientation::Portrait;
    double m_x = 0;
    double m_h = 0;
    int m_page = 1;
};

}  // namespace sequora::ui

#include "ui/platform/PrintSurface.h"

#include <QImage>

#include <cmath>

namespace sequora::ui {

void PrintSurface::setOrientation(PageOrientation orientation) {
    m_orientation = orientation;
    orientationChanged();
}

void PrintSurface::printLine(const QString& text) { print(text, true); }

void PrintSurface::printText(const QString& text) { print(text, false); }

void PrintSurface::printImage(const QImage& image, double width) {
    if (image.isNull() || !(width > 0)) return;
    const double height = width * image.height() / image.width();
    if (m_h > 0 && m_h + height > this->height()) {
        const double x = m_x;
        newPage();
        m_x = x;
    }
    drawImage(image, {m_page, m_x, m_h, width, height});
    m_x = 0;
    m_h += height;
}

void PrintSurface::newPage() {
    ++m_page;
    m_x = 0;
    m_h = 0;
    startPage();
}

std::optional<QString> PrintSurface::endDoc() {
    std::optional<QString> failure = finishDocument();
    m_page = 1;
    m_x = 0;
    m_h = 0;
    return failure;
}

void PrintSurface::print(const QString& text, bool lineEnd) {
    const double line = lineHeight(m_font);
    // A line that would reach below the printable area goes to the top of a new page; a page
    // that holds no whole line keeps its one line rather than breaking for ever.
    if (m_h > 0 && m_h + line > height()) {
        const double x = m_x;
        newPage();
        m_x = x;
    }
    const PrintItem item{m_page, m_x, m_h, text, m_font, lineEnd};
    drawItem(item);
    if (lineEnd) {
        m_x = 0;
        m_h += line;
        return;
    }
    const std::vector<Segment> parts = segments(item);
    m_x = parts.back().x + textWidth(parts.back().text, m_font);
}

double PrintSurface::nextTabStop(double x) const {
    return (std::floor(x / kTabStop) + 1) * kTabStop;
}

std::vector<PrintSurface::Segment> PrintSurface::segments(const PrintItem& item) {
    std::vector<Segment> parts;
    double x = item.x;
    qsizetype start = 0;
    for (;;) {
        const qsizetype tab = item.text.indexOf(QLatin1Char('\t'), start);
        const QString part = item.text.mid(start, tab < 0 ? -1 : tab - start);
        parts.push_back({x, part});
        if (tab < 0) break;
        x = nextTabStop(x + textWidth(part, item.font));
        start = tab + 1;
    }
    return parts;
}

}  // namespace sequora::ui

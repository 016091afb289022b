/*
 * Builds the controls of the results windows from positions given in twips and sets the windows'
 * look. The factory functions create a child of the given parent, place it in pixels and return it
 * for the caller to fill. Lists from columnList carry a TabColumnsDelegate, which paints an item's
 * tab-separated texts at fixed starts; scrollSideways later looks for that delegate to widen the
 * items, so it has an effect only on such lists.
 */
#include "ui/ResultsControls.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QStringList>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "core/NumberText.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

namespace {

// Draws a list item's tab-separated columns at fixed positions, so that they stand under the
// column headings above the list. The item's text itself keeps its tabs.
class TabColumnsDelegate : public QStyledItemDelegate {
public:
    // Column starts in pixels from the left of an item.
    TabColumnsDelegate(std::vector<int> columns, QObject* parent)
        : QStyledItemDelegate(parent), m_columns(std::move(columns)) {}

    // Where the last column starts, in pixels from the left of an item.
    int lastColumn() const { return m_columns.back(); }

    // A width for every item (0: as the style sizes it). The list sizes all items alike.
    void setItemWidth(int width) { m_itemWidth = width; }

    // Replaces the width alone; the height stays as the style computed it. columnList turns on
    // uniform item sizes, so the width must not depend on the index.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_itemWidth > 0) size.setWidth(m_itemWidth);
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QStringList columns = columnsOf(item.text);
        // The text is split first and then cleared, so that the style draws only the background,
        // selection and focus, and the columns can be painted over them without a second copy of
        // the text beneath.
        item.text.clear();
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        // Since the style no longer draws the text, its colour is chosen here: selected items take
        // HighlightedText, and disabled or inactive ones the colours of their own palette group.
        const QPalette::ColorGroup group =
            !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (item.state & QStyle::State_Active) ? QPalette::Active
                                                  : QPalette::Inactive;
        const QPalette::ColorRole role =
            (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(group, role));
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const int left = item.rect.left() + m_columns[static_cast<std::size_t>(i)];
            // A column's box ends where the next one starts, so a long text is cut there; with
            // starts at 0, 60 and 150 the second box is 90 pixels wide. The last box runs to the
            // item's right edge, and max gives it width 0 if it starts beyond that edge.
            const int right = i + 1 < static_cast<qsizetype>(m_columns.size())
                                  ? item.rect.left() + m_columns[static_cast<std::size_t>(i + 1)]
                                  : item.rect.right();
            const QRect box(left, item.rect.top(), std::max(0, right - left), item.rect.height());
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              columns[i]);
        }
        painter->restore();
    }

private:
    // The item's columns: surplus ones join the last, separated by blanks.
    QStringList columnsOf(const QString& text) const {
        // Two tabs in a row yield an empty column, so the texts behind it keep their positions.
        QStringList columns = text.split(QLatin1Char('\t'));
        while (columns.size() > static_cast<qsizetype>(m_columns.size()))
            columns[columns.size() - 2] += QLatin1Char(' ') + columns.takeLast();
        return columns;
    }

    std::vector<int> m_columns;
    int m_itemWidth = 0;
};

// A captioned frame in the classic way: the caption stands in the frame's top line, so that the
// controls placed from the frame's top edge stand below the line as designed. Without a caption
// the line is the frame's top edge, where the window's table puts it.
class CaptionedFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    // Replaces the group box's own painting. The line is lowered by half the text height, 7 pixels
    // for a height of 14, and so runs through the caption's middle. The caption's box is filled
    // after the line is drawn, which interrupts the line behind the text.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int lineTop = title().isEmpty() ? 0 : metrics.height() / 2;
        qDrawShadeRect(&painter, rect().adjusted(0, lineTop, 0, 0), palette(), true);
        if (title().isEmpty()) return;
        const QRect caption(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
        painter.fillRect(caption, palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
};

}  // namespace

void setResultsWindowLook(QDialog* window) {
    // CustomizeWindowHint switches off the default title bar buttons, so only the title and the
    // close button named here appear.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    window->setFont(font);
}

Panel* setUpDetailWindow(QDialog* window, const char* name, const QString& caption, int width,
                         int height) {
    window->setObjectName(QString::fromLatin1(name));
    window->setWindowTitle(caption);
    setResultsWindowLook(window);
    // The size has to be fixed before centreOnScreen, which needs it to find the middle. The panel
    // gets the same width and height from 0, 0 and so covers the whole client area.
    fixSizeInTwips(window, width, height);
    auto* panel = new Panel(window);
    panel->setObjectName(QStringLiteral("SSPanel1"));
    placeInTwips(panel, 0, 0, width, height);
    centreOnScreen(window);
    return panel;
}

QString integerText(long value) { return toQString(IntegerText(value)); }

QLabel* caption(QWidget* parent, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps a caption containing "<" from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    label->move(twipsToPixels(left), twipsToPixels(top));
    return label;
}

QLabel* boldCaption(QWidget* parent, const QString& text, int left, int top) {
    QLabel* label = caption(parent, text, left, top);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // Bold text is wider than the normal text caption sized the label for, so without a second
    // adjustSize its end could be cut off.
    label->adjustSize();
    return label;
}

ValueBox* valueBox(QWidget* parent, const char* name, int left, int top, int width) {
    auto* box = new ValueBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setTextFormat(Qt::PlainText);
    placeInTwips(box, left, top, width, 255);
    return box;
}

QGroupBox* frame(QWidget* parent, const char* name, const QString& text, int left, int top,
                 int width, int height) {
    auto* box = new CaptionedFrame(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    placeInTwips(box, left, top, width, height);
    return box;
}

QListWidget* columnList(QWidget* parent, const char* name, int left, int top, int width, int height,
                        std::initializer_list<int> columnTwips) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    placeInTwips(list, left, top, width, height);
    // The positions count from the parent's left edge, like `left`, and become pixels inside the
    // list's frame. With left 120, a heading at 1320, 15 twips to a pixel and a frame of 1, the
    // column starts at 80 - 1 = 79. At least one position is needed, because lastColumn reads the
    // last element.
    std::vector<int> columns;
    for (int twips : columnTwips)
        columns.push_back(std::max(0, twipsToPixels(twips - left) - list->frameWidth()));
    // A view does not own its delegate; the list as parent deletes it.
    list->setItemDelegate(new TabColumnsDelegate(std::move(columns), list));
    return list;
}

void scrollSideways(QListWidget* list, int lastColumnWidth) {
    auto* columns = dynamic_cast<TabColumnsDelegate*>(list->itemDelegate());
    if (!columns) return;
    // The average character width is a margin behind the longest text: a last column at 200 with
    // 150 pixels of text and a margin of 6 gives items of 356. Wider than the list, they bring up
    // the scroll bar that columnList had switched off.
    columns->setItemWidth(columns->lastColumn() + lastColumnWidth +
                          list->fontMetrics().averageCharWidth());
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void setListBackground(QListWidget* list, const QColor& colour) {
    // Changes a copy of the list's own palette, so that text and selection colours are kept.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, colour);
    list->setPalette(palette);
}

char userDecimalMark() {
    const QString point = QLocale().decimalPoint();
    // toLatin1 gives 0 for a character outside Latin-1, so the Arabic decimal separator falls back
    // to '.' just as a mark of several characters does, while a comma is returned as it is.
    const char mark = point.size() == 1 ? point.at(0).toLatin1() : '\0';
    return mark != '\0' ? mark : '.';
}

}  // namespace sequora::ui

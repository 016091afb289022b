#pragma once
// Controls the results window and the detail windows behind it share: captioned 3-D frames,
// captions in twips, value boxes, and lists whose tab-separated columns stand under their
// headings. Every control is created as a child of `parent`, which owns it.

#include <QGroupBox>
#include <QString>
#include <initializer_list>
#include <vector>

class QColor;
class QDialog;
class QLabel;
class QListWidget;
class QWidget;

namespace sequora::ui {

class Panel;
class ValueBox;

// The look of the results window and the windows behind it: a fixed dialog border without
// minimise or maximise box, and the font the boxes and buttons are sized for (an 8-point sans
// serif of narrow metrics).
void setResultsWindowLook(QDialog* window);

// Gives a window behind the results window its name, caption, the results window's look
// (setResultsWindowLook) and its client size in twips, centres it on the screen and covers it
// with a background panel, which it returns.
Panel* setUpDetailWindow(QDialog* window, const char* name, const QString& caption, int width,
                         int height);

// A list cell, or the value type's zero when the index lies outside the list.
template <typename T>
T cell(const std::vector<T>& list, long index) {
    return index >= 0 && index < static_cast<long>(list.size())
               ? list[static_cast<std::size_t>(index)]
               : T{};
}

// Integer text: the digits with a leading "-" for negatives.
QString integerText(long value);

// A plain-text caption at a position in twips, sized to its text.
QLabel* caption(QWidget* parent, const QString& text, int left, int top);
QLabel* boldCaption(QWidget* parent, const QString& text, int left, int top);

// A value box (single border, centred text) of height 255 twips.
ValueBox* valueBox(QWidget* parent, const char* name, int left, int top, int width);

// A captioned frame in the classic way: the caption stands in the frame's top line, so that the
// controls placed from the frame's top edge stand below the line as designed. An empty caption
// leaves the line whole, at the frame's top edge.
QGroupBox* frame(QWidget* parent, const char* name, const QString& text, int left, int top,
                 int width, int height);

// A list whose tab-separated columns start at the given x positions, in twips inside the list's
// frame (the positions of the column headings above it). An item with more tabs than columns
// shows its surplus columns in the last one, separated by blanks; the item's text keeps its tabs.
QListWidget* columnList(QWidget* parent, const char* name, int left, int top, int width, int height,
                        std::initializer_list<int> columnTwips);

// Lets a column list scroll sideways where an item is wider than the list, so that long items
// can be read whole; a scroll bar appears only then. `lastColumnWidth`: the width in pixels of
// the widest text in the list's last column, in the list's font.
void scrollSideways(QListWidget* list, int lastColumnWidth);

void setListBackground(QListWidget* list, const QColor& colour);

// The decimal mark of the user's number settings, '.' where it is not a single character.
char userDecimalMark();

}  // namespace sequora::ui

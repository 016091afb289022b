/*
 * Shows a table of strings with a heading row and a heading column, and lets callers fill, select
 * and scroll it. CellGrid numbers the whole grid, headings in row 0 and column 0 and data from 1,
 * while CellGridModel numbers data cells and headings from 0; the view converts by subtracting or
 * adding 1. Text set through the grid goes to the model, whose change signals make the view
 * repaint. The mouse handlers keep the current cell in place while a selection is extended, and
 * some input is passed on as signals.
 */
#include "ui/platform/CellGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace sequora::ui {

namespace {

constexpr int kRowHeight = 16;  // 240 twips, a row of 8-point text
// Width in pixels of the vertical header, which plays the part of grid column 0; fitColumns()
// takes it off the width it shares out.
constexpr int kFixedColumnWidth = 34;

}  // namespace

// ---------------------------------------------------------------------------------------------
// CellGridModel

CellGridModel::CellGridModel(int dataRows, int dataColumns, QObject* parent)
    : QAbstractTableModel(parent),
      m_dataRows(dataRows),
      m_dataColumns(dataColumns),
      m_cells(static_cast<qsizetype>(dataRows) * dataColumns),
      m_columnCentred(dataColumns, false) {
    // Gives each section an empty heading from the start. setHeadingText() ignores sections beyond
    // the list, so without these entries no heading could be set.
    for (int c = 0; c < dataColumns; ++c) m_columnHeadings.append(QString());
    for (int r = 0; r < dataRows; ++r) m_rowHeadings.append(QString());
}

int CellGridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells in a table have no children, so the count must be 0
    // there.
    return parent.isValid() ? 0 : m_dataRows;
}

int CellGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_dataColumns;
}

QVariant CellGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return cellText(index.row(), index.column());
    // For a column that is not centred this falls through to an empty value, which leaves the
    // view's default alignment.
    if (role == Qt::TextAlignmentRole && m_columnCentred[index.column()])
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

QVariant CellGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Replaces the section numbers the base class would supply, so a heading that was never set
    // appears blank.
    if (role == Qt::DisplayRole) return headingText(orientation, section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_headingsCentred
                                       ? Qt::Alignment(Qt::AlignCenter)
                                       : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

void CellGridModel::setCellText(int row, int column, const QString& text) {
    m_cells[at(row, column)] = text;
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

// Announces a whole block at once, for callers that wrote its cells without a signal each. The
// bounds are model positions, counted from 0 and inclusive.
void CellGridModel::cellsChanged(int top, int left, int bottom, int right) {
    emit dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole});
}

QString CellGridModel::headingText(Qt::Orientation orientation, int section) const {
    const QStringList& headings = orientation == Qt::Horizontal ? m_columnHeadings : m_rowHeadings;
    return section >= 0 && section < headings.size() ? headings[section] : QString();
}

// A section outside the headings is ignored, without a signal.
void CellGridModel::setHeadingText(Qt::Orientation orientation, int section, const QString& text) {
    QStringList& headings = orientation == Qt::Horizontal ? m_columnHeadings : m_rowHeadings;
    if (section < 0 || section >= headings.size()) return;
    headings[section] = text;
    emit headerDataChanged(orientation, section, section);
}

// Applies to the row and the column headings together; headerData() reads the flag, and the two
// signals make both headers ask again.
void CellGridModel::setHeadingsCentred() {
    m_headingsCentred = true;
    emit headerDataChanged(Qt::Horizontal, 0, m_dataColumns - 1);
    emit headerDataChanged(Qt::Vertical, 0, m_dataRows - 1);
}

void CellGridModel::setColumnCentred(int column) {
    if (column < 0 || column >= m_dataColumns) return;
    m_columnCentred[column] = true;
    // Only the alignment role is reported, since the texts of the column are unchanged.
    emit dataChanged(index(0, column), index(m_dataRows - 1, column), {Qt::TextAlignmentRole});
}

// ---------------------------------------------------------------------------------------------
// CellGrid

CellGrid::CellGrid(int rows, int columns, QWidget* parent)
    : QTableView(parent),
      m_rows(rows),
      m_columns(columns),
      m_model(new CellGridModel(rows - 1, columns - 1, this)) {
    // Must come before the connections below: setModel() creates the selection model they attach
    // to, and a later call would replace it with one that has no connections.
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // topRow() and setTopRow() depend on this mode, in which the scroll bar counts rows and not
    // pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Lets Tab move the focus out of the grid instead of stepping through its cells.
    setTabKeyNavigation(false);

    // Users cannot drag the column borders; the widths come from fitColumns().
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(kRowHeight + 1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setFixedWidth(kFixedColumnWidth);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { emit currentCellChanged(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectionChanged(); });

    // The grid starts with row 1, column 1 current and selected, as a fresh grid does.
    const QModelIndex first = m_model->index(0, 0);
    // Needs at least one data cell, so a grid must be made with two or more rows and columns.
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
}

QString CellGrid::text(int row, int column) const { return m_model->cellText(row - 1, column - 1); }

// Heading cells and positions outside the grid are ignored; headings are set through
// setFixedText().
void CellGrid::setText(int row, int column, const QString& text) {
    if (row < 1 || row > lastRow() || column < 1 || column > lastColumn()) return;
    m_model->setCellText(row - 1, column - 1, text);
}

// Fills data cells row by row from cell number first, counted from 0, and wraps at the end of a
// row. With ten data columns, first = 8 and five texts fill the last two cells of data row 0 and
// the first three of data row 1. Texts beyond the last cell are dropped; an empty list or a start
// outside the cells changes nothing.
void CellGrid::setTextsInOrder(int first, const QStringList& texts) {
    const int cells = (m_rows - 1) * dataColumns();
    const int end = std::min<int>(cells, first + static_cast<int>(texts.size()));
    if (first < 0 || first >= end) return;
    for (int i = first; i < end; ++i)
        m_model->setCellTextQuietly(i / dataColumns(), i % dataColumns(), texts[i - first]);
    // Reports full rows because a run that wraps touches both ends of them. In the example end is
    // 13, so rows 8 / 10 = 0 to 12 / 10 = 1 are announced.
    m_model->cellsChanged(first / dataColumns(), 0, (end - 1) / dataColumns(), dataColumns() - 1);
}

// Writes the same text to the whole rectangle from selection(), or to the current cell when
// nothing is selected, and then sends a single change signal.
void CellGrid::fillSelection(const QString& text) {
    const Selection s = selection();
    for (int r = s.top; r <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c) m_model->setCellTextQuietly(r - 1, c - 1, text);
    m_model->cellsChanged(s.top - 1, s.left - 1, s.bottom - 1, s.right - 1);
}

// The corner cell (0, 0) has no heading behind it and reads as empty, as does a data position.
QString CellGrid::fixedText(int row, int column) const {
    if (row == 0 && column >= 1) return m_model->headingText(Qt::Horizontal, column - 1);
    if (column == 0 && row >= 1) return m_model->headingText(Qt::Vertical, row - 1);
    return {};
}

void CellGrid::setFixedText(int row, int column, const QString& text) {
    if (row == 0 && column >= 1)
        m_model->setHeadingText(Qt::Horizontal, column - 1, text);
    else if (column == 0 && row >= 1)
        m_model->setHeadingText(Qt::Vertical, row - 1, text);
}

void CellGrid::centreFixedCells() { m_model->setHeadingsCentred(); }

void CellGrid::centreColumn(int column) { m_model->setColumnCentred(column - 1); }

// Gives 0 when there is no current cell, because an invalid index has row -1.
int CellGrid::currentRow() const { return selectionModel()->currentIndex().row() + 1; }

int CellGrid::currentColumn() const { return selectionModel()->currentIndex().column() + 1; }

// Positions outside the data are moved to the nearest data cell, so row 0 becomes row 1. The
// selection is left as it was, since NoUpdate changes only the current cell.
void CellGrid::setCurrentCell(int row, int column) {
    row = std::clamp(row, 1, lastRow());
    column = std::clamp(column, 1, lastColumn());
    // Scrolling is the caller's decision (the editing code scrolls by its own rule), so the view
    // must not scroll the new current cell into view by itself here.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(m_model->index(row - 1, column - 1),
                                      QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
}

CellGrid::Selection CellGrid::selection() const {
    const QItemSelection ranges = selectionModel()->selection();
    if (ranges.isEmpty()) {
        const int r = currentRow();
        const int c = currentColumn();
        return {r, c, r, c};
    }
    // Starts with top and left beyond the last cell and bottom and right before the first, so the
    // first range replaces all four. Model rows 2 to 4 and columns 0 to 1 give {3, 1, 5, 2}.
    // Several ranges are merged into the one rectangle that encloses them.
    Selection s{m_rows, m_columns, 0, 0};
    for (const QItemSelectionRange& range : ranges) {
        s.top = std::min(s.top, range.top() + 1);
        s.left = std::min(s.left, range.left() + 1);
        s.bottom = std::max(s.bottom, range.bottom() + 1);
        s.right = std::max(s.right, range.right() + 1);
    }
    return s;
}

// Replaces the previous selection but does not move the current cell. Bounds are grid numbers of
// data cells, from 1.
void CellGrid::setSelection(const Selection& s) {
    const QItemSelection range(m_model->index(s.top - 1, s.left - 1),
                               m_model->index(s.bottom - 1, s.right - 1));
    selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
}

int CellGrid::topRow() const { return verticalScrollBar()->value() + 1; }

// The scroll bar limits the value to its range, so a row near the end may not reach the top.
void CellGrid::setTopRow(int row) { verticalScrollBar()->setValue(row - 1); }

// True only for a row that shows in full: one cut off at the lower edge counts as not visible. A
// row of 16 pixels at y = 160 needs a viewport at least 176 high.
bool CellGrid::isRowVisible(int row) const {
    if (row < 1 || row > lastRow()) return false;
    const int y = rowViewportPosition(row - 1);
    return y >= 0 && y + rowHeight(row - 1) <= viewport()->height();
}

void CellGrid::keyPressEvent(QKeyEvent* event) {
    // Sent before the base class handles the key, so a directly connected receiver still sees the
    // cell that was current when the key was pressed.
    emit keyPressed(event->key());
    // Esc belongs to the window (the alternatives window closes on it); it must not travel on to
    // a dialog's own Esc handling as well.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CellGrid::mousePressEvent(QMouseEvent* event) {
    // The base handler is skipped, so a right click leaves the selection and the current cell
    // alone.
    if (event->button() == Qt::RightButton) {
        emit rightButtonPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    // A click with Shift extends the selection from the current cell, which stays current.
    const QModelIndex anchor = currentIndex();
    QTableView::mousePressEvent(event);
    if ((event->modifiers() & Qt::ShiftModifier) && anchor.isValid()) keepCurrent(anchor);
    // Read after any Shift correction: a plain click anchors a drag at the clicked cell, a Shift
    // click at the cell that was already current.
    m_dragAnchor = currentIndex();
}

void CellGrid::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    // Dragging selects a rectangle; the cell where the drag began stays the current cell, so the
    // entry box and Paste keep working on it.
    if ((event->buttons() & Qt::LeftButton) && m_dragAnchor.isValid()) keepCurrent(m_dragAnchor);
}

// Puts the current cell back after the base handler has moved it, without touching the selection.
// Such a move back sends currentCellChanged() once more; the early return avoids that when nothing
// moved.
void CellGrid::keepCurrent(const QModelIndex& cell) {
    if (currentIndex() == cell) return;
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
}

void CellGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler is not called for the left button, so its own double-click handling does
    // not run. The first press has already gone through mousePressEvent().
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit doubleClicked();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void CellGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

// Shares the width left beside the fixed column and the vertical scroll bar among the data
// columns, so that all ten show without a horizontal scroll bar.
void CellGrid::fitColumns() {
    // Uses the scroll bar's preferred width whether or not it is showing, so the columns keep
    // their width when it appears.
    const int scrollBar = verticalScrollBar()->sizeHint().width();
    const int available = width() - 2 * frameWidth() - verticalHeader()->width() - scrollBar;
    // A width of 400 with a frame of 1, the header's 34 and a scroll bar of 17 leaves 347, or 34
    // for each of ten columns; the remaining 7 pixels stay unused. Below 20 pixels a column the
    // minimum wins, and the columns may then be wider than the view.
    const int each = std::max(20, available / dataColumns());
    horizontalHeader()->setDefaultSectionSize(each);
    for (int c = 0; c < dataColumns(); ++c) setColumnWidth(c, each);
}

}  // namespace sequora::ui

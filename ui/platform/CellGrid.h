#pragma once
// A cell grid with one fixed heading row and one fixed heading column, as the editing windows use
// it: a current cell, a selected rectangle, a top row, row visibility, the text of one cell or of
// every selected cell, and notifications of current-cell and selection changes, double clicks,
// key presses and right-button presses.
//
// Rows and columns are counted as the windows count them: row 0 is the fixed heading row,
// column 0 the fixed heading column, data cells are rows 1..rows()-1 and columns 1..columns()-1.
// The fixed row and column are the view's headers, so they stay in place when the grid scrolls.
//
// The grid holds its own texts; it does not know which list it shows (the editing code keeps the
// two in step). Writes of many cells go through setTextsInOrder() or fillSelection(), which
// notify the view once.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVector>

namespace sequora::ui {

class CellGridModel;

class CellGrid : public QTableView {
    Q_OBJECT
public:
    // `rows` and `columns` include the fixed ones (16 x 11 gives 15 x 10 data cells).
    CellGrid(int rows, int columns, QWidget* parent = nullptr);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int dataColumns() const { return m_columns - 1; }
    int lastRow() const { return m_rows - 1; }
    int lastColumn() const { return m_columns - 1; }

    // Text of a data cell (row >= 1, column >= 1).
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);
    // Writes texts into consecutive data cells in reading order, starting at the 0-based position
    // `first` (row first / dataColumns() + 1, column first % dataColumns() + 1). Texts beyond the
    // last data cell are dropped. One notification for the whole block.
    void setTextsInOrder(int first, const QStringList& texts);
    // Sets the text of every cell of the selection.
    void fillSelection(const QString& text);

    // Heading cells: row 0 (column >= 1) or column 0 (row >= 1).
    QString fixedText(int row, int column) const;
    void setFixedText(int row, int column, const QString& text);
    // Centres the heading texts, or the data cells of one column.
    void centreFixedCells();
    void centreColumn(int column);

    int currentRow() const;
    int currentColumn() const;
    // Makes a data cell current. The selection is left as it is; the grid does not scroll.
    void setCurrentCell(int row, int column);

    struct Selection {
        int top = 1;
        int left = 1;
        int bottom = 1;
        int right = 1;
        bool operator==(const Selection&) const = default;
    };
    // The selected rectangle; the current cell alone when nothing is selected.
    Selection selection() const;
    void setSelection(const Selection& selection);

    // The first data row shown, and scrolling so that `row` is that row (as far as the grid can
    // scroll).
    int topRow() const;
    void setTopRow(int row);
    // True when the whole of data row `row` lies inside the visible area.
    bool isRowVisible(int row) const;

signals:
    void currentCellChanged();
    void selectionChanged();
    void doubleClicked();
    // A key pressed while the grid has the focus, before the grid handles it.
    void keyPressed(int key);
    // The right mouse button pressed on the grid, at a global screen position.
    void rightButtonPressed(const QPoint& globalPosition);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();
    void keepCurrent(const QModelIndex& cell);

    int m_rows;
    int m_columns;
    CellGridModel* m_model;
    QPersistentModelIndex m_dragAnchor;
};

// The texts behind a CellGrid: data cells and headings, with per-column alignment.
class CellGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CellGridModel(int dataRows, int dataColumns, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // 0-based model cells.
    const QString& cellText(int row, int column) const { return m_cells[at(row, column)]; }
    void setCellText(int row, int column, const QString& text);
    // Writes without a notification; the caller announces the block with cellsChanged().
    void setCellTextQuietly(int row, int column, const QString& text) {
        m_cells[at(row, column)] = text;
    }
    void cellsChanged(int top, int left, int bottom, int right);

    QString headingText(Qt::Orientation orientation, int section) const;
    void setHeadingText(Qt::Orientation orientation, int section, const QString& text);
    void setHeadingsCentred();
    void setColumnCentred(int column);

private:
    qsizetype at(int row, int column) const {
        return static_cast<qsizetype>(row) * m_dataColumns + column;
    }

    int m_dataRows;
    int m_dataColumns;
    QVector<QString> m_cells;
    QStringList m_columnHeadings;
    QStringList m_rowHeadings;
    QVector<bool> m_columnCentred;
    bool m_headingsCentred = false;
};

}  // namespace sequora::ui

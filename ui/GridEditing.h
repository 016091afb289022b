#pragma once
// Editing a grid that shows a list ten to a row, shared by the response grid of the main window
// and the grid of the alternatives window: the entry box under the grid, Enter and the arrow
// keys, the element label, the Edit menu (also as the right-button pop-up) with Cut, Copy, Paste
// and Delete, and the grid side of clearing and loading.
//
// Invariant: a data cell and the list cell it shows hold the same text. Every operation here
// writes both; moving the current cell or the selection never changes a text. Data cell
// (row r, column c), both from 1, shows list cell (r - 1) x 10 + c.
//
// Operations that write many cells write them in one batch and then leave the current cell,
// the entry box and the label as the last cell-by-cell step would have left them.

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "files/ItemFile.h"

class QAction;
class QLabel;
class QMenu;

namespace sequora::ui {

class CellGrid;
class Dialogs;
class TextBox;

struct GridBinding {
    CellGrid* grid = nullptr;
    TextBox* entry = nullptr;                  // Text1
    QLabel* label = nullptr;                   // Label1
    std::vector<std::string>* list = nullptr;  // cells 1..capacity, cell 0 unused
    bool* changed = nullptr;                   // ResponsesChanged or AlternativesChanged
    QString labelPrefix;                       // "Response : " or "Element : "
};

struct EditMenuBinding {
    QMenu* menu = nullptr;  // mnuEdit
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* del = nullptr;
    // Besides text on the clipboard, what "&Paste" needs to be enabled when the menu opens.
    std::function<bool()> pasteAllowed;
};

class GridEditing : public QObject {
    Q_OBJECT
public:
    GridEditing(const GridBinding& binding, Dialogs& dialogs, QObject* parent);

    // Connects the Edit menu's entries and its opening, and the grid's right-button pop-up; gives
    // Cut, Copy and Paste the standard keys (Ctrl+X, Ctrl+C, Ctrl+V).
    void bindEditMenu(const EditMenuBinding& menu);

    int capacity() const;
    // List position of a data cell, and the 0-based position's cell.
    int listPosition(int row, int column) const;

    // The selection becomes the single cell at row R, column C (callers make it current first).
    void SetHighlight(int C, int R);
    // Scrolls for the current row: the top row becomes the current row, or R - 9 near the end.
    void SetTopRow();
    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();

    // Writes St at 0-based position Index and counts Index up, or shows "Pasted text has been
    // truncated" and gives false when Index lies beyond the last data cell.
    bool PasteItem(const std::string& St, int& Index);
    // Cut (Mode 1) or Copy (Mode 0) of the selection to the clipboard. A cut leaves the selection
    // as it was, with its bottom-right cell current.
    void copy(int Mode);
    // The Paste command: the clipboard's items from the current cell on.
    void Paste();
    // The Delete command: empties the selection, which stays selected, with its bottom-right cell
    // current.
    void Delete();
    // Whether "&Paste" is enabled, decided as the Edit menu opens.
    void decidePaste();

    // The grid side of clearing: every data cell empty, row 1, column 1 current and selected
    // alone, row 1 at the top. The caller empties the list.
    void clearGridCells();
    // Shows list cells first..first+count-1 (1-based) in their grid cells, in one batch.
    void showList(int first, int count);
    void showList() { showList(1, capacity()); }
    // Makes a data cell current and selects it alone.
    void setCurrentAndHighlight(int row, int column);
    // Mirrors a file load into the grid: after a complete load the list is shown with row 1,
    // column 1 current; after a load cut short at the capacity the current cell is the last data
    // cell, where writing the items left it; after a refused load nothing changes.
    void showLoadedList(const LoadResult& result);

    // Showing the current cell: its text in the entry box (whole text selected, with the
    // focus), its list position in the label.
    void ShowCurrentCell();

signals:
    // A character typed into the entry box, after the editing has handled it (Esc, 27, closes
    // the alternatives window).
    void characterTyped(int character);

private:
    void connectGrid();
    void connectEntryBox();
    void onKeyDown(int key, bool& discard);
    void onKeyPress(int character, bool& discard);
    // Ctrl+V of a text of several items runs Paste (the box's own paste would put them all into
    // one cell); Ctrl+C and Ctrl+X with a block of cells selected run Copy and Cut. Gives true
    // when the key was handed on, so the box must not see it.
    bool handOnToEditMenu(int character);
    void onTextEdited(const QString& text);
    void moveTo(int row, int column);
    void setFlag() { *m_binding.changed = true; }
    void writeCell(int row, int column, const std::string& text);

    GridBinding m_binding;
    EditMenuBinding m_menu;
    Dialogs& m_dialogs;
};

}  // namespace sequora::ui

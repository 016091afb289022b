#include "ui/GridEditing.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include "core/NumberText.h"
#include "files/SplitItems.h"
#include "ui/platform/CellGrid.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/Text.h"
#include "ui/platform/TextBox.h"

namespace sequora::ui {

namespace {

constexpr int kVisibleRows = 9;  // data rows the scrolling rule takes to be visible

// The clipboard's text as the bytes that SplitItems reads. Characters beyond Latin-1 have no
// byte; each becomes DEL, which separates items like every character outside printable ASCII.
std::string clipboardBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text)
        bytes.push_back(ch.unicode() <= 0xFF ? static_cast<char>(ch.unicode()) : '\x7f');
    return bytes;
}

bool clipboardHoldsText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

std::vector<std::string> clipboardItems() {
    return SplitItems(clipboardBytes(QGuiApplication::clipboard()->text()));
}

// The characters Ctrl+X, Ctrl+C and Ctrl+V bring as key presses.
constexpr int kCtrlX = 24;
constexpr int kCtrlC = 3;
constexpr int kCtrlV = 22;

}  // namespace

GridEditing::GridEditing(const GridBinding& binding, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_binding(binding), m_dialogs(dialogs) {
    connectGrid();
    connectEntryBox();
}

void GridEditing::connectGrid() {
    CellGrid* grid = m_binding.grid;
    connect(grid, &CellGrid::currentCellChanged, this, &GridEditing::ShowCurrentCell);
    connect(grid, &CellGrid::selectionChanged, this, &GridEditing::ShowCurrentCell);
}

void GridEditing::connectEntryBox() {
    TextBox* entry = m_binding.entry;
    entry->setDiscardKeyCodes(true);
    // Typing replaces the cell's text also when the box gets the focus back from another window.
    entry->setSelectAllOnFocus(true);
    // The lists hold single-byte texts; a character without a Latin-1 byte cannot be stored.
    entry->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{0}-\\x{ff}]*")), entry));
    connect(entry, &TextBox::keyDown, this, &GridEditing::onKeyDown);
    connect(entry, &TextBox::keyPress, this, &GridEditing::onKeyPress);
    connect(entry, &QLineEdit::textEdited, this, &GridEditing::onTextEdited);
}

void GridEditing::bindEditMenu(const EditMenuBinding& menu) {
    m_menu = menu;
    connect(menu.cut, &QAction::triggered, this, [this] { copy(1); });
    connect(menu.copy, &QAction::triggered, this, [this] { copy(0); });
    connect(menu.paste, &QAction::triggered, this, &GridEditing::Paste);
    connect(menu.del, &QAction::triggered, this, &GridEditing::Delete);
    connect(menu.menu, &QMenu::aboutToShow, this, &GridEditing::decidePaste);
    // The standard keys reach the entries while the grid has the focus; in the entry box they
    // are the box's own, except as onKeyPress() hands them on.
    menu.cut->setShortcut(QKeySequence::Cut);
    menu.copy->setShortcut(QKeySequence::Copy);
    menu.paste->setShortcut(QKeySequence::Paste);
    // Text put on the clipboard after the menu last found none enables "&Paste" at once, so
    // that Ctrl+V on the grid works without opening the menu first. Only the menu's opening
    // disables it (a Paste without text still says so). In the main window the entries stay
    // disabled until the first refresh.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        const bool allowed = !m_menu.pasteAllowed || m_menu.pasteAllowed();
        if (m_menu.cut->isEnabled() && allowed && clipboardHoldsText())
            m_menu.paste->setEnabled(true);
    });
    connect(m_binding.grid, &CellGrid::rightButtonPressed, this,
            [this](const QPoint& at) { m_menu.menu->popup(at); });
}

int GridEditing::capacity() const {
    return (m_binding.grid->rows() - 1) * m_binding.grid->dataColumns();
}

int GridEditing::listPosition(int row, int column) const {
    return (row - 1) * m_binding.grid->dataColumns() + column;
}

void GridEditing::writeCell(int row, int column, const std::string& text) {
    (*m_binding.list)[static_cast<std::size_t>(listPosition(row, column))] = text;
    m_binding.grid->setText(row, column, toQString(text));
}

// ---------------------------------------------------------------------------------------------
// The current cell, the entry box and the label

void GridEditing::ShowCurrentCell() {
    CellGrid* grid = m_binding.grid;
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    {
        // Loading the box writes nothing back: the cell already holds the text.
        const QSignalBlocker block(m_binding.entry);
        m_binding.entry->setText(grid->text(row, column));
    }
    m_binding.entry->setFocus();
    m_binding.entry->selectAll();
    m_binding.label->setText(m_binding.labelPrefix +
                             toQString(SignedNumberText(listPosition(row, column))));
}

void GridEditing::SetHighlight(int C, int R) { m_binding.grid->setSelection({R, C, R, C}); }

void GridEditing::setCurrentAndHighlight(int row, int column) {
    m_binding.grid->setCurrentCell(row, column);
    SetHighlight(column, row);
}

void GridEditing::SetTopRow() {
    CellGrid* grid = m_binding.grid;
    const int rows = grid->rows();
    const int row = grid->currentRow();
    grid->setTopRow(row + kVisibleRows > rows ? rows - kVisibleRows : row);
}

void GridEditing::moveTo(int row, int column) {
    CellGrid* grid = m_binding.grid;
    grid->setCurrentCell(row, column);
    SetHighlight(column, row);
    if (!grid->isRowVisible(row)) SetTopRow();
    ShowCurrentCell();
}

void GridEditing::MoveUp() {
    const CellGrid* grid = m_binding.grid;
    if (grid->currentRow() == 1) return;
    moveTo(grid->currentRow() - 1, grid->currentColumn());
}

void GridEditing::MoveDown() {
    const CellGrid* grid = m_binding.grid;
    if (grid->currentRow() == grid->lastRow()) return;
    moveTo(grid->currentRow() + 1, grid->currentColumn());
}

void GridEditing::MoveLeft() {
    const CellGrid* grid = m_binding.grid;
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    if (row == 1 && column == 1) return;
    if (column == 1)
        moveTo(row - 1, grid->lastColumn());
    else
        moveTo(row, column - 1);
}

void GridEditing::MoveRight() {
    const CellGrid* grid = m_binding.grid;
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    if (row == grid->lastRow() && column == grid->lastColumn()) return;
    if (column == grid->lastColumn())
        moveTo(row + 1, 1);
    else
        moveTo(row, column + 1);
}

// ---------------------------------------------------------------------------------------------
// The entry box

void GridEditing::onKeyDown(int key, bool& discard) {
    switch (key) {
        case Qt::Key_Up:
            MoveUp();
            break;
        case Qt::Key_Down:
            MoveDown();
            break;
        case Qt::Key_Left:
            MoveLeft();
            break;
        case Qt::Key_Right:
            MoveRight();
            break;
        default:
            break;
    }
    discard = true;
}

bool GridEditing::handOnToEditMenu(int character) {
    const CellGrid::Selection s = m_binding.grid->selection();
    const bool block = s.top != s.bottom || s.left != s.right;
    switch (character) {
        case kCtrlV:
            if (clipboardItems().size() < 2) return false;
            Paste();
            return true;
        case kCtrlC:
            if (!block) return false;
            copy(0);
            return true;
        case kCtrlX:
            if (!block) return false;
            copy(1);
            return true;
        default:
            return false;
    }
}

void GridEditing::onKeyPress(int character, bool& discard) {
    if (handOnToEditMenu(character)) {
        discard = true;
        return;
    }
    setFlag();
    if (character == 13) {
        discard = true;
        CellGrid* grid = m_binding.grid;
        const int row = grid->currentRow();
        const int column = grid->currentColumn();
        if (row == grid->lastRow() && column == grid->lastColumn()) return;
        const int nextRow = column == grid->lastColumn() ? row + 1 : row;
        const int nextColumn = column == grid->lastColumn() ? 1 : column + 1;
        setCurrentAndHighlight(nextRow, nextColumn);
        if (!grid->isRowVisible(nextRow)) grid->setTopRow(nextRow);
    }
    m_binding.entry->setFocus();
    emit characterTyped(character);
}

void GridEditing::onTextEdited(const QString& text) {
    const CellGrid* grid = m_binding.grid;
    writeCell(grid->currentRow(), grid->currentColumn(), toBytes(text));
    // Every edit that reaches the box counts as a change, also one made with the box's own
    // context menu, which brings no key press.
    setFlag();
}

// ---------------------------------------------------------------------------------------------
// The Edit menu

void GridEditing::decidePaste() {
    const bool allowed = !m_menu.pasteAllowed || m_menu.pasteAllowed();
    m_menu.paste->setEnabled(clipboardHoldsText() && allowed);
}

bool GridEditing::PasteItem(const std::string& St, int& Index) {
    const CellGrid* grid = m_binding.grid;
    if (Index / grid->dataColumns() + 1 > grid->lastRow()) {
        m_dialogs.message({"Pasted text has been truncated", "Error", MessageIcon::Warning});
        return false;
    }
    // The target cell is written without becoming current: the Paste command makes the cell it
    // started from current again anyway, and only that end state is ever seen.
    const int row = Index / grid->dataColumns() + 1;
    const int column = Index % grid->dataColumns() + 1;
    setFlag();
    ++Index;
    writeCell(row, column, St);
    return true;
}

void GridEditing::Paste() {
    CellGrid* grid = m_binding.grid;
    const int row = grid->currentRow();
    const int column = grid->currentColumn();
    const int first = (row - 1) * grid->dataColumns() + column - 1;
    if (!clipboardHoldsText()) {
        m_dialogs.message({"There is no text on the clipboard.", "", MessageIcon::Information});
    } else {
        const std::vector<std::string> items = clipboardItems();
        int index = first;
        for (const std::string& item : items)
            if (!PasteItem(item, index)) break;
    }
    setCurrentAndHighlight(row, column);
    ShowCurrentCell();
}

void GridEditing::copy(int Mode) {
    CellGrid* grid = m_binding.grid;
    const CellGrid::Selection s = grid->selection();
    std::string output;
    for (int r = s.top; r <= s.bottom; ++r) {
        for (int c = s.left; c <= s.right; ++c) {
            output += (*m_binding.list)[static_cast<std::size_t>(listPosition(r, c))];
            if (c != s.right) output += '\t';
            if (Mode == 1) (*m_binding.list)[static_cast<std::size_t>(listPosition(r, c))].clear();
        }
        if (!output.empty()) output += "\r\n";
    }
    if (Mode == 1) {
        // The selection stays as it was, so that a following command acts on the same block.
        grid->fillSelection(QString());
        grid->setCurrentCell(s.bottom, s.right);
        ShowCurrentCell();
    }
    if (output.empty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(toQString(output));
    if (Mode == 1) setFlag();
}

void GridEditing::Delete() {
    CellGrid* grid = m_binding.grid;
    const CellGrid::Selection s = grid->selection();
    for (int r = s.top; r <= s.bottom; ++r)
        for (int c = s.left; c <= s.right; ++c)
            (*m_binding.list)[static_cast<std::size_t>(listPosition(r, c))].clear();
    grid->fillSelection(QString());
    grid->setCurrentCell(s.bottom, s.right);
    ShowCurrentCell();
    setFlag();
}

// ---------------------------------------------------------------------------------------------
// Clearing and loading

void GridEditing::clearGridCells() {
    CellGrid* grid = m_binding.grid;
    grid->setSelection({1, 1, grid->lastRow(), grid->lastColumn()});
    grid->fillSelection(QString());
    setCurrentAndHighlight(1, 1);
    grid->setTopRow(1);
    ShowCurrentCell();
}

void GridEditing::showLoadedList(const LoadResult& result) {
    if (!result.listReplaced()) return;
    clearGridCells();
    showList();
    CellGrid* grid = m_binding.grid;
    if (result.completed())
        setCurrentAndHighlight(1, 1);
    else
        setCurrentAndHighlight(grid->lastRow(), grid->lastColumn());
    ShowCurrentCell();
}

void GridEditing::showList(int first, int count) {
    if (count <= 0) return;
    QStringList texts;
    texts.reserve(count);
    for (int p = first; p < first + count && p <= capacity(); ++p)
        texts.append(toQString((*m_binding.list)[static_cast<std::size_t>(p)]));
    m_binding.grid->setTextsInOrder(first - 1, texts);
}

}  // namespace sequora::ui

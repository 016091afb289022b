#pragma once
// A single-line text box that tells its window about keys before it handles them itself, the way
// the editing windows need it:
//
// - keyDown(key, discard) comes first, for every key. A handler that sets `discard` keeps the box
//   from acting on a key that produces no character (arrows, Delete, Home, End, Page Up/Down).
// - keyPress(character, discard) follows for every key that produces a character, Enter (13),
//   Esc (27), Backspace (8) and Ctrl+letter (1..26) included. A handler that sets `discard`
//   keeps the character out of the box.
//
// Esc never travels on to the window (a dialog would treat it as Cancel); windows that close on
// Esc do so in their keyPress handler.

#include <QLineEdit>

namespace sequora::ui {

class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    // When set, keys that produce no character never reach the box (the entry box of the grids
    // discards every key code after its own handling of the arrows).
    void setDiscardKeyCodes(bool discard) { m_discardKeyCodes = discard; }
    // When set, the whole text is selected whenever the box gets the focus other than by a mouse
    // click or back from a pop-up menu: from a call in the program, with the Tab key, or back
    // from another window or dialog. Typing then replaces the text.
    void setSelectAllOnFocus(bool select) { m_selectAllOnFocus = select; }

signals:
    void keyDown(int key, bool& discard);
    void keyPress(int character, bool& discard);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_discardKeyCodes = false;
    bool m_selectAllOnFocus = false;
};

// The character code a key event produces, or -1 for a key without a character.
int characterOf(const QKeyEvent& event);

}  // namespace sequora::ui

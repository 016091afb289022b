#include "ui/platform/TextBox.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace sequora::ui {

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {}

int characterOf(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return -1;
        default:
            break;
    }
    if ((event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_A &&
        event.key() <= Qt::Key_Z)
        return event.key() - Qt::Key_A + 1;
    const QString text = event.text();
    if (text.isEmpty()) return -1;
    const char16_t first = text.front().unicode();
    if (first == 127) return -1;
    return first;
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    bool discard = false;
    emit keyDown(event->key(), discard);
    const int character = characterOf(*event);
    if (character < 0) {
        if (discard || m_discardKeyCodes)
            event->accept();
        else
            QLineEdit::keyPressEvent(event);
        return;
    }
    discard = false;
    emit keyPress(character, discard);
    if (discard || character == 27) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TextBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A click places the cursor where it falls; a pop-up menu of the box (its own Cut, Copy and
    // Paste) gives the focus back to the selection it was opened on.
    if (m_selectAllOnFocus && event->reason() != Qt::MouseFocusReason &&
        event->reason() != Qt::PopupFocusReason)
        selectAll();
}

}  // namespace sequora::ui

#pragma once
// Small helpers the editing windows share: naming controls after the program's own control
// names (so tests find them by objectName), buttons that Enter in a box does not press, the item
// and results file dialogs' filters and options, and file names passed to the engine as the
// system's bytes.

#include <QAction>
#include <QByteArray>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <string>

#include "ui/platform/Dialogs.h"

namespace sequora::ui {

inline const QString kItemFileOpenFilter =
    QStringLiteral("Text files (*.txt)|*.txt|All Files (*.*)|*.*");
inline const QString kItemFileSaveFilter = QStringLiteral("Text files (*.txt)|*.txt");
inline constexpr int kOpenFlags = 4100;  // file must exist, read-only box hidden
inline constexpr int kSaveFlags =
    2054;  // ask before replacing, folder must exist, read-only box hidden
// The save dialog of every append to a results file. The file is appended to, so choosing an
// existing one asks nothing: folder must exist, read-only box hidden.
inline FileDialogRequest resultsFileRequest() {
    return FileDialogRequest::save(QStringLiteral("Save to Result File"), kItemFileSaveFilter,
                                   2052);
}

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

inline QAction* namedAction(QMenu* menu, const QString& caption, const char* name) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// A button that Enter in a box of its window does not press.
inline QPushButton* plainButton(const QString& caption, QWidget* parent, const char* name) {
    auto* button = named(new QPushButton(caption, parent), name);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// A button whose mnemonic is also a menu's on the same menu bar ("&Empty Grid" and "&Edit"): the
// letter stays underlined, but Alt and the letter open the menu at the first press, and the
// button is a click or Space away.
inline void yieldMnemonicToMenu(QPushButton* button) { button->setShortcut(QKeySequence()); }

// A command button of a main window: Enter presses it while it has the focus, as Space does.
inline QPushButton* commandButton(const QString& caption, QWidget* parent, const char* name) {
    auto* button = named(new QPushButton(caption, parent), name);
    button->setAutoDefault(true);
    return button;
}

// File names go to the engine as the system's bytes, and come back into captions the same way.
// On Windows the engine takes UTF-8 and opens the wide name (files/FileSystem.h), where
// QFile::encodeName would give the ANSI code page's bytes.
#ifdef _WIN32
inline std::string pathBytes(const QString& name) { return name.toUtf8().toStdString(); }
inline QString fromPathBytes(const std::string& text) { return QString::fromStdString(text); }
#else
inline std::string pathBytes(const QString& name) { return QFile::encodeName(name).toStdString(); }
inline QString fromPathBytes(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}
#endif

}  // namespace sequora::ui

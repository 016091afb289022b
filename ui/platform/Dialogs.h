#pragma once
// Every message box, question and file dialog of the windows goes through Dialogs, so that a
// test can answer a question, pick a file name or cancel without a window. WidgetDialogs shows
// the real QMessageBox and QFileDialog; the tests' ScriptedDialogs
// (tests/support/ui/ScriptedDialogs.h) records what was asked and answers from a script.
//
// Texts and titles are passed exactly as the windows build them (a title "" means the program's
// name, a CR alone is a line break). Filters are written as the file dialog lists them:
// "Text files (*.txt)|*.txt|All Files (*.*)|*.*", description and pattern alternating.

#include <QString>
#include <QStringList>

#include <optional>

#include "core/Display.h"

class QWidget;

namespace sequora::ui {

enum class Answer { Yes, No, Cancel };

struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString title;
    QString filter;    // description|pattern|description|pattern...
    QString fileName;  // what the name field starts with
    bool fileMustExist = false;
    bool pathMustExist = false;
    bool confirmOverwrite = false;
    bool hideReadOnly = false;

    // The dialog flags of the old common dialog, read as the options above: 2 ask before
    // replacing, 4 hide the read-only box, 0x800 the folder must exist, 0x1000 the file must
    // exist (4100 = must exist + hidden box, 2054 = replace prompt + folder + hidden box).
    static FileDialogRequest open(QString title, QString filter, int flags);
    static FileDialogRequest save(QString title, QString filter, int flags);

    bool operator==(const FileDialogRequest&) const = default;
};

// "Text files (*.txt)|*.txt|All Files (*.*)|*.*" as a Qt name filter list:
// {"Text files (*.txt)", "All Files (*)"}. A description without a pattern in brackets gets its
// pattern appended. "*.*" becomes "*": it means every file, also one whose name has no dot.
QStringList qtNameFilters(const QString& filter);

class Dialogs;

// A window's one file dialog: its name field starts with the name last chosen in it.
struct CommonDialog {
    QString FileName;
};

// Shows a file dialog whose name field starts with `lastName`; a chosen name becomes `lastName`.
// Nothing changes when the dialog is cancelled.
std::optional<QString> chooseFile(Dialogs& dialogs, FileDialogRequest request, QString& lastName);

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal message box with the message's icon and an OK button.
    virtual void message(const Message& message) = 0;
    // A modal message box with the question icon and the buttons Yes, No and Cancel.
    virtual Answer question(const QString& text, const QString& title) = 0;
    // The open or save file dialog; the chosen name with its folder, or nothing when cancelled.
    // With `pathMustExist` a name in a folder that does not exist is not taken (the real dialog
    // says so and asks again).
    virtual std::optional<QString> chooseFile(const FileDialogRequest& request) = 0;
};

// The real dialogs, shown over the active window (or over `fallbackParent`).
class WidgetDialogs final : public Dialogs {
public:
    explicit WidgetDialogs(QWidget* fallbackParent = nullptr) : m_fallbackParent(fallbackParent) {}
    void message(const Message& message) override;
    Answer question(const QString& text, const QString& title) override;
    std::optional<QString> chooseFile(const FileDialogRequest& request) override;

    // The title a box shows: the program's name for an empty title.
    static QString windowTitle(const std::string& title);
    // The text a box shows: a CR alone, or CR LF, becomes a line break.
    static QString displayText(const QString& text);

private:
    QWidget* parentWidget() const;
    QWidget* m_fallbackParent;
};

}  // namespace sequora::ui

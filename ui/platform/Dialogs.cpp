#include "ui/platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "core/SharedState.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

namespace {

// The bits of the flag word that are read; others are ignored. 0x806, for example, sets
// confirmOverwrite, hideReadOnly and pathMustExist and leaves fileMustExist false.
constexpr int kOverwritePrompt = 0x2;
constexpr int kHideReadOnly = 0x4;
constexpr int kPathMustExist = 0x800;
constexpr int kFileMustExist = 0x1000;

FileDialogRequest fromFlags(FileDialogRequest::Mode mode, QString title, QString filter,
                            int flags) {
    FileDialogRequest r;
    r.mode = mode;
    r.title = std::move(title);
    r.filter = std::move(filter);
    r.confirmOverwrite = (flags & kOverwritePrompt) != 0;
    r.hideReadOnly = (flags & kHideReadOnly) != 0;
    r.pathMustExist = (flags & kPathMustExist) != 0;
    r.fileMustExist = (flags & kFileMustExist) != 0;
    return r;
}

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

FileDialogRequest FileDialogRequest::open(QString title, QString filter, int flags) {
    return fromFlags(Mode::Open, std::move(title), std::move(filter), flags);
}

FileDialogRequest FileDialogRequest::save(QString title, QString filter, int flags) {
    return fromFlags(Mode::Save, std::move(title), std::move(filter), flags);
}

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts alternate between description and pattern. "Text|*.txt|All (*.*)|*.*" gives "Text
    // (*.txt)" and "All (*)". A last part without a partner is dropped, so an empty filter gives
    // an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QString pattern = parts[i + 1];
        // "*.*" means every file; a Qt name filter of "*.*" would leave out names without a dot.
        if (pattern == QStringLiteral("*.*")) {
            pattern = QStringLiteral("*");
            description.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
        }
        // Qt reads the patterns from the parentheses, so a description that has some is used as it
        // is and its separate pattern is left out.
        if (description.contains(QLatin1Char('(')))
            filters.append(description);
        else
            filters.append(description + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return filters;
}

// ---------------------------------------------------------------------------------------------
// WidgetDialogs

QString WidgetDialogs::windowTitle(const std::string& title) {
    return title.empty() ? QString::fromLatin1(kProgramName) : toQString(title);
}

QString WidgetDialogs::displayText(const QString& text) {
    QString shown = text;
    // Pairs go first; otherwise each "\r\n" would end up as two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QWidget* WidgetDialogs::parentWidget() const {
    // An open modal dialog comes first: a box parented to a window behind it could end up
    // underneath.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return m_fallbackParent;
}

void WidgetDialogs::message(const Message& message) {
    QMessageBox box(boxIcon(message.icon), windowTitle(message.title),
                    displayText(toQString(message.text)), QMessageBox::Ok, parentWidget());
    // By default Qt guesses the format, and text that looks like markup would lose its tags; the
    // same holds for the other boxes.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

Answer WidgetDialogs::question(const QString& text, const QString& title) {
    // The title is turned into bytes so that windowTitle() can apply its rule for empty titles
    // here too.
    QMessageBox box(QMessageBox::Question, windowTitle(toBytes(title)), displayText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parentWidget());
    box.setTextFormat(Qt::PlainText);
    // Escape and closing the box count as Cancel, never as No.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

std::optional<QString> WidgetDialogs::chooseFile(const FileDialogRequest& request) {
    QFileDialog dialog(parentWidget(), request.title);
    dialog.setNameFilters(qtNameFilters(request.filter));
    if (request.mode == FileDialogRequest::Mode::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // ExistingFile makes the dialog itself refuse a name that is not there; AnyFile accepts a
        // new one.
        dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's option is the negative of the request's field.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    }
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    // The same dialog object is run again after a refusal, which keeps the folder and name the
    // user had entered. The loop ends with a cancel or an accepted name.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty()) return std::nullopt;
        // A name typed into a folder that does not exist is not taken: the dialog says so and
        // asks again, as it was left, so the command never starts on a path it cannot write.
        const QDir folder = QFileInfo(chosen.front()).absoluteDir();
        if (!request.pathMustExist || folder.exists()) return chosen.front();
        QMessageBox box(QMessageBox::Warning, request.title,
                        QDir::toNativeSeparators(folder.path()) +
                            QStringLiteral("\nThis folder does not exist. Check the name and try "
                                           "again."),
                        QMessageBox::Ok, parentWidget());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

std::optional<QString> chooseFile(Dialogs& dialogs, FileDialogRequest request, QString& lastName) {
    // The request is a copy, so the caller's own stays unchanged. lastName serves as both the
    // suggestion and the result, and a cancel leaves it alone.
    request.fileName = lastName;
    std::optional<QString> name = dialogs.chooseFile(request);
    if (name) lastName = *name;
    return name;
}

}  // namespace sequora::ui

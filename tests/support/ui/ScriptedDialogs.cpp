#include "tests/support/ui/ScriptedDialogs.h"

namespace sequora::ui {

Answer ScriptedDialogs::question(const QString& text, const QString& title) {
    questions.push_back({text, title});
    if (answers.empty()) return Answer::Cancel;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::chooseFile(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    if (fileNames.empty()) return std::nullopt;
    const QString name = fileNames.front();
    fileNames.pop_front();
    if (name.isNull()) return std::nullopt;
    return name;
}

}  // namespace sequora::ui

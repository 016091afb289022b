#pragma once
// The dialogs of a test (ui/platform/Dialogs.h): answers from a script and records everything
// that was shown, without a window.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/platform/Dialogs.h"

namespace sequora::ui {

// Answers from a script and records everything that was shown. A question without a scripted
// answer is answered Cancel, a file dialog without a scripted name is cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    struct Question {
        QString text;
        QString title;
        bool operator==(const Question&) const = default;
    };

    void message(const Message& message) override {
        messages.push_back(message);
        if (onMessage) onMessage(message);
    }
    Answer question(const QString& text, const QString& title) override;
    std::optional<QString> chooseFile(const FileDialogRequest& request) override;

    void answer(Answer a) { answers.push_back(a); }
    void pickFile(const QString& name) { fileNames.push_back(name); }
    void cancelFile() { fileNames.push_back(QString()); }
    void clear() {
        messages.clear();
        questions.clear();
        fileRequests.clear();
    }

    std::deque<Answer> answers;
    std::deque<QString> fileNames;  // a null name cancels the dialog
    std::vector<Message> messages;
    std::vector<Question> questions;
    std::vector<FileDialogRequest> fileRequests;
    // Called with every message as it is shown (a test looks at the window at that moment).
    std::function<void(const Message&)> onMessage;
};

}  // namespace sequora::ui

#pragma once
// Fixtures for the editing-window tests: a main window on its own shared state with scripted
// dialogs, shown and enabled as after the splash window, and small helpers to drive it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SharedState.h"
#include "generation/RandomSet.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/GridEditing.h"
#include "ui/frmMain.h"
#include "ui/platform/CellGrid.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/Panels.h"
#include "ui/platform/TextBox.h"

namespace sequora::ui::test {

// Processes events until `done` holds or `ms` have passed; gives `done`'s last value.
inline bool waitFor(const std::function<bool()>& done, int ms = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QTest::qWait(2);
    }
    return true;
}

// Runs `inModal` once a modal window is up (the window that the next command opens with exec()).
// Polls from a timer rather than waiting in a loop of its own: the command may let the event loop
// run (the checks of a calculation yield) before it opens the window.
inline void whenModal(const std::function<void(QWidget*)>& inModal) {
    auto* poll = new QTimer(qApp);
    auto* waited = new QElapsedTimer;
    waited->start();
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, inModal] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && waited->elapsed() < 5000) return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (modal) inModal(modal);
    });
    poll->start();
}

inline std::string readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

inline void writeFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The texts of the messages shown through `dialogs`, in order.
inline std::vector<std::string> messageTexts(const ScriptedDialogs& dialogs) {
    std::vector<std::string> texts;
    for (const Message& m : dialogs.messages) texts.push_back(m.text);
    return texts;
}

// The save dialog that every append to a results file asks with: no replace question, since the
// file is appended to.
inline FileDialogRequest expectedResultsFileRequest() {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.title = QStringLiteral("Save to Result File");
    request.filter = QStringLiteral("Text files (*.txt)|*.txt");
    request.pathMustExist = true;
    request.hideReadOnly = true;
    return request;
}

// The reply to a save question, and what the save that Yes runs then meets.
enum class Reply {
    Cancel,
    No,
    YesCancelledDialog,
    YesGap,
    YesWriteFails,
    YesWritten,
    YesEmptySet,  // nothing to write, and nothing to lose
};

inline std::string replyName(Reply reply) {
    switch (reply) {
        case Reply::Cancel:
            return "Cancel";
        case Reply::No:
            return "No";
        case Reply::YesCancelledDialog:
            return "YesCancelledDialog";
        case Reply::YesGap:
            return "YesGap";
        case Reply::YesWriteFails:
            return "YesWriteFails";
        case Reply::YesWritten:
            return "YesWritten";
        case Reply::YesEmptySet:
            return "YesEmptySet";
    }
    return {};
}

// Whether the command asked about goes on after the reply.
inline bool goesOn(Reply reply) {
    return reply == Reply::No || reply == Reply::YesWritten || reply == Reply::YesEmptySet;
}

// Scripts the reply, and the file the save then writes (or fails to write).
inline void script(ScriptedDialogs& dialogs, Reply reply, const QString& saveAs,
                   const QString& unwritable) {
    switch (reply) {
        case Reply::Cancel:
            dialogs.answer(Answer::Cancel);
            return;
        case Reply::No:
            dialogs.answer(Answer::No);
            return;
        case Reply::YesCancelledDialog:
            dialogs.answer(Answer::Yes);
            dialogs.cancelFile();
            return;
        case Reply::YesGap:       // the save's gap check refuses before its dialog
        case Reply::YesEmptySet:  // the save stops before its dialog
            dialogs.answer(Answer::Yes);
            return;
        case Reply::YesWriteFails:
            dialogs.answer(Answer::Yes);
            dialogs.pickFile(unwritable);
            return;
        case Reply::YesWritten:
            dialogs.answer(Answer::Yes);
            dialogs.pickFile(saveAs);
            return;
    }
}

inline void setClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
inline QString clipboardText() { return QGuiApplication::clipboard()->text(); }

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.Alternatives.assign(static_cast<std::size_t>(state.MaxAlternatives) + 1, {});
        window = std::make_unique<frmMain>(state, dialogs, random);
        window->setEnabled(true);  // as dismissing the splash window does
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    void TearDown() override {
        // Nothing may be left to ask when the window goes.
        state.ResponsesChanged = false;
        state.AlternativesChanged = false;
        window.reset();
    }

    // An alternatives set as the alternatives window leaves it when it closes, then the refresh.
    void accept(const std::vector<std::string>& alternatives) {
        state.Alternatives.assign(static_cast<std::size_t>(state.MaxAlternatives) + 1, {});
        for (std::size_t i = 0; i < alternatives.size(); ++i)
            state.Alternatives[i + 1] = alternatives[i];
        state.AlternativeCount = static_cast<std::int16_t>(alternatives.size());
        state.AlternativesDefined = true;
        window->Timer1->start();
        ASSERT_TRUE(waitFor([this] { return !window->Timer1->isActive(); }));
    }
    void acceptDigits() { accept({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}); }

    // Responses typed cell by cell, Enter after each.
    void typeResponses(const std::vector<std::string>& responses) {
        for (const std::string& r : responses) {
            QTest::keyClicks(window->Text1, QString::fromStdString(r));
            QTest::keyClick(window->Text1, Qt::Key_Return);
        }
    }
    void key(Qt::Key k) { QTest::keyClick(window->Text1, k); }
    void goTo(int row, int column) { window->editing().setCurrentAndHighlight(row, column); }
    QString cell(int row, int column) const { return window->Grid1->text(row, column); }
    QString path(const char* name) const {
        return QDir(folder.path()).filePath(QString::fromLatin1(name));
    }
    std::vector<std::string> messageTexts() const { return test::messageTexts(dialogs); }

    SharedState state;
    ScriptedDialogs dialogs;
    PseudoRandomSource random{20240521};
    std::unique_ptr<frmMain> window;
    QTemporaryDir folder;
};

}  // namespace sequora::ui::test

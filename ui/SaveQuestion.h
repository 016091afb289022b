#pragma once
// The question the editing windows ask before a changed set is replaced or the main window
// closes: Yes, No or Cancel. Yes runs the window's save command, and only a save that kept the set
// lets the command go on: a cancelled save dialog or a refused save (a gap, a write-protected
// file, a full disk) stops the command as Cancel does, so that the set and its change flag stay
// as they were and nothing the user typed is lost.

#include <QString>

#include <functional>

#include "ui/platform/Dialogs.h"

namespace sequora::ui {

// The questions' texts, each in one place, as the windows' Parts word them (a CR alone is a line
// break). Before a changed response set is replaced: opened, emptied, generated over, or a paced
// task started.
inline QString responsesChangedQuestion() {
    return QStringLiteral("The Response Set has changed.\rSave changes ?");
}
// As the main window closes: the same words, with the blank its Part puts behind the mark.
inline QString responsesChangedClosingQuestion() {
    return QStringLiteral("The Response Set has changed.\rSave changes ? ");
}
// Before a changed alternatives set goes: as the main window closes, or the alternatives window
// replaces the set.
inline QString alternativesChangedQuestion() {
    return QStringLiteral("The Response Alternatives Set has changed.\rSave changes ?");
}
inline QString alternativesChangedTitle() { return QStringLiteral("Response Alternatives Change"); }

// What a save command did with the set.
enum class SaveOutcome {
    Saved,          // the file was written
    NothingToSave,  // the set is empty: nothing is written, and nothing can be lost
    NotSaved,       // a gap, a cancelled dialog or a failed write: the set is only in the window
};

enum class SaveAnswer {
    Kept,      // Yes, and the set was saved or empty: the caller clears its flag and goes on
    Declined,  // No: the caller goes on, the flag as it is
    Stopped,   // Cancel, or Yes and the save did not happen: the caller stops, changing nothing
};

// Asks `text` under `title` (question icon, Yes, No and Cancel) and runs `save` for Yes.
inline SaveAnswer askToSave(Dialogs& dialogs, const QString& text, const QString& title,
                            const std::function<SaveOutcome()>& save) {
    switch (dialogs.question(text, title)) {
        case Answer::Yes:
            return save() == SaveOutcome::NotSaved ? SaveAnswer::Stopped : SaveAnswer::Kept;
        case Answer::No:
            return SaveAnswer::Declined;
        case Answer::Cancel:
            break;
    }
    return SaveAnswer::Stopped;
}

}  // namespace sequora::ui

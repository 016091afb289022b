#pragma once
// What a paced task session is run with beyond the task's own settings (the instructions, the
// pacing signal, on-screen buttons, the results file), the default instructions, and the
// set-up's last values as QSettings keeps them (group "task").

#include <QSettings>
#include <QString>
#include <QStringList>

#include "core/SharedState.h"
#include "task/PacedSession.h"

namespace sequora::ui {

enum class PacingSignal { ToneAndFlash, Flash, Tone };

struct TaskOptions {
    task::TaskSettings settings;
    QString alternativesFile;  // where the alternatives came from; empty for the current ones
    QString instructions;
    PacingSignal signal = PacingSignal::ToneAndFlash;
    bool onScreenButtons = false;
    bool fullScreen = true;
    // Where the session's results line is appended once its set is in the grid; empty for none.
    QString resultsFile;
};

// The instructions a session starts with unless the set-up changes them; they mention the
// practice beats only when there are some.
QString DefaultInstructions(int practiceBeats);

// The set-up's last values; where none is kept, the defaults (100 responses, 1000 ms, 5 practice
// beats, tone and flash, missed beats recorded as missing, the home folder, no results file).
// The alternatives are the current ones when an alternatives set is defined, else the last ones
// used; their keys are assigned anew unless the kept keys were for the same alternatives.
TaskOptions LoadTaskOptions(QSettings& settings, const SharedState& state);
void SaveTaskOptions(QSettings& settings, const TaskOptions& options);

// The alternatives 1..AlternativeCount of a defined set, or none.
QStringList CurrentAlternatives(const SharedState& state);

}  // namespace sequora::ui

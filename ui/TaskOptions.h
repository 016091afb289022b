#pragma once
// What a paced task session is run with beyond the task's own settings (the instructions, the
// pacing signal, on-screen buttons), the default instructions, and the set-up's last values as
// QSettings keeps them (group "task").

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
};

// The instructions a session starts with unless the set-up changes them; they mention the
// practice beats only when there are some.
QString DefaultInstructions(int practiceBeats);

// Whether this build can play the beat's tone. Without Qt Multimedia it cannot: the flash paces
// the beats and the window says that the sound is skipped.
bool ToneAvailable();

// The set-up's last values; where none is kept, the defaults (100 responses, 1000 ms, 5 practice
// beats, tone and flash, missed beats recorded as missing, the home folder). The alternatives
// are the current ones when an alternatives set is defined, else the last ones used; their keys
// are assigned anew unless the kept keys were for the same alternatives.
TaskOptions LoadTaskOptions(QSettings& settings, const SharedState& state);
void SaveTaskOptions(QSettings& settings, const TaskOptions& options);

// The alternatives 1..AlternativeCount of a defined set, or none.
QStringList CurrentAlternatives(const SharedState& state);

}  // namespace sequora::ui

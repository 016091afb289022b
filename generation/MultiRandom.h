#pragma once
// The multi-random run: many pseudo-random sets of one size, each scored with the full
// calculation run and appended as one line to a results file, for a distribution of scores to
// compare a participant's sequence with. The dialog and the save-file dialog are the window's;
// this is the rest: the checks, and the run one set at a time (MultiRandom), which the window's
// run on every core (api/RandomRun.h) equals byte for byte and is tested against.
//
// The window's order:
//   1. CheckMultiRandomStart; on a message show it and stop (the dialog is not shown).
//   2. Show the dialog; its OK button calls AcceptMultiRandDialog (a message: show it, keep the
//      dialog open; the settings are unchanged). Its close box means no run: stop.
//   3. CheckMultiRandomSettings; on a message show it and stop.
//   4. Set txtSize to IntegerText(MultiRandomSampleSize), ask for the results file (cancel ends
//      the run silently), then the run (AppendRandomSets, or MultiRandom one set at a time).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Display.h"
#include "core/SharedState.h"
#include "generation/RandomSet.h"
#include "run/CalculationRun.h"

namespace sequora {

// k <= 1: the "Invalid set" message.
std::optional<Message> CheckMultiRandomStart(const SharedState& state);

// The OK button: the leading number of each text (0 when there is none), rounded half to even,
// into MultiRandomSampleSize and MultiRandomIterations. A value that rounds outside -32768..32767
// is refused with a message naming the field (title "Error") instead of wrapping, and neither
// setting changes.
std::optional<Message> AcceptMultiRandDialog(SharedState& state, std::string_view sampleSizeText,
                                             std::string_view iterationsText);

// The checks after the dialog, in order: sample size 0 ("Sample Size must be entered"),
// iterations 0 ("You must enter a value for Iterations"), sample size above MaxSampleSize
// ("Maximum Sample size of  1000"), a negative sample size ("Sample Size must be greater than
// zero"). Negative iterations pass (the run then scores nothing). Title "Error", warning icon.
std::optional<Message> CheckMultiRandomSettings(const SharedState& state);

struct RandomSetHooks {
    // After set `set` (from 1) was drawn and ResponsesChanged set, before it is checked: the
    // window mirrors Responses into its grid, scrolls to the top and sets Label2 to "Responses".
    std::function<void(int set)> generated;
    // After set `set` of `sets` was scored (MeasureResults holds its scores).
    std::function<void(int set, int sets)> scored;
    // Asked before each set is drawn; true ends the run there (the scorer's Ctrl+C).
    std::function<bool()> stop;
    // What each set's calculation computes.
    CalculationScope scope;
    // False leaves the responses' texts out: Responses stays empty and each set is checked and
    // coded from what was drawn, with the same outcome and scores. For a run that shows no grid.
    bool responseTexts = true;
};

// The loop without the results file: for each of `sets` sets (none when below 1) draw
// MultiRandomSampleSize responses, CheckForGaps, CheckResponses, Calculate. A check that refuses
// a set (it has shown its message) ends the run. Returns the number of sets scored.
int RunRandomSets(SharedState& state, int sets, PseudoRandomSource& source, Display& display,
                  const RandomSetHooks& hooks = {});

struct MultiRandomSummary {
    int setsScored = 0;
    int linesSaved = 0;
};

// MultiRandomIterations sets, each appended to `Filename` with SaveResults, Mode 1 for the last
// set (its success message) and 2 for the others. A failed append shows its own message and the
// run goes on with the next set, or with `stopAtFailedAppend` ends there (the window's run: one
// message, not one for each of thousands of sets); the lines appended before stay. The results
// window is not opened. `stop` as in RandomSetHooks (a stopped run shows no success message).
// `responseTexts` as in RandomSetHooks.
MultiRandomSummary MultiRandom(SharedState& state, const std::string& Filename,
                               PseudoRandomSource& source, Display& display, char decimalMark = '.',
                               const std::function<void(int set)>& generated = {},
                               const std::function<bool()>& stop = {}, bool responseTexts = true,
                               bool stopAtFailedAppend = false);

}  // namespace sequora

#pragma once
// The window's multi-random run through the front door: MultiRandomIterations pseudo-random sets
// of MultiRandomSampleSize responses, drawn in order from the window's own source (so the sets
// are those of the run one set at a time, and the source goes on from where the run leaves it),
// scored on `jobs` threads with the window's checks, and each set's results line appended to the
// results file in the order drawn, as the run one set at a time appends it: mode 1 (its success
// message) for the last set, 2 for the others (files/ResultsFile.h). The file gets the same bytes
// whatever the number of threads.

#include <functional>
#include <string>

#include "core/Display.h"
#include "core/SharedState.h"
#include "generation/RandomSet.h"

namespace sequora {

struct RandomRunHooks {
    // On the calling thread, after set `set` (from 1) of `sets` was scored, before its line is
    // appended (whose message, where it shows one, is then about this set): the set as drawn.
    // The window shows the newest set from it.
    std::function<void(const DrawnSet& drawn, long set, long sets)> taken;
    // Asked before each set is drawn and after each is taken; true ends the run there (the
    // window's Cancel). A stopped run shows no success message.
    std::function<bool()> stop;
};

struct RandomRunSummary {
    long setsScored = 0;
    long linesSaved = 0;
    bool stopped = false;       // `stop` ended the run
    bool appendFailed = false;  // an append failed (its message was shown) and ended the run
};

// The run of `state`'s alternatives and settings, appending to `file` (the system's bytes) with
// `decimalMark`. A failed append shows its message once and ends the run; the lines appended
// before stay. Reads `state` only; `display` gets the appends' messages and nothing else.
RandomRunSummary AppendRandomSets(const SharedState& state, const std::string& file,
                                  PseudoRandomSource& source, Display& display, char decimalMark,
                                  int jobs, const RandomRunHooks& hooks = {});

}  // namespace sequora

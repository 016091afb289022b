#pragma once
// Appending to a results file: one line per scored set (see BuildResultsLine), in the order the
// sets were scored. A missing file is created; an existing one keeps its content. A line is
// appended whole or not at all: it is built in memory, written in one call, and after a failed
// write the file is cut back to the length it had (a file created for it is removed again).
// What a crash or a kill in the middle of the write can still leave, a torn last line, is ended
// with CR LF by the next append, so a new line is never glued onto it.

#include <optional>
#include <string>
#include <string_view>

#include "core/Display.h"
#include "core/SharedState.h"
#include "files/FileSystem.h"

namespace sequora {

// Appends the results line of the scores now in `state` to `Filename` and shows the outcome
// through `display`:
// - success with Mode 1: "Results saved successfully.", information icon, title "Success";
//   with any other Mode nothing (the multi-random run passes 2 for all but its last set);
// - a refused permission (a read-only file or folder, a read-only file system):
//   "File is open in another application or is write-protected.", warning icon, title "Error";
// - any other failure: the system's description, two blanks and its number ("No space left on
//   device  28"), warning icon, title "Error".
// Returns true when the line was appended. Callers go on after a failure as after a success.
bool SaveResults(const SharedState& state, const std::string& Filename, int Mode, Display& display,
                 char decimalMark = '.');

// "Results saved successfully.", information icon, title "Success": the message of every append
// to a results file that succeeded.
Message ResultsSavedMessage();

// SaveResults for a results line built already (BuildResultsLine of the scores), with the same
// append, messages and outcome: for a caller that builds the line on another thread.
bool SaveResultsLine(std::string_view line, const std::string& Filename, int Mode,
                     Display& display);

// The append behind SaveResults for any text (a CSV row, say), with the same rules and failure
// messages. `headerWhenEmpty` is written in front of `text`, in the same write, when the file is
// new or empty, and into a stream that is no regular file (a FIFO, a pipe, a terminal) unless
// `streamStarted` says that this run has already written to it. Returns the failure message, or
// nothing when the text was appended.
std::optional<Message> AppendToResultsFile(const std::string& Filename, std::string_view text,
                                           std::string_view headerWhenEmpty = {},
                                           bool streamStarted = false);

// The message of a failed append, as every door words it: a refused permission has its own
// text, any other failure gives the system's description, two blanks and its number.
Message AppendFailureMessage(const FileError& error);

}  // namespace sequora

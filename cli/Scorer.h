#pragma once
// The command-line scorer: the engine of the windows without the windows. It reads an
// alternatives set (a file, or a numeric range as the alternatives window makes it) and scores
// every response set file given, in order, with the full calculation run.

#include <ostream>
#include <string>
#include <vector>

namespace sequora::cli {

// Runs the scorer with the arguments after the program name. Scores go to `out` (or are
// appended to --output FILE); refusals and errors go to `err`.
// Returns 0 when every set was scored, 1 when any set was refused or could not be written, 2 for
// a usage error or an alternatives set that cannot be made.
int RunScorer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sequora::cli

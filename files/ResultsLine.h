#pragma once
// One line of a results file: 40 + 3k fields for the scores now in MeasureResults, each followed
// by a TAB, then CR LF. The program appends such lines; it never reads them back.

#include <string>
#include <vector>

#include "core/SharedState.h"

namespace sequora {

// Builds the whole line in memory, CR LF included. `decimalMark` is the user's decimal mark.
std::string BuildResultsLine(const SharedState& state, char decimalMark = '.');

// The same fields as BuildResultsLine, as texts without TABs, in the same order (for CSV).
std::vector<std::string> ResultsFields(const SharedState& state, char decimalMark = '.');

// Column names for ResultsFields with k alternatives (CSV header).
std::vector<std::string> ResultsFieldNames(int alternativeCount);

}  // namespace sequora

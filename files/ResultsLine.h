#pragma once
// One line of a results file: 40 + 3k fields for the scores now in MeasureResults, each followed
// by a TAB, then CR LF. The program appends such lines; ReadResultsFile and the baseline read
// them back (api/ResultsFileLines.h), by the field names and shape stated here.

#include <cstddef>
#include <string>
#include <vector>

#include "core/SharedState.h"

namespace sequora {

// Longer than any results line: 490 fields for k = 150, none of them longer than 63 characters
// (the widest, a float of the largest magnitude with six decimals, has 47). The readers of results
// files skip a longer line without keeping it, so that an endless line (a damaged or sparse file,
// /dev/zero) takes no memory.
inline constexpr std::size_t kLongestResultsLine = 490 * 64;

// Builds the whole line in memory, CR LF included. `decimalMark` is the user's decimal mark.
std::string BuildResultsLine(const SharedState& state, char decimalMark = '.');

// The same fields as BuildResultsLine, as texts without TABs, in the same order (for CSV).
std::vector<std::string> ResultsFields(const SharedState& state, char decimalMark = '.');

// The same fields as numbers, for the doors that hand scores on as numbers (the R and Python
// packages): counts as they are, each score as its stored 32-bit float (the value the field
// rounds; the combined adjacency is the float sum of the two stored percentages, as the line
// writes it), the mode as the field's signed float. No field is rounded.
std::vector<double> ResultsFieldValues(const SharedState& state);

// Column names for ResultsFields with k alternatives (CSV header).
std::vector<std::string> ResultsFieldNames(int alternativeCount);

}  // namespace sequora

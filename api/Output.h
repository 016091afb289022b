#pragma once
// The output forms of one scored set: JSON Lines, CSV rows and a readable summary. The results
// line itself comes from files/ResultsLine.h.

#include <string>
#include <vector>

#include "core/SharedState.h"
#include "files/CsvField.h"  // CsvField, for the doors that write CSV

namespace sequora {

// One JSON object (no line end) with the keys in their fixed order. Floats are the stored 32-bit
// values written as the shortest text that reads back as the same float.
std::string JsonLine(const SharedState& state, const std::string& file);

// The CSV header naming every column, and one row of a scored set, each with CR LF.
std::string CsvHeader(int alternativeCount);
std::string CsvRow(const SharedState& state, const std::string& file);

// A readable summary of the scores for a person at a terminal.
std::string TextSummary(const SharedState& state, const std::string& file);

// Further members put into a JSON object before its closing brace ("a":1 after an existing
// member), and further CSV columns (each with its leading comma) put before a row's CR LF.
std::string WithJsonMembers(std::string object, const std::string& members);
std::string WithCsvColumns(std::string row, const std::string& columns);

}  // namespace sequora

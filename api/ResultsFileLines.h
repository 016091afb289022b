#pragma once
// What the readers of results files share (the baseline, ReadResultsFile): the file's lines in
// constant memory, the shape of a results line, and a field read as a number.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/FileSystem.h"

namespace sequora {

struct ResultsFileLines {
    // Lines longer than any results line (kLongestResultsLine), read past without being kept.
    long overLongLines = 0;
    // The file ends in a line without its line end that is not blank: a line cut short while it
    // was written.
    bool tornLastLine = false;
};

// Calls `line` with every line of `path` that ends with LF (without the LF; a CR before it is
// still there), in order, except the over-long ones, which are only counted. Returns the failure
// of the open or of a read; lines handed on before a failed read stay handed on.
std::optional<FileError> ReadResultsFileLines(const std::string& path,
                                              const std::function<void(std::string_view)>& line,
                                              ResultsFileLines& seen);

// The text with the blanks at both ends removed.
std::string_view TrimmedBlanks(std::string_view text);

// The number of TABs in `line`.
long CountTabs(std::string_view line);

// k for a line of `tabs` TAB-terminated fields that is a results line of k alternatives (40 + 3k
// fields, k from 2 to 150, the last field ended by its TAB); 0 for any other line.
int ResultsLineAlternatives(std::string_view line, long tabs);

// A field read as a number: the blanks that stand for a sign removed, a decimal comma read as a
// point; nothing unless the whole field is one number ("inf" and "nan" read as such).
std::optional<double> ResultsFieldNumber(std::string_view field);

}  // namespace sequora

#pragma once
// The extended indices (measures/ExtendedIndices.h) in the scorer's output forms. Indices without
// a value are null in JSON, an empty cell in CSV and "none" in the text. Floats are written as
// the shortest text that reads back as the same double.

#include <string>

#include "measures/ExtendedIndices.h"

namespace sequora {

// The JSON member "Extended" (no leading comma): an object with the indices' names as keys,
// Autocorrelation and BlockEntropy as arrays of three.
std::string ExtendedJsonMember(const ExtendedIndices& indices);

// CSV columns, each with its leading comma: DigramRepetitions ... Autocorrelation1 ...
// BlockEntropy3, RegularityIndex.
std::string ExtendedCsvHeader();
std::string ExtendedCsvColumns(const ExtendedIndices& indices);

// The block of lines the text summary ends with.
std::string ExtendedTextBlock(const ExtendedIndices& indices);

}  // namespace sequora

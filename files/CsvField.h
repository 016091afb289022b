#pragma once
// One field of a CSV row, as every CSV the program writes quotes it (the scorer's rows, the
// comparison's export, the paced task's trials file).

#include <string>

namespace sequora {

// `text` as it is, or in double quotes (a quote doubled) where it holds a comma, a quote or a
// line end, or begins or ends with a blank that a reader would trim.
std::string CsvField(const std::string& text);

}  // namespace sequora

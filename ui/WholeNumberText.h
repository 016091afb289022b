#pragma once
// The whole-number boxes of the main window and the multi-random dialog read their texts'
// leading number (core/LeadingNumber.h), which takes "1.000" under a decimal comma for 1 and
// "1,5" for 1 without a word. Before that reading these boxes refuse a text that is not a whole
// number: blanks around an optional sign and digits. A text of blanks alone passes, so that the
// program's own message for a missing value is the one shown.

#include <QString>

#include <optional>

#include "core/Display.h"

namespace sequora::ui {

// "FIELD must be a whole number" (title "Error", warning icon) for a text that is neither blank
// nor a whole number; nothing otherwise.
std::optional<Message> NotAWholeNumber(const QString& text, const char* field);

}  // namespace sequora::ui

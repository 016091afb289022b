#include "ui/WholeNumberText.h"

#include <string>

namespace sequora::ui {

std::optional<Message> NotAWholeNumber(const QString& text, const char* field) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    qsizetype i = (trimmed[0] == QLatin1Char('+') || trimmed[0] == QLatin1Char('-')) ? 1 : 0;
    bool digits = i < trimmed.size();
    for (; i < trimmed.size(); ++i)
        if (trimmed[i] < QLatin1Char('0') || trimmed[i] > QLatin1Char('9')) digits = false;
    if (digits) return std::nullopt;
    return Message{std::string(field) + " must be a whole number", "Error", MessageIcon::Warning};
}

}  // namespace sequora::ui

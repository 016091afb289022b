#include "cli/NumberArgument.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace sequora::cli {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The grammar of a plain decimal number, every character consumed.
bool IsDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

std::optional<std::string> CheckNumberArgument(std::string_view text, std::string_view what) {
    if (!IsDecimalNumber(text)) {
        return std::string(what) + " needs a number, not " + Quoted(text);
    }
    const std::string copy(text);
    if (!std::isfinite(std::strtod(copy.c_str(), nullptr))) {
        return std::string(what) + " needs a number within range, not " + Quoted(text);
    }
    return std::nullopt;
}

}  // namespace sequora::cli

#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace sequora {

namespace {

constexpr double kPowersOfTen[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

std::string withDecimalMark(std::string text, char decimalMark) {
    for (char& c : text)
        if (c == '.') c = decimalMark;
    return text;
}

int significantDigits(std::string_view text) {
    int digits = 0;
    bool leading = true;
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++digits;
    }
    return digits;
}

}  // namespace

std::string FormatPattern(float value, int decimals, char decimalMark) {
    if (!std::isfinite(value)) return ShortestFloatText(value);
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    // A float has 24 significant bits and 10^d at most 14 more for d <= 6, so the product is
    // exact in double and std::round sees the stored value itself.
    const double scaled = std::round(std::fabs(static_cast<double>(value)) * kPowersOfTen[decimals]);
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, scaled, std::chars_format::fixed, 0);
    std::string digits(buffer, result.ptr);
    const std::size_t minimum = static_cast<std::size_t>(decimals) + 1;
    if (digits.size() < minimum) digits.insert(0, minimum - digits.size(), '0');
    std::string text = value < 0 ? "-" : "";
    text += digits.substr(0, digits.size() - decimals);
    if (decimals > 0) {
        text += decimalMark;
        text += digits.substr(digits.size() - decimals);
    }
    return text;
}

std::string IntegerText(long value) { return std::to_string(value); }

std::string SignedNumberText(long value) {
    std::string text(value < 0 ? "" : " ");
    text += std::to_string(value);
    return text;
}

std::string ShortestFloatText(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string ShortestDoubleText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FloatText(float value, char decimalMark) {
    std::string text = ShortestFloatText(value);
    if (significantDigits(text) > 7) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::general, 7);
        text.assign(buffer, result.ptr);
    }
    return withDecimalMark(std::move(text), decimalMark);
}

}  // namespace sequora

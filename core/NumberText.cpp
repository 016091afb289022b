#include "core/NumberText.h"

#include "core/FloatChars.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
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

char* WritePattern(char* out, float value, int decimals, char decimalMark) {
    if (!std::isfinite(value)) return ShortestChars(out, out + kPatternRoom, value);
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    // A float has 24 significant bits and 10^d at most 14 more for d <= 6, so the product is
    // exact in double and the rounding sees the stored value itself.
    const double scaled = std::fabs(static_cast<double>(value)) * kPowersOfTen[decimals];
    // The digits of the whole number `scaled` rounded half away from zero, at least
    // decimals + 1 of them (leading zeros). Below 10^18 through the integer conversion, which
    // gives the same digits faster: the conversion drops the fraction, which is exact as
    // scaled minus the dropped part, so rounding is adding 1 when that is a half or more.
    // From 10^18 on every double is a whole number.
    char digits[72];
    const std::size_t minimum = static_cast<std::size_t>(decimals) + 1;
    char* const begin = digits + minimum;  // room for the leading zeros in front
    char* end = nullptr;
    if (scaled < 1e18) {
        std::uint64_t whole = static_cast<std::uint64_t>(scaled);
        whole += scaled - static_cast<double>(whole) >= 0.5;
        end = std::to_chars(begin, digits + sizeof digits, whole).ptr;
    } else {
        end = FixedChars(begin, digits + sizeof digits, scaled, 0);
    }
    char* first = begin;
    while (static_cast<std::size_t>(end - first) < minimum) *--first = '0';
    if (value < 0) *out++ = '-';
    char* const point = end - decimals;
    out = std::copy(first, point, out);
    if (decimals > 0) {
        *out++ = decimalMark;
        out = std::copy(point, end, out);
    }
    return out;
}

std::string FormatPattern(float value, int decimals, char decimalMark) {
    char text[kPatternRoom];
    return std::string(text, WritePattern(text, value, decimals, decimalMark));
}

std::string IntegerText(long value) { return std::to_string(value); }

std::string SignedNumberText(long value) {
    std::string text(value < 0 ? "" : " ");
    text += std::to_string(value);
    return text;
}

std::string ShortestFloatText(float value) {
    char buffer[kFloatCharsRoom];
    return std::string(buffer, ShortestChars(buffer, buffer + sizeof buffer, value));
}

std::string ShortestDoubleText(double value) {
    char buffer[kFloatCharsRoom];
    return std::string(buffer, ShortestChars(buffer, buffer + sizeof buffer, value));
}

std::string FloatText(float value, char decimalMark) {
    std::string text = ShortestFloatText(value);
    if (significantDigits(text) > 7) {
        char buffer[kFloatCharsRoom];
        text.assign(buffer, GeneralChars(buffer, buffer + sizeof buffer, value, 7));
    }
    return withDecimalMark(std::move(text), decimalMark);
}

}  // namespace sequora

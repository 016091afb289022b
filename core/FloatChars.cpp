#include "core/FloatChars.h"

#if defined(SEQUORA_HAVE_FMT)

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sequora::fmtchars {

namespace {

char* nonFinite(char* out, double value) {
    if (std::signbit(value)) *out++ = '-';
    const char* word = std::isnan(value) ? "nan" : "inf";
    return std::copy(word, word + 3, out);
}

// fmt's shortest text ("{}": the digits of Dragonbox, which read back as the value) taken apart
// into its digits and the power of ten of the last one, and laid out again as std::to_chars
// lays out its plain format: scientific ("1e+20", "1.5e-07": at least two exponent digits) or
// fixed, whichever has fewer characters, fixed on a tie; a fixed whole number keeps the value's
// exact digits, not the shortest ones followed by zeros.
template <class Float>
char* shortest(char* out, Float value) {
    if (!std::isfinite(value)) return nonFinite(out, value);
    char text[64];
    char* const end = fmt::format_to_n(text, sizeof text, FMT_COMPILE("{}"), value).out;
    const char* at = text;
    const bool negative = *at == '-';
    if (negative) ++at;
    char digits[32];
    int count = 0;
    int exponent = 0;  // of the last digit kept
    bool point = false;
    int afterPoint = 0;
    for (; at != end && *at != 'e'; ++at) {
        if (*at == '.') {
            point = true;
            continue;
        }
        if (point) ++afterPoint;
        if (count == 0 && *at == '0') continue;  // leading zeros ("0.001")
        digits[count++] = *at;
    }
    if (at != end) {  // 'e', a sign, the exponent's digits
        ++at;
        const bool down = *at == '-';
        ++at;
        int written = 0;
        for (; at != end; ++at) written = written * 10 + (*at - '0');
        exponent = down ? -written : written;
    }
    exponent -= afterPoint;
    // Trailing zeros of a whole number written out in fixed form ("100") are no digits.
    while (count > 1 && digits[count - 1] == '0') {
        --count;
        ++exponent;
    }
    if (count == 0) {  // zero
        digits[count++] = '0';
        exponent = 0;
    }
    const int scientific = exponent + count - 1;  // the power of ten of the first digit
    const int magnitude = scientific < 0 ? -scientific : scientific;
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    int fixedLength = 0;
    if (exponent >= 0)
        fixedLength = count + exponent;
    else if (scientific >= 0)
        fixedLength = count + 1;
    else
        fixedLength = 2 + (-scientific - 1) + count;
    if (negative) *out++ = '-';
    if (fixedLength <= scientificLength) {
        if (exponent > 0) {
            // The value is a whole number: its exact digits, as printf's %.0f writes them.
            char* const whole = fmt::format_to_n(text, sizeof text, FMT_COMPILE("{:.0f}"),
                                                 static_cast<double>(value < 0 ? -value : value))
                                    .out;
            return std::copy(text, whole, out);
        }
        if (scientific < 0) {
            *out++ = '0';
            *out++ = '.';
            out = std::fill_n(out, -scientific - 1, '0');
            return std::copy(digits, digits + count, out);
        }
        const int before = scientific + 1;
        out = std::copy(digits, digits + before, out);
        if (before < count) {
            *out++ = '.';
            out = std::copy(digits + before, digits + count, out);
        }
        return out;
    }
    *out++ = digits[0];
    if (count > 1) {
        *out++ = '.';
        out = std::copy(digits + 1, digits + count, out);
    }
    *out++ = 'e';
    *out++ = scientific < 0 ? '-' : '+';
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

}  // namespace

char* Shortest(char* out, float value) { return shortest(out, value); }
char* Shortest(char* out, double value) { return shortest(out, value); }

// The formats compiled (FMT_COMPILE), one per precision, so that no format string is parsed at
// run time: faster, and fmt's parser stays out of the WebAssembly module.
char* Fixed(char* out, double value, int decimals) {
    if (!std::isfinite(value)) return nonFinite(out, value);
    switch (decimals) {
        case 0:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.0f}"), value).out;
        case 1:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.1f}"), value).out;
        case 2:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.2f}"), value).out;
        case 3:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.3f}"), value).out;
        case 4:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.4f}"), value).out;
        case 5:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.5f}"), value).out;
        case 6:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.6f}"), value).out;
        case 7:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.7f}"), value).out;
        case 8:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.8f}"), value).out;
        default:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.9f}"), value).out;
    }
}

char* General(char* out, double value, int precision) {
    if (!std::isfinite(value)) return nonFinite(out, value);
    switch (precision) {
        case 1:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.1g}"), value).out;
        case 2:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.2g}"), value).out;
        case 3:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.3g}"), value).out;
        case 4:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.4g}"), value).out;
        case 5:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.5g}"), value).out;
        case 6:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.6g}"), value).out;
        case 7:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.7g}"), value).out;
        case 8:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.8g}"), value).out;
        default:
            return fmt::format_to_n(out, kFloatCharsRoom, FMT_COMPILE("{:.9g}"), value).out;
    }
}

}  // namespace sequora::fmtchars

#endif

#include "core/LeadingNumber.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "core/ReadDecimal.h"

namespace sequora {

double LeadingNumber(std::string_view text) {
    // Keep the characters that can form a number, skipping the ignored blanks, and stop at the
    // first one that cannot continue it; from_chars then reads exactly that prefix. It reads "."
    // as the decimal point whatever the C locale says (strtod would follow the locale that Qt
    // sets from the environment, and read "13.5" as 13 under a German one).
    std::string number;
    bool digits = false, point = false, exponent = false, exponentDigits = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        if ((c == '+' || c == '-') && (number.empty() || (exponent && number.back() == 'e'))) {
            number += c;
        } else if (c >= '0' && c <= '9') {
            number += c;
            (exponent ? exponentDigits : digits) = true;
        } else if (c == '.' && !point && !exponent) {
            number += c;
            point = true;
        } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && digits && !exponent) {
            number += 'e';
            exponent = true;
        } else {
            break;
        }
    }
    if (!digits) return 0;
    if (exponent && !exponentDigits) {
        // An exponent without digits counts as none.
        while (!number.empty() &&
               (number.back() == 'e' || number.back() == '+' || number.back() == '-'))
            number.pop_back();
    }
    // from_chars takes no plus sign.
    const char* first = number.data() + (number.front() == '+' ? 1 : 0);
    double value = 0;
    const std::errc error = ReadDecimalPrefix(first, number.data() + number.size(), value).ec;
    // Too large for a double reads 0, and so does a value too small for one (it would be 0).
    if (error != std::errc()) return 0;
    return std::isfinite(value) ? value : 0;
}

double RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

bool FitsInt16(double value) {
    const double rounded = RoundHalfEven(value);
    return rounded >= -32768 && rounded <= 32767;
}

}  // namespace sequora

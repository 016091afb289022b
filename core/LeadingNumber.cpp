#include "core/LeadingNumber.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace sequora {

double LeadingNumber(std::string_view text) {
    // Keep the characters that can form a number, skipping the ignored blanks, and stop at the
    // first one that cannot continue it; strtod then reads exactly that prefix.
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
        while (!number.empty() && (number.back() == 'e' || number.back() == '+' ||
                                   number.back() == '-'))
            number.pop_back();
    }
    const double value = std::strtod(number.c_str(), nullptr);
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

#pragma once
// The text forms of numbers that windows, the printout and the results file show. The decimal
// mark is the caller's (the user's number settings); the engine never looks it up itself.

#include <string>

namespace sequora {

// Pattern "0.0", "0.00", "0.0000", "0.000000": the exact value of the stored float rounded half
// away from zero to `decimals` places, at least one digit before the mark. A negative value keeps
// its minus sign even when it rounds to zero ("-0.000000").
std::string FormatPattern(float value, int decimals, char decimalMark = '.');

// The same text written to `out`, which has room for kPatternRoom characters; returns its end.
inline constexpr int kPatternRoom = 80;
char* WritePattern(char* out, float value, int decimals, char decimalMark = '.');

// Plain digits with a leading "-" for negatives: "25", "-3".
std::string IntegerText(long value);

// A number built into a text after a word: one blank in the place of the sign, so
// "Element " + SignedNumberText(5) is "Element  5" and a negative value reads "-5".
std::string SignedNumberText(long value);

// Shortest decimal form of a 32-bit float with at most 7 significant digits, no trailing zeros:
// 3 -> "3", 2.5 -> "2.5".
std::string FloatText(float value, char decimalMark = '.');

// Shortest decimal text that reads back as the same 32-bit float (std::to_chars of the float).
std::string ShortestFloatText(float value);

// Shortest decimal text that reads back as the same double (std::to_chars of the double).
std::string ShortestDoubleText(double value);

}  // namespace sequora

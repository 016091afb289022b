#pragma once
// The numeric value of a text box's text, read the way the program's number boxes read it: the
// number at the start of the text, with blanks, TABs and line feeds ignored wherever they stand
// ("1 2" reads 12), an optional sign, digits with one decimal point and an optional exponent
// (E or D). Reading stops at the first character that cannot continue the number; a text that
// does not start with a number reads 0. The point is the decimal point under every locale (a
// comma ends the number), and a number too large or too small for a double reads 0.

#include <string_view>

namespace sequora {

double LeadingNumber(std::string_view text);

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// True when RoundHalfEven(value) lies in the 16-bit signed range.
bool FitsInt16(double value);

}  // namespace sequora

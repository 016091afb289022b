#pragma once
// Helpers of the phi index, exposed so that the 2 x 2 step can be checked on its own.

#include <string>

namespace sequora {

// The 2 x 2 table of one order. Row 0 collects the patterns whose first and last digits are
// equal, row 1 those whose first and last digits differ; column 0 holds observed totals,
// column 1 expected totals. 32-bit floats, summed term by term in the order of the patterns,
// because the stored bits of the index are compared.
struct PhiTable {
    float cells[2][2] = {{0, 0}, {0, 0}};
};

// Pearson chi-square of the table without continuity correction, computed entirely in single
// precision: T = a + b + c + d; each cell's expectation is row total x column total / T; the
// cells whose expectation is above 0 add (cell - expectation)^2 / expectation, in the order a,
// b, c, d (row 0 then row 1). 0 when T is 0 or less.
float GetChiSquared(const PhiTable& table);

// The unsigned phi index 100 x sqrt(chiSquared / (N x k)): the quotient in single precision,
// the root and the product in double, rounded once to float. responseCount x alternativeCount
// must be positive.
float PhiFromChiSquared(float chiSquared, int responseCount, int alternativeCount);

// The 8 base-2 digits of value (0 to 255), most significant first: DecToBin(5) = "00000101".
std::string DecToBin(int value);

}  // namespace sequora

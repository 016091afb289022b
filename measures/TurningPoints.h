#pragma once
// Helper of the phase-length expectation.

namespace sequora {

// n x (n - 1) x ... x 2, multiplied from the top down in double precision (exact while the
// product fits in 53 bits). 1 for n below 2. From n = 171 on the product leaves the double
// range and the result is +infinity; callers must not divide by it blindly.
double Factorial(int n);

}  // namespace sequora

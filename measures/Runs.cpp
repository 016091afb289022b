// Runs score: the population variance of the lengths of the strictly ascending runs, with the
// sum of squares rounded to a whole number (halves to even) after every addition.

#include <vector>

#include "measures/Measures.h"

namespace sequora {
namespace {

// Nearest whole number, halves to the even neighbour, for 0 <= value < 2^52: adding 2^52
// leaves no fraction bits, so the addition itself rounds (to nearest, ties to even, the
// default mode that the engine never changes). Needs IEEE arithmetic: no -ffast-math.
double RoundHalfEven(double value) {
    constexpr double kNoFraction = 4503599627370496.0;  // 2^52
    const double shifted = value + kNoFraction;
    return shifted - kNoFraction;
}

// The lengths of the runs in order, into `lengths` (room for n + 1). Cell 0 of the sequence
// holds 0, so the first response always extends the empty first run. Written without branches
// on the data: whether a step rises is unpredictable in a random sequence.
int RunLengths(const std::int16_t* x, int n, int* lengths) {
    int runs = 0;
    int current = 0;
    for (int i = 1; i <= n; ++i) {
        const bool rising = x[i - 1] < x[i];
        lengths[runs] = current;  // kept only when the run ends here
        runs += !rising;
        current = rising ? current + 1 : 1;
    }
    if (current > 0) lengths[runs++] = current;
    return runs;
}

}  // namespace

void GetRuns(SharedState& state) {
    const int n = state.ResponseCount;
    state.Results.RunsScore = 0;
    const std::int16_t* x = state.CodedSequence.data();

    thread_local std::vector<int> lengths;
    lengths.resize(static_cast<std::size_t>(n) + 1);
    const int runs = RunLengths(x, n, lengths.data());
    const float mean = static_cast<float>(static_cast<double>(n) / runs);

    // Whole numbers only, far beyond the 16-bit range that six runs of 150 among 1000
    // responses already pass: at most 1000 x 150^2, exact in a double.
    double squares = 0;
    for (int r = 0; r < runs; ++r) {
        const double deviation = static_cast<double>(lengths[r]) - static_cast<double>(mean);
        squares = RoundHalfEven(squares + deviation * deviation);
    }
    if (squares > 0) state.Results.RunsScore = static_cast<float>(squares / runs);
}

}  // namespace sequora

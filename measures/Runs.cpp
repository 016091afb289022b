// Runs score: the population variance of the lengths of the strictly ascending runs, with the
// sum of squares rounded to a whole number (halves to even) after every addition.

#include <bit>
#include <vector>

#include "core/PerThread.h"
#include "measures/Measures.h"
#include "measures/StepBits.h"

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

// The lengths of the runs in order, into `lengths` (room for n + 1). A run ends before every
// position i (1..N) whose code does not rise above the one before it (cell 0 holds 0, so the
// first response rises and extends the empty first run), and the last run at N. Those
// positions are found 64 at a time as the bits of the steps that do not rise.
int RunLengths(const std::vector<std::int16_t>& sequence, int n, int* lengths) {
    const int words = (n + 63) / 64;
    SEQUORA_PER_THREAD(std::vector<std::int16_t>, copy);
    const std::int16_t* codes =
        detail::ReadableCodes(sequence, 0, n, static_cast<std::size_t>(words) * 64 + 1, copy);
    int runs = 0;
    int start = 1;  // the position where the current run began
    for (int w = 0; w < words; ++w) {
        std::uint64_t rises = 0;
        std::uint64_t falls = 0;
        detail::RiseAndFallBits(codes + 64 * w, rises, falls);
        std::uint64_t ends = ~rises;  // bit j: position 64w + j + 1 does not rise
        if (w == words - 1 && n % 64 != 0) ends &= (std::uint64_t{1} << (n % 64)) - 1;
        for (; ends != 0; ends &= ends - 1) {
            const int position = 64 * w + std::countr_zero(ends) + 1;
            lengths[runs++] = position - start;
            start = position;
        }
    }
    lengths[runs++] = n + 1 - start;
    return runs;
}

}  // namespace

void GetRuns(SharedState& state) {
    const int n = state.ResponseCount;
    state.Results.RunsScore = 0;
    SEQUORA_PER_THREAD(std::vector<int>, lengths);
    lengths.resize(static_cast<std::size_t>(n) + 1);
    const int runs = RunLengths(state.CodedSequence, n, lengths.data());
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

// Turning points, the turning point index and the observed and expected phase lengths.
//
// A repetition neither turns nor ends a phase, so the observed phases are those of the series
// with repetitions skipped, while the expected counts are those of N distinct random values.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/PerThread.h"
#include "measures/CountScan.h"
#include "measures/Measures.h"
#include "measures/StepBits.h"

namespace sequora {

double Factorial(int n) {
    // 171! and beyond exceed the double range: the product would reach infinity on the way.
    if (n > 170) return std::numeric_limits<double>::infinity();
    double product = 1;
    for (int factor = n; factor >= 2; --factor) product *= factor;
    return product;
}

namespace {

// The bits of `repeats` in the runs that start just above a bit of `sources` (or at bit 0
// when `before` is 1): adding the lowest bit of such a run carries through it and clears it.
std::uint64_t FollowingRun(std::uint64_t sources, std::uint64_t before, std::uint64_t repeats) {
    const std::uint64_t starts = (sources << 1 | before) & repeats;
    return repeats & ~(repeats + starts);
}

}  // namespace

void GetTurningPointIndex(SharedState& state) {
    const int n = state.ResponseCount;
    MeasureResults& results = state.Results;
    results.ObservedPhaseCounts.assign(static_cast<std::size_t>(n) + 1, 0);
    results.LongestPhase = 0;
    results.TurningPointCount = 0;
    results.TurningPointIndex = 0;

    if (n < 3) return;

    // The steps 2..N, 64 to a word: bit j of word w is the step from position 64w + j + 1 to
    // the next. Rises and falls are found by comparing the sequence with itself shifted by one.
    const int steps = n - 1;
    const int words = (steps + 63) / 64;
    // The words read the codes up to position 64 x words + 1 (those beyond N are masked off).
    SEQUORA_PER_THREAD(std::vector<std::int16_t>, copy);
    const std::int16_t* codes = detail::ReadableCodes(
        state.CodedSequence, 1, n, static_cast<std::size_t>(words) * 64 + 1, copy);
    SEQUORA_PER_THREAD(std::vector<std::uint64_t>, turnBits);
    if (turnBits.size() < static_cast<std::size_t>(words) + 1)
        turnBits.resize(static_cast<std::size_t>(words) + 1);
    std::uint64_t* turns = turnBits.data();
    turns[words] = 0;  // a last word of 0 after them

    // The direction is the sign of the last step that was not a repetition; a turning point
    // is a step whose sign is the opposite of it. Written over whole words: a repetition keeps
    // the direction, so the steps in the "rising" direction are the rises and the repetitions
    // that follow a rise, found as the runs of repetitions that a carry clears when a bit is
    // added below them.
    int turningPoints = 0;
    std::uint64_t risingBefore = 0;   // 1: the direction before the word is rising
    std::uint64_t fallingBefore = 0;  // 1: falling
    for (int w = 0; w < words; ++w) {
        std::uint64_t rises = 0;
        std::uint64_t falls = 0;
        detail::RiseAndFallBits(codes + 64 * w, rises, falls);
        if (w == words - 1 && steps % 64 != 0) {
            const std::uint64_t inside = (std::uint64_t{1} << (steps % 64)) - 1;
            rises &= inside;
            falls &= inside;
        }
        const std::uint64_t repeats = ~(rises | falls);
        const std::uint64_t rising = rises | FollowingRun(rises, risingBefore, repeats);
        const std::uint64_t falling = falls | FollowingRun(falls, fallingBefore, repeats);
        turns[w] =
            (rises & (falling << 1 | fallingBefore)) | (falls & (rising << 1 | risingBefore));
        turningPoints += detail::BitCount(turns[w]);
        risingBefore = rising >> 63;
        fallingBefore = falling >> 63;
    }

    // A phase runs from one turning point to the next: of length 1 where two turning points
    // are neighbours, of 2 where one is skipped. Those (most phases of a random sequence) are
    // counted whole words at a time, the longer ones one by one.
    std::int16_t* phases = results.ObservedPhaseCounts.data();
    int ones = 0;
    int twos = 0;
    int longest = 0;
    for (int w = 0; w < words; ++w) {
        const std::uint64_t here = turns[w];
        const std::uint64_t next1 = here >> 1 | turns[w + 1] << 63;
        const std::uint64_t next2 = here >> 2 | turns[w + 1] << 62;
        ones += detail::BitCount(here & next1);
        twos += detail::BitCount(here & ~next1 & next2);
        for (std::uint64_t longer = here & ~next1 & ~next2; longer != 0; longer &= longer - 1) {
            const int from = std::countr_zero(longer);
            // The next turning point, 3 or more steps on, if there is one.
            int v = w;
            std::uint64_t rest = from + 1 < 64 ? here >> (from + 1) << (from + 1) : 0;
            while (rest == 0 && ++v < words) rest = turns[v];
            if (rest == 0) break;
            const int length = (v - w) * 64 + std::countr_zero(rest) - from;
            ++phases[length];
            longest = std::max(longest, length);
        }
    }
    if (turningPoints > 1) {
        phases[1] = static_cast<std::int16_t>(ones);
        phases[2] = static_cast<std::int16_t>(twos);
        if (longest == 0) longest = twos > 0 ? 2 : 1;
    }
    results.LongestPhase = static_cast<std::int16_t>(longest);

    results.TurningPointCount = static_cast<std::int16_t>(turningPoints);
    if (turningPoints > 0) {
        const int twiceLessFour = 2 * n - 4;  // never 0: a turning point needs N of at least 3
        results.TurningPointIndex = static_cast<float>(
            static_cast<double>(turningPoints) / (static_cast<double>(twiceLessFour) / 3) * 100);
    }
}

void GetPhasePercent(SharedState& state) {
    const int n = state.ResponseCount;
    MeasureResults& results = state.Results;
    const int longest = results.LongestPhase;
    results.ExpectedPhaseCounts.assign(static_cast<std::size_t>(longest) + 1, 0.0f);
    for (int d = 1; d <= longest; ++d) {
        const double factorial = Factorial(d + 3);
        // Beyond length 167 the factorial leaves the double range; the true value is far below
        // the smallest float there (from length 40 on the cells already round to 0).
        if (!std::isfinite(factorial)) continue;
        const int twice = (n - d - 2) * 2;
        const double polynomial = static_cast<double>(d) * d + 3.0 * d + 1;
        results.ExpectedPhaseCounts[d] = static_cast<float>(twice * polynomial / factorial);
    }
}

}  // namespace sequora

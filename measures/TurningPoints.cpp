// Turning points, the turning point index and the observed and expected phase lengths.
//
// A repetition neither turns nor ends a phase, so the observed phases are those of the series
// with repetitions skipped, while the expected counts are those of N distinct random values.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "measures/Measures.h"

namespace sequora {

double Factorial(int n) {
    // 171! and beyond exceed the double range: the product would reach infinity on the way.
    if (n > 170) return std::numeric_limits<double>::infinity();
    double product = 1;
    for (int factor = n; factor >= 2; --factor) product *= factor;
    return product;
}

void GetTurningPointIndex(SharedState& state) {
    const int n = state.ResponseCount;
    MeasureResults& results = state.Results;
    results.ObservedPhaseCounts.assign(static_cast<std::size_t>(n) + 1, 0);
    results.LongestPhase = 0;
    results.TurningPointCount = 0;
    results.TurningPointIndex = 0;

    // The direction is the sign of the last step that was not a repetition; a turning point
    // is a step whose sign is the opposite of it. Written without branches on the data,
    // because the signs of a random sequence are unpredictable: the position of every step is
    // written to the list of turns, and kept when the step turns.
    const std::int16_t* x = state.CodedSequence.data();
    std::int16_t* phases = results.ObservedPhaseCounts.data();
    thread_local std::vector<int> buffer;
    buffer.resize(2 * static_cast<std::size_t>(n) + 2);
    int* turns = buffer.data();
    int* longer = turns + n + 1;  // the phases of 3 and more
    int turningPoints = 0;
    int direction = 0;  // +1 rising, -1 falling, 0 before the first change
    for (int i = 2; i <= n; ++i) {
        const int sign = (x[i] > x[i - 1]) - (x[i] < x[i - 1]);
        const int turn = sign * direction < 0;
        direction = sign | (direction & -(sign == 0));  // kept on a repetition
        turns[turningPoints] = i - 1;  // a turn at i - 1
        turningPoints += turn;
    }

    // A phase runs from one turning point to the next. Most phases of a random sequence are
    // of length 1 or 2: those are counted in registers, the others listed first, so that
    // the counting does not wait on the cell it wrote just before.
    int ones = 0;
    int twos = 0;
    int others = 0;
    int longest = 0;
    for (int j = 1; j < turningPoints; ++j) {
        const int length = turns[j] - turns[j - 1];
        ones += length == 1;
        twos += length == 2;
        longer[others] = length;
        others += length > 2;
        longest = std::max(longest, length);
    }
    for (int j = 0; j < others; ++j) ++phases[longer[j]];
    if (turningPoints > 1) {
        phases[1] = static_cast<std::int16_t>(ones);
        phases[2] = static_cast<std::int16_t>(twos);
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

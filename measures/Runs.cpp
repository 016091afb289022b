// Runs score: the population variance of the lengths of the strictly ascending runs, with the
// sum of squares rounded to a whole number (halves to even) after every addition.

#include <cmath>
#include <vector>

#include "measures/Measures.h"

namespace sequora {

void GetRuns(SharedState& state) {
    const int n = state.ResponseCount;
    state.Results.RunsScore = 0;
    const std::int16_t* x = state.CodedSequence.data();  // cell 0 holds 0

    std::vector<std::int16_t> lengths;
    lengths.reserve(static_cast<std::size_t>(n));
    int current = 0;
    for (int i = 1; i <= n; ++i) {
        if (x[i - 1] < x[i]) {
            ++current;
        } else {
            lengths.push_back(static_cast<std::int16_t>(current));
            current = 1;
        }
    }
    if (current > 0) lengths.push_back(static_cast<std::int16_t>(current));
    const int runs = static_cast<int>(lengths.size());

    const float mean = static_cast<float>(static_cast<double>(n) / runs);
    // Held in 64 bits: six runs of 150 among 1000 responses already pass the 16-bit range.
    long long squares = 0;
    for (int length : lengths) {
        const double deviation = static_cast<double>(length) - static_cast<double>(mean);
        squares = static_cast<long long>(
            std::nearbyint(static_cast<double>(squares) + deviation * deviation));
    }
    if (squares > 0)
        state.Results.RunsScore = static_cast<float>(static_cast<double>(squares) / runs);
}

}  // namespace sequora

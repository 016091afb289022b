// Repetition distances and the repetition gap (mean, median and modes of the distances).

#include <algorithm>
#include <vector>

#include "core/PerThread.h"
#include "measures/Measures.h"

namespace sequora {

void GetRepetitionDistances(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;
    results.RepetitionDistanceCounts.assign(static_cast<std::size_t>(n) + 1, 0);
    results.MaxRepetitionDistance = 0;

    const std::int16_t* x = state.CodedSequence.data();
    std::int16_t* counts = results.RepetitionDistanceCounts.data();
    // One pass: the last position of every alternative pairs each occurrence with the
    // previous occurrence of the same alternative.
    SEQUORA_PER_THREAD(std::vector<int>, lastPosition);
    lastPosition.assign(static_cast<std::size_t>(k) + 1, 0);
    int* last = lastPosition.data();
    // The distances of odd and of even positions counted apart and added up after: the short
    // distances of few alternatives recur so often that a count would otherwise often wait on
    // the one just before it of the same distance.
    SEQUORA_PER_THREAD(std::vector<std::int16_t>, evenCounts);
    evenCounts.assign(static_cast<std::size_t>(n) + 1, 0);
    std::int16_t* ofEven = evenCounts.data();
    int largest = 0;
    auto repeat = [&](int j, std::int16_t* into) {
        const int previous = last[x[j]];
        last[x[j]] = j;
        if (previous == 0) return;
        const int d = j - previous;
        ++into[d];
        largest = std::max(largest, d);
    };
    int j = 1;
    for (; j + 1 <= n; j += 2) {
        repeat(j, counts);
        repeat(j + 1, ofEven);
    }
    if (j <= n) repeat(j, counts);
    for (int d = 1; d <= largest; ++d) counts[d] = static_cast<std::int16_t>(counts[d] + ofEven[d]);
    results.MaxRepetitionDistance = static_cast<std::int16_t>(largest);
}

void GetAverageDistances(SharedState& state) {
    MeasureResults& results = state.Results;
    results.RepetitionGapModes.assign(kMaxRepetitionGapModes + 1, 0.0f);
    results.RepetitionGapModeCount = 0;
    results.RepetitionGapMean = 0;
    results.RepetitionGapMedian = 0;

    // No distance beyond the largest one occurs: the scans end there.
    const std::vector<std::int16_t>& counts = results.RepetitionDistanceCounts;
    const int last =
        std::min({static_cast<int>(state.ResponseCount), static_cast<int>(counts.size()) - 1,
                  static_cast<int>(results.MaxRepetitionDistance)});
    int total = 0;     // T, at most N - 1
    int weighted = 0;  // W, at most N x (N - 1): beyond 16 bits
    int largest = 0;   // M
    for (int d = 1; d <= last; ++d) {
        total += counts[d];
        weighted += d * counts[d];
        largest = std::max<int>(largest, counts[d]);
    }
    if (total == 0) return;

    // Every distance that shares the largest count is a mode; the list grows past its 100
    // reset cells when more distances share it.
    for (int d = 1; d <= last; ++d) {
        if (counts[d] != largest) continue;
        const int index = ++results.RepetitionGapModeCount;
        if (index < static_cast<int>(results.RepetitionGapModes.size()))
            results.RepetitionGapModes[index] = static_cast<float>(d);
        else
            results.RepetitionGapModes.push_back(static_cast<float>(d));
    }
    results.RepetitionGapMean =
        static_cast<float>(static_cast<double>(weighted) / static_cast<double>(total));

    const int middle = total % 2 == 1 ? (total + 1) / 2 : total / 2;
    int running = 0;
    for (int d = 1; d <= last; ++d) {
        running += counts[d];
        if (running < middle) continue;
        results.RepetitionGapMedian = static_cast<float>(d);
        if (total % 2 == 0 && running == middle) {
            // The two middle repetitions lie at d and at the next distance that occurs.
            int e = d + 1;
            while (e <= last && counts[e] < 1) ++e;
            results.RepetitionGapMedian = static_cast<float>(static_cast<double>(d + e) / 2);
        }
        break;
    }
}

}  // namespace sequora

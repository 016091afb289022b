// Preferred pairs and triplets: every ordered pair and triplet of successive responses that
// occurs (no wrap-around), most frequent first, ties in ascending order of the indices.

#include <algorithm>
#include <utility>
#include <vector>

#include "measures/Measures.h"

namespace sequora {

void GetPreferredPairs(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;
    results.PreferredPairs.assign(1, PreferredPair{});
    results.PreferredPairCount = 0;
    if (n < 2) return;

    // The table holds the circular pair (x(N), x(1)); it is left out here without touching
    // the table.
    const int wrapFirst = state.CodedSequence[n];
    const int wrapSecond = state.CodedSequence[1];
    for (int first = 1; first <= k; ++first) {
        for (int second = 1; second <= k; ++second) {
            int count = state.TransitionCounts(first, second);
            if (first == wrapFirst && second == wrapSecond) --count;
            if (count > 0)
                results.PreferredPairs.push_back({static_cast<std::int16_t>(first),
                                                  static_cast<std::int16_t>(second),
                                                  static_cast<std::int16_t>(count)});
        }
    }
    const int length = static_cast<int>(results.PreferredPairs.size()) - 1;
    results.PreferredPairCount = static_cast<std::int16_t>(length);

    // Stable: entries were appended in ascending (first, second) order.
    auto& pairs = results.PreferredPairs;
    for (int end = length; end > 1; --end) {
        bool swapped = false;
        for (int i = 1; i < end; ++i) {
            if (pairs[i].count < pairs[i + 1].count) {
                std::swap(pairs[i], pairs[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

void GetPreferredTriplets(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;
    results.PreferredTriplets.assign(1, PreferredTriplet{});
    results.PreferredTripletCount = 0;
    if (n < 3) return;

    const std::int16_t* x = state.CodedSequence.data();
    const auto& pairs = results.PreferredPairs;
    const int pairCount = results.PreferredPairCount;
    auto& triplets = results.PreferredTriplets;
    std::vector<int> followers(static_cast<std::size_t>(k) + 1);
    for (int i = 1; i <= pairCount; ++i) {
        std::fill(followers.begin(), followers.end(), 0);
        for (int p = 1; p <= n - 2; ++p)
            if (x[p] == pairs[i].first && x[p + 1] == pairs[i].second) ++followers[x[p + 2]];
        for (int third = 1; third <= k; ++third)
            if (followers[third] > 0)
                triplets.push_back({pairs[i].first, pairs[i].second,
                                    static_cast<std::int16_t>(third),
                                    static_cast<std::int16_t>(followers[third])});
    }
    const int length = static_cast<int>(triplets.size()) - 1;
    results.PreferredTripletCount = static_cast<std::int16_t>(length);

    for (int end = length; end > 1; --end) {
        bool swapped = false;
        for (int i = 1; i < end; ++i) {
            if (triplets[i].count < triplets[i + 1].count) {
                std::swap(triplets[i], triplets[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    // Within each run of equal count, ascending (first, second, third).
    auto before = [](const PreferredTriplet& l, const PreferredTriplet& r) {
        if (l.first != r.first) return l.first < r.first;
        if (l.second != r.second) return l.second < r.second;
        return l.third < r.third;
    };
    for (int runStart = 1; runStart <= length;) {
        int runEnd = runStart;
        while (runEnd < length && triplets[runEnd + 1].count == triplets[runStart].count) ++runEnd;
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (int i = runStart; i < runEnd; ++i) {
                if (before(triplets[i + 1], triplets[i])) {
                    std::swap(triplets[i], triplets[i + 1]);
                    swapped = true;
                }
            }
        }
        runStart = runEnd + 1;
    }
}

}  // namespace sequora

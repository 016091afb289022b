// Preferred pairs and triplets: every ordered pair and triplet of successive responses that
// occurs (no wrap-around), most frequent first, ties in ascending order of the indices.
//
// The order is fully fixed by (count descending, indices ascending), so the lists are built in
// index order and then sorted stably by count: a counting sort, linear in the list length.

#include <algorithm>
#include <vector>

#include "measures/CountScan.h"
#include "measures/Measures.h"

namespace sequora {
namespace {

// Stable sort of entries 1..size-1 by count, highest first. Counts are 1..N.
template <class Entry>
void SortByCountDescending(std::vector<Entry>& list) {
    const int length = static_cast<int>(list.size()) - 1;
    if (length < 2) return;
    int highest = 0;
    for (int i = 1; i <= length; ++i) highest = std::max<int>(highest, list[i].count);
    // start[c]: first list position of the entries with count c.
    std::vector<int> start(static_cast<std::size_t>(highest) + 2, 0);
    for (int i = 1; i <= length; ++i) ++start[list[i].count];
    int next = 1;
    for (int c = highest; c >= 1; --c) {
        const int entries = start[c];
        start[c] = next;
        next += entries;
    }
    std::vector<Entry> sorted(list.size());
    for (int i = 1; i <= length; ++i) sorted[start[list[i].count]++] = list[i];
    list.swap(sorted);
}

}  // namespace

void GetPreferredPairs(SharedState& state) {
    const int n = state.ResponseCount;
    MeasureResults& results = state.Results;
    results.PreferredPairs.assign(1, PreferredPair{});
    results.PreferredPairCount = 0;
    if (n < 2) return;

    // The table holds the circular pair (x(N), x(1)); it is left out here without touching
    // the table.
    const int wrapFirst = state.CodedSequence[n];
    const int wrapSecond = state.CodedSequence[1];
    auto& pairs = results.PreferredPairs;
    detail::ForEachCellAbove(state.TransitionCounts, 0, [&](int first, int second, int count) {
        if (first == wrapFirst && second == wrapSecond) --count;
        if (count > 0)
            pairs.push_back({static_cast<std::int16_t>(first), static_cast<std::int16_t>(second),
                             static_cast<std::int16_t>(count)});
    });
    results.PreferredPairCount = static_cast<std::int16_t>(pairs.size() - 1);
    SortByCountDescending(pairs);
}

void GetPreferredTriplets(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;
    results.PreferredTriplets.assign(1, PreferredTriplet{});
    results.PreferredTripletCount = 0;
    if (n < 3) return;

    // Every triplet at positions p, p + 1, p + 2 (p = 1..N-2) begins with a pair of positions
    // 1..N-1, which the pair list holds; so counting the followers of each listed pair is
    // counting the triplets of the sequence. The start positions are sorted by (x(p),
    // x(p + 1), x(p + 2)) with three stable bucket passes, last digit first; equal triplets
    // are then neighbours, in ascending index order.
    const std::int16_t* x = state.CodedSequence.data();
    const int windows = n - 2;
    std::vector<std::int16_t> order(static_cast<std::size_t>(windows));
    std::vector<std::int16_t> scratch(static_cast<std::size_t>(windows));
    std::vector<int> bucket(static_cast<std::size_t>(k) + 2);
    auto pass = [&](int offset, bool fromIdentity, std::vector<std::int16_t>& in,
                    std::vector<std::int16_t>& out) {
        std::fill(bucket.begin(), bucket.end(), 0);
        for (int p = 1; p <= windows; ++p) ++bucket[x[p + offset]];
        int next = 0;
        for (int a = 0; a <= k; ++a) {
            const int size = bucket[a];
            bucket[a] = next;
            next += size;
        }
        for (int i = 0; i < windows; ++i) {
            const int p = fromIdentity ? i + 1 : in[i];
            out[bucket[x[p + offset]]++] = static_cast<std::int16_t>(p);
        }
    };
    pass(2, true, scratch, order);
    pass(1, false, order, scratch);
    pass(0, false, scratch, order);

    auto& triplets = results.PreferredTriplets;
    for (int i = 0; i < windows; ++i) {
        const int p = order[i];
        PreferredTriplet& last = triplets.back();
        if (i > 0 && last.first == x[p] && last.second == x[p + 1] && last.third == x[p + 2]) {
            ++last.count;
        } else {
            triplets.push_back({x[p], x[p + 1], x[p + 2], 1});
        }
    }
    results.PreferredTripletCount = static_cast<std::int16_t>(triplets.size() - 1);
    SortByCountDescending(triplets);
}

}  // namespace sequora

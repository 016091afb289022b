// Preferred pairs and triplets: every ordered pair and triplet of successive responses that
// occurs (no wrap-around), most frequent first, ties in ascending order of the indices.
//
// The order is fully fixed by (count descending, indices ascending), so the lists are built in
// index order and then sorted stably by count.

#include <algorithm>
#include <vector>

#include "measures/Measures.h"

namespace sequora {
namespace {

// Stable sort of entries 1..size-1 by count, highest first. Counts are 1..N and few distinct
// counts occur (d distinct counts need at least d (d + 1) / 2 <= N windows, so d < 45): one
// pass over the list per distinct count, highest first, keeps equal counts in list order.
template <class Entry>
void SortByCountDescending(std::vector<Entry>& list) {
    const int length = static_cast<int>(list.size()) - 1;
    if (length < 2) return;
    int highest = 0;
    int lowest = list[1].count;
    for (int i = 1; i <= length; ++i) {
        highest = std::max<int>(highest, list[i].count);
        lowest = std::min<int>(lowest, list[i].count);
    }
    if (highest == lowest) return;
    std::vector<char> occurs(static_cast<std::size_t>(highest) + 1, 0);
    for (int i = 1; i <= length; ++i) occurs[list[i].count] = 1;
    std::vector<Entry> sorted;
    sorted.reserve(list.size());
    sorted.push_back(list[0]);
    for (int c = highest; c >= lowest; --c) {
        if (!occurs[c]) continue;
        for (int i = 1; i <= length; ++i)
            if (list[i].count == c) sorted.push_back(list[i]);
    }
    list.swap(sorted);
}

// The start positions 1..windows sorted stably by the codes (x(p), ..., x(p + depth - 1)):
// one bucket pass per code, the last code first. Equal windows end up next to each other, in
// ascending order of their codes. The codes read by the pass of offset o are those of
// positions 1 + o .. windows + o: the frequencies of the whole window range less the
// positions outside it, so one count of the codes serves every pass.
std::vector<std::int16_t> SortWindows(const std::int16_t* x, int windows, int depth, int k) {
    const int last = windows + depth - 1;  // last position read
    std::vector<int> frequency(static_cast<std::size_t>(k) + 1, 0);
    for (int p = 1; p <= last; ++p) ++frequency[x[p]];

    std::vector<std::int16_t> order(static_cast<std::size_t>(windows));
    std::vector<std::int16_t> scratch(static_cast<std::size_t>(windows));
    std::vector<int> bucket(static_cast<std::size_t>(k) + 1);
    for (int offset = depth - 1; offset >= 0; --offset) {
        bucket = frequency;
        for (int p = 1; p <= offset; ++p) --bucket[x[p]];
        for (int p = windows + offset + 1; p <= last; ++p) --bucket[x[p]];
        int next = 0;
        for (int a = 0; a <= k; ++a) {
            const int size = bucket[a];
            bucket[a] = next;
            next += size;
        }
        if (offset == depth - 1) {
            for (int p = 1; p <= windows; ++p)
                order[bucket[x[p + offset]]++] = static_cast<std::int16_t>(p);
        } else {
            for (int i = 0; i < windows; ++i) {
                const int p = scratch[i];
                order[bucket[x[p + offset]]++] = static_cast<std::int16_t>(p);
            }
        }
        order.swap(scratch);
    }
    return scratch;
}

}  // namespace

void GetPreferredPairs(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;
    results.PreferredPairs.assign(1, PreferredPair{});
    results.PreferredPairCount = 0;
    if (n < 2) return;

    // The cells of the pair table less its circular pair (x(N), x(1)) count the pairs of
    // positions p, p + 1 for p = 1..N-1; they are counted here from the sequence itself, in
    // ascending (first, second) order, which leaves the table untouched and avoids scanning
    // its k x k cells.
    const std::int16_t* x = state.CodedSequence.data();
    const std::vector<std::int16_t> order = SortWindows(x, n - 1, 2, k);
    auto& pairs = results.PreferredPairs;
    for (const int p : order) {
        PreferredPair& last = pairs.back();
        if (last.first == x[p] && last.second == x[p + 1])
            ++last.count;
        else
            pairs.push_back({x[p], x[p + 1], 1});
    }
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
    // counting the triplets of the sequence, grouped here by sorting their start positions.
    const std::int16_t* x = state.CodedSequence.data();
    const std::vector<std::int16_t> order = SortWindows(x, n - 2, 3, k);
    auto& triplets = results.PreferredTriplets;
    for (const int p : order) {
        PreferredTriplet& last = triplets.back();
        if (last.first == x[p] && last.second == x[p + 1] && last.third == x[p + 2])
            ++last.count;
        else
            triplets.push_back({x[p], x[p + 1], x[p + 2], 1});
    }
    results.PreferredTripletCount = static_cast<std::int16_t>(triplets.size() - 1);
    SortByCountDescending(triplets);
}

}  // namespace sequora

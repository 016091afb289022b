// Preferred pairs and triplets: every ordered pair and triplet of successive responses that
// occurs (no wrap-around), most frequent first, ties in ascending order of the indices.
//
// The order is fully fixed by (count descending, indices ascending), so the lists are built in
// index order and then sorted stably by count. Both start from the successive-pair counts of
// GetMatrixAndTotals, whose cells in use the table lists in row order.

#include <algorithm>
#include <vector>

#include "core/PerThread.h"
#include "measures/CountScan.h"
#include "measures/Measures.h"

namespace sequora {
namespace {

// Stable sort of entries 1..size-1 by count, highest first, written back into the list so that
// it keeps its capacity from run to run. The entries of the lowest count (with many
// alternatives nearly all of them) keep their order and go last; the others are sorted by a
// counting sort over the range of counts above the lowest (counts are 1..N).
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
    SEQUORA_PER_THREAD(std::vector<Entry>, upper);
    SEQUORA_PER_THREAD(std::vector<Entry>, lower);
    SEQUORA_PER_THREAD(std::vector<int>, next);
    upper.resize(static_cast<std::size_t>(length));
    lower.resize(static_cast<std::size_t>(length));
    int above = 0;
    int at = 0;
    for (int i = 1; i <= length; ++i) {
        const Entry entry = list[i];
        const bool low = entry.count == lowest;
        upper[above] = entry;
        lower[at] = entry;
        above += !low;
        at += low;
    }
    next.assign(static_cast<std::size_t>(highest - lowest) + 1, 0);
    for (int j = 0; j < above; ++j) ++next[highest - upper[j].count + 1];
    for (std::size_t c = 1; c < next.size(); ++c) next[c] += next[c - 1];
    for (int j = 0; j < above; ++j) list[1 + next[highest - upper[j].count]++] = upper[j];
    std::copy(lower.begin(), lower.begin() + at, list.begin() + 1 + above);
}

// The cells of the circular pair (x(N), x(1)) and of the pairs of positions last + 1..N - 1
// (last is N - 1 or N - 2), which the circular table counts but the pairs of positions 1..last
// leave out; a cell index may stand twice.
struct LeftOut {
    int cells[2] = {};
    int count = 0;

    LeftOut(const CountTable& table, const std::int16_t* x, int n, int last) {
        cells[count++] = table.cellIndex(x[n], x[1]);
        for (int p = last + 1; p < n; ++p) cells[count++] = table.cellIndex(x[p], x[p + 1]);
    }
    // The count of the cell among the pairs of positions 1..last.
    int less(int cell, int tableCount) const {
        for (int i = 0; i < count; ++i) tableCount -= cells[i] == cell;
        return tableCount;
    }
};

}  // namespace

void GetPreferredPairs(SharedState& state) {
    const int n = state.ResponseCount;
    MeasureResults& results = state.Results;
    results.PreferredPairs.assign(1, PreferredPair{});
    results.PreferredPairCount = 0;
    if (n < 2) return;

    // Most frequent first, ties in row order: the pairs counted twice or more (few where there
    // are many alternatives) sorted by count, then the pairs counted once, in row order.
    const CountTable& table = state.TransitionCounts;
    const LeftOut leftOut(table, state.CodedSequence.data(), n, n - 1);
    auto entry = [](int a, int b, int count) {
        return PreferredPair{static_cast<std::int16_t>(a), static_cast<std::int16_t>(b),
                             static_cast<std::int16_t>(count)};
    };
    auto& pairs = results.PreferredPairs;
    detail::ForEachCellAbove(table, 1, [&](int a, int b, int count) {
        count = leftOut.less(table.cellIndex(a, b), count);
        if (count >= 2) pairs.push_back(entry(a, b, count));
    });
    SortByCountDescending(pairs);
    detail::ForEachCellAbove(table, 0, [&](int a, int b, int count) {
        if (count <= 2 && leftOut.less(table.cellIndex(a, b), count) == 1)
            pairs.push_back(entry(a, b, 1));
    });
    results.PreferredPairCount = static_cast<std::int16_t>(pairs.size() - 1);
}

void GetPreferredTriplets(SharedState& state) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;
    results.PreferredTriplets.assign(1, PreferredTriplet{});
    results.PreferredTripletCount = 0;
    if (n < 3) return;

    // The start positions 1..N-2 in the order of their triplets: a counting sort by the third
    // code, then a stable one by the pair of the first two, whose buckets follow from the pair
    // counts in row order (the pairs of positions 1..N-2).
    const std::int16_t* x = state.CodedSequence.data();
    const CountTable& table = state.TransitionCounts;
    const int windows = n - 2;
    const int stride = k + 1;
    SEQUORA_PER_THREAD(std::vector<int>, bucket);
    SEQUORA_PER_THREAD(std::vector<std::int16_t>, byThird);
    SEQUORA_PER_THREAD(std::vector<std::int16_t>, order);
    SEQUORA_PER_THREAD(std::vector<std::int16_t>, pairStart);
    bucket.assign(static_cast<std::size_t>(stride) + 1, 0);
    byThird.resize(static_cast<std::size_t>(windows));
    order.resize(static_cast<std::size_t>(windows));
    pairStart.resize(static_cast<std::size_t>(stride) * stride);
    for (int p = 1; p <= windows; ++p) ++bucket[x[p + 2] + 1];
    for (int c = 1; c <= stride; ++c) bucket[c] += bucket[c - 1];
    for (int p = 1; p <= windows; ++p) byThird[bucket[x[p + 2]]++] = static_cast<std::int16_t>(p);
    const LeftOut leftOut(table, x, n, windows);
    int start = 0;
    table.forEachNonZero([&](int cell) {
        pairStart[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(start);
        start += leftOut.less(cell, table.at(cell));
    });
    for (const int p : byThird)
        order[pairStart[static_cast<std::size_t>(table.cellIndex(x[p], x[p + 1]))]++] =
            static_cast<std::int16_t>(p);

    // Equal triplets are neighbours now: each start either counts once more for the last
    // entry or begins the next. Written without branches on the data (whether two
    // neighbours are equal is unpredictable): the next entry is written in any case and kept
    // only when the triplet differs.
    auto& triplets = results.PreferredTriplets;
    triplets.resize(static_cast<std::size_t>(windows) + 2);
    PreferredTriplet* list = triplets.data();
    int last = 0;
    for (const int p : order) {
        const PreferredTriplet triplet{x[p], x[p + 1], x[p + 2], 0};
        const bool same = (list[last].first == triplet.first) &
                          (list[last].second == triplet.second) &
                          (list[last].third == triplet.third);
        list[last + 1] = triplet;
        last += !same;
        ++list[last].count;
    }
    triplets.resize(static_cast<std::size_t>(last) + 1);
    results.PreferredTripletCount = static_cast<std::int16_t>(last);
    SortByCountDescending(triplets);
}

}  // namespace sequora

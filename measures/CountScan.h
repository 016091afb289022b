#pragma once
// Scans of a count table that read only the cells in use, and a bit count.

#include <cstdint>

#include "core/SharedState.h"

namespace sequora::detail {

// Number of bits set, without relying on a population-count instruction (the engine is built
// for the baseline x86-64, where the builtin becomes a library call).
inline int BitCount(std::uint64_t bits) {
    bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// Calls visit(a, b, count) for every cell (a, b), a and b in 1..k, whose count exceeds
// threshold (0 or more), in row order (a ascending, then b ascending). Only the cells the
// table marks as above 0 (or above 1) are read.
template <class Visit>
void ForEachCellAbove(const CountTable& table, int threshold, Visit&& visit) {
    const int stride = table.size() + 1;
    const std::int16_t* block = table.rowData(0);
    int a = 0;
    int rowEnd = stride;  // one past the last cell of row a
    auto hit = [&](int index) {
        const int count = block[index];
        if (count <= threshold) return;
        while (index >= rowEnd) {
            ++a;
            rowEnd += stride;
        }
        const int b = index - (rowEnd - stride);
        if (a != 0 && b != 0) visit(a, b, count);
    };
    if (threshold >= 1)
        table.forEachRepeated(hit);
    else
        table.forEachNonZero(hit);
}

// Number of cells (a, b), a and b in 1..k, whose count exceeds threshold (0 or more).
inline int CountCellsAbove(const CountTable& table, int threshold) {
    if (threshold <= 0) return table.nonZeroCells();
    int count = 0;
    ForEachCellAbove(table, threshold, [&](int, int, int) { ++count; });
    return count;
}

}  // namespace sequora::detail

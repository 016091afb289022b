#pragma once
// The columns of the tables that the R and Python doors give for scored sets: one per single
// score of the results line and one per extended index, each named with the scorer's CSV column
// name and holding the stored value itself (a 32-bit score widened to double, exact), not the
// rounded text of the line. Both doors take names and values from here, so that a table made in
// R and one made in Python have the same columns with the same bits.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/ScoreCatalogue.h"
#include "core/SharedState.h"
#include "measures/ExtendedIndices.h"

namespace sequora {

// R, RNG, NSQ, RNG2, TPI, Runs, Coupon, the three adjacency fields, the repetition gap mean,
// median and mode, Phi2 .. Phi7: the single scores in the order of the results line.
inline constexpr int kSingleScoreCount = 19;
const std::array<std::string, kSingleScoreCount>& SingleScoreNames();
// The place of the single score `name` among SingleScoreNames(), or -1.
int SingleScoreIndex(std::string_view name);

// The single scores now in `state`. AdjacencyCombined is the sum of the two stored percentages in
// float, as the line makes it; RepetitionGapMode is the line's field: the first modal distance,
// negative when several distances share the mode (0 when there is none). Coupon holds 0 for a set
// that never collected every alternative, as stored.
std::array<double, kSingleScoreCount> SingleScoreValues(const SharedState& state);

// The row of the doors' table (DoorColumnNames) for the scores now in `state`: N, k, the single
// scores with the coupon missing (NaN) where the set never completed it and CouponComplete (1 or
// 0) after it, and, with `extended`, the extended indices (NaN where one has no value). The one
// row that R and Python give, value for value.
std::vector<double> DoorRow(const SharedState& state, const ExtendedIndices* extended);

// DigramRepetitions ... RegularityIndex: the names of ExtendedCsvHeader, in its order.
inline constexpr int kExtendedColumnCount = static_cast<int>(kCatalogueExtendedCount);
const std::array<std::string, kExtendedColumnCount>& ExtendedColumnNames();

// The extended indices in that order; an index without a value is empty.
std::array<std::optional<double>, kExtendedColumnCount> ExtendedColumnValues(
    const ExtendedIndices& indices);

}  // namespace sequora

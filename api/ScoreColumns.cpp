#include "api/ScoreColumns.h"

#include <limits>

#include "api/ScoreCatalogue.h"
#include "files/ResultsLine.h"

namespace sequora {

namespace {

// The single scores are the results line's fields 2 to 11 and its last nine: taken from the
// line's own field list, so that names, values, the combined adjacency and the signed mode are
// those of the line by construction.
constexpr int kLeadingScores = 10;
constexpr int kClosingScores = kSingleScoreCount - kLeadingScores;

template <class List>
std::array<typename List::value_type, kSingleScoreCount> singleScores(const List& fields) {
    std::array<typename List::value_type, kSingleScoreCount> out;
    for (int s = 0; s < kLeadingScores; ++s) out[s] = fields[static_cast<std::size_t>(1 + s)];
    for (int s = 0; s < kClosingScores; ++s)
        out[kLeadingScores + s] = fields[fields.size() - kClosingScores + s];
    return out;
}

}  // namespace

const std::array<std::string, kSingleScoreCount>& SingleScoreNames() {
    static const std::array<std::string, kSingleScoreCount> names =
        singleScores(ResultsFieldNames(2));
    return names;
}

std::array<double, kSingleScoreCount> SingleScoreValues(const SharedState& state) {
    return singleScores(ResultsFieldValues(state));
}

const std::array<std::string, kExtendedColumnCount>& ExtendedColumnNames() {
    static const std::array<std::string, kExtendedColumnCount> names = [] {
        // The score catalogue's rows of the extended indices, in its order, which is that of
        // the CSV columns (a test holds the header to them).
        std::array<std::string, kExtendedColumnCount> out;
        const std::vector<std::string> door = DoorColumnNames(true);
        const std::size_t first = door.size() - kExtendedColumnCount;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = door[first + i];
        return out;
    }();
    return names;
}

int SingleScoreIndex(std::string_view name) {
    const std::array<std::string, kSingleScoreCount>& names = SingleScoreNames();
    for (int s = 0; s < kSingleScoreCount; ++s)
        if (names[static_cast<std::size_t>(s)] == name) return s;
    return -1;
}

std::vector<double> DoorRow(const SharedState& state, const ExtendedIndices* extended) {
    constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
    static const int kCoupon = SingleScoreIndex("Coupon");
    std::vector<double> row;
    row.reserve(2 + kSingleScoreCount + 1 + kExtendedColumnCount);
    row.push_back(state.ResponseCount);
    row.push_back(state.AlternativeCount);
    const std::array<double, kSingleScoreCount> singles = SingleScoreValues(state);
    const bool completed = state.Results.CouponScore != 0;
    for (int s = 0; s < kSingleScoreCount; ++s) {
        row.push_back(s == kCoupon && !completed ? kMissing : singles[static_cast<std::size_t>(s)]);
        if (s == kCoupon) row.push_back(completed ? 1.0 : 0.0);
    }
    if (extended)
        for (const std::optional<double>& value : ExtendedColumnValues(*extended))
            row.push_back(value.value_or(kMissing));
    return row;
}

std::array<std::optional<double>, kExtendedColumnCount> ExtendedColumnValues(
    const ExtendedIndices& x) {
    return {x.DigramRepetitions,  x.Repetitions,        x.Series,
            x.ClusterRatio,       x.FrequencyVariance,  x.PokerScore,
            x.Autocorrelation[0], x.Autocorrelation[1], x.Autocorrelation[2],
            x.MaxAutocorrelation, x.BlockEntropy[0],    x.BlockEntropy[1],
            x.BlockEntropy[2],    x.RegularityIndex};
}

}  // namespace sequora

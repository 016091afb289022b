#include "api/ScoreColumns.h"

#include <cmath>

#include "api/ExtendedOutput.h"

namespace sequora {

const std::array<std::string, kSingleScoreCount>& SingleScoreNames() {
    static const std::array<std::string, kSingleScoreCount> names = {"R",
                                                                     "RNG",
                                                                     "NSQ",
                                                                     "RNG2",
                                                                     "TPI",
                                                                     "Runs",
                                                                     "Coupon",
                                                                     "AdjacencyAscending",
                                                                     "AdjacencyDescending",
                                                                     "AdjacencyCombined",
                                                                     "RepetitionGapMean",
                                                                     "RepetitionGapMedian",
                                                                     "RepetitionGapMode",
                                                                     "Phi2",
                                                                     "Phi3",
                                                                     "Phi4",
                                                                     "Phi5",
                                                                     "Phi6",
                                                                     "Phi7"};
    return names;
}

std::array<double, kSingleScoreCount> SingleScoreValues(const SharedState& state) {
    const MeasureResults& r = state.Results;
    // The mode field of the line: a float, negated when the mode is shared.
    const float firstMode = r.RepetitionGapModes.size() > 1 ? r.RepetitionGapModes[1] : 0.0f;
    const float mode = r.RepetitionGapModeCount < 2 ? firstMode : firstMode * -1.0f;
    const float combined = r.AdjacencyAscending + r.AdjacencyDescending;
    return {r.Redundancy,  r.RngIndex,           r.NullScoreQuotient,
            r.Rng2Index,   r.TurningPointIndex,  r.RunsScore,
            r.CouponScore, r.AdjacencyAscending, r.AdjacencyDescending,
            combined,      r.RepetitionGapMean,  r.RepetitionGapMedian,
            mode,          r.PhiIndex[2],        r.PhiIndex[3],
            r.PhiIndex[4], r.PhiIndex[5],        r.PhiIndex[6],
            r.PhiIndex[7]};
}

const std::array<std::string, kExtendedColumnCount>& ExtendedColumnNames() {
    static const std::array<std::string, kExtendedColumnCount> names = [] {
        // The CSV header's own names, so that the two never differ.
        std::array<std::string, kExtendedColumnCount> out;
        const std::string header = ExtendedCsvHeader();
        std::size_t at = 1;  // past the leading comma
        for (std::string& name : out) {
            const std::size_t comma = header.find(',', at);
            name = header.substr(at, comma - at);
            at = comma + 1;
        }
        return out;
    }();
    return names;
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

#include "files/ResultsLine.h"

#include <algorithm>
#include <cmath>

#include "core/NumberText.h"

namespace sequora {

namespace {

// A number written without a pattern: a blank in the place of a plus sign (or "-"), the digits,
// one trailing blank.
std::string signedField(bool negative, const std::string& digits) {
    std::string text(1, negative ? '-' : ' ');
    text += digits;
    text += ' ';
    return text;
}

std::string plainNumber(long value) {
    return signedField(value < 0, std::to_string(value < 0 ? -value : value));
}

std::string plainNumber(float value, char decimalMark) {
    return signedField(value < 0, FloatText(std::fabs(value), decimalMark));
}

}  // namespace

std::vector<std::string> ResultsFields(const SharedState& state, char decimalMark) {
    const MeasureResults& r = state.Results;
    const int k = state.AlternativeCount;
    std::vector<std::string> fields;
    fields.reserve(static_cast<std::size_t>(40 + 3 * k));
    auto pattern = [&](float value, int decimals) {
        fields.push_back(FormatPattern(value, decimals, decimalMark));
    };
    auto count = [&](long value) { fields.push_back(plainNumber(value)); };
    auto cell = [](const std::vector<std::int16_t>& list, int i) -> long {
        return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[i] : 0;
    };

    count(state.ResponseCount);
    pattern(r.Redundancy, 4);
    pattern(r.RngIndex, 4);
    pattern(r.NullScoreQuotient, 4);
    pattern(r.Rng2Index, 4);
    pattern(r.TurningPointIndex, 4);
    pattern(r.RunsScore, 4);
    pattern(r.CouponScore, 2);
    pattern(r.AdjacencyAscending, 2);
    pattern(r.AdjacencyDescending, 2);
    // The combined adjacency is not stored: the sum of the two stored percentages, in float.
    pattern(r.AdjacencyAscending + r.AdjacencyDescending, 2);
    for (int a = 1; a <= k; ++a) count(cell(r.ResponseFrequencies, a));
    for (int i = 1; i <= 2 * k - 1; ++i) count(cell(r.DifferenceCounts, i));

    const int maxDistance = r.MaxRepetitionDistance;
    const int shown = std::min(maxDistance, 20);
    for (int d = 1; d <= 20; ++d) count(d <= shown ? cell(r.RepetitionDistanceCounts, d) : 0);
    std::int16_t beyond = 0;
    for (int d = 21; d <= maxDistance; ++d)
        beyond = static_cast<std::int16_t>(beyond + cell(r.RepetitionDistanceCounts, d));
    count(beyond);

    pattern(r.RepetitionGapMean, 2);
    pattern(r.RepetitionGapMedian, 2);
    const float firstMode = r.RepetitionGapModes.size() > 1 ? r.RepetitionGapModes[1] : 0.0f;
    fields.push_back(plainNumber(r.RepetitionGapModeCount < 2 ? firstMode : firstMode * -1.0f,
                                 decimalMark));
    for (int order = 2; order <= kMaxPhiOrder; ++order) {
        const float phi = r.PhiIndex[order];
        if (phi != 0)
            pattern(phi, 6);
        else
            count(0);
    }
    return fields;
}

std::string BuildResultsLine(const SharedState& state, char decimalMark) {
    std::string line;
    for (const std::string& field : ResultsFields(state, decimalMark)) {
        line += field;
        line += '\t';
    }
    line += "\r\n";
    return line;
}

std::vector<std::string> ResultsFieldNames(int alternativeCount) {
    const int k = alternativeCount;
    std::vector<std::string> names = {"SampleSize", "R",       "RNG",         "NSQ",
                                      "RNG2",       "TPI",     "Runs",        "Coupon",
                                      "AdjacencyAscending",    "AdjacencyDescending",
                                      "AdjacencyCombined"};
    for (int a = 1; a <= k; ++a) names.push_back("Frequency" + std::to_string(a));
    for (int i = 1; i <= 2 * k - 1; ++i) {
        const int d = i - k;
        std::string name = "Difference";
        if (d > 0) name += '+';
        name += std::to_string(d);
        names.push_back(std::move(name));
    }
    for (int d = 1; d <= 20; ++d) names.push_back("RepetitionDistance" + std::to_string(d));
    names.push_back("RepetitionDistanceOver20");
    names.push_back("RepetitionGapMean");
    names.push_back("RepetitionGapMedian");
    names.push_back("RepetitionGapMode");
    for (int order = 2; order <= kMaxPhiOrder; ++order)
        names.push_back("Phi" + std::to_string(order));
    return names;
}

}  // namespace sequora

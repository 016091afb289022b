#include "files/ResultsLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/NumberText.h"

namespace sequora {

namespace {

// Every field of the line in order, each handed to `field` as a text without its TAB. Counts
// are written into a buffer on the stack, so that a line of 490 fields costs no allocation per
// field.
template <class Field>
void EachResultsField(const SharedState& state, char decimalMark, Field&& field) {
    const MeasureResults& r = state.Results;
    const int k = state.AlternativeCount;
    // A number written without a pattern: a blank in the place of a plus sign (or "-"), the
    // digits, one trailing blank.
    auto count = [&](long value) {
        char text[24];
        text[0] = value < 0 ? '-' : ' ';
        const auto end =
            std::to_chars(text + 1, text + sizeof text - 1, value < 0 ? -value : value);
        *end.ptr = ' ';
        field(std::string_view(text, static_cast<std::size_t>(end.ptr + 1 - text)));
    };
    auto pattern = [&](float value, int decimals) {
        field(std::string_view(FormatPattern(value, decimals, decimalMark)));
    };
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
    // The first mode, negative when there are several: a float written like a count.
    const float firstMode = r.RepetitionGapModes.size() > 1 ? r.RepetitionGapModes[1] : 0.0f;
    const float mode = r.RepetitionGapModeCount < 2 ? firstMode : firstMode * -1.0f;
    std::string modeText(1, mode < 0 ? '-' : ' ');
    modeText += FloatText(std::fabs(mode), decimalMark);
    modeText += ' ';
    field(std::string_view(modeText));
    for (int order = 2; order <= kMaxPhiOrder; ++order) {
        const float phi = r.PhiIndex[order];
        if (phi != 0)
            pattern(phi, 6);
        else
            count(0);
    }
}

}  // namespace

std::vector<std::string> ResultsFields(const SharedState& state, char decimalMark) {
    std::vector<std::string> fields;
    fields.reserve(static_cast<std::size_t>(40 + 3 * state.AlternativeCount));
    EachResultsField(state, decimalMark,
                     [&](std::string_view field) { fields.emplace_back(field); });
    return fields;
}

std::string BuildResultsLine(const SharedState& state, char decimalMark) {
    // The fields are a few bytes each: they are copied byte by byte into a buffer kept from
    // line to line, and the line is made from it in one piece.
    thread_local std::vector<char> buffer(4096);
    std::size_t used = 0;
    EachResultsField(state, decimalMark, [&](std::string_view field) {
        if (used + field.size() + 3 > buffer.size()) buffer.resize(2 * (used + field.size() + 3));
        char* out = buffer.data() + used;
        for (const char c : field) *out++ = c;
        *out++ = '\t';
        used = static_cast<std::size_t>(out - buffer.data());
    });
    buffer[used++] = '\r';
    buffer[used++] = '\n';
    return std::string(buffer.data(), used);
}

std::vector<std::string> ResultsFieldNames(int alternativeCount) {
    const int k = alternativeCount;
    std::vector<std::string> names = {"SampleSize",
                                      "R",
                                      "RNG",
                                      "NSQ",
                                      "RNG2",
                                      "TPI",
                                      "Runs",
                                      "Coupon",
                                      "AdjacencyAscending",
                                      "AdjacencyDescending",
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

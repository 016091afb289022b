#include "files/ResultsLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/NumberText.h"
#include "core/PerThread.h"

namespace sequora {

namespace {

// Cell i of a list of counts, 0 outside it.
long Cell(const std::vector<std::int16_t>& list, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[i] : 0;
}

// Hands every field of the line to the sink in order: sink.count(value) for a number written
// without a pattern (a blank in the place of a plus sign, or "-", the digits, one trailing
// blank), sink.counts(list, from, to) for a run of them from a list, sink.pattern(value,
// decimals, mark) for a score in its pattern, sink.text(field, value) for the mode, a float
// written as its text.
template <class Sink>
void EachResultsField(const SharedState& state, char decimalMark, Sink& sink) {
    const MeasureResults& r = state.Results;
    const int k = state.AlternativeCount;
    auto pattern = [&](float value, int decimals) { sink.pattern(value, decimals, decimalMark); };

    sink.count(state.ResponseCount);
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
    sink.counts(r.ResponseFrequencies, 1, k);
    sink.counts(r.DifferenceCounts, 1, 2 * k - 1);

    const int maxDistance = r.MaxRepetitionDistance;
    const int shown = std::min(maxDistance, 20);
    sink.counts(r.RepetitionDistanceCounts, 1, shown);
    for (int d = std::max(shown, 0) + 1; d <= 20; ++d) sink.count(0);
    // Summed as a 16-bit count: the whole sum taken modulo 2^16 at the end is the same.
    const int lastDistance =
        std::min(maxDistance, static_cast<int>(r.RepetitionDistanceCounts.size()) - 1);
    int beyond = 0;
    for (int d = 21; d <= lastDistance; ++d) beyond += r.RepetitionDistanceCounts[d];
    sink.count(static_cast<std::int16_t>(beyond));

    pattern(r.RepetitionGapMean, 2);
    pattern(r.RepetitionGapMedian, 2);
    // The first mode, negative when there are several: a float written like a count.
    const float firstMode = r.RepetitionGapModes.size() > 1 ? r.RepetitionGapModes[1] : 0.0f;
    const float mode = r.RepetitionGapModeCount < 2 ? firstMode : firstMode * -1.0f;
    std::string modeText(1, mode < 0 ? '-' : ' ');
    modeText += FloatText(std::fabs(mode), decimalMark);
    modeText += ' ';
    sink.text(std::string_view(modeText), mode);
    for (int order = 2; order <= kMaxPhiOrder; ++order) {
        const float phi = r.PhiIndex[order];
        if (phi != 0)
            pattern(phi, 6);
        else
            sink.count(0);
    }
}

// The text of a count field into `out` (room for 24 characters); returns its end.
char* CountText(long value, char* out) {
    *out++ = value < 0 ? '-' : ' ';
    out = std::to_chars(out, out + 21, value < 0 ? -value : value).ptr;
    *out++ = ' ';
    return out;
}

// The fields as separate texts.
struct FieldList {
    std::vector<std::string> fields;
    void count(long value) {
        char text[24];
        fields.emplace_back(text, CountText(value, text));
    }
    // count() for the cells from..to of a list.
    void counts(const std::vector<std::int16_t>& list, int from, int to) {
        for (int i = from; i <= to; ++i) count(Cell(list, i));
    }
    void pattern(float value, int decimals, char decimalMark) {
        fields.push_back(FormatPattern(value, decimals, decimalMark));
    }
    void text(std::string_view field, float) { fields.emplace_back(field); }
};

// The fields as numbers: the scores as stored, before their pattern rounds them.
struct FieldValues {
    std::vector<double> values;
    void count(long value) { values.push_back(static_cast<double>(value)); }
    void counts(const std::vector<std::int16_t>& list, int from, int to) {
        for (int i = from; i <= to; ++i) count(Cell(list, i));
    }
    void pattern(float value, int, char) { values.push_back(value); }
    void text(std::string_view, float value) { values.push_back(value); }
};

// The count fields of 0..kCountTexts - 1, TAB included, each in one 64-bit word: its at most
// 7 bytes in memory order, and its length in the last byte (a line's counts are nearly all in
// that range).
constexpr int kCountTexts = kMaxSampleSize + 1;
struct CountTexts {
    std::uint64_t words[kCountTexts] = {};
    CountTexts() {
        for (int value = 0; value < kCountTexts; ++value) {
            char text[8] = {};
            char* out = CountText(value, text);
            *out++ = '\t';
            text[7] = static_cast<char>(out - text);
            std::memcpy(&words[value], text, 8);
        }
    }
};

// The whole line, each field followed by a TAB, in a buffer kept from line to line: the counts
// are written into it directly, so that a line of 490 fields costs no allocation or copy per
// field.
struct LineBuffer {
    std::vector<char>& buffer;
    std::size_t used = 0;
    char* room(std::size_t size) {
        if (used + size > buffer.size()) buffer.resize(2 * (used + size));
        return buffer.data() + used;
    }
    void count(long value) {
        char* out = CountText(value, room(26));
        *out++ = '\t';
        used = static_cast<std::size_t>(out - buffer.data());
    }
    // count() for the cells from..to of a list, written through one pointer after one check
    // of the room.
    void counts(const std::vector<std::int16_t>& list, int from, int to) {
        if (to < from) return;
        static const CountTexts table;
        char* const start = room(static_cast<std::size_t>(to - from + 1) * 26 + 8);
        char* out = start;
        const std::int16_t* cells = list.data();
        const int size = static_cast<int>(list.size());
        for (int i = from; i <= to; ++i) {
            const long value = i >= 0 && i < size ? cells[i] : 0;
            if (value >= 0 && value < kCountTexts) {
                // All 8 bytes are written (the room has 8 to spare); the next field writes
                // over the length byte.
                const std::uint64_t word = table.words[value];
                std::memcpy(out, &word, 8);
                out += word >> 56;
            } else {
                out = CountText(value, out);
                *out++ = '\t';
            }
        }
        used += static_cast<std::size_t>(out - start);
    }
    void pattern(float value, int decimals, char decimalMark) {
        char* out = WritePattern(room(kPatternRoom + 1), value, decimals, decimalMark);
        *out++ = '\t';
        used = static_cast<std::size_t>(out - buffer.data());
    }
    void text(std::string_view field, float) {
        char* out = room(field.size() + 1);
        out = std::copy(field.begin(), field.end(), out);
        *out++ = '\t';
        used = static_cast<std::size_t>(out - buffer.data());
    }
};

}  // namespace

std::vector<std::string> ResultsFields(const SharedState& state, char decimalMark) {
    FieldList list;
    list.fields.reserve(static_cast<std::size_t>(40 + 3 * state.AlternativeCount));
    EachResultsField(state, decimalMark, list);
    return std::move(list.fields);
}

std::vector<double> ResultsFieldValues(const SharedState& state) {
    FieldValues values;
    values.values.reserve(static_cast<std::size_t>(40 + 3 * state.AlternativeCount));
    EachResultsField(state, '.', values);
    return std::move(values.values);
}

std::string BuildResultsLine(const SharedState& state, char decimalMark) {
    SEQUORA_PER_THREAD(std::vector<char>, buffer, 4096);
    LineBuffer line{buffer};
    EachResultsField(state, decimalMark, line);
    char* out = line.room(2);
    *out++ = '\r';
    *out++ = '\n';
    return std::string(buffer.data(), out);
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

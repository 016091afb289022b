#include "api/Output.h"

#include <cmath>

#include "api/ScoreCatalogue.h"
#include "core/NumberText.h"
#include "files/ResultsLine.h"

namespace sequora {

namespace {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c >= 0x80) {
                    // File names are bytes; bytes outside ASCII are written as their Latin-1
                    // code point so the line stays valid JSON whatever the name holds.
                    static const char* hex = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string jsonFloat(float value) {
    // JSON has no notation for NaN or infinity, so such a score is written as null.
    if (!std::isfinite(value)) return "null";
    return ShortestFloatText(value);
}

// Builds the object text member by member in call order. The opening brace is written with the
// first key, so at least one member must come before finish().
class JsonObject {
public:
    void key(const char* name) {
        m_text += m_first ? "{" : ",";
        m_first = false;
        m_text += "\"";
        m_text += name;
        m_text += "\":";
    }
    // Puts `value` in unchanged, so it must already be JSON text; a string has to go through
    // jsonString first.
    void raw(const char* name, const std::string& value) {
        key(name);
        m_text += value;
    }
    void number(const char* name, long value) { raw(name, std::to_string(value)); }
    void real(const char* name, float value) { raw(name, jsonFloat(value)); }
    // Both bounds are inclusive and index `values` directly, so a list counted from 1 passes 1 and
    // its count, and element 0 is left out. A count of 0 makes `to` less than `from` and gives [].
    template <typename List, typename Format>
    void list(const char* name, const List& values, int from, int to, Format format) {
        key(name);
        m_text += "[";
        for (int i = from; i <= to; ++i) {
            if (i > from) m_text += ",";
            m_text += format(values[i]);
        }
        m_text += "]";
    }
    std::string finish() { return m_text + "}"; }

private:
    std::string m_text;
    bool m_first = true;
};

// A plain function that list() can take as its format; std::to_string is overloaded, so its bare
// name would not let the template deduce a type.
std::string countText(std::int16_t value) { return std::to_string(value); }

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    // Text of blanks only becomes empty; without this test the substr below would start at npos
    // and throw.
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string JsonLine(const SharedState& state, const std::string& file) {
    const MeasureResults& r = state.Results;
    const int k = state.AlternativeCount;
    JsonObject json;
    json.raw("file", jsonString(file));
    json.number("ResponseCount", state.ResponseCount);
    json.number("AlternativeCount", k);
    json.real("Redundancy", r.Redundancy);
    json.real("RngIndex", r.RngIndex);
    json.real("Rng2Index", r.Rng2Index);
    json.real("NullScoreQuotient", r.NullScoreQuotient);
    json.real("CouponScore", r.CouponScore);
    json.real("TurningPointIndex", r.TurningPointIndex);
    json.real("RunsScore", r.RunsScore);
    json.real("AdjacencyAscending", r.AdjacencyAscending);
    json.real("AdjacencyDescending", r.AdjacencyDescending);
    // The sum in single precision, as the results line and the CSV make it.
    json.real("AdjacencyCombined", r.AdjacencyAscending + r.AdjacencyDescending);
    json.list("ResponseFrequencies", r.ResponseFrequencies, 1, k, countText);
    json.list("DifferenceCounts", r.DifferenceCounts, 1, 2 * k - 1, countText);
    json.number("LongestPhase", r.LongestPhase);
    json.list("ObservedPhaseCounts", r.ObservedPhaseCounts, 1, r.LongestPhase, countText);
    json.list("ExpectedPhaseCounts", r.ExpectedPhaseCounts, 1, r.LongestPhase, jsonFloat);
    json.number("MaxRepetitionDistance", r.MaxRepetitionDistance);
    json.list("RepetitionDistanceCounts", r.RepetitionDistanceCounts, 1, r.MaxRepetitionDistance,
              countText);
    json.real("RepetitionGapMean", r.RepetitionGapMean);
    json.real("RepetitionGapMedian", r.RepetitionGapMedian);
    json.list("RepetitionGapModes", r.RepetitionGapModes, 1, r.RepetitionGapModeCount, jsonFloat);
    json.list("PreferredPairs", r.PreferredPairs, 1, r.PreferredPairCount,
              [](const PreferredPair& p) {
                  return "[" + std::to_string(p.first) + "," + std::to_string(p.second) + "," +
                         std::to_string(p.count) + "]";
              });
    json.list("PreferredTriplets", r.PreferredTriplets, 1, r.PreferredTripletCount,
              [](const PreferredTriplet& t) {
                  return "[" + std::to_string(t.first) + "," + std::to_string(t.second) + "," +
                         std::to_string(t.third) + "," + std::to_string(t.count) + "]";
              });
    json.list("PhiIndex", r.PhiIndex, 2, kMaxPhiOrder, jsonFloat);
    return json.finish();
}

std::string CsvHeader(int alternativeCount) {
    std::string line = "file";
    // The names depend on k, as a results line has 40 + 3k fields; a header therefore fits only
    // rows with the same number of alternatives.
    for (const std::string& name : ResultsFieldNames(alternativeCount)) line += "," + name;
    return line + "\r\n";
}

std::string CsvRow(const SharedState& state, const std::string& file) {
    // The results line's fields, without the blanks that stand for a plus sign, and always with
    // a decimal point, so that R, SPSS and spreadsheets read them as numbers.
    std::string line = CsvField(file);
    for (const std::string& field : ResultsFields(state, '.')) line += "," + trimmed(field);
    return line + "\r\n";
}

std::string TextSummary(const SharedState& state, const std::string& file) {
    const MeasureResults& r = state.Results;
    std::string out;
    auto row = [&](const char* label, const std::string& value) {
        std::string name = label;
        name.resize(28, ' ');
        out += "  " + name + value + "\n";
    };
    // Each value with the decimals the score catalogue gives the summary.
    auto shown = [](float value, const char* score) {
        return FormatPattern(value, FindScore(score)->textDecimals);
    };
    out += file + "\n";
    row("Responses (N)", IntegerText(state.ResponseCount));
    row("Alternatives (k)", IntegerText(state.AlternativeCount));
    row("Redundancy R", shown(r.Redundancy, "R") + " %");
    row("RNG", shown(r.RngIndex, "RNG"));
    row("RNG2", shown(r.Rng2Index, "RNG2"));
    row("Null score quotient NSQ", shown(r.NullScoreQuotient, "NSQ") + " %");
    row("Coupon", r.CouponScore == 0 ? IntegerText(state.ResponseCount) + " +"
                                     : shown(r.CouponScore, "Coupon"));
    row("Turning point index TPI", shown(r.TurningPointIndex, "TPI") + " %");
    row("Runs", shown(r.RunsScore, "Runs"));
    row("Adjacency asc / desc / all",
        shown(r.AdjacencyAscending, "AdjacencyAscending") + " / " +
            shown(r.AdjacencyDescending, "AdjacencyDescending") + " / " +
            shown(r.AdjacencyAscending + r.AdjacencyDescending, "AdjacencyCombined") + " %");
    std::string modes;
    for (int i = 1; i <= r.RepetitionGapModeCount; ++i)
        modes += (i > 1 ? ", " : "") + FloatText(r.RepetitionGapModes[i]);
    row("Repetition gap mean/median", shown(r.RepetitionGapMean, "RepetitionGapMean") + " / " +
                                          shown(r.RepetitionGapMedian, "RepetitionGapMedian"));
    row("Repetition gap mode(s)", modes.empty() ? "0" : modes);
    std::string phi;
    for (int order = 2; order <= kMaxPhiOrder; ++order)
        phi += (order > 2 ? "  " : "") +
               shown(r.PhiIndex[order], ("Phi" + std::to_string(order)).c_str());
    row("Phi index, orders 2..7", phi);
    return out;
}

std::string WithJsonMembers(std::string object, const std::string& members) {
    // Inserts before the last character, which must be the closing brace. The comma is added here,
    // so `object` needs a member already and `members` must be neither empty nor start with a
    // comma: {"a":1} with "b":2 gives {"a":1,"b":2}.
    object.insert(object.size() - 1, "," + members);
    return object;
}

std::string WithCsvColumns(std::string row, const std::string& columns) {
    // Steps back over the two line-end characters, so `row` must end in both, as CsvHeader and
    // CsvRow leave it. No comma is added here: `columns` brings its own leading one, and an empty
    // text leaves the row unchanged.
    row.insert(row.size() - 2, columns);
    return row;
}

}  // namespace sequora

#include "api/ExtendedOutput.h"

#include <charconv>
#include <optional>

#include "core/FloatChars.h"
#include "core/NumberText.h"

namespace sequora {

namespace {

// The caller picks the text for a missing value: "null" for JSON, an empty string for CSV. The
// test is on the optional, not on the number, so a value of 0 is written as a number.
std::string valueText(const std::optional<double>& value, const char* none) {
    return value ? ShortestDoubleText(*value) : none;
}

// A value for a person to read: four decimals.
std::string readable(const std::optional<double>& value) {
    if (!value) return "none";
    char buffer[kFloatCharsRoom];
    return std::string(buffer, FixedChars(buffer, buffer + sizeof buffer, *value, 4));
}

// Appends ,"name":value (or "name":value first).
void member(std::string& out, const char* name, const std::string& value) {
    // Expects `out` to start as a lone "{": a length of 1 means no member has been written yet, so
    // no comma is due.
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
    out += value;
}

// A missing element keeps its place as null, so the index still tells the lag or block length:
// 0.5, none, 0.25 gives [0.5,null,0.25].
std::string jsonArray(const std::array<std::optional<double>, 3>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += valueText(values[i], "null");
    }
    out += ']';
    return out;
}

}  // namespace

std::string ExtendedJsonMember(const ExtendedIndices& x) {
    std::string object = "{";
    member(object, "DigramRepetitions", std::to_string(x.DigramRepetitions));
    member(object, "Repetitions", std::to_string(x.Repetitions));
    member(object, "Series", std::to_string(x.Series));
    member(object, "ClusterRatio", ShortestDoubleText(x.ClusterRatio));
    member(object, "FrequencyVariance", ShortestDoubleText(x.FrequencyVariance));
    member(object, "PokerScore", std::to_string(x.PokerScore));
    member(object, "Autocorrelation", jsonArray(x.Autocorrelation));
    member(object, "MaxAutocorrelation", valueText(x.MaxAutocorrelation, "null"));
    member(object, "BlockEntropy", jsonArray(x.BlockEntropy));
    member(object, "RegularityIndex", valueText(x.RegularityIndex, "null"));
    object += '}';
    // The name is put in front only now, because member() needs the object text to begin with its
    // brace.
    std::string out = "\"Extended\":";
    out += object;
    return out;
}

std::string ExtendedCsvHeader() {
    // Arrays are spread over numbered columns here, in the order in which ExtendedCsvColumns loops
    // over them.
    return ",DigramRepetitions,Repetitions,Series,ClusterRatio,FrequencyVariance,PokerScore,"
           "Autocorrelation1,Autocorrelation2,Autocorrelation3,MaxAutocorrelation,"
           "BlockEntropy1,BlockEntropy2,BlockEntropy3,RegularityIndex";
}

std::string ExtendedCsvColumns(const ExtendedIndices& x) {
    std::string out;
    auto column = [&](const std::string& text) {
        out += ',';
        out += text;
    };
    column(std::to_string(x.DigramRepetitions));
    column(std::to_string(x.Repetitions));
    column(std::to_string(x.Series));
    column(ShortestDoubleText(x.ClusterRatio));
    column(ShortestDoubleText(x.FrequencyVariance));
    column(std::to_string(x.PokerScore));
    // A missing value still adds its comma, which keeps the later columns under their own names.
    for (const auto& r : x.Autocorrelation) column(valueText(r, ""));
    column(valueText(x.MaxAutocorrelation, ""));
    for (const auto& h : x.BlockEntropy) column(valueText(h, ""));
    column(valueText(x.RegularityIndex, ""));
    return out;
}

std::string ExtendedTextBlock(const ExtendedIndices& x) {
    std::string out;
    auto row = [&](const char* label, const std::string& value) {
        std::string line = "  ";
        line += label;
        // Pads to column 30, and would also cut anything longer. The longest labels have 26
        // characters, which with the indent leaves two blanks before the value.
        line.resize(30, ' ');
        line += value;
        out += line;
        out += '\n';
    };
    auto three = [](const std::array<std::optional<double>, 3>& values) {
        std::string text;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) text += "  ";
            text += readable(values[i]);
        }
        return text;
    };
    out += "  Extended indices\n";
    row("Digram repetitions", IntegerText(x.DigramRepetitions));
    row("Repetitions", IntegerText(x.Repetitions));
    row("Series", IntegerText(x.Series));
    row("Cluster ratio", readable(x.ClusterRatio));
    row("Frequency variance", readable(x.FrequencyVariance));
    row("Poker score", IntegerText(x.PokerScore));
    row("Autocorrelation, lags 1..3", three(x.Autocorrelation));
    row("Max. autocorrelation", readable(x.MaxAutocorrelation));
    row("Block entropy (bits), 1..3", three(x.BlockEntropy));
    row("Regularity index", readable(x.RegularityIndex));
    return out;
}

}  // namespace sequora

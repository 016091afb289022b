#include "api/Baseline.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "api/ResultsFileLines.h"
#include "core/NumberText.h"
#include "files/FileSystem.h"
#include "files/ResultsLine.h"

namespace sequora {

namespace {

// A results line with k alternatives has 40 + 3k fields: the eleven fields of N and the ten
// scores lead it, and the repetition gap mean, median and mode and the six phi fields close it.
constexpr int kHeadFields = 11;
constexpr int kTailFields = 9;

// A field read as a number; nothing unless the whole field is one finite number.
std::optional<double> fieldNumber(std::string_view field) {
    const std::optional<double> value = ResultsFieldNumber(field);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The compared scores from the leading fields 1..11 and the closing nine fields of a line.
bool comparedValues(const std::array<std::string_view, kHeadFields>& head,
                    const std::array<std::string_view, kTailFields>& tail, ComparedValues& values) {
    int at = 0;
    auto take = [&](std::string_view field) {
        const std::optional<double> value = fieldNumber(field);
        if (!value) return false;
        values[at++] = *value;
        return true;
    };
    for (int field = 2; field <= 11; ++field)
        if (!take(head[field - 1])) return false;
    // tail: gap mean, gap median, mode (not compared), phi 2..7
    for (int i = 0; i < kTailFields; ++i)
        if (i != 2 && !take(tail[i])) return false;
    return true;
}

}  // namespace

ComparedValues ComparedValuesOf(const SharedState& state) {
    const std::vector<std::string> fields = ResultsFields(state, '.');
    std::array<std::string_view, kHeadFields> head;
    std::array<std::string_view, kTailFields> tail;
    for (int i = 0; i < kHeadFields; ++i) head[i] = fields[i];
    for (int i = 0; i < kTailFields; ++i) tail[i] = fields[fields.size() - kTailFields + i];
    ComparedValues values{};
    comparedValues(head, tail, values);  // the set's own fields are always numbers
    return values;
}

ComparedValues ComparedValuesOfScores(const std::array<float, kComparedScoreCount>& stored) {
    // Through a state of those scores, so that the rounding is the results line's own.
    thread_local SharedState state;
    MeasureResults& r = state.Results;
    r.Redundancy = stored[0];
    r.RngIndex = stored[1];
    r.NullScoreQuotient = stored[2];
    r.Rng2Index = stored[3];
    r.TurningPointIndex = stored[4];
    r.RunsScore = stored[5];
    r.CouponScore = stored[6];
    r.AdjacencyAscending = stored[7];
    r.AdjacencyDescending = stored[8];
    r.RepetitionGapMean = stored[10];
    r.RepetitionGapMedian = stored[11];
    for (int order = 2; order <= kMaxPhiOrder; ++order) r.PhiIndex[order] = stored[10 + order];
    return ComparedValuesOf(state);
}

namespace {

std::string fixedText(double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string optionalText(const std::optional<double>& value, const char* none) {
    return value ? ShortestDoubleText(*value) : none;
}

}  // namespace

const std::array<ComparedScore, kComparedScoreCount>& ComparedScores() {
    static const std::array<ComparedScore, kComparedScoreCount> scores = {{
        {"R", "Redundancy"},
        {"RNG", "RngIndex"},
        {"NSQ", "NullScoreQuotient"},
        {"RNG2", "Rng2Index"},
        {"TPI", "TurningPointIndex"},
        {"Runs", "RunsScore"},
        {"Coupon", "CouponScore"},
        {"AdjacencyAscending", "AdjacencyAscending"},
        {"AdjacencyDescending", "AdjacencyDescending"},
        {"AdjacencyCombined", "AdjacencyCombined"},
        {"RepetitionGapMean", "RepetitionGapMean"},
        {"RepetitionGapMedian", "RepetitionGapMedian"},
        {"Phi2", "PhiIndex"},
        {"Phi3", "PhiIndex"},
        {"Phi4", "PhiIndex"},
        {"Phi5", "PhiIndex"},
        {"Phi6", "PhiIndex"},
        {"Phi7", "PhiIndex"},
    }};
    return scores;
}

std::optional<Baseline> Baseline::Read(const std::string& file, std::string& error,
                                       FileError* failed) {
    Baseline baseline;
    ResultsFileLines seen;
    const std::optional<FileError> failure = ReadResultsFileLines(
        file, [&](std::string_view line) { baseline.addLine(line); }, seen);
    if (failure) {
        error = failure->description + "  " + std::to_string(failure->number);
        if (failed) *failed = *failure;
        return std::nullopt;
    }
    baseline.m_overLongLines = seen.overLongLines;
    baseline.m_skippedLines += seen.overLongLines + (seen.tornLastLine ? 1 : 0);
    baseline.finish();
    return baseline;
}

void Baseline::addLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (TrimmedBlanks(line).empty()) return;
    ++m_linesRead;
    const int k = ResultsLineAlternatives(line, CountTabs(line));
    if (k == 0) {
        ++m_skippedLines;
        return;
    }
    std::array<std::string_view, kHeadFields> head;
    std::size_t at = 0;
    for (int i = 0; i < kHeadFields; ++i) {
        const std::size_t tab = line.find('\t', at);
        head[i] = line.substr(at, tab - at);
        at = tab + 1;
    }
    std::array<std::string_view, kTailFields> tail;
    std::size_t end = line.size() - 1;  // the tab after the last field
    for (int i = kTailFields - 1; i >= 0; --i) {
        const std::size_t tab = line.rfind('\t', end - 1);
        tail[i] = line.substr(tab + 1, end - tab - 1);
        end = tab;
    }
    const std::optional<double> n = fieldNumber(head[0]);
    ComparedValues values{};
    if (!n || *n < 1 || *n > kMaxSampleSize || *n != std::floor(*n) ||
        !comparedValues(head, tail, values)) {
        ++m_skippedLines;
        return;
    }
    Group& group = m_groups[{static_cast<int>(*n), static_cast<int>(k)}];
    for (int s = 0; s < kComparedScoreCount; ++s) group.values[s].push_back(values[s]);
}

ScoreDistribution ScoreDistribution::Of(std::vector<double> values) {
    ScoreDistribution distribution;
    if (values.empty()) return distribution;
    const double n = static_cast<double>(values.size());
    double sum = 0;
    for (double v : values) sum += v;
    const double mean = sum / n;
    double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    std::sort(values.begin(), values.end());
    const bool constant = values.front() == values.back();
    distribution.mean = constant ? values.front() : mean;
    distribution.deviation = values.size() > 1 && !constant ? std::sqrt(squares / (n - 1)) : 0.0;
    distribution.sorted = std::move(values);
    return distribution;
}

double ScoreDistribution::percentile(double value) const {
    if (sorted.empty()) return 0;
    const auto [below, notAbove] = std::equal_range(sorted.begin(), sorted.end(), value);
    const double under = static_cast<double>(below - sorted.begin());
    const double equal = static_cast<double>(notAbove - below);
    return 100.0 * (under + 0.5 * equal) / count();
}

std::optional<double> ScoreDistribution::zScore(double value) const {
    if (deviation > 0) return (value - mean) / deviation;
    return std::nullopt;
}

void Baseline::finish() {
    for (auto& [key, group] : m_groups)
        for (int s = 0; s < kComparedScoreCount; ++s)
            group.scores[s] = ScoreDistribution::Of(std::move(group.values[s]));
}

Baseline Baseline::FromValues(const std::vector<BaselineEntry>& entries) {
    Baseline baseline;
    for (const BaselineEntry& entry : entries) {
        ++baseline.m_linesRead;
        Group& group = baseline.m_groups[{entry.responseCount, entry.alternativeCount}];
        for (int s = 0; s < kComparedScoreCount; ++s) group.values[s].push_back(entry.values[s]);
    }
    baseline.finish();
    return baseline;
}

std::optional<BaselineComparison> Baseline::compare(const SharedState& state) const {
    return compare(state.ResponseCount, state.AlternativeCount, ComparedValuesOf(state));
}

std::optional<BaselineComparison> Baseline::compare(int responseCount, int alternativeCount,
                                                    const ComparedValues& values) const {
    const auto found = m_groups.find({responseCount, alternativeCount});
    if (found == m_groups.end()) return std::nullopt;
    const Group& group = found->second;
    BaselineComparison comparison;
    comparison.count = group.scores[0].count();
    for (int s = 0; s < kComparedScoreCount; ++s) {
        comparison.percentile[s] = group.scores[s].percentile(values[s]);
        comparison.zScore[s] = group.scores[s].zScore(values[s]);
    }
    return comparison;
}

const ScoreDistribution* Baseline::distribution(int responseCount, int alternativeCount,
                                                int score) const {
    const auto found = m_groups.find({responseCount, alternativeCount});
    if (found == m_groups.end() || score < 0 || score >= kComparedScoreCount) return nullptr;
    return &found->second.scores[static_cast<std::size_t>(score)];
}

std::string NoBaselineLineText(int responseCount, int alternativeCount, const std::string& file) {
    return "no baseline line with N = " + std::to_string(responseCount) +
           " and k = " + std::to_string(alternativeCount) + " in " + file;
}

std::string SkippedLinesText(const Baseline& baseline, const std::string& file) {
    const long skipped = baseline.skippedLines();
    if (skipped == 0) return "";
    std::string text =
        file + ": skipped " + std::to_string(skipped) +
        (skipped == 1 ? " line that is not a results line" : " lines that are not results lines");
    const long overLong = baseline.overLongLines();
    const std::string readPast = " longer than any results line, read past without being kept)";
    if (overLong == skipped) {
        text += (skipped == 1 ? std::string(" (it is") : std::string(" (all")) + readPast;
    } else if (overLong > 0) {
        text += " (" + std::to_string(overLong) + " of them" + readPast;
    }
    return text;
}

std::string BaselineJsonMembers(const BaselineComparison& comparison) {
    // The scores before phi by their own keys, then the six phi orders as one array. Texts are
    // appended piece by piece: GCC 12 warns falsely about a literal joined to a temporary.
    constexpr int kFirstPhi = kComparedScoreCount - (kMaxPhiOrder - 1);
    std::string out = "\"BaselineCount\":";
    out += std::to_string(comparison.count);
    auto object = [&](const char* name, auto text) {
        out += ",\"";
        out += name;
        out += "\":{";
        for (int s = 0; s < kFirstPhi; ++s) {
            out += s > 0 ? ",\"" : "\"";
            out += ComparedScores()[s].jsonName;
            out += "\":";
            out += text(s);
        }
        out += ",\"PhiIndex\":[";
        for (int s = kFirstPhi; s < kComparedScoreCount; ++s) {
            if (s > kFirstPhi) out += ',';
            out += text(s);
        }
        out += "]}";
    };
    object("Percentile", [&](int s) { return ShortestDoubleText(comparison.percentile[s]); });
    object("ZScore", [&](int s) { return optionalText(comparison.zScore[s], "null"); });
    return out;
}

std::vector<std::string> BaselineColumnNames() {
    std::vector<std::string> names = {"BaselineCount"};
    for (const ComparedScore& score : ComparedScores()) {
        names.push_back(std::string(score.csvName) + "_pct");
        names.push_back(std::string(score.csvName) + "_z");
    }
    return names;
}

std::string BaselineCsvHeader() {
    std::string columns;
    for (const std::string& name : BaselineColumnNames()) columns += "," + name;
    return columns;
}

std::string BaselineCsvColumns(const BaselineComparison& comparison) {
    std::string columns = ",";
    columns += std::to_string(comparison.count);
    for (int s = 0; s < kComparedScoreCount; ++s) {
        columns += ',';
        columns += ShortestDoubleText(comparison.percentile[s]);
        columns += ',';
        columns += optionalText(comparison.zScore[s], "");
    }
    return columns;
}

std::string BaselineTextSummary(const SharedState& state, const std::string& file,
                                const BaselineComparison& comparison) {
    const MeasureResults& r = state.Results;
    std::string out = file + "\n";
    auto row = [&](const char* label, std::string value) {
        std::string name = label;
        name.resize(28, ' ');
        out += "  " + name + value + "\n";
    };
    // A compared score (its index in results-line order) with its percentile and z columns.
    auto compared = [&](int score, const char* label, std::string value) {
        std::string pct = fixedText(comparison.percentile[score], 1);
        std::string z = comparison.zScore[score] ? fixedText(*comparison.zScore[score], 2) : "";
        value.resize(std::max<std::size_t>(value.size(), 14), ' ');
        pct.insert(0, pct.size() < 7 ? 7 - pct.size() : 0, ' ');
        if (!z.empty()) z.insert(0, z.size() < 8 ? 8 - z.size() : 0, ' ');
        row(label, value + pct + z);
    };
    row("Responses (N)", IntegerText(state.ResponseCount));
    row("Alternatives (k)", IntegerText(state.AlternativeCount));
    row("Baseline lines", IntegerText(comparison.count));
    row("", "score             pct       z");
    compared(0, "Redundancy R", FormatPattern(r.Redundancy, 4) + " %");
    compared(1, "RNG", FormatPattern(r.RngIndex, 4));
    compared(3, "RNG2", FormatPattern(r.Rng2Index, 4));
    compared(2, "Null score quotient NSQ", FormatPattern(r.NullScoreQuotient, 4) + " %");
    compared(6, "Coupon",
             r.CouponScore == 0 ? IntegerText(state.ResponseCount) + " +"
                                : FormatPattern(r.CouponScore, 2));
    compared(4, "Turning point index TPI", FormatPattern(r.TurningPointIndex, 4) + " %");
    compared(5, "Runs", FormatPattern(r.RunsScore, 4));
    compared(7, "Adjacency ascending", FormatPattern(r.AdjacencyAscending, 2) + " %");
    compared(8, "Adjacency descending", FormatPattern(r.AdjacencyDescending, 2) + " %");
    compared(9, "Adjacency combined",
             FormatPattern(r.AdjacencyAscending + r.AdjacencyDescending, 2) + " %");
    compared(10, "Repetition gap mean", FormatPattern(r.RepetitionGapMean, 2));
    compared(11, "Repetition gap median", FormatPattern(r.RepetitionGapMedian, 1));
    std::string modes;
    for (int i = 1; i <= r.RepetitionGapModeCount; ++i)
        modes += (i > 1 ? ", " : "") + FloatText(r.RepetitionGapModes[i]);
    row("Repetition gap mode(s)", modes.empty() ? "0" : modes);
    for (int order = 2; order <= kMaxPhiOrder; ++order) {
        const std::string label = "Phi index, order " + std::to_string(order);
        compared(10 + order, label.c_str(), FormatPattern(r.PhiIndex[order], 2));
    }
    return out;
}

}  // namespace sequora

#include "api/Analysis.h"

#include "api/Requests.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "api/ScoreStream.h"
#include "api/Scoring.h"
#include "core/FloatChars.h"
#include "core/NumberText.h"
#include "files/ResultsLine.h"
#include "run/OrderedWork.h"

namespace sequora {

RandomSetStream::RandomSetStream(int alternativeCount, int size, std::optional<std::uint64_t> seed)
    : m_source(seed ? PseudoRandomSource(*seed) : PseudoRandomSource()), m_size(size) {
    // As RandomSets draws: the drawn set's own record, the responses' texts left out.
    m_state.AlternativeCount = static_cast<std::int16_t>(alternativeCount);
}

const std::vector<std::int16_t>& RandomSetStream::next() {
    DrawRandomSet(m_state, m_size, m_source, m_display, m_drawn, false);
    m_set.assign(m_drawn.from.begin() + 1, m_drawn.from.begin() + 1 + m_drawn.count);
    return m_set;
}

const std::array<AnalysisIndex, kAnalysisRowCount>& AnalysisIndices() {
    static const std::array<AnalysisIndex, kAnalysisRowCount> indices = [] {
        std::array<AnalysisIndex, kAnalysisRowCount> out{};
        auto row = [](const std::string& name, bool withMeaning) {
            const ScoreEntry* entry = FindScore(name);
            // The window shows what the extended indices count; the classic scores are known
            // by their names.
            return AnalysisIndex{entry->name, entry->title, withMeaning ? entry->meaning : "",
                                 entry->lessRandom, entry->windowDecimals};
        };
        for (int s = 0; s < kComparedScoreCount; ++s)
            out[static_cast<std::size_t>(s)] = row(ComparedScores()[s].csvName, false);
        for (int e = 0; e < kExtendedIndexCount; ++e)
            out[static_cast<std::size_t>(kComparedScoreCount + e)] =
                row(ExtendedColumnNames()[static_cast<std::size_t>(e)], true);
        return out;
    }();
    return indices;
}

std::string ExtendedEmptyReason(int index, int responseCount, int alternativeCount) {
    const int n = responseCount;
    switch (index) {
        case 6:
            return n <= 1 ? "N < 2" : "";
        case 7:
            return n <= 2 ? "N < 3" : "";
        case 8:
            return n <= 3 ? "N < 4" : "";
        case 9:
            return n <= 1 ? "N < 2" : "";
        case 10:
            return n < 1 ? "N < 1" : "";
        case 11:
            return n < 2 ? "N < 2" : "";
        case 12:
            return n < 3 ? "N < 3" : "";
        case 13:
            return n < alternativeCount * alternativeCount ? "N < k x k" : "";
        default:
            return "";
    }
}

namespace {

std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A whole number written in full with digits only, or nothing.
template <class Number>
std::optional<Number> wholeNumber(std::string_view text) {
    text = withoutBlanks(text);
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Message errorMessage(std::string text) { return {std::move(text), "Error", MessageIcon::Warning}; }

}  // namespace

BaselineDrawCheck CheckBaselineDrawRequest(std::string_view setsText, std::string_view seedText) {
    BaselineDrawCheck check;
    const std::optional<long> sets = wholeNumber<long>(setsText);
    if (!sets || *sets < kMinBaselineSets || *sets > kMaxBaselineSets) {
        check.message = errorMessage("The number of random sets must be a whole number from " +
                                     std::to_string(kMinBaselineSets) + " to " +
                                     std::to_string(kMaxBaselineSets));
        return check;
    }
    check.request.sets = static_cast<int>(*sets);
    if (!withoutBlanks(seedText).empty()) {
        const std::optional<std::uint64_t> seed = ReadSeed(withoutBlanks(seedText)).seed;
        if (!seed) {
            check.message = errorMessage("The seed must be empty or a whole number from 0 to " +
                                         std::to_string(std::numeric_limits<std::uint64_t>::max()));
            return check;
        }
        check.request.seed = *seed;
    }
    return check;
}

DrawnBaseline DrawBaseline(const std::vector<std::string>& alternatives, int responseCount,
                           const BaselineDrawRequest& request, char decimalMark,
                           const std::function<void(int setsDone)>& setsDone,
                           const std::atomic<bool>& stop) {
    DrawnBaseline drawn;
    drawn.responseCount = responseCount;
    drawn.alternativeCount = static_cast<int>(alternatives.size());
    drawn.scores.reserve(static_cast<std::size_t>(request.sets));
    for (auto& values : drawn.extended) values.reserve(static_cast<std::size_t>(request.sets));
    CalculationScope scope;
    scope.preferredLists = false;  // the results line and the comparison do not have them

    struct Slot {
        std::vector<std::int16_t> codes;
        ComparedValues values{};
        std::string line;
        ExtendedValues extended;
    };
    RandomSetStream stream(drawn.alternativeCount, responseCount, request.seed);
    int prepared = 0;
    const auto stopped = [&] { return stop.load(std::memory_order_relaxed); };

    ScoreSteps<Slot> steps;
    steps.prepare = [&](Slot& slot) {
        if (prepared >= request.sets || stopped()) return false;
        slot.codes = stream.next();
        ++prepared;
        return true;
    };
    steps.score = [&](SequenceScorer& scorer, Slot& slot) {
        std::optional<Refusal> refusal = scorer.scoreCodes(slot.codes, scope);
        if (refusal) return refusal;
        const SharedState& state = scorer.state();
        slot.values = ComparedValuesOf(state);
        slot.line = BuildResultsLine(state, decimalMark);
        slot.extended = ExtendedColumnValues(scorer.extended());
        return refusal;
    };
    steps.finish = [&](Slot& slot, const std::optional<Refusal>& refusal) {
        if (stopped()) return false;
        if (refusal) {
            drawn.refusal = Message{refusal->text, "Error", MessageIcon::Warning};
            return false;
        }
        drawn.scores.push_back({responseCount, drawn.alternativeCount, slot.values});
        // The lines of a long draw are hundreds of megabytes: reserved once from the first line
        // (and a little more, lines differ by a few bytes), not doubled as they grow.
        if (drawn.lines.empty())
            drawn.lines.reserve((slot.line.size() + 8) * static_cast<std::size_t>(request.sets));
        drawn.lines += slot.line;
        for (int i = 0; i < kExtendedIndexCount; ++i)
            if (slot.extended[i]) drawn.extended[i].push_back(*slot.extended[i]);
        ++drawn.setsScored;
        if (setsDone) setsDone(drawn.setsScored);
        return true;
    };
    ScoreInOrder(alternatives, SequenceScorer::Rule::Window, WorkerCount(request.jobs), steps);
    drawn.stopped = !drawn.refusal && drawn.setsScored < request.sets;
    return drawn;
}

namespace {

// The rows of the results line's scores: the --baseline comparison itself, and the distribution
// behind it for the mean, the deviation and the histogram.
void fillScoreRows(BaselineComparisonTable& table, const SharedState& state,
                   const Baseline& baseline) {
    const ComparedValues values = ComparedValuesOf(state);
    const std::optional<BaselineComparison> comparison =
        baseline.compare(state.ResponseCount, state.AlternativeCount, values);
    table.baselineCount = comparison ? comparison->count : 0;
    if (comparison) table.overallPercent = comparison->overallPercent;
    for (int s = 0; s < kComparedScoreCount; ++s) {
        ComparisonRow& row = table.rows[s];
        row.value = values[s];
        if (const ScoreDistribution* d =
                baseline.distribution(state.ResponseCount, state.AlternativeCount, s))
            row.baseline = *d;
        if (comparison) {
            row.percentile = comparison->percentile[s];
            row.zScore = comparison->zScore[s];
        }
    }
}

void fillExtendedValues(BaselineComparisonTable& table, const SharedState& state,
                        const ExtendedIndices& extended) {
    const ExtendedValues values = ExtendedColumnValues(extended);
    for (int i = 0; i < kExtendedIndexCount; ++i) {
        ComparisonRow& row = table.rows[kComparedScoreCount + i];
        row.value = values[i];
        if (!row.value)
            row.emptyReason = ExtendedEmptyReason(i, state.ResponseCount, state.AlternativeCount);
    }
}

BaselineComparisonTable tableOf(const SharedState& state) {
    BaselineComparisonTable table;
    table.responseCount = state.ResponseCount;
    table.alternativeCount = state.AlternativeCount;
    return table;
}

}  // namespace

BaselineComparisonTable CompareWithDrawn(const SharedState& state, const ExtendedIndices& extended,
                                         const DrawnBaseline& drawn) {
    BaselineComparisonTable table = tableOf(state);
    fillScoreRows(table, state, Baseline::FromValues(drawn.scores));
    fillExtendedValues(table, state, extended);
    for (int i = 0; i < kExtendedIndexCount; ++i) {
        ComparisonRow& row = table.rows[kComparedScoreCount + i];
        row.baseline = ScoreDistribution::Of(drawn.extended[i]);
        if (!row.value) continue;
        if (row.baseline.count() == 0) {
            // The random sets of the same N and k have no value where the set itself has one only
            // if they could not be drawn; say so rather than show a percentile of nothing.
            row.emptyReason = "no random set has a value";
            continue;
        }
        row.percentile = row.baseline.percentile(*row.value);
        row.zScore = row.baseline.zScore(*row.value);
    }
    return table;
}

std::optional<BaselineComparisonTable> CompareWithFile(const SharedState& state,
                                                       const ExtendedIndices& extended,
                                                       const Baseline& baseline) {
    if (!baseline.distribution(state.ResponseCount, state.AlternativeCount, 0)) return std::nullopt;
    BaselineComparisonTable table = tableOf(state);
    fillScoreRows(table, state, baseline);
    fillExtendedValues(table, state, extended);
    for (int i = 0; i < kExtendedIndexCount; ++i) {
        ComparisonRow& row = table.rows[kComparedScoreCount + i];
        if (row.value) row.emptyReason = kNotInResultsFile;
    }
    return table;
}

Message NoBaselineLineMessage(int responseCount, int alternativeCount, const std::string& file) {
    std::string text = NoBaselineLineText(responseCount, alternativeCount, file);
    text[0] = 'N';
    return errorMessage(std::move(text));
}

Message BaselineFileMissingMessage() {
    return errorMessage("Choose a baseline results file to load");
}

Message ComparisonExportMessage(const std::optional<std::string>& failure) {
    if (failure) return errorMessage(*failure);
    return {"Comparison saved successfully.", "Success", MessageIcon::Information};
}

bool FarFromChance(const ComparisonRow& row) {
    return row.percentile && (*row.percentile < 2.5 || *row.percentile > 97.5);
}

int FurthestFromChance(const BaselineComparisonTable& table) {
    int furthest = 0;
    double distance = -1;
    for (int i = 0; i < kAnalysisRowCount; ++i) {
        const ComparisonRow& row = table.rows[i];
        if (!row.percentile) continue;
        const double d = std::abs(*row.percentile - 50);
        if (d > distance) {
            distance = d;
            furthest = i;
        }
    }
    return furthest;
}

std::string ComparisonCsv(const BaselineComparisonTable& table) {
    std::string out =
        "Score,Value,BaselineMean,BaselineSD,Percentile,ZScore,LessRandom,BaselineCount\r\n";
    auto number = [&](std::optional<double> value) {
        out += ',';
        if (value) out += ShortestDoubleText(*value);
    };
    for (int i = 0; i < kAnalysisRowCount; ++i) {
        const ComparisonRow& row = table.rows[i];
        const AnalysisIndex& index = AnalysisIndices()[i];
        const bool hasBaseline = row.baseline.count() > 0;
        out += index.csvName;
        number(row.value);
        number(hasBaseline ? std::optional<double>(row.baseline.mean) : std::nullopt);
        number(row.baseline.count() > 1 ? std::optional<double>(row.baseline.deviation)
                                        : std::nullopt);
        number(row.percentile);
        number(row.zScore);
        out += ',';
        out += LessRandomText(index.lessRandom);
        out += ',';
        out += std::to_string(row.baseline.count());
        out += "\r\n";
    }
    return out;
}

std::string FixedText(std::optional<double> value, int decimals, char decimalMark) {
    if (!value) return "";
    // Half away from zero, as the results line rounds (to_chars alone would round a tie to
    // even: 0.125, exactly representable, would become 0.12).
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(*value * scale) / scale;
    if (rounded == 0) rounded = 0;  // no "-0.00"
    char buffer[kFloatCharsRoom];
    std::string text(buffer, FixedChars(buffer, buffer + sizeof buffer, rounded, decimals));
    if (decimalMark != '.') std::replace(text.begin(), text.end(), '.', decimalMark);
    return text;
}

namespace {

// The step 10^-p (p = 0..6) that every value is a whole multiple of, or 0 when there is none.
double gridStep(const std::vector<double>& values, double marked) {
    for (int p = 0; p <= 6; ++p) {
        const double scale = std::pow(10.0, p);
        auto onGrid = [scale](double v) {
            const double x = v * scale;
            return std::abs(x - std::round(x)) < 1e-6 * std::max(1.0, std::abs(x));
        };
        if (onGrid(marked) && std::all_of(values.begin(), values.end(), onGrid)) return 1 / scale;
    }
    return 0;
}

// The smallest 1, 2 or 5 times a power of ten that is not below `width`.
double niceWidth(double width) {
    const double power = std::pow(10.0, std::floor(std::log10(width)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= width * (1 - 1e-12)) return factor * power;
    return 10 * power;
}

}  // namespace

Histogram HistogramOf(const ScoreDistribution& baseline, double marked) {
    Histogram histogram;
    const std::vector<double>& values = baseline.sorted;
    const double low = values.empty() ? marked : std::min(values.front(), marked);
    const double high = values.empty() ? marked : std::max(values.back(), marked);
    const double step = gridStep(values, marked);
    const double n = static_cast<double>(std::max<std::size_t>(values.size(), 1));
    const int target = std::clamp(static_cast<int>(std::lround(2 * std::cbrt(n))), 5, 60);
    double width = high > low ? niceWidth((high - low) / target) : (step > 0 ? step : 1);
    if (step > 0) width = std::max(width, step);
    // Values that lie on a step lie half a step inside their bin: no rounding decides the bin.
    const double shift = step > 0 ? step / 2 : 0;
    histogram.width = width;
    histogram.first = std::floor((low + shift) / width) * width - shift;
    const int bins = static_cast<int>(std::floor((high - histogram.first) / width)) + 1;
    histogram.counts.assign(static_cast<std::size_t>(std::max(bins, 1)), 0);
    const int last = static_cast<int>(histogram.counts.size()) - 1;
    for (double v : values) {
        const int bin = static_cast<int>(std::floor((v - histogram.first) / width));
        ++histogram.counts[static_cast<std::size_t>(std::clamp(bin, 0, last))];
    }
    histogram.markedPoint = 0.5 + (marked - histogram.first) / width;
    histogram.labelStart = histogram.first + shift;
    histogram.labelDecimals = std::max(0, static_cast<int>(-std::floor(std::log10(width) + 1e-9)));
    return histogram;
}

}  // namespace sequora

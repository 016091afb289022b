#include "api/Analysis.h"

#include "api/Requests.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include "api/ScoreStream.h"
#include "api/Scoring.h"
#include "core/FloatChars.h"
#include "core/NumberText.h"
#include "files/CsvField.h"
#include "files/ResultsLine.h"
#include "run/OrderedWork.h"

namespace sequora {

// Without a seed the source is default-constructed, so only a given seed makes the sequence of
// sets repeatable. The count is narrowed to 16 bits, which the expected range of 2 to 150 fits.
RandomSetStream::RandomSetStream(int alternativeCount, int size, std::optional<std::uint64_t> seed)
    : m_source(seed ? PseudoRandomSource(*seed) : PseudoRandomSource()), m_size(size) {
    // As RandomSets draws: the drawn set's own record, the responses' texts left out.
    m_state.AlternativeCount = static_cast<std::int16_t>(alternativeCount);
}

// Calls must not overlap and their order matters: each draws on from where m_source stands and
// rewrites m_set, to which the result refers.
const std::vector<std::int16_t>& RandomSetStream::next() {
    DrawRandomSet(m_state, m_size, m_source, m_display, m_drawn, false);
    // The drawn responses start at element 1 of `from`, so the copy skips element 0 and m_set is
    // 0-based.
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

int AnalysisRow(std::string_view csvName) {
    const std::array<AnalysisIndex, kAnalysisRowCount>& indices = AnalysisIndices();
    for (int row = 0; row < kAnalysisRowCount; ++row)
        if (csvName == indices[static_cast<std::size_t>(row)].csvName) return row;
    return -1;
}

std::string ExtendedEmptyReason(int index, int responseCount, int alternativeCount) {
    if (index < 0 || index >= kExtendedIndexCount) return "";
    const std::string& name = ExtendedColumnNames()[static_cast<std::size_t>(index)];
    const int n = responseCount;
    // The fewest responses each index needs; the others have a value for every set.
    struct Need {
        const char* name;
        int fewest;
        const char* reason;
    };
    static constexpr Need kNeeds[] = {
        {"Autocorrelation1", 2, "N < 2"}, {"Autocorrelation2", 3, "N < 3"},
        {"Autocorrelation3", 4, "N < 4"}, {"MaxAutocorrelation", 2, "N < 2"},
        {"BlockEntropy1", 1, "N < 1"},    {"BlockEntropy2", 2, "N < 2"},
        {"BlockEntropy3", 3, "N < 3"},
    };
    for (const Need& need : kNeeds)
        if (name == need.name) return n < need.fewest ? need.reason : "";
    if (name == "RegularityIndex")
        return n < alternativeCount * alternativeCount ? "N < k x k" : "";
    return "";
}

namespace {

// Strips spaces only; a tab or a line break stays and makes the number check fail. The result is a
// view into the caller's text.
std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A whole number written in full with digits only, or nothing.
template <class Number>
std::optional<Number> wholeNumber(std::string_view text) {
    text = withoutBlanks(text);
    // The first character must be a digit because from_chars accepts a minus for signed types;
    // "-5" and "+5" both end here.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12a" parses as 12 and is refused
    // only by the end test. A number too large for the type, such as 18446744073709551616 for the
    // seed, is refused through ec.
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

std::uint64_t SeedFromClock() {
    static std::atomic<std::uint64_t> counter{0};
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto steady =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // SplitMix64's finaliser: nearby clock readings give seeds far apart.
    std::uint64_t z = ticks ^ (steady << 32 | steady >> 32) ^ (++counter * 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

namespace {

// The compared scores of `r` as MeasureResults stores them, in the order of ComparedScores().
std::array<float, kComparedScoreCount> storedComparedScores(const MeasureResults& r) {
    std::array<float, kComparedScoreCount> stored = {
        r.Redundancy,          r.RngIndex,
        r.NullScoreQuotient,   r.Rng2Index,
        r.TurningPointIndex,   r.RunsScore,
        r.CouponScore,         r.AdjacencyAscending,
        r.AdjacencyDescending, r.AdjacencyAscending + r.AdjacencyDescending,
        r.RepetitionGapMean,   r.RepetitionGapMedian};
    for (int order = 2; order <= kMaxPhiOrder; ++order) stored[10 + order] = r.PhiIndex[order];
    return stored;
}

// The sets of a seeded draw, scored in order on `jobs` threads: `keep` takes each scored set's
// scorer on a worker, into the slot's `Kept`, and `take` each slot on the calling thread in
// drawn order. Gives the number of sets taken; a refusal stops the draw and is set in `refusal`.
template <class Kept>
int drawScored(const std::vector<std::string>& alternatives, int responseCount, int sets,
               std::uint64_t seed, int jobs, const std::atomic<bool>* stop,
               const std::function<void(const SequenceScorer&, Kept&)>& keep,
               const std::function<void(Kept&)>& take,
               const std::function<void(int setsDone)>& setsDone, std::optional<Message>& refusal) {
    CalculationScope scope;
    scope.preferredLists = false;  // the results line and the comparison do not have them
    struct Slot {
        std::vector<std::int16_t> codes;
        Kept kept;
    };
    RandomSetStream stream(static_cast<int>(alternatives.size()), responseCount, seed);
    int prepared = 0;
    int taken = 0;
    const auto stopped = [&] { return stop && stop->load(std::memory_order_relaxed); };

    ScoreSteps<Slot> steps;
    steps.prepare = [&](Slot& slot) {
        if (prepared >= sets || stopped()) return false;
        slot.codes = stream.next();
        ++prepared;
        return true;
    };
    steps.score = [&](SequenceScorer& scorer, Slot& slot) {
        std::optional<Refusal> refused = scorer.scoreCodes(slot.codes, scope);
        if (!refused) keep(scorer, slot.kept);
        return refused;
    };
    steps.finish = [&](Slot& slot, const std::optional<Refusal>& refused) {
        if (stopped()) return false;
        if (refused) {
            refusal = Message{refused->text, "Error", MessageIcon::Warning};
            return false;
        }
        take(slot.kept);
        ++taken;
        if (setsDone) setsDone(taken);
        return true;
    };
    ScoreInOrder(alternatives, SequenceScorer::Rule::Window, WorkerCount(jobs), steps);
    return taken;
}

}  // namespace

ComparedValues DrawnBaseline::comparedValuesAt(int set) const {
    std::array<float, kComparedScoreCount> stored{};
    for (int s = 0; s < kComparedScoreCount; ++s)
        stored[static_cast<std::size_t>(s)] =
            scores[static_cast<std::size_t>(s)][static_cast<std::size_t>(set)];
    return ComparedValuesOfScores(stored);
}

DrawnBaseline DrawBaseline(const std::vector<std::string>& alternatives, int responseCount,
                           const BaselineDrawRequest& request,
                           const std::function<void(int setsDone)>& setsDone,
                           const std::atomic<bool>& stop) {
    DrawnBaseline drawn;
    drawn.responseCount = responseCount;
    drawn.alternativeCount = static_cast<int>(alternatives.size());
    drawn.seedFromClock = !request.seed;
    drawn.seed = request.seed ? *request.seed : SeedFromClock();
    const std::size_t sets = static_cast<std::size_t>(std::max(request.sets, 0));
    for (auto& column : drawn.scores) column.reserve(sets);
    for (auto& values : drawn.extended) values.reserve(sets);

    struct Kept {
        std::array<float, kComparedScoreCount> scores{};
        ExtendedValues extended;
    };
    drawn.setsScored = drawScored<Kept>(
        alternatives, responseCount, request.sets, drawn.seed, request.jobs, &stop,
        [](const SequenceScorer& scorer, Kept& kept) {
            kept.scores = storedComparedScores(scorer.state().Results);
            kept.extended = ExtendedColumnValues(scorer.extended());
        },
        [&](Kept& kept) {
            for (int s = 0; s < kComparedScoreCount; ++s)
                drawn.scores[static_cast<std::size_t>(s)].push_back(
                    kept.scores[static_cast<std::size_t>(s)]);
            for (int i = 0; i < kExtendedIndexCount; ++i)
                if (kept.extended[i]) drawn.extended[i].push_back(*kept.extended[i]);
        },
        setsDone, drawn.refusal);
    drawn.stopped = !drawn.refusal && drawn.setsScored < request.sets;
    return drawn;
}

std::string DrawnBaselineLines(const std::vector<std::string>& alternatives,
                               const DrawnBaseline& drawn, char decimalMark, int jobs,
                               const std::function<void(int setsDone)>& setsDone,
                               const std::atomic<bool>* stop) {
    std::string lines;
    std::optional<Message> refusal;
    drawScored<std::string>(
        alternatives, drawn.responseCount, drawn.setsScored, drawn.seed, jobs, stop,
        [decimalMark](const SequenceScorer& scorer, std::string& line) {
            line = BuildResultsLine(scorer.state(), decimalMark);
        },
        [&](std::string& line) {
            // Reserved once from the first line (and a little more: lines differ by a few
            // bytes), not doubled as they grow.
            if (lines.empty())
                lines.reserve((line.size() + 8) * static_cast<std::size_t>(drawn.setsScored));
            lines += line;
        },
        setsDone, refusal);
    return lines;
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
            if (comparison->adjustedPercent)
                row.adjustedPercent = (*comparison->adjustedPercent)[s];
        }
    }
}

// Sets value and reason only. Both comparisons call it before their own loop, which reads
// row.value and may replace the reason.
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
    fillScoreRows(table, state,
                  Baseline::FromValues(
                      static_cast<std::size_t>(drawn.setsScored),
                      [&](std::size_t set, BaselineEntry& entry) {
                          entry.responseCount = drawn.responseCount;
                          entry.alternativeCount = drawn.alternativeCount;
                          entry.values = drawn.comparedValuesAt(static_cast<int>(set));
                      },
                      /*stepDown=*/true));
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
    // Score 0 can stand for all of them, because a group holds a distribution for each compared
    // score.
    if (!baseline.distribution(state.ResponseCount, state.AlternativeCount, 0)) return std::nullopt;
    BaselineComparisonTable table = tableOf(state);
    fillScoreRows(table, state, baseline);
    fillExtendedValues(table, state, extended);
    for (int i = 0; i < kExtendedIndexCount; ++i) {
        ComparisonRow& row = table.rows[kComparedScoreCount + i];
        // A row without a value keeps its own reason, such as "N < 2", which explains more than
        // the kind of baseline does.
        if (row.value) row.emptyReason = kNotInResultsFile;
    }
    return table;
}

Message NoBaselineLineMessage(int responseCount, int alternativeCount, const std::string& file) {
    std::string text = NoBaselineLineText(responseCount, alternativeCount, file);
    // Turns the opening "no" into "No"; this relies on NoBaselineLineText starting with that
    // letter.
    text[0] = 'N';
    return errorMessage(std::move(text));
}

Message BaselineFileMissingMessage() {
    return errorMessage("Choose a baseline results file to load");
}

// An empty `failure` means success; a present one is shown word for word.
Message ComparisonExportMessage(const std::optional<std::string>& failure) {
    if (failure) return errorMessage(*failure);
    return {"Comparison saved successfully.", "Success", MessageIcon::Information};
}

bool FarFromChance(const ComparisonRow& row) {
    // Both limits are exclusive: 2.5 and 97.5 themselves are not far. A row without a percentile
    // is not far either.
    return row.percentile && (*row.percentile < 2.5 || *row.percentile > 97.5);
}

int FurthestFromChance(const BaselineComparisonTable& table) {
    int furthest = 0;
    // Starts below every real distance, so a percentile of exactly 50, at distance 0, still beats
    // rows that have none.
    double distance = -1;
    for (int i = 0; i < kAnalysisRowCount; ++i) {
        const ComparisonRow& row = table.rows[i];
        if (!row.percentile) continue;
        const double d = std::abs(*row.percentile - 50);
        // A strict comparison keeps the first of equals: with percentiles 1 and 99, both 49 away,
        // the earlier row wins.
        if (d > distance) {
            distance = d;
            furthest = i;
        }
    }
    return furthest;
}

std::string ComparisonCsv(const BaselineComparisonTable& table, const ComparedSetName& set) {
    std::string out =
        "Score,Value,BaselineMean,BaselineSD,Percentile,ZScore,LessRandom,BaselineCount,Set,N,K,"
        "Calculated,AdjustedPercent,OverallPercent\r\n";
    auto number = [&](std::optional<double> value) {
        out += ',';
        if (value) out += ShortestDoubleText(*value);
    };
    std::string setColumns = ",";
    setColumns += CsvField(set.name);
    setColumns += ',';
    setColumns += std::to_string(table.responseCount);
    setColumns += ',';
    setColumns += std::to_string(table.alternativeCount);
    setColumns += ',';
    setColumns += CsvField(set.calculated);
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
        out += setColumns;
        number(row.adjustedPercent);
        number(table.overallPercent);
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
    // Goes from coarse to fine, so the first hit is the largest step that fits. For 1.25 and 3.5
    // the scales 1 and 10 fail on 1.25, and 100 gives 125 and 350, hence 0.01.
    for (int p = 0; p <= 6; ++p) {
        const double scale = std::pow(10.0, p);
        auto onGrid = [scale](double v) {
            const double x = v * scale;
            // The tolerance absorbs binary rounding, as in 0.07 x 100, and grows with the size of
            // the number.
            return std::abs(x - std::round(x)) < 1e-6 * std::max(1.0, std::abs(x));
        };
        // With an empty baseline all_of holds, and the marked value alone decides the step.
        if (onGrid(marked) && std::all_of(values.begin(), values.end(), onGrid)) return 1 / scale;
    }
    return 0;
}

// The smallest 1, 2 or 5 times a power of ten that is not below `width`.
double niceWidth(double width) {
    // Needs a width above 0, as the logarithm has no finite value otherwise. For 0.37 the power is
    // 0.1, and the factors 1 and 2 fall short, so the result is 0.5.
    const double power = std::pow(10.0, std::floor(std::log10(width)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= width * (1 - 1e-12)) return factor * power;
    return 10 * power;
}

// The evenly spaced points that every value lies on (within a quarter of their spacing, which
// leaves room for the rounding of a results line's field): origin + i x step for i from first
// to last. The origin is 0 where the points pass through it (a count, a percentage of a count:
// 100 x c / (N - 1)), else the smallest value. None where the values take one value only, or
// lie on no such points of at most kMostLatticePoints.
struct Lattice {
    double origin = 0;
    double step = 1;
    long long first = 0;
    long long last = 0;
};
constexpr double kMostLatticePoints = 200000;

std::optional<Lattice> latticeOf(const std::vector<double>& sorted, double marked) {
    std::vector<double> distinct;
    bool markedIn = false;
    auto add = [&](double v) {
        if (distinct.empty() || v != distinct.back()) distinct.push_back(v);
    };
    for (double v : sorted) {
        if (!markedIn && marked <= v) {
            add(marked);
            markedIn = true;
        }
        add(v);
    }
    if (!markedIn) add(marked);
    if (distinct.size() < 2 || !std::isfinite(distinct.front()) || !std::isfinite(distinct.back()))
        return std::nullopt;
    double smallestGap = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < distinct.size(); ++i)
        smallestGap = std::min(smallestGap, distinct[i] - distinct[i - 1]);
    const double range = distinct.back() - distinct.front();
    const double steps = std::round(range / smallestGap);
    if (!(steps >= 1) || steps > kMostLatticePoints) return std::nullopt;
    Lattice lattice;
    lattice.step = range / steps;
    auto allOn = [&](double origin) {
        return std::all_of(distinct.begin(), distinct.end(), [&](double v) {
            const double x = (v - origin) / lattice.step;
            return std::abs(x - std::round(x)) <= 0.25;
        });
    };
    if (!allOn(distinct.front())) return std::nullopt;
    lattice.origin = allOn(0) && std::abs(distinct.front()) / lattice.step < kMostLatticePoints
                         ? 0
                         : distinct.front();
    lattice.first = std::llround((distinct.front() - lattice.origin) / lattice.step);
    lattice.last = std::llround((distinct.back() - lattice.origin) / lattice.step);
    return lattice;
}

long long floorDivide(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

Histogram HistogramOf(const ScoreDistribution& baseline, double marked) {
    Histogram histogram;
    const std::vector<double>& values = baseline.sorted;
    const double n = static_cast<double>(std::max<std::size_t>(values.size(), 1));
    const int target = std::clamp(static_cast<int>(std::lround(2 * std::cbrt(n))), 5, 60);
    if (const std::optional<Lattice> lattice = latticeOf(values, marked)) {
        // Values on evenly spaced points (counts, and scores made of counts): one bar per point
        // where they are at most 60, else a whole number of points per bar (1, 2 or 5 times a
        // power of ten, bars starting at a multiple of it), so that no bar is left empty between
        // two full ones for want of a point inside it.
        long long per = 1;
        auto bars = [&](long long m) {
            return floorDivide(lattice->last, m) - floorDivide(lattice->first, m) + 1;
        };
        if (lattice->last - lattice->first + 1 > 60)
            for (long long scale = 1; bars(per) > target; scale *= 10)
                for (long long m : {1LL, 2LL, 5LL})
                    if (bars(per = m * scale) <= target) break;
        const long long start = floorDivide(lattice->first, per) * per;
        histogram.width = static_cast<double>(per) * lattice->step;
        histogram.labelStart = lattice->origin + static_cast<double>(start) * lattice->step;
        histogram.first = histogram.labelStart - lattice->step / 2;
        histogram.counts.assign(static_cast<std::size_t>(bars(per)), 0);
        const int last = static_cast<int>(histogram.counts.size()) - 1;
        for (double v : values) {
            const int bin = static_cast<int>(std::floor((v - histogram.first) / histogram.width));
            ++histogram.counts[static_cast<std::size_t>(std::clamp(bin, 0, last))];
        }
        histogram.markedPoint = 0.5 + (marked - histogram.first) / histogram.width;
        histogram.labelDecimals =
            std::max(0, static_cast<int>(-std::floor(std::log10(histogram.width) + 1e-9)));
        return histogram;
    }
    const double low = values.empty() ? marked : std::min(values.front(), marked);
    const double high = values.empty() ? marked : std::max(values.back(), marked);
    const double step = gridStep(values, marked);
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

DrawnRows DrawBaselineRows(const std::vector<std::string>& alternatives, int responseCount,
                           const BaselineDrawRequest& request, bool extended, int every,
                           const std::function<void(int setsDone)>& setsDone,
                           const std::atomic<bool>& stop) {
    DrawnRows drawn;
    const int alternativeCount = static_cast<int>(alternatives.size());
    const std::size_t columns = DoorColumnNames(extended).size();
    // A long request grows as it is drawn, never reserved whole: a draw of two billion sets
    // ends by an interrupt long before its memory would be needed.
    drawn.rows.reserve(columns * static_cast<std::size_t>(std::min(request.sets, 1 << 16)));
    CalculationScope scope;
    scope.preferredLists = false;

    // DrawBaseline's draw, step by step: the same stream, checks and measures.
    struct Slot {
        std::vector<std::int16_t> codes;
        std::vector<double> row;
    };
    RandomSetStream stream(alternativeCount, responseCount, request.seed);
    int prepared = 0;
    const auto stopped = [&] { return stop.load(std::memory_order_relaxed); };
    using Clock = std::chrono::steady_clock;
    Clock::time_point told = Clock::now();
    const auto interval = std::chrono::milliseconds(std::max(every, 0));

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
        if (extended) {
            const ExtendedIndices indices = scorer.extended();
            slot.row = DoorRow(scorer.state(), &indices);
        } else {
            slot.row = DoorRow(scorer.state(), nullptr);
        }
        return refusal;
    };
    steps.finish = [&](Slot& slot, const std::optional<Refusal>& refusal) {
        if (stopped()) return false;
        if (refusal) {
            drawn.refusal = Message{refusal->text, "Error", MessageIcon::Warning};
            return false;
        }
        drawn.rows.insert(drawn.rows.end(), slot.row.begin(), slot.row.end());
        ++drawn.setsScored;
        if (setsDone) {
            const Clock::time_point now = Clock::now();
            if (now - told >= interval || drawn.setsScored == request.sets) {
                told = now;
                setsDone(drawn.setsScored);
            }
        }
        return true;
    };
    ScoreInOrder(alternatives, SequenceScorer::Rule::Window, WorkerCount(request.jobs), steps);
    drawn.stopped = !drawn.refusal && drawn.setsScored < request.sets;
    return drawn;
}

StoredSet StoredSetOfRow(const double* row, bool extended) {
    // The doors' row: N, k, the single scores with CouponComplete after the coupon, then the
    // extended indices; the compared scores among them by their names.
    static const std::vector<std::string> names = DoorColumnNames(true);
    StoredSet set;
    set.responseCount = static_cast<int>(row[0]);
    set.alternativeCount = static_cast<int>(row[1]);
    const auto column = [](const std::string& name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                        names.begin());
    };
    static const std::size_t complete = column("CouponComplete");
    for (int s = 0; s < kComparedScoreCount; ++s) {
        const std::size_t at = column(ComparedScores()[static_cast<std::size_t>(s)].csvName);
        float value = static_cast<float>(row[at]);
        // A coupon never completed: the state's 0, which the comparison ranks as censored.
        if (s == kComparedCoupon && std::isnan(value) && row[complete] == 0) value = 0;
        set.scores[static_cast<std::size_t>(s)] = value;
    }
    if (extended) {
        const std::size_t first = names.size() - kExtendedIndexCount;
        for (int i = 0; i < kExtendedIndexCount; ++i) {
            const double value = row[first + static_cast<std::size_t>(i)];
            if (!std::isnan(value)) set.extended[static_cast<std::size_t>(i)] = value;
        }
    }
    return set;
}

namespace {

bool anyInfinite(const ExtendedValues& values) {
    return std::any_of(values.begin(), values.end(),
                       [](const std::optional<double>& v) { return v && !std::isfinite(*v); });
}

}  // namespace

StoredBaseline::StoredBaseline(const std::vector<StoredSet>& sets, bool extended)
    : m_extended(extended) {
    std::vector<BaselineEntry> entries;
    entries.reserve(sets.size());
    std::map<std::pair<int, int>, std::array<std::vector<double>, kExtendedIndexCount>> values;
    for (const StoredSet& set : sets) {
        BaselineEntry entry{set.responseCount, set.alternativeCount,
                            ComparedValuesOfScores(set.scores)};
        // An extended index that is no finite number leaves the whole set out, as a compared
        // score does: its entry is made one that FromValues leaves out and counts.
        const bool leftOut = extended && anyInfinite(set.extended);
        if (leftOut) entry.values[0] = std::numeric_limits<double>::quiet_NaN();
        const bool kept = std::all_of(entry.values.begin(), entry.values.end(),
                                      [](double v) { return std::isfinite(v); });
        entries.push_back(entry);
        if (!extended || !kept) continue;
        auto& lists = values[{set.responseCount, set.alternativeCount}];
        for (int i = 0; i < kExtendedIndexCount; ++i)
            if (const auto& value = set.extended[static_cast<std::size_t>(i)])
                lists[static_cast<std::size_t>(i)].push_back(*value);
    }
    m_scores = Baseline::FromValues(entries);
    for (auto& [key, lists] : values)
        for (int i = 0; i < kExtendedIndexCount; ++i)
            m_indices[key][static_cast<std::size_t>(i)] =
                ScoreDistribution::Of(std::move(lists[static_cast<std::size_t>(i)]));
}

StoredBaseline::StoredBaseline(Baseline fromFile) : m_scores(std::move(fromFile)) {}

std::optional<BaselineComparisonTable> StoredBaseline::compare(const StoredSet& set) const {
    const int n = set.responseCount;
    const int k = set.alternativeCount;
    if (!m_scores.distribution(n, k, 0)) return std::nullopt;
    BaselineComparisonTable table;
    table.responseCount = n;
    table.alternativeCount = k;
    // The rows of fillScoreRows, from the stored scores rounded as the line rounds them.
    const ComparedValues values = ComparedValuesOfScores(set.scores);
    const std::optional<BaselineComparison> comparison = m_scores.compare(n, k, values);
    table.baselineCount = comparison ? comparison->count : 0;
    if (comparison) table.overallPercent = comparison->overallPercent;
    for (int s = 0; s < kComparedScoreCount; ++s) {
        ComparisonRow& row = table.rows[static_cast<std::size_t>(s)];
        row.value = values[static_cast<std::size_t>(s)];
        if (const ScoreDistribution* d = m_scores.distribution(n, k, s)) row.baseline = *d;
        if (comparison) {
            row.percentile = comparison->percentile[static_cast<std::size_t>(s)];
            row.zScore = comparison->zScore[static_cast<std::size_t>(s)];
        }
    }
    // The extended rows as CompareWithDrawn's, or as CompareWithFile's without them.
    const auto found = m_indices.find({n, k});
    for (int i = 0; i < kExtendedIndexCount; ++i) {
        ComparisonRow& row = table.rows[static_cast<std::size_t>(kComparedScoreCount + i)];
        row.value = set.extended[static_cast<std::size_t>(i)];
        if (!row.value) {
            row.emptyReason = ExtendedEmptyReason(i, n, k);
            continue;
        }
        if (!m_extended) {
            row.emptyReason = kNotInResultsFile;
            continue;
        }
        if (found != m_indices.end()) row.baseline = found->second[static_cast<std::size_t>(i)];
        if (row.baseline.count() == 0) {
            row.emptyReason = "no random set has a value";
            continue;
        }
        row.percentile = row.baseline.percentile(*row.value);
        row.zScore = row.baseline.zScore(*row.value);
    }
    return table;
}

std::vector<std::string> StoredComparisonColumnNames(bool extended) {
    std::vector<std::string> names = BaselineColumnNames();
    if (extended)
        for (const std::string& index : ExtendedColumnNames()) {
            names.push_back(index + "_pct");
            names.push_back(index + "_z");
        }
    return names;
}

std::vector<double> StoredComparisonRow(const std::optional<BaselineComparisonTable>& table,
                                        bool extended) {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const std::size_t size = StoredComparisonColumnNames(extended).size();
    std::vector<double> row;
    row.reserve(size);
    if (!table) {
        row.assign(size, kNone);
        row[0] = 0;  // BaselineCount
        return row;
    }
    row.push_back(table->baselineCount);
    row.push_back(table->overallPercent.value_or(kNone));
    const int rows = extended ? kAnalysisRowCount : kComparedScoreCount;
    for (int i = 0; i < rows; ++i) {
        const ComparisonRow& r = table->rows[static_cast<std::size_t>(i)];
        row.push_back(r.percentile.value_or(kNone));
        row.push_back(r.zScore.value_or(kNone));
    }
    return row;
}

std::string NoBaselineSetsText(long count, const std::string& firstSet, int responseCount,
                               int alternativeCount, const std::string& name) {
    std::string text =
        "sequence " + firstSet + ": " + NoBaselineLineText(responseCount, alternativeCount, name);
    if (count > 1)
        text += " (and " + std::to_string(count - 1) +
                (count == 2 ? " more sequence" : " more sequences") +
                " without baseline sets of their N and k)";
    return text;
}

}  // namespace sequora

#pragma once
// "How random is this set, compared with chance?": one scored set against a baseline of
// pseudo-random sets of the same N and k, score by score, for a door that shows the answer (the
// windows' comparison) rather than writing it line by line (the scorer's --baseline).
//
// The baseline is either drawn here (the sets of a seeded --random run, the seed given or taken
// from the clock, scored with SequenceScorer: the results line's scores and the extended indices
// of every set) or read from a results file (Baseline::Read: the results line's scores only),
// and the overall value and the step-down values come with it. The eighteen scores of
// the results line compare by the --baseline rules (Baseline::compare): the same percentile and
// z-score to the last bit. The extended indices compare by the same rules (ScoreDistribution),
// unrounded, as --extended writes them.
//
// Nothing here is thread-bound: a door may draw on a worker thread and show the outcome on its
// own (DrawBaseline makes its own SequenceScorer, whose measures keep per-thread tables).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/Baseline.h"
#include "api/ScoreCatalogue.h"
#include "api/ScoreColumns.h"
#include "core/Display.h"
#include "core/SharedState.h"
#include "generation/RandomSet.h"
#include "measures/ExtendedIndices.h"

namespace sequora {

// The sets of RandomSets(alternativeCount, size, iterations, seed), one at a time, so that a long
// run need not hold all of them: the n-th call of next() gives RandomSets' n-th set. Expects
// 2 <= k <= 150 and 1 <= size <= 1000.
class RandomSetStream {
public:
    RandomSetStream(int alternativeCount, int size, std::optional<std::uint64_t> seed);
    // The next set: alternative numbers 1..k, valid until the following call.
    const std::vector<std::int16_t>& next();

private:
    SharedState m_state;
    PseudoRandomSource m_source;
    SilentDisplay m_display;
    DrawnSet m_drawn;
    int m_size;
    std::vector<std::int16_t> m_set;
};

inline constexpr int kExtendedIndexCount = kExtendedColumnCount;
inline constexpr int kAnalysisRowCount = kComparedScoreCount + kExtendedIndexCount;

// One row of the comparison: the eighteen compared scores of the results line (cells 0..17, in
// the order of ComparedScores()), then the extended indices (cells 18..31, in the order of the
// scorer's --extended CSV columns); each the score catalogue's row of that name.
struct AnalysisIndex {
    // The scorer's CSV column name: "R", ..., "Phi7" (ComparedScores()), "DigramRepetitions" ...
    // (ExtendedColumnNames()).
    const char* csvName;
    const char* title;    // the name a person reads: "Redundancy R", "Digram repetitions"
    const char* meaning;  // what it counts, in a few words (the extended indices only)
    LessRandom lessRandom;
    int decimals;  // how many decimals a value is shown with (the results line's, or 4)
};
const std::array<AnalysisIndex, kAnalysisRowCount>& AnalysisIndices();
// The row of the score whose CSV column is `csvName` ("Coupon", "RegularityIndex"), or -1.
int AnalysisRow(std::string_view csvName);

// The extended indices in row order (cell 0 is DigramRepetitions), none where an index has none:
// the door columns' values (ExtendedColumnValues).
using ExtendedValues = std::array<std::optional<double>, kExtendedIndexCount>;
// Why extended index `index` (0-based, row order) has no value for a set of N responses over k
// alternatives: "N < 2" (the autocorrelation of lag 1, the block entropy of order 2), "N < 3",
// "N < 4", "N < k x k" (the regularity index); "" when it has one.
std::string ExtendedEmptyReason(int index, int responseCount, int alternativeCount);

// The smallest and the largest number of random sets a comparison draws.
inline constexpr int kMinBaselineSets = 100;
inline constexpr int kMaxBaselineSets = 100000;
inline constexpr int kDefaultBaselineSets = 1000;

struct BaselineDrawRequest {
    int sets = kDefaultBaselineSets;
    std::optional<std::uint64_t> seed;  // none: one taken from the clock (SeedFromClock)
    int jobs = 0;                       // threads that score the sets; 0: one per core
};

// The texts of the dialog's two boxes read as a request: the number of sets a whole number from
// 100 to 100000, the seed empty or a whole number from 0 to 2^64 - 1 (blanks around either are
// passed over). A text that is not is refused with a message (title "Error", warning icon):
// "The number of random sets must be a whole number from 100 to 100000", "The seed must be empty
// or a whole number from 0 to 18446744073709551615".
struct BaselineDrawCheck {
    BaselineDrawRequest request;
    std::optional<Message> message;
};
BaselineDrawCheck CheckBaselineDrawRequest(std::string_view setsText, std::string_view seedText);

// A baseline drawn for a set of N responses over the k alternatives. It keeps what the
// comparison reads, in columns: the stored 32-bit scores rather than the rounded values (the
// rounding is the results line's, made again where it is read: ComparedValuesAt), the extended
// indices as the doubles they are, and no results lines (DrawnBaselineLines makes them again
// from the seed): 100,000 sets of k = 150 keep about 18 MB rather than the 260 MB of their
// lines.
struct DrawnBaseline {
    int responseCount = 0;
    int alternativeCount = 0;
    int setsScored = 0;
    bool stopped = false;            // the door asked to stop; the rest is incomplete
    std::optional<Message> refusal;  // a drawn set that a check refused (its message)
    // The seed the sets were drawn with: the request's, or one taken from the clock where the
    // request had none (seedFromClock), so that every drawn baseline can be drawn again.
    std::uint64_t seed = 0;
    bool seedFromClock = false;
    // The compared scores of every set, in drawn order, one column per score in the order of
    // ComparedScores(), each as MeasureResults stores it (the combined adjacency as the results
    // line writes it: the float sum of the two stored percentages).
    std::array<std::vector<float>, kComparedScoreCount> scores;
    std::array<std::vector<double>, kExtendedIndexCount> extended;  // the values that exist

    // The compared values of set `set` (0-based, drawn order), as its results line rounds them.
    ComparedValues comparedValuesAt(int set) const;
};

// A seed for a draw that was given none: from the clock (the system's and the steady one, mixed
// with a counter, so that two draws in one tick differ).
std::uint64_t SeedFromClock();

// Draws request.sets sets of N = `responseCount` over `alternatives` (the RandomSetStream of the
// seed, drawn in order on one thread; without a seed, of one taken from the clock) and scores
// each with the multi-random run's checks and measures, on request.jobs threads
// (run/OrderedWork.h), taking the outcome in the order drawn: the same bits whatever the number
// of threads. `setsDone` is told the number of sets taken after each set, on the calling thread.
// `stop` is read before each set is drawn and after each is taken: once it holds, no set is
// drawn or taken any more, the sets being scored are left, and the draw ends (`stopped`) as soon
// as the threads have. Expects 2 <= k <= 150 and 1 <= N <= 1000.
DrawnBaseline DrawBaseline(const std::vector<std::string>& alternatives, int responseCount,
                           const BaselineDrawRequest& request,
                           const std::function<void(int setsDone)>& setsDone,
                           const std::atomic<bool>& stop);

// The results lines of the drawn baseline's sets, drawn again from its seed (on `jobs` threads,
// 0: one per core), with `decimalMark`, each ended by CR LF: the lines that
// `sequora-score --random N --iterations sets --seed seed` writes. `setsDone` and `stop` as in
// DrawBaseline; a stopped draw gives the lines of the sets taken before the stop.
std::string DrawnBaselineLines(const std::vector<std::string>& alternatives,
                               const DrawnBaseline& drawn, char decimalMark, int jobs = 0,
                               const std::function<void(int setsDone)>& setsDone = {},
                               const std::atomic<bool>* stop = nullptr);

// One row of a comparison: the set's value, the baseline's distribution and where the value
// stands in it. Without a value or without baseline values the standing is empty, and
// `emptyReason` says why.
struct ComparisonRow {
    std::optional<double> value;  // rounded as the results line rounds it (the extended: exact)
    ScoreDistribution baseline;   // count 0: the baseline has no values of this index
    std::optional<double> percentile;
    std::optional<double> zScore;
    // The share of the baseline's sets, in percent, at least as extreme at this score's step of
    // the step-down (BaselineComparison's adjustedPercent): this score's value right under the
    // many comparisons. The results line's scores only; none for a baseline that keeps no line's
    // distances.
    std::optional<double> adjustedPercent;
    std::string emptyReason;
};

struct BaselineComparisonTable {
    int responseCount = 0;
    int alternativeCount = 0;
    int baselineCount = 0;  // baseline sets (lines) of this N and k
    std::array<ComparisonRow, kAnalysisRowCount> rows;
    // One answer for the whole set, right under the many comparisons of its rows: the share of
    // the baseline's sets, in percent, whose most extreme compared score (by two-sided
    // percentile) is at least as extreme as the set's most extreme one (BaselineComparison's
    // overallPercent). None without baseline sets.
    std::optional<double> overallPercent;
};

// The reason of an extended index row when the baseline is a results file.
inline constexpr const char* kNotInResultsFile = "not in a results file";

// The set now in `state` (scored, with its extended indices `extended`) against a drawn
// baseline, or against the lines of its N and k in a baseline read from a file (the extended
// rows then have no baseline values: kNotInResultsFile). Nothing when the file's baseline has no
// line of that N and k.
BaselineComparisonTable CompareWithDrawn(const SharedState& state, const ExtendedIndices& extended,
                                         const DrawnBaseline& drawn);
std::optional<BaselineComparisonTable> CompareWithFile(const SharedState& state,
                                                       const ExtendedIndices& extended,
                                                       const Baseline& baseline);

// "No baseline line with N = 100 and k = 10 in FILE", title "Error", warning icon: the window's
// form of NoBaselineLineText.
Message NoBaselineLineMessage(int responseCount, int alternativeCount, const std::string& file);

// The rows furthest from chance: a percentile below 2.5 or above 97.5, outside the middle 95 % of
// the baseline.
bool FarFromChance(const ComparisonRow& row);
// The row furthest from chance: the largest distance of the percentile from 50, the first of
// equals; the first row when none has a percentile.
int FurthestFromChance(const BaselineComparisonTable& table);

// The set a comparison describes, as its exports name it: the response file's name without its
// folder (or "unsaved set"), and when it was calculated ("2027-01-02 20:31:05").
struct ComparedSetName {
    std::string name;
    std::string calculated;
};

// The comparison as CSV, for a statistics program: the header
// "Score,Value,BaselineMean,BaselineSD,Percentile,ZScore,LessRandom,BaselineCount,Set,N,K,
// Calculated,AdjustedPercent,OverallPercent", then one row per index named by its CSV column
// name, numbers with a point as the shortest text that reads back as the same double, an empty
// cell where there is no number; the set's name (quoted where CSV needs it), N, k, the time and
// the overall value on every row; CR LF after every row.
std::string ComparisonCsv(const BaselineComparisonTable& table, const ComparedSetName& set);

// A baseline results file must be chosen: "Choose a baseline results file to load", title
// "Error", warning icon.
Message BaselineFileMissingMessage();

// The outcome of the export of a comparison: "Comparison saved successfully." (information icon,
// title "Success"), or the system's description of the failure (warning icon, title "Error").
Message ComparisonExportMessage(const std::optional<std::string>& failure);

// A value as a person reads it: `decimals` decimals, rounded half away from zero, with the
// decimal mark; "" for none.
std::string FixedText(std::optional<double> value, int decimals, char decimalMark = '.');

// A histogram of a baseline's values with room for one more value (the set's own) inside it.
// Values that lie on evenly spaced points (a count; a score made of counts, such as the turning
// point index or an adjacency percentage, whose points are 100 / (N - 1) apart and rounded to
// the field's decimals) get one bar per point where there are at most 60 points, else a whole
// number of points per bar (1, 2 or 5 times a power of ten), so that no bar between two full
// ones stays empty for want of a point; the points lie in the middle of their bars. Other values
// get bins of one width (1, 2 or 5 times a power of ten, a whole multiple of the step the values
// lie on when they lie on one, such as the 0.01 of a rounded score), about twice the cube root of
// the count many (at least 5, at most 60), and the values of a step lie inside their bin, never on
// its edge. Bin i covers [first + i x width, first + (i + 1) x width). `markedPoint` is the
// marked value's place as a point of the chart: 1 is the middle of the first bin, 2 that of the
// second, 1.5 their common edge. Bin i is labelled labelStart + i x width with labelDecimals
// decimals: the first point (or value of the step) inside it, the start of the bin where the
// values lie on no step.
struct Histogram {
    double first = 0;
    double width = 1;
    std::vector<int> counts;
    double markedPoint = 1;
    double labelStart = 0;
    int labelDecimals = 0;
};
Histogram HistogramOf(const ScoreDistribution& baseline, double marked);

// ----------------------------------------------------------------------------------------------
// The same comparison for the R and Python doors, which keep scored sets as rows of their
// tables (DoorColumnNames: N, k, the single scores as stored, CouponComplete, the extended
// indices) rather than as a state: a baseline drawn into such rows, and sets of such rows
// compared with a baseline of such rows by the rules of CompareWithDrawn.

// The values of the draw of DrawBaseline (the same sets of the same seed, scored the same way),
// each set as the doors' row of DoorColumnNames(extended), one row after another in `rows`.
struct DrawnRows {
    int setsScored = 0;
    bool stopped = false;
    std::optional<Message> refusal;
    std::vector<double> rows;
};
// As DrawBaseline, with the extended indices when `extended`. `setsDone` is told the sets taken
// so far at most every `every` milliseconds and after the last set, on the calling thread (a
// door's progress bar and its check for an interrupt, which sets `stop`).
DrawnRows DrawBaselineRows(const std::vector<std::string>& alternatives, int responseCount,
                           const BaselineDrawRequest& request, bool extended, int every,
                           const std::function<void(int setsDone)>& setsDone,
                           const std::atomic<bool>& stop);

// One set as a row of the doors' table keeps it, for a comparison.
struct StoredSet {
    int responseCount = 0;
    int alternativeCount = 0;
    // The stored values of the compared scores, in the order of ComparedScores() (cell 9, the
    // combined adjacency, is not read: the line makes it from cells 7 and 8); a coupon never
    // completed as the state holds it, 0.
    std::array<float, kComparedScoreCount> scores{};
    ExtendedValues extended{};  // none where the row has no value (NaN)
};
// The row of DoorColumnNames(extended) (as DoorRow gives it and the doors keep it, NaN for no
// value) as a stored set; `row` holds DoorColumnNames(extended).size() values.
StoredSet StoredSetOfRow(const double* row, bool extended);

// A baseline of stored sets of any N and k. The compared scores are ranked as Baseline's
// FromValues ranks them, the extended indices as CompareWithDrawn ranks a drawn baseline's,
// among the values of the sets of the same N and k that have one. A set with a compared score or
// an extended index that is no finite number (an edited table) is left out altogether, counted
// in setsLeftOut (SetsLeftOutText words it).
class StoredBaseline {
public:
    // `extended`: the sets have their extended indices (else the extended rows compare with
    // nothing: kNotInResultsFile).
    StoredBaseline(const std::vector<StoredSet>& sets, bool extended);
    // Or the baseline of a results file (Baseline::Read), without extended indices.
    explicit StoredBaseline(Baseline fromFile);

    // The table CompareWithDrawn gives for the set: nothing when the baseline has no set of its
    // N and k.
    std::optional<BaselineComparisonTable> compare(const StoredSet& set) const;
    const Baseline& scores() const { return m_scores; }
    bool extended() const { return m_extended; }

private:
    Baseline m_scores;
    bool m_extended = false;
    std::map<std::pair<int, int>, std::array<ScoreDistribution, kExtendedIndexCount>> m_indices;
};

// The columns the doors give for a comparison, after the columns of the scores they keep:
// BaselineColumnNames() ("BaselineCount", "Overall_pct", "R_pct", "R_z", ...) and, with
// `extended`, "<index>_pct" and "<index>_z" of every extended index in row order.
std::vector<std::string> StoredComparisonColumnNames(bool extended);
// A set's values of those columns: NaN for none, and for every column when the baseline has no
// set of its N and k (BaselineCount 0).
std::vector<double> StoredComparisonRow(const std::optional<BaselineComparisonTable>& table,
                                        bool extended);

// The one warning of a comparison about its sets without baseline sets of their N and k:
// "sequence 'p7': no baseline line with N = 36 and k = 9 in the baseline", and, where more sets
// lack them, " (and 3 more sequences without baseline sets of their N and k)". `firstSet` is the
// first such set's id as the door writes it.
std::string NoBaselineSetsText(long count, const std::string& firstSet, int responseCount,
                               int alternativeCount, const std::string& name);

}  // namespace sequora

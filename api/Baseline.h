#pragma once
// A pseudo-random baseline: the results lines of multi-random runs (the program's own, or
// `--random ... --output`), read once, and the comparison of a scored set's single scores with
// the baseline lines of the same N and k.
//
// What is compared: the eighteen single scores of a results line (R, RNG, NSQ, RNG2, TPI, Runs,
// Coupon, the three adjacency fields, the repetition gap mean and median, phi of the orders 2 to
// 7), each as the line holds it, rounded to its pattern. The set's own values are taken from its
// own results line too, so a set and a baseline line of the same sequence tie exactly. The mode
// field is not compared. The coupon field holds 0 where no complete set of the alternatives was
// collected: such a coupon is censored, greater than N, so it ranks above every completed one (ties
// among the censored), has no z-score, and the coupon's mean and deviation are those of the
// completed sets.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/SharedState.h"
#include "files/FileSystem.h"

namespace sequora {

inline constexpr int kComparedScoreCount = 18;
// The coupon among them (ComparedScores() order), whose 0 is censored.
inline constexpr int kComparedCoupon = 6;

// One compared score: its results-line column name (CSV) and its JSON key. The six phi orders
// share the JSON key "PhiIndex" and are written as one array, as in the scores themselves.
struct ComparedScore {
    const char* csvName;
    const char* jsonName;
};
// The compared scores in the order of the results line.
const std::array<ComparedScore, kComparedScoreCount>& ComparedScores();

using ComparedValues = std::array<double, kComparedScoreCount>;

// The values one score took in a baseline, with their mean and standard deviation, and where a
// value stands among them: the rules of every comparison with a baseline.
struct ScoreDistribution {
    // The values in ascending order. An empty distribution compares with nothing (count 0).
    static ScoreDistribution Of(std::vector<double> values);

    int count() const { return static_cast<int>(sorted.size()); }
    // The share of values below `value` plus half the share equal to it, in percent; 0 for an
    // empty distribution.
    double percentile(double value) const;
    // (value - mean) / deviation; none when the deviation is 0 (one value, or all equal).
    std::optional<double> zScore(double value) const;

    std::vector<double> sorted;
    double mean = 0;
    // Divisor n - 1; 0 for fewer than two values and where every value is the same (the sum of
    // 0.3 ten times does not divide back to 0.3 exactly: the rounding left in the mean would
    // otherwise give a deviation of 10^-17, and z-scores of about 1 for the value itself and of
    // 10^16 for any other).
    double deviation = 0;
};

// A set against its baseline lines.
struct BaselineComparison {
    int count = 0;  // baseline lines used
    // Percentile rank: the share of baseline values below the set's value plus half the share
    // equal to it, in percent.
    std::array<double, kComparedScoreCount> percentile{};
    // (value - mean) / standard deviation (divisor n - 1); none when the deviation is 0 or there
    // is only one line.
    std::array<std::optional<double>, kComparedScoreCount> zScore{};
    // One answer for the whole set, right however many scores are compared: the share of the
    // baseline lines, in percent, whose most extreme compared score is at least as extreme as
    // the set's most extreme one. A score's extremeness is the distance of its percentile from
    // 50 (two-sided), each line's percentile taken among the other lines, as the set's among
    // all of them: the set is one more draw beside the lines. A set that is
    // as random as the baseline gets a value below 5 in about 5 % of cases, where a single
    // bold row among the eighteen is expected in more than half of them.
    double overallPercent = 0;
    // Each score's value right under the many comparisons, by the same rule stepped down
    // (Westfall and Young's max statistic): the scores ordered from the set's most extreme
    // down, the j-th is compared with the lines' most extreme score among it and those after
    // it, and its value is the share of lines at least as extreme there, in percent, raised to
    // the value of the score before it where that is larger. The most extreme score's is
    // overallPercent; none where the baseline keeps no line's distances (a file read for the
    // scorer and the R and Python doors, whose many sets would each pass over every line).
    std::optional<std::array<double, kComparedScoreCount>> adjustedPercent;
};

// One set's compared values with its N and k, as a baseline is built from values in memory.
struct BaselineEntry {
    int responseCount = 0;
    int alternativeCount = 0;
    ComparedValues values{};
};

// The compared values of the scores now in `state`, as its own results line rounds them.
ComparedValues ComparedValuesOf(const SharedState& state);

// The same from the stored 32-bit scores alone, in the order of ComparedScores(), for a door that
// kept the scores but not the state: each rounded as the results line rounds it. The combined
// adjacency (cell 9) is not read: the line makes it from the two stored percentages.
ComparedValues ComparedValuesOfScores(const std::array<float, kComparedScoreCount>& stored);

class Baseline {
public:
    // Reads every line of `file`. Lines that are not results lines (a field count other than
    // 40 + 3k for some k from 2 to 150, a sample size that is not a whole number from 1 to 1000,
    // a compared field that is not a number, no line end: a torn last line) are skipped and
    // counted in skippedLines; blank lines are passed over. A line longer than any results line
    // can be (kLongestResultsLine) is read past without being kept, so that an endless line (a
    // sparse file, /dev/zero) takes no memory; overLongLines counts those among the skipped ones.
    // A decimal comma (a results file
    // written with such number settings) reads like a point. Gives nothing, with `error` set to
    // the system's description and number, when the file cannot be read.
    static std::optional<Baseline> Read(const std::string& file, std::string& error);
    // The same on `jobs` threads as --jobs counts them (0: one for each core the process may
    // run on): the lines are read in order and parsed on the others, and the baseline is the
    // one that Read(file, error) gives, to the last bit.
    // `failure`, where given, gets the failure itself, for a door that words it (FileErrorText).
    // With `stepDown` it keeps every line's distances (4 bytes a score and line), so that
    // compare() gives the step-down values too, at the cost of a pass over every line for each
    // set compared: for a door that compares one set (the window), not a stream of them.
    static std::optional<Baseline> Read(const std::string& file, std::string& error, int jobs,
                                        FileError* failure = nullptr, bool stepDown = false);

    // A baseline of values already in memory (the R and Python doors' scored random sets), in
    // their order: the same means and deviations, to the last bit, as a file of their lines.
    // With `stepDown` it keeps every line's distances, as Read does.
    static Baseline FromValues(const std::vector<BaselineEntry>& entries, bool stepDown = false);
    // The same for `count` entries made one at a time by `entryAt(i, entry)`, i = 0..count - 1,
    // for a door that keeps its sets in another form (the drawn baseline's columns): no list of
    // entries is made.
    static Baseline FromValues(std::size_t count,
                               const std::function<void(std::size_t, BaselineEntry&)>& entryAt,
                               bool stepDown = false);

    // The comparison of the scores now in `state` with the lines of its N and k; nothing when
    // the baseline has no such line.
    std::optional<BaselineComparison> compare(const SharedState& state) const;
    // The same for values of a set of N = `responseCount` over k = `alternativeCount`.
    std::optional<BaselineComparison> compare(int responseCount, int alternativeCount,
                                              const ComparedValues& values) const;

    // The values of score `score` (in the order of ComparedScores()) in the lines of N and k;
    // null when the baseline has no such line.
    const ScoreDistribution* distribution(int responseCount, int alternativeCount, int score) const;

    long skippedLines() const { return m_skippedLines; }
    // Sets of FromValues left out for a compared value that is no finite number (NaN, an
    // infinity: an edited file read elsewhere, a data frame), which would compare as nothing.
    long setsLeftOut() const { return m_setsLeftOut; }
    long firstSetLeftOut() const { return m_firstLeftOut; }  // its place among the entries, from 1
    long overLongLines() const { return m_overLongLines; }
    long linesRead() const { return m_linesRead; }

private:
    // The values of one score in the lines of one N and k. Held as whole numbers of 16 or 32
    // bits over a power of ten as long as every value read is exactly one (the results lines'
    // fixed decimals), as doubles otherwise: a 1,000,000-line baseline in about 55 instead of
    // 144 MB. Each
    // whole number is kept only if it gives back the value read, to the last bit, so that the
    // means, deviations, percentiles and z-scores are those of the values read.
    struct DistanceSink;
    class Column {
    public:
        // Adds `value` read from a field; `whole` x 10^-decimals is the value exactly, or
        // decimals is -1 where no such number was found.
        void add(double value, std::int32_t whole, int decimals);
        // Sorts the values, after their mean and deviation in the order read.
        void finish();
        std::size_t size() const { return m_count; }
        double percentile(double value) const;
        std::optional<double> zScore(double value) const;
        ScoreDistribution distribution() const;
        // A column in which 0 stands for a score that was never reached (the coupon of a set
        // that never collected every alternative): set before finish(). Such a 0 ranks above
        // every other value (ties among themselves), has no z-score, and the mean and the
        // deviation are those of the other values.
        void censorZeros() { m_zerosCensored = true; }

    private:
        static constexpr int kDoubles = -2;
        static constexpr std::size_t kBlock = std::size_t{1} << 14;
        double valueAt(std::size_t i) const;
        void finishValues();
        void asDoubles();
        void widen();
        std::size_t wholeAtLeast(double value, bool above) const;
        // The values below `value` and those equal to it.
        std::pair<std::size_t, std::size_t> rank(double value) const;

    public:
        // How far `value` lies from the middle of the column, two-sided: |2 x below + equal -
        // count|, in halves of a value (a percentile's distance from 50 is 50 / count times it),
        // with the censored zeros' rule. Exact, so that equal distances tie exactly.
        std::uint64_t distanceFromMiddle(double value) const;
        // The same for every value in the order added, before finish(), for the overall value.
        void addDistances(const DistanceSink& largest) const;

    private:
        template <class Visit>
        decltype(auto) withBlocks(Visit&& visit) const;
        template <class Visit>
        decltype(auto) withBlocks(Visit&& visit);

        int m_decimals = -1;         // -1 before the first value, kDoubles once held as doubles
        std::int64_t m_largest = 0;  // of the whole numbers' magnitudes
        std::size_t m_count = 0;
        // In blocks of kBlock (no doubling of one long list), sorted in place when finished: in
        // 16 bits while every whole number fits them (most scores of four decimals below 3.3,
        // of two below 330), then in 32.
        bool m_wide = false;
        std::vector<std::vector<std::int16_t>> m_narrow16;
        std::vector<std::vector<std::int32_t>> m_wide32;
        std::vector<double> m_doubles;
        double m_mean = 0;
        double m_deviation = 0;
        bool m_zerosCensored = false;
        std::size_t m_zeros = 0;  // censored values, once finished
    };

    struct Group {
        std::array<Column, kComparedScoreCount> columns;
        // Where the baseline keeps them: every line's distance on every score, line by line (in
        // the order of ComparedScores()), for the step-down values.
        std::vector<std::uint32_t> lineDistances;
        // Each line's largest distanceFromMiddle over the compared scores (twice the count at most,
        // so that 32 bits hold it for every baseline a file can have), ascending: the
        // reference of the overall value.
        std::vector<std::uint32_t> largestDistances;
        // The distributions as distribution() gives them, made when first asked for (a copy
        // makes its own).
        std::unique_ptr<std::once_flag> made = std::make_unique<std::once_flag>();
        mutable std::unique_ptr<std::array<ScoreDistribution, kComparedScoreCount>> scores;

        Group() { columns[kComparedCoupon].censorZeros(); }
        Group(const Group& other)
            : columns(other.columns),
              lineDistances(other.lineDistances),
              largestDistances(other.largestDistances) {}
        Group& operator=(const Group& other) {
            columns = other.columns;
            lineDistances = other.lineDistances;
            largestDistances = other.largestDistances;
            made = std::make_unique<std::once_flag>();
            scores.reset();
            return *this;
        }
        Group(Group&&) noexcept = default;
        Group& operator=(Group&&) noexcept = default;
    };
    struct ParsedLine;
    static void parseLine(std::string_view line, ParsedLine& parsed);
    void addParsed(const ParsedLine& parsed);
    void finish(int threads);
    static std::array<double, kComparedScoreCount> stepDown(const Group& group,
                                                            const ComparedValues& values);

    std::map<std::pair<int, int>, Group> m_groups;  // by (N, k)
    long m_skippedLines = 0;
    long m_setsLeftOut = 0;
    long m_firstLeftOut = 0;
    long m_overLongLines = 0;
    long m_linesRead = 0;
    bool m_keepLineDistances = false;
};

// The message of a set whose N and k no baseline line has.
std::string NoBaselineLineText(int responseCount, int alternativeCount, const std::string& file);

// The warning about sets of values left out ("the baseline: 2 sets with a score that is no finite
// number were left out, the first its row 3"); empty when none was.
std::string SetsLeftOutText(const Baseline& baseline, const std::string& name);

// The warning about skipped lines; empty when none was skipped.
std::string SkippedLinesText(const Baseline& baseline, const std::string& file);

// The comparison in each output form.
// JSON members (no braces, no leading comma): "BaselineCount", "Percentile" and "ZScore".
std::string BaselineJsonMembers(const BaselineComparison& comparison);
// CSV columns, each with its leading comma: BaselineCount, then <score>_pct and <score>_z.
std::string BaselineCsvHeader();
// The same names, one by one, for the doors' tables.
std::vector<std::string> BaselineColumnNames();
std::string BaselineCsvColumns(const BaselineComparison& comparison);
// The readable summary with a percentile and a z-score column beside each compared score.
std::string BaselineTextSummary(const SharedState& state, const std::string& file,
                                const BaselineComparison& comparison);

}  // namespace sequora

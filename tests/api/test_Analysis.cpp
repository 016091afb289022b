// The comparison of one set with a baseline of random sets: a drawn baseline is the scorer's
// seeded --random run, and its numbers, like those of a baseline file, are the scorer's
// --baseline numbers; the dialog's texts, the stop, the histogram and the CSV.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api/Analysis.h"
#include "api/ScoreColumns.h"
#include "api/Scoring.h"
#include "cli/Scorer.h"
#include "core/NumberText.h"
#include "files/ItemFile.h"
#include "files/ResultsLine.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

// SEQUORA_EXAMPLES must be a string literal the build defines, as it is turned into a std::string
// here; the name is appended after a slash, so it is relative to that folder.
std::string example(const std::string& name) { return std::string(SEQUORA_EXAMPLES) + "/" + name; }

std::vector<std::string> items(const std::string& file) {
    return ReadItemFile(example(file), 1000).items;
}

// Runs the scorer inside the test process and gives what it wrote to its output stream. A nonzero
// result is reported together with the error stream's text but does not stop the caller, which
// then goes on with whatever output there was.
std::string scorerOutput(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunScorer(args, out, err), 0) << err.str();
    return out.str();
}

// The cells of a CSV row (no quoting: the scorer's rows of these files need none).
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::stringstream in(row);
    std::string cell;
    while (std::getline(in, cell, ',')) out.push_back(cell);
    // getline gives no cell for the nothing after a last comma, so it is added here: "a,b,"
    // becomes a, b and an empty cell. Without it a row whose last column is empty would come out
    // one cell shorter than its header.
    if (!row.empty() && row.back() == ',') out.push_back("");
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline splits at the line feed alone, so the carriage return of a CRLF line end is
        // still there and would stick to the last cell of a row. A line end at the very end of the
        // text adds no empty line, which is why the size of the result can serve as a count of
        // lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

TEST(RandomSetStream, GivesTheSetsOfRandomSetsOneAtATime) {
    const auto all = RandomSets(7, 40, 30, 99);
    // The stream takes the same arguments except the 30, the number of sets, as it is asked for
    // one set at a time. Both sides must use up the random numbers in the same order, or the sets
    // would differ from the second one on.
    RandomSetStream stream(7, 40, 99);
    for (const auto& set : all) EXPECT_EQ(stream.next(), set);
}

// A participant (the digits example) against 100 seeded random sets of its N and k.
class DrawnComparison : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_participant.scoreTexts(items("digits.set1.txt")).has_value());
        m_drawn = DrawBaseline(items("digits.alternatives.txt"), 100, {100, 5}, {}, m_stop);
    }
    // `sequora-score ... --baseline FILE --format csv` for the participant: its row by column.
    std::map<std::string, std::string> scorerComparison(const std::string& baselineFile) {
        const std::vector<std::string> rows =
            lines(scorerOutput({"--alternatives", example("digits.alternatives.txt"), "--baseline",
                                baselineFile, "--format", "csv", example("digits.set1.txt")}));
        const std::vector<std::string> names = cells(rows.at(0));
        const std::vector<std::string> values = cells(rows.at(1));
        std::map<std::string, std::string> byName;
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            byName[names[i]] = values[i];
        return byName;
    }
    void expectScorersNumbers(const BaselineComparisonTable& table, const std::string& file) {
        std::map<std::string, std::string> scorer = scorerComparison(file);
        EXPECT_EQ(std::to_string(table.baselineCount), scorer["BaselineCount"]);
        for (int s = 0; s < kComparedScoreCount; ++s) {
            const std::string name = AnalysisIndices()[s].csvName;
            const ComparisonRow& row = table.rows[s];
            ASSERT_TRUE(row.percentile.has_value()) << name;
            EXPECT_EQ(ShortestDoubleText(*row.percentile), scorer[name + "_pct"]) << name;
            EXPECT_EQ(row.zScore ? ShortestDoubleText(*row.zScore) : "", scorer[name + "_z"])
                << name;
            EXPECT_EQ(row.baseline.count(), 100) << name;
        }
    }

    // The fixture is built anew for each test, so a test may change or rescore these members
    // without touching the others. The participant gets its alternatives here and its set in
    // SetUp.
    SequenceScorer m_participant{items("digits.alternatives.txt")};
    std::atomic<bool> m_stop{false};
    DrawnBaseline m_drawn;
    test::TempFolder m_folder;
};

TEST_F(DrawnComparison, TheDrawIsTheScorersSeededRunAndComparesAsItsBaselineDoes) {
    ASSERT_EQ(m_drawn.setsScored, 100);
    EXPECT_FALSE(m_drawn.stopped || m_drawn.refusal);
    const std::string scorerLines =
        scorerOutput({"--alternatives", example("digits.alternatives.txt"), "--random", "100",
                      "--iterations", "100", "--seed", "5"});
    EXPECT_EQ(m_drawn.seed, 5u);
    EXPECT_FALSE(m_drawn.seedFromClock);
    EXPECT_EQ(DrawnBaselineLines(items("digits.alternatives.txt"), m_drawn, '.'), scorerLines);
    // The stored scores round to the lines' own fields.
    for (int set : {0, 57, 99}) {
        SequenceScorer again(items("digits.alternatives.txt"));
        ASSERT_FALSE(again.scoreCodes(RandomSets(10, 100, 100, 5)[set]).has_value());
        EXPECT_EQ(m_drawn.comparedValuesAt(set), ComparedValuesOf(again.state())) << set;
    }

    const std::string file = m_folder.file("baseline.txt");
    test::WriteBytes(file, scorerLines);
    const BaselineComparisonTable table =
        CompareWithDrawn(m_participant.state(), m_participant.extended(), m_drawn);
    expectScorersNumbers(table, file);

    // The extended indices: the scorer's --extended values against the random sets' own.
    const ExtendedValues own = ExtendedColumnValues(m_participant.extended());
    for (int i = 0; i < kExtendedIndexCount; ++i) {
        const ComparisonRow& row = table.rows[kComparedScoreCount + i];
        ASSERT_TRUE(row.value.has_value()) << i;  // N = k x k: even the regularity index
        EXPECT_EQ(*row.value, *own[i]);
        EXPECT_EQ(row.baseline.count(), 100);
        EXPECT_EQ(row.percentile, row.baseline.percentile(*row.value));
    }
}

TEST_F(DrawnComparison, AFileBaselineGivesTheScorersNumbersAndNoExtendedBaseline) {
    const std::string file = m_folder.file("baseline.txt");
    // Lines of another N and a line that is no results line are passed over.
    SequenceScorer other(items("digits.alternatives.txt"));
    ASSERT_FALSE(other.scoreTexts({"1", "2", "3"}).has_value());
    test::WriteBytes(file, DrawnBaselineLines(items("digits.alternatives.txt"), m_drawn, '.') +
                               "not a results line\r\n" + BuildResultsLine(other.state()));
    std::string error;
    const std::optional<Baseline> baseline = Baseline::Read(file, error);
    ASSERT_TRUE(baseline.has_value()) << error;

    const std::optional<BaselineComparisonTable> table =
        CompareWithFile(m_participant.state(), m_participant.extended(), *baseline);
    ASSERT_TRUE(table.has_value());
    expectScorersNumbers(*table, file);
    for (int i = kComparedScoreCount; i < kAnalysisRowCount; ++i) {
        EXPECT_TRUE(table->rows[i].value.has_value());
        EXPECT_EQ(table->rows[i].baseline.count(), 0);
        EXPECT_FALSE(table->rows[i].percentile.has_value());
        EXPECT_EQ(table->rows[i].emptyReason, kNotInResultsFile);
    }

    SequenceScorer longer(items("digits.alternatives.txt"));
    std::vector<std::string> set = items("digits.set1.txt");
    set.push_back("0");
    ASSERT_FALSE(longer.scoreTexts(set).has_value());
    EXPECT_FALSE(CompareWithFile(longer.state(), longer.extended(), *baseline).has_value());
    EXPECT_EQ(NoBaselineLineMessage(101, 10, "baseline.txt"),
              (Message{"No baseline line with N = 101 and k = 10 in baseline.txt", "Error",
                       MessageIcon::Warning}));
}

TEST_F(DrawnComparison, SeveralThreadsGiveTheDrawOfOne) {
    std::atomic<bool> stop{false};
    const DrawnBaseline one =
        DrawBaseline(items("digits.alternatives.txt"), 100, {100, 5, 1}, {}, stop);
    const DrawnBaseline four =
        DrawBaseline(items("digits.alternatives.txt"), 100, {100, 5, 4}, {}, stop);
    for (int i = 0; i < kExtendedIndexCount; ++i) EXPECT_EQ(four.extended[i], one.extended[i]);
    for (int s = 0; s < kComparedScoreCount; ++s) {
        ASSERT_EQ(one.scores[s].size(), 100u);
        EXPECT_EQ(four.scores[s], one.scores[s]);
        EXPECT_EQ(one.scores[s], m_drawn.scores[s]);
    }
    const std::string lines = DrawnBaselineLines(items("digits.alternatives.txt"), one, '.', 1);
    std::string withComma = lines;
    std::replace(withComma.begin(), withComma.end(), '.', ',');
    EXPECT_EQ(DrawnBaselineLines(items("digits.alternatives.txt"), four, ',', 4), withComma);
}

TEST_F(DrawnComparison, ADrawWithoutASeedTakesOneThatDrawsItAgain) {
    std::atomic<bool> stop{false};
    const DrawnBaseline clock =
        DrawBaseline(items("digits.alternatives.txt"), 100, {100, std::nullopt, 2}, {}, stop);
    EXPECT_TRUE(clock.seedFromClock);
    const DrawnBaseline again =
        DrawBaseline(items("digits.alternatives.txt"), 100, {100, clock.seed, 3}, {}, stop);
    EXPECT_EQ(again.scores, clock.scores);
    EXPECT_NE(
        DrawBaseline(items("digits.alternatives.txt"), 100, {100, std::nullopt, 2}, {}, stop).seed,
        clock.seed);
    const std::string seed = std::to_string(clock.seed);
    EXPECT_EQ(DrawnBaselineLines(items("digits.alternatives.txt"), clock, '.'),
              scorerOutput({"--alternatives", example("digits.alternatives.txt"), "--random", "100",
                            "--iterations", "100", "--seed", seed}));
}

TEST_F(DrawnComparison, StopEndsTheDrawBeforeTheNextSet) {
    std::atomic<bool> stop{false};
    std::vector<int> told;
    const DrawnBaseline drawn = DrawBaseline(
        items("digits.alternatives.txt"), 100, {1000, 5, 3},
        [&](int done) {
            told.push_back(done);
            if (done == 10) stop = true;
        },
        stop);
    EXPECT_TRUE(drawn.stopped);
    EXPECT_EQ(drawn.setsScored, 10);
    for (const auto& column : drawn.scores) EXPECT_EQ(column.size(), 10u);
    EXPECT_EQ(told, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // What was drawn before the stop is the start of the same run.
    const std::string all = DrawnBaselineLines(items("digits.alternatives.txt"), m_drawn, '.');
    const std::string some = DrawnBaselineLines(items("digits.alternatives.txt"), drawn, '.');
    EXPECT_EQ(some, all.substr(0, some.size()));
    EXPECT_EQ(lines(some).size(), 10u);
}

TEST_F(DrawnComparison, TheCsvHasOneRowPerIndexUnderTheScorersNames) {
    const BaselineComparisonTable table =
        CompareWithDrawn(m_participant.state(), m_participant.extended(), m_drawn);
    const std::vector<std::string> rows =
        lines(ComparisonCsv(table, {"p01, second try.txt", "2027-01-02 20:31:05"}));
    ASSERT_EQ(rows.size(), 1u + kAnalysisRowCount);
    EXPECT_EQ(rows[0],
              "Score,Value,BaselineMean,BaselineSD,Percentile,ZScore,LessRandom,"
              "BaselineCount,Set,N,K,Calculated,AdjustedPercent,OverallPercent");
    // The set's name is quoted for its comma: the row's cells after it are one further on.
    const std::string quoted = ",\"p01, second try.txt\",100,10,2027-01-02 20:31:05,";
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find(quoted), std::string::npos) << rows[i];
    const std::vector<std::string> r = cells(rows[1]);
    ASSERT_EQ(r.size(), 15u);
    EXPECT_EQ(r[0], "R");
    EXPECT_EQ(r[1], ShortestDoubleText(*table.rows[0].value));
    EXPECT_EQ(r[2], ShortestDoubleText(table.rows[0].baseline.mean));
    EXPECT_EQ(r[3], ShortestDoubleText(table.rows[0].baseline.deviation));
    EXPECT_EQ(r[4], ShortestDoubleText(*table.rows[0].percentile));
    EXPECT_EQ(r[6], "higher");
    EXPECT_EQ(r[7], "100");
    EXPECT_EQ(r[13], ShortestDoubleText(*table.rows[0].adjustedPercent));
    EXPECT_EQ(r[14], ShortestDoubleText(*table.overallPercent));
    EXPECT_EQ(cells(rows[5]).at(6), "either way");  // TPI
    EXPECT_EQ(cells(rows[7]).at(6), "lower");       // Coupon
    const std::vector<std::string> last = cells(rows.back());
    EXPECT_EQ(last.at(0), "RegularityIndex");
    EXPECT_EQ(last.at(13), "");  // the extended indices are not in the step-down
    EXPECT_EQ(last.at(14), ShortestDoubleText(*table.overallPercent));
}

TEST(DrawBaseline, ASetOfOneResponseComparesWithEqualSets) {
    // Every set of one response has the same scores: no deviation, so no z-score, and a
    // histogram of one bin that holds every set.
    std::atomic<bool> stop{false};
    SequenceScorer one(items("digits.alternatives.txt"));
    ASSERT_FALSE(one.scoreTexts({"4"}).has_value());
    const DrawnBaseline drawn =
        DrawBaseline(items("digits.alternatives.txt"), 1, {100, 2}, {}, stop);
    const BaselineComparisonTable table = CompareWithDrawn(one.state(), one.extended(), drawn);
    const ComparisonRow& rng = table.rows[1];
    ASSERT_TRUE(rng.percentile.has_value());
    EXPECT_EQ(*rng.percentile, 50);
    EXPECT_FALSE(rng.zScore.has_value());
    EXPECT_EQ(rng.baseline.deviation, 0);
    const Histogram h = HistogramOf(rng.baseline, *rng.value);
    EXPECT_EQ(h.counts, std::vector<int>{100});
    EXPECT_EQ(h.markedPoint, 1);
    // The autocorrelations have no value for the set nor for any random set of one response.
    EXPECT_EQ(table.rows[kComparedScoreCount + 6].emptyReason, "N < 2");
    EXPECT_EQ(table.rows[kComparedScoreCount + 6].baseline.count(), 0);
}

// The doors' baseline: the rows of DrawBaseline's draw, compared by the rules of
// CompareWithDrawn from the values a door's table keeps.
TEST_F(DrawnComparison, TheDoorsRowsAreTheDrawAndCompareAsTheDrawnBaseline) {
    const DrawnRows rows =
        DrawBaselineRows(items("digits.alternatives.txt"), 100, {100, 5, 3}, true, 0, {}, m_stop);
    const std::size_t columns = DoorColumnNames(true).size();
    ASSERT_EQ(rows.setsScored, 100);
    ASSERT_EQ(rows.rows.size(), 100 * columns);
    std::vector<StoredSet> sets;
    for (int i = 0; i < 100; ++i) {
        sets.push_back(StoredSetOfRow(rows.rows.data() + i * columns, true));
        EXPECT_EQ(ComparedValuesOfScores(sets.back().scores), m_drawn.comparedValuesAt(i)) << i;
        for (int e = 0; e < kExtendedIndexCount; ++e)
            EXPECT_EQ(sets.back().extended[e], m_drawn.extended[e].at(i)) << i << " " << e;
    }
    // One worker draws what three do.
    const DrawnRows alone =
        DrawBaselineRows(items("digits.alternatives.txt"), 100, {100, 5, 1}, true, 0, {}, m_stop);
    EXPECT_EQ(alone.rows, rows.rows);

    const BaselineComparisonTable drawn =
        CompareWithDrawn(m_participant.state(), m_participant.extended(), m_drawn);
    const ExtendedIndices own = m_participant.extended();
    const std::vector<double> row = DoorRow(m_participant.state(), &own);
    const std::optional<BaselineComparisonTable> stored =
        StoredBaseline(sets, true).compare(StoredSetOfRow(row.data(), true));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->baselineCount, drawn.baselineCount);
    EXPECT_EQ(stored->overallPercent, drawn.overallPercent);
    for (int i = 0; i < kAnalysisRowCount; ++i) {
        EXPECT_EQ(stored->rows[i].value, drawn.rows[i].value) << i;
        EXPECT_EQ(stored->rows[i].percentile, drawn.rows[i].percentile) << i;
        EXPECT_EQ(stored->rows[i].zScore, drawn.rows[i].zScore) << i;
        EXPECT_EQ(stored->rows[i].baseline.sorted, drawn.rows[i].baseline.sorted) << i;
    }
    // The doors' columns: count, overall, then each row's percentile and z-score.
    const std::vector<double> cells = StoredComparisonRow(stored, true);
    ASSERT_EQ(cells.size(), StoredComparisonColumnNames(true).size());
    EXPECT_EQ(StoredComparisonColumnNames(true).back(), "RegularityIndex_z");
    EXPECT_EQ(cells[0], 100);
    EXPECT_EQ(cells[2 + 2 * 1], *drawn.rows[1].percentile);  // RNG_pct
    EXPECT_EQ(cells[2 + 2 * (kComparedScoreCount + 3)],
              *drawn.rows[kComparedScoreCount + 3].percentile);

    // Without extended values in the baseline, the extended rows compare with nothing.
    const auto scoresOnly = StoredBaseline(sets, false).compare(StoredSetOfRow(row.data(), true));
    EXPECT_EQ(scoresOnly->rows[1].percentile, drawn.rows[1].percentile);
    EXPECT_EQ(scoresOnly->rows[kComparedScoreCount].emptyReason, kNotInResultsFile);
    EXPECT_EQ(StoredComparisonRow(scoresOnly, false).size(), BaselineColumnNames().size());

    // A set of another N has no baseline: every column NaN but its count, 0.
    StoredSet other = StoredSetOfRow(row.data(), true);
    other.responseCount = 99;
    EXPECT_FALSE(StoredBaseline(sets, true).compare(other).has_value());
    const std::vector<double> none = StoredComparisonRow(std::nullopt, true);
    EXPECT_EQ(none[0], 0);
    EXPECT_TRUE(std::all_of(none.begin() + 1, none.end(), [](double v) { return std::isnan(v); }));
}

TEST_F(DrawnComparison, ABaselineSetWithAnIndexThatIsNoFiniteNumberIsLeftOut) {
    const DrawnRows rows =
        DrawBaselineRows(items("digits.alternatives.txt"), 100, {100, 5, 2}, true, 0, {}, m_stop);
    const std::size_t columns = DoorColumnNames(true).size();
    std::vector<StoredSet> sets;
    for (int i = 0; i < 100; ++i)
        sets.push_back(StoredSetOfRow(rows.rows.data() + i * columns, true));
    sets[4].extended[3] = std::numeric_limits<double>::infinity();  // an edited cluster ratio
    sets[6].scores[1] = std::numeric_limits<float>::quiet_NaN();    // and an edited RNG
    const StoredBaseline baseline(sets, true);
    EXPECT_EQ(SetsLeftOutText(baseline.scores(), "the baseline"),
              "the baseline: 2 sets with a score that is no finite number were left out, the "
              "first its row 5");
    const auto table = baseline.compare(sets[0]);
    EXPECT_EQ(table->baselineCount, 98);
    EXPECT_EQ(table->rows[kComparedScoreCount + 3].baseline.count(), 98);
    EXPECT_EQ(table->rows[kComparedScoreCount + 0].baseline.count(), 98);
}

TEST(DrawBaselineRows, TellsItsProgressAndStops) {
    std::atomic<bool> stop{false};
    std::vector<int> told;
    const DrawnRows rows = DrawBaselineRows(
        items("digits.alternatives.txt"), 20, {500, 1, 2}, false, 0,
        [&](int done) {
            told.push_back(done);
            if (done == 120) stop = true;
        },
        stop);
    EXPECT_TRUE(rows.stopped);
    EXPECT_EQ(rows.setsScored, 120);
    EXPECT_EQ(told.back(), 120);
    EXPECT_EQ(rows.rows.size(), 120 * DoorColumnNames(false).size());
    // Told at most every `every` milliseconds, and after the last set.
    std::atomic<bool> never{false};
    told.clear();
    DrawBaselineRows(
        items("digits.alternatives.txt"), 20, {300, 1, 1}, false, 60000,
        [&](int done) { told.push_back(done); }, never);
    EXPECT_EQ(told, std::vector<int>{300});
}

TEST(NoBaselineSetsText, NamesTheFirstSetAndCountsTheOthers) {
    EXPECT_EQ(NoBaselineSetsText(1, "'p7'", 36, 9, "the baseline"),
              "sequence 'p7': no baseline line with N = 36 and k = 9 in the baseline");
    EXPECT_EQ(NoBaselineSetsText(4, "3", 36, 9, "b.txt"),
              "sequence 3: no baseline line with N = 36 and k = 9 in b.txt (and 3 more sequences "
              "without baseline sets of their N and k)");
}

// The table's rows are matched to the scorer's CSV columns by these names and by position, so a
// changed name or order on one side would make the comparisons above look up the wrong column.
TEST(AnalysisIndices, AreNamedByTheScorersColumns) {
    for (int s = 0; s < kComparedScoreCount; ++s)
        EXPECT_STREQ(AnalysisIndices()[s].csvName, ComparedScores()[s].csvName);
    for (int i = 0; i < kExtendedIndexCount; ++i)
        EXPECT_EQ(AnalysisIndices()[kComparedScoreCount + i].csvName, ExtendedColumnNames()[i]);
}

TEST(ExtendedEmptyReason, NamesTheConditionOfEachEmptyIndex) {
    SequenceScorer scorer(items("digits.alternatives.txt"));
    // Each list holds the expected reasons from extended index 6 on. The lengths lie on both sides
    // of the limits: 99 is one short of k x k = 100, and 100 just reaches it.
    for (const auto& [n, expected] : std::vector<std::pair<int, std::vector<std::string>>>{
             {1, {"N < 2", "N < 3", "N < 4", "N < 2", "", "N < 2", "N < 3", "N < k x k"}},
             {3, {"", "", "N < 4", "", "", "", "", "N < k x k"}},
             {99, {"", "", "", "", "", "", "", "N < k x k"}},
             {100, {"", "", "", "", "", "", "", ""}}}) {
        std::vector<std::string> set;
        // 7 and 10 have no common factor, so the digits run 0, 7, 4, 1, 8, 5, 2, 9, 6, 3 and start
        // over: every ten responses use each alternative once.
        for (int i = 0; i < n; ++i) set.push_back(std::to_string(i * 7 % 10));
        ASSERT_FALSE(scorer.scoreTexts(set).has_value());
        const ExtendedValues values = ExtendedColumnValues(scorer.extended());
        for (int i = 6; i < kExtendedIndexCount; ++i) {
            const std::string reason = ExtendedEmptyReason(i, n, 10);
            EXPECT_EQ(reason, expected[static_cast<std::size_t>(i - 6)]) << "N " << n << " " << i;
            // The reason and the value must agree both ways: an index without a value has a
            // reason, and one with a value has none.
            EXPECT_EQ(values[i].has_value(), reason.empty()) << "N " << n << " " << i;
        }
    }
}

// One case of the dialog's two text fields. The name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores; the message is looked at only for a
// refused case.
struct DrawText {
    const char* name;
    const char* sets;
    const char* seed;
    int expectedSets;  // 0: refused
    std::optional<std::uint64_t> expectedSeed;
    const char* message;
};

class DrawRequestText : public ::testing::TestWithParam<DrawText> {};

TEST_P(DrawRequestText, IsReadOrRefused) {
    const DrawText& c = GetParam();
    const BaselineDrawCheck check = CheckBaselineDrawRequest(c.sets, c.seed);
    if (c.expectedSets == 0) {
        ASSERT_TRUE(check.message.has_value());
        EXPECT_EQ(check.message->text, c.message);
        EXPECT_EQ(check.message->title, "Error");
        // A refused request has no sets or seed worth checking.
        return;
    }
    ASSERT_FALSE(check.message.has_value()) << check.message->text;
    EXPECT_EQ(check.request.sets, c.expectedSets);
    // Compared as optionals: an empty seed field must give no seed, which is not the same as seed
    // 0.
    EXPECT_EQ(check.request.seed, c.expectedSeed);
}

constexpr const char* kSetsText =
    "The number of random sets must be a whole number from 100 to 100000";
// The upper limit is 2^64 - 1, the largest value of the 64-bit seed. The case one above it must be
// refused, not wrapped round to 0.
constexpr const char* kSeedText =
    "The seed must be empty or a whole number from 0 to 18446744073709551615";

// Each refused case has only one bad field, so the message shows which field was found at fault.
// The limits are tried from both sides: 99 and 100, 100000 and 100001.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawRequestText,
    ::testing::Values(
        DrawText{"Default", "1000", "", 1000, std::nullopt, ""},
        DrawText{"Blanks", " 100 ", " 7 ", 100, 7, ""},
        DrawText{"Largest", "100000", "18446744073709551615", 100000, 18446744073709551615ull, ""},
        DrawText{"TooFew", "99", "", 0, std::nullopt, kSetsText},
        DrawText{"TooMany", "100001", "", 0, std::nullopt, kSetsText},
        DrawText{"Empty", "", "", 0, std::nullopt, kSetsText},
        DrawText{"Exponent", "1e3", "", 0, std::nullopt, kSetsText},
        DrawText{"Signed", "+500", "", 0, std::nullopt, kSetsText},
        DrawText{"NegativeSeed", "500", "-1", 0, std::nullopt, kSeedText},
        DrawText{"SeedTooLarge", "500", "18446744073709551616", 0, std::nullopt, kSeedText},
        DrawText{"SeedNotANumber", "500", "abc", 0, std::nullopt, kSeedText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistogramOf, CountsOnAStepLieInsideTheirBins) {
    // The counts 0..9 once each: one bar per count from -0.5, the value 4 in the middle of the
    // fifth.
    const Histogram h = HistogramOf(ScoreDistribution::Of({9, 0, 1, 2, 3, 4, 5, 6, 7, 8}), 4);
    EXPECT_EQ(h.width, 1);
    EXPECT_EQ(h.first, -0.5);
    EXPECT_EQ(h.counts, (std::vector<int>(10, 1)));
    EXPECT_EQ(h.markedPoint, 5);
    EXPECT_EQ(h.labelStart, 0);
    EXPECT_EQ(h.labelDecimals, 0);
}

// Scores made of counts lie on points that no power of ten spaces: the percentage of N - 1 = 99
// pairs rounded to two decimals (1.01, 2.02, 3.03, ..., the adjacency scores), a turning point
// index of 100 x t / 66 rounded to four. Each count gets a bar of its own, with no empty bar
// between two full ones, at 100 sets as at 100,000; past 60 points a bar holds a whole number of
// them.
TEST(HistogramOf, ScoresOfCountsGetOneBarPerCount) {
    struct Case {
        const char* name;
        double step;
        int decimals;
        int lowest, highest;  // counts
        int sets;
        std::size_t bars;
    };
    for (const Case& c : {Case{"adjacency", 100.0 / 99, 2, 3, 40, 100, 38},
                          Case{"adjacency", 100.0 / 99, 2, 3, 40, 100000, 38},
                          Case{"turning points", 100.0 / 66, 4, 50, 80, 100000, 31},
                          Case{"runs of a long set", 1.0 / 3, 4, 0, 299, 100000, 60}}) {
        std::vector<double> values;
        const double scale = std::pow(10.0, c.decimals);
        for (int i = 0; i < c.sets; ++i) {
            const int count = c.lowest + (i * 7919) % (c.highest - c.lowest + 1);
            values.push_back(std::round(count * c.step * scale) / scale);
        }
        const double marked = values[values.size() / 2];
        const Histogram h = HistogramOf(ScoreDistribution::Of(values), marked);
        EXPECT_EQ(h.counts.size(), c.bars) << c.name << " " << c.sets;
        for (std::size_t bar = 0; bar < h.counts.size(); ++bar)
            EXPECT_GT(h.counts[bar], 0) << c.name << " " << c.sets << " bar " << bar;
        // The set's value lies in the middle of its bar (a whole point of the chart) where a bar
        // is one point.
        if (h.width < c.step * 1.5) {
            EXPECT_NEAR(h.markedPoint, std::round(h.markedPoint), 0.01) << c.name;
        }
    }
}

TEST(HistogramOf, RoundedScoresKeepTheirStepAndTheMarkedValueIsInside) {
    // 1000 scores on the step 0.01 between 20 and 30, and a set far above them.
    std::vector<double> values;
    // 37 and 1000 have no common factor, so each score from 20.00 to 29.99 occurs exactly once, in
    // a mixed order.
    for (int i = 0; i < 1000; ++i) values.push_back(20 + (i * 37 % 1000) / 100.0);
    const Histogram h = HistogramOf(ScoreDistribution::Of(values), 41.5);
    EXPECT_EQ(h.width, 2);  // 21.5 over 20 bins is 1.075, rounded up to a nice width
    // Eleven bins of width 2 span 22, enough for the 21.5 from the lowest score to the marked
    // value; those past 30 are empty.
    EXPECT_EQ(h.counts.size(), 11u);
    EXPECT_DOUBLE_EQ(h.labelStart, 20);
    long total = 0;
    for (int c : h.counts) total += c;
    // Every score must be in some bin: one lost at an edge would show here.
    EXPECT_EQ(total, 1000);
    // The outer edges of the bins, half a bin beyond the centres of the first and the last.
    EXPECT_GE(h.markedPoint, 0.5);
    EXPECT_LE(h.markedPoint, h.counts.size() + 0.5);
}

TEST(FixedText, RoundsHalfAwayFromZeroWithTheDecimalMark) {
    // 0.125 is exact in binary, so this is a true tie; rounding half to even would give 0.12.
    EXPECT_EQ(FixedText(0.125, 2), "0.13");
    EXPECT_EQ(FixedText(-0.125, 2), "-0.13");
    // A negative value that rounds to zero must not keep its minus sign.
    EXPECT_EQ(FixedText(-0.001, 2), "0.00");
    EXPECT_EQ(FixedText(97.25, 1, ','), "97,3");
    // No value gives an empty text, not a zero.
    EXPECT_EQ(FixedText(std::nullopt, 2), "");
}

}  // namespace
}  // namespace sequora

// The front doors' engine functions give the scorer's bits: one set as texts or as codes, the
// seeded random sets, the baseline built from values, and results lines read back.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "api/Baseline.h"
#include "api/ExtendedOutput.h"
#include "api/Output.h"
#include "api/ScoreColumns.h"
#include "api/Scoring.h"
#include "cli/Scorer.h"
#include "core/NumberText.h"
#include "files/ItemFile.h"
#include "files/ResultsLine.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

// Runs the same sets through the engine functions and through the command-line scorer, called in
// this process, and compares the resulting texts exactly, so that one differing digit fails. Sets
// go in as texts or as codes, and a scorer's state is read only after the set was accepted. The
// later tests reuse one seeded run to build a baseline in two ways and to read results lines back
// as numbers. The last ones tie each field to the stored score that it rounds.
std::vector<std::string> items(const std::string& file) {
    return ReadItemFile(std::string(SEQUORA_EXAMPLES) + "/" + file, 1000).items;
}

// A failed run is reported with its error text but does not end the test: ASSERT_EQ cannot be used
// in a function that returns a value. The caller still gets whatever was printed.
std::string scorerOutput(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunScorer(args, out, err), 0) << err.str();
    return out.str();
}

// Both ends are included: range(1, 3) gives "1", "2", "3", so range(1, 151) is one alternative
// over the limit of 150.
std::vector<std::string> range(int from, int to) {
    std::vector<std::string> alternatives;
    for (int i = from; i <= to; ++i) alternatives.push_back(std::to_string(i));
    return alternatives;
}

TEST(SequenceScorer, TextsAndCodesGiveTheScorersLineAndJson) {
    for (const auto& [alternativesFile, setFile] :
         std::vector<std::pair<std::string, std::string>>{{"digits", "digits.set1.txt"},
                                                          {"digits", "digits.set2.txt"},
                                                          {"letters", "letters.set1.txt"}}) {
        const std::string alternatives =
            std::string(SEQUORA_EXAMPLES) + "/" + alternativesFile + ".alternatives.txt";
        const std::string set = std::string(SEQUORA_EXAMPLES) + "/" + setFile;
        SequenceScorer scorer(items(alternativesFile + ".alternatives.txt"));
        ASSERT_FALSE(scorer.scoreTexts(items(setFile)).has_value()) << setFile;
        const std::string line = BuildResultsLine(scorer.state(), '.');
        EXPECT_EQ(line, scorerOutput({"--alternatives", alternatives, set})) << setFile;
        // JsonLine is given the same full path as the command line, since the two texts are
        // compared whole. It ends without a line feed, which the scorer's output has.
        EXPECT_EQ(JsonLine(scorer.state(), set) + "\n",
                  scorerOutput({"--alternatives", alternatives, "--format", "json", set}));

        // Responses start at index 1 of CodedSequence, so N of them lie at 1 to N. The end is
        // taken from ResponseCount and not from the container's own end, which need not be where
        // the set stops.
        const std::vector<std::int16_t> codes(
            scorer.state().CodedSequence.begin() + 1,
            scorer.state().CodedSequence.begin() + 1 + scorer.state().ResponseCount);
        SequenceScorer byCodes(items(alternativesFile + ".alternatives.txt"));
        ASSERT_FALSE(byCodes.scoreCodes(codes).has_value());
        EXPECT_EQ(BuildResultsLine(byCodes.state(), '.'), line) << setFile;
        EXPECT_EQ(JsonLine(byCodes.state(), set), JsonLine(scorer.state(), set));
    }
}

// Codes, which only the doors that take arrays of codes give (the texts' refusals are the
// table of tests/data/door-cases.tsv).
TEST(SequenceScorer, ACodeOutsideOneToKIsRefusedAtItsPosition) {
    SequenceScorer scorer({"a", "b"});
    for (const auto& [codes, text, position] :
         {std::tuple{std::vector<std::int16_t>{1, 0, 2}, "Response 2 is not a code from 1 to 2", 2},
          std::tuple{std::vector<std::int16_t>{3}, "Response 1 is not a code from 1 to 2", 1},
          std::tuple{std::vector<std::int16_t>{}, "You must enter some responses", 0}}) {
        const std::optional<Refusal> refusal = scorer.scoreCodes(codes);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->text, text);
        EXPECT_EQ(refusal->position, position);
    }
}

TEST(SequenceScorer, NothingOfOneSetLeaksIntoTheNext) {
    const std::vector<std::string> alternatives = range(1, 9);
    const std::vector<std::string> shortSet = {"1", "5", "3", "9", "2"};
    SequenceScorer fresh(alternatives);
    ASSERT_FALSE(fresh.scoreTexts(shortSet).has_value());
    const std::string expected = BuildResultsLine(fresh.state());

    SequenceScorer reused(alternatives);
    std::vector<std::string> longSet;
    // 7 and 9 share no factor, so the values run through all nine alternatives before repeating:
    // 1, 8, 6, 4, 2, 9, 7, 5, 3.
    for (int i = 0; i < 700; ++i) longSet.push_back(std::to_string(1 + (i * 7) % 9));
    ASSERT_FALSE(reused.scoreTexts(longSet).has_value());
    // A set refused at its second response comes in between, so that anything it leaves behind
    // must also be overwritten.
    ASSERT_TRUE(reused.scoreTexts({"1", "x"}).has_value());
    // The run of eight 4s has repetitions, while the short set has none; counts left over from
    // here would change its line.
    ASSERT_FALSE(reused.scoreCodes({4, 4, 4, 4, 4, 4, 4, 4, 1, 2, 3}).has_value());
    ASSERT_FALSE(reused.scoreTexts(shortSet).has_value());
    EXPECT_EQ(BuildResultsLine(reused.state()), expected);
}

// The command line and the RandomSets call describe one run: 10 alternatives, 60 responses, 25
// sets, seed 9. They must be changed together, because the tests pair set i with line i.
class SeededRun : public ::testing::Test {
protected:
    // The lines of `sequora-score --range 1 10 --random 60 --iterations 25 --seed 9`.
    std::string scorerLines() {
        return scorerOutput(
            {"--range", "1", "10", "--random", "60", "--iterations", "25", "--seed", "9"});
    }
    std::vector<std::vector<std::int16_t>> sets() { return RandomSets(10, 60, 25, 9); }
    test::TempFolder m_folder;
};

TEST_F(SeededRun, RandomSetsScoredGiveTheScorersLines) {
    SequenceScorer scorer(range(1, 10));
    std::string lines;
    for (const auto& set : sets()) {
        ASSERT_EQ(set.size(), 60u);
        ASSERT_FALSE(scorer.scoreCodes(set).has_value());
        lines += BuildResultsLine(scorer.state());
    }
    EXPECT_EQ(lines, scorerLines());
    // Another seed must give another set; otherwise the equality above could hold with the seed
    // ignored.
    EXPECT_NE(RandomSets(10, 60, 1, 9), RandomSets(10, 60, 1, 10));
}

TEST_F(SeededRun, ABaselineOfValuesComparesLikeItsFile) {
    const std::string file = m_folder.file("baseline.txt");
    test::WriteBytes(file, scorerLines());
    std::string error;
    const std::optional<Baseline> read = Baseline::Read(file, error);
    ASSERT_TRUE(read.has_value()) << error;

    SequenceScorer scorer(range(1, 10));
    std::vector<BaselineEntry> entries;
    for (const auto& set : sets()) {
        ASSERT_FALSE(scorer.scoreCodes(set).has_value());
        // N comes first, then k, as in the compare call with 61 and 10 below.
        entries.push_back({60, 10, ComparedValuesOf(scorer.state())});
    }
    const Baseline fromValues = Baseline::FromValues(entries);

    // This set has a seed of its own, so it is compared with the baseline without being taken from
    // it.
    ASSERT_FALSE(scorer.scoreCodes(RandomSets(10, 60, 1, 1234).front()).has_value());
    const auto a = read->compare(scorer.state());
    const auto b = fromValues.compare(scorer.state());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->count, 25);
    EXPECT_EQ(b->count, 25);
    // The column texts carry the comparison's results, so one equality covers them together.
    EXPECT_EQ(BaselineCsvColumns(*a), BaselineCsvColumns(*b));
    // Every entry has N = 60. A set of 61 finds none, since N must match exactly and the nearest
    // length is not used instead.
    EXPECT_FALSE(fromValues.compare(61, 10, ComparedValuesOf(scorer.state())).has_value());

    // A door that kept only the stored scores rounds them as the line does.
    const MeasureResults& r = scorer.state().Results;
    // The order is that of the compared scores. The tenth place, after the two adjacency scores,
    // is given as 0, yet the outcome must equal that of the full state, so a caller need not
    // supply that score. PhiIndex is indexed by order, here from 2 to 7.
    const std::array<float, kComparedScoreCount> stored = {
        r.Redundancy,          r.RngIndex,    r.NullScoreQuotient, r.Rng2Index,
        r.TurningPointIndex,   r.RunsScore,   r.CouponScore,       r.AdjacencyAscending,
        r.AdjacencyDescending, 0.0f,          r.RepetitionGapMean, r.RepetitionGapMedian,
        r.PhiIndex[2],         r.PhiIndex[3], r.PhiIndex[4],       r.PhiIndex[5],
        r.PhiIndex[6],         r.PhiIndex[7]};
    EXPECT_EQ(ComparedValuesOfScores(stored), ComparedValuesOf(scorer.state()));
}

TEST_F(SeededRun, ResultsLinesReadBackAsTheirFields) {
    const std::string lines = scorerLines();
    const std::string file = m_folder.file("results.txt");
    SequenceScorer other(range(1, 3));
    ASSERT_FALSE(other.scoreTexts({"1", "2", "3", "1"}).has_value());
    const std::string otherK = BuildResultsLine(other.state(), ',');
    // The file holds 25 lines for k = 10, an empty line, one line for k = 3 with decimal commas,
    // 70000 nines, and the first 30 characters of a line. That makes 25 + 1 = 26 records; the
    // empty line counts neither as a record nor as skipped.
    test::WriteBytes(
        file, lines + "\r\n" + otherK + std::string(70000, '9') + "\r\n" + lines.substr(0, 30));
    const ResultsFileRecords all = ReadResultsFile(file);
    EXPECT_EQ(all.records.size(), 26u);
    EXPECT_EQ(all.skippedLines, 2);  // the over-long line and the torn last line

    const ResultsFileRecords tens = ReadResultsFile(file, 10);
    ASSERT_EQ(tens.records.size(), 25u);
    // With k = 10 asked for, the line for k = 3 joins the two unreadable ones: 2 + 1 = 3.
    EXPECT_EQ(tens.skippedLines, 3);
    SequenceScorer scorer(range(1, 10));
    // The last record for k = 10 belongs to the last set drawn, so that set is scored again for
    // comparison.
    ASSERT_FALSE(scorer.scoreCodes(sets().back()).has_value());
    const std::vector<std::string> fields = ResultsFields(scorer.state(), '.');
    const ResultsRecord& last = tens.records.back();
    ASSERT_EQ(last.fields.size(), fields.size());
    EXPECT_EQ(ResultsFieldNames(10).size(), fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f)
        EXPECT_EQ(last.fields[f], std::stod(fields[f])) << "field " << f + 1;
    // A decimal comma reads like a point.
    const ResultsRecord& comma = all.records.back();
    EXPECT_EQ(comma.alternativeCount, 3);
    EXPECT_EQ(comma.fields[2], std::stod(ResultsFields(other.state(), '.')[2]));
}

struct ValuesCase {
    const char* name;
    std::vector<std::string> alternatives;
    std::vector<std::string> responses;
};

class FieldValues : public ::testing::TestWithParam<ValuesCase> {};

// Each number is the stored score its field rounds, so that a door's value and the scorer's
// field agree.
TEST_P(FieldValues, AreTheStoredScoresTheFieldsRound) {
    const ValuesCase& c = GetParam();
    SequenceScorer scorer(c.alternatives);
    ASSERT_FALSE(scorer.scoreTexts(c.responses).has_value());
    const SharedState& state = scorer.state();
    const std::vector<double> values = ResultsFieldValues(state);
    const std::vector<std::string> fields = ResultsFields(state, '.');
    const std::vector<std::string> names = ResultsFieldNames(state.AlternativeCount);
    ASSERT_EQ(values.size(), fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const std::size_t point = fields[f].find('.');
        // A field without a point has lost nothing to rounding and must equal its value exactly.
        // The mode is held to the same even where it has a point.
        if (point == std::string::npos || names[f] == "RepetitionGapMode") {
            EXPECT_EQ(values[f], std::stod(fields[f])) << names[f];
        } else {
            const float stored = static_cast<float>(values[f]);
            EXPECT_EQ(static_cast<double>(stored), values[f]) << names[f];
            // The decimals are counted in the field itself: "112.5000" has its point at 3 and size
            // 8, so 8 - 3 - 1 = 4.
            const int decimals = static_cast<int>(fields[f].size() - point - 1);
            EXPECT_EQ(FormatPattern(stored, decimals), fields[f]) << names[f];
        }
    }
    const MeasureResults& r = state.Results;
    EXPECT_EQ(values[1], r.Redundancy);
    EXPECT_EQ(values[2], r.RngIndex);
    // Both scores are floats, so the sum is rounded to float before it is compared; a sum taken in
    // double could differ in its last bits.
    EXPECT_EQ(values[10], r.AdjacencyAscending + r.AdjacencyDescending);
    // The number of fields depends on k, so the mode is counted from the end, with six fields
    // after it. The name check below guards that offset.
    const std::size_t mode = values.size() - 7;
    ASSERT_EQ(names[mode], "RepetitionGapMode");
    // The modes are stored from index 1, and a minus sign marks that the first of several is
    // shown. In 1 1 2 3 2 the 1s are 1 apart and the 2s 2 apart, once each, so two gaps share the
    // mode.
    EXPECT_EQ(values[mode],
              r.RepetitionGapModeCount > 1 ? -r.RepetitionGapModes[1] : r.RepetitionGapModes[1]);
    // Makes sure that this case really has a shared mode; the check above would pass with a single
    // one too.
    if (std::string(c.name) == "SeveralModes") {
        EXPECT_LT(values[mode], 0);
    }

    // The single scores are those of the door columns.
    const auto singles = SingleScoreValues(state);
    for (int s = 0; s < kSingleScoreCount; ++s) {
        const auto at = std::find(names.begin(), names.end(), SingleScoreNames()[s]);
        ASSERT_NE(at, names.end()) << SingleScoreNames()[s];
        EXPECT_EQ(values[static_cast<std::size_t>(at - names.begin())], singles[s]) << *at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldValues,
    ::testing::Values(
        ValuesCase{"Digits", items("digits.alternatives.txt"), items("digits.set1.txt")},
        ValuesCase{"Letters", items("letters.alternatives.txt"), items("letters.set1.txt")},
        // Two modal gaps: the mode field is negative.
        ValuesCase{"SeveralModes", range(1, 3), {"1", "1", "2", "3", "2"}},
        // N >= k x k: a regularity index.
        ValuesCase{"Regularity", range(1, 2), {"1", "1", "2", "1", "2", "2"}},
        // Lags 2 and 3 without values.
        ValuesCase{"TwoResponses", range(1, 3), {"3", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadResultsFile, AFileThatCannotBeReadGivesItsError) {
    const ResultsFileRecords none = ReadResultsFile("/nonexistent/results.txt");
    ASSERT_TRUE(none.error.has_value());
    EXPECT_EQ(none.error->number, ENOENT);
    EXPECT_TRUE(none.error->opening);
}

}  // namespace
}  // namespace sequora

namespace sequora {
namespace {

// 242 people's 100 digits from 1 to 9 (../shared/data/human-2015, when the checkout has it):
// the front door, which R and Python score through, gives the lines and objects that the
// scorer gives for the same sets read from files, on one thread and on several.
TEST(RealHumanSequences, TheFrontDoorGivesTheScorersLinesAndObjects) {
    std::ifstream in(std::string(SEQUORA_EXAMPLES) + "/../../shared/data/human-2015/responses.csv");
    if (!in) GTEST_SKIP() << "the real sequences are not here";
    std::map<std::string, std::map<int, std::string>> byParticipant;
    std::string line;
    std::getline(in, line);  // participant,trial,response
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t a = line.find(','), b = line.find(',', a + 1);
        byParticipant[line.substr(0, a)][std::stoi(line.substr(a + 1, b - a - 1))] =
            line.substr(b + 1);
    }
    ASSERT_EQ(byParticipant.size(), 242u);
    test::TempFolder folder;
    std::vector<std::string> files;
    std::string lines, objects;
    SequenceScorer scorer(range(1, 9));
    for (const auto& [participant, trials] : byParticipant) {
        std::vector<std::string> responses;
        for (const auto& [trial, response] : trials) responses.push_back(response);
        files.push_back(folder.file(participant + ".txt"));
        test::WriteBytes(files.back(), ItemFileText(responses));
        ASSERT_FALSE(scorer.scoreTexts(responses, CalculationScope{true}).has_value());
        lines += BuildResultsLine(scorer.state(), '.');
        objects += WithJsonMembers(JsonLine(scorer.state(), files.back()),
                                   ExtendedJsonMember(scorer.extended())) +
                   "\n";
    }
    for (const char* jobs : {"1", "4"}) {
        std::vector<std::string> args = {"--range", "1", "9", "--jobs", jobs};
        args.insert(args.end(), files.begin(), files.end());
        EXPECT_EQ(scorerOutput(args), lines);
        args.insert(args.end(), {"--format", "json", "--extended"});
        EXPECT_EQ(scorerOutput(args), objects);
    }
}

}  // namespace
}  // namespace sequora

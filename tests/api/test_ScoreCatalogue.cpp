// The score catalogue against every surface that names a score or rounds it: the results line,
// the CSV header and row, the JSON object, the doors' columns, the window's comparison rows and
// the guide. The stored texts are literals written here, so that a changed decimal or name
// fails whether or not the catalogue changed with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/Analysis.h"
#include "api/ExtendedOutput.h"
#include "api/Output.h"
#include "api/ScoreCatalogue.h"
#include "api/ScoreColumns.h"
#include "api/Scoring.h"
#include "cli/Scorer.h"
#include "core/NumberText.h"
#include "files/ResultsLine.h"

namespace sequora {
namespace {

std::vector<std::string> Digits() {
    std::vector<std::string> out;
    for (int d = 0; d <= 9; ++d) out.push_back(std::to_string(d));
    return out;
}

// Forty digits: every score has a value, the phi indices negative and positive.
const std::vector<std::string> kSet = {"3", "1", "4", "1", "5", "9", "2", "6", "5", "3",
                                       "5", "8", "9", "7", "9", "3", "2", "3", "8", "4",
                                       "6", "2", "6", "4", "3", "3", "8", "3", "2", "7",
                                       "9", "5", "0", "2", "8", "8", "4", "1", "9", "7"};

const SharedState& Scored() {
    static SequenceScorer scorer(Digits());
    static const bool scored = !scorer.scoreTexts(kSet).has_value();
    EXPECT_TRUE(scored);
    return scorer.state();
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator)) out.push_back(field);
    return out;
}

TEST(ScoreCatalogue, TheStoredFormsOfOneSetAreTheseTexts) {
    const SharedState& state = Scored();
    EXPECT_EQ(
        BuildResultsLine(state, '.'),
        " 40 \t3.5710\t0.1652\t67.6768\t0.1416\t94.7368\t0.8636\t33.00\t5.00\t10.00\t15.00\t"
        " 1 \t 3 \t 5 \t 7 \t 4 \t 4 \t 3 \t 3 \t 5 \t 5 \t"
        " 0 \t 0 \t 1 \t 1 \t 2 \t 5 \t 2 \t 5 \t 4 \t 2 \t 2 \t 5 \t 2 \t 4 \t 3 \t 1 \t 0 \t"
        " 1 \t 0 \t"
        " 2 \t 6 \t 0 \t 2 \t 2 \t 1 \t 4 \t 3 \t 1 \t 2 \t 0 \t 0 \t 2 \t 0 \t 0 \t 2 \t 1 \t"
        " 0 \t 0 \t 0 \t 2 \t"
        "8.30\t7.00\t 2 \t-2.314227\t1.218611\t-3.022845\t-3.586565\t-2.416577\t-2.578095\t"
        "\r\n");
    const std::string row = CsvRow(state, "pi.txt");
    EXPECT_EQ(row.substr(0, row.find(",1,3,5,")),
              "pi.txt,40,3.5710,0.1652,67.6768,0.1416,94.7368,0.8636,33.00,5.00,10.00,15.00");
    EXPECT_EQ(row.substr(row.find(",8.30,")),
              ",8.30,7.00,2,-2.314227,1.218611,-3.022845,-3.586565,-2.416577,-2.578095\r\n");
    EXPECT_EQ(TextSummary(state, "pi.txt"),
              "pi.txt\n"
              "  Responses (N)               40\n"
              "  Alternatives (k)            10\n"
              "  Redundancy R                3.5710 %\n"
              "  RNG                         0.1652\n"
              "  RNG2                        0.1416\n"
              "  Null score quotient NSQ     67.6768 %\n"
              "  Coupon                      33.00\n"
              "  Turning point index TPI     94.7368 %\n"
              "  Runs                        0.8636\n"
              "  Adjacency asc / desc / all  5.00 / 10.00 / 15.00 %\n"
              "  Repetition gap mean/median  8.30 / 7.0\n"
              "  Repetition gap mode(s)      2\n"
              "  Phi index, orders 2..7      -2.31  1.22  -3.02  -3.59  -2.42  -2.58\n");
    const std::string json = JsonLine(state, "pi.txt");
    EXPECT_EQ(json.substr(0, json.find(",\"ResponseFrequencies\"")),
              "{\"file\":\"pi.txt\",\"ResponseCount\":40,\"AlternativeCount\":10,"
              "\"Redundancy\":3.5710216,\"RngIndex\":0.16520137,\"Rng2Index\":0.14160116,"
              "\"NullScoreQuotient\":67.676765,\"CouponScore\":33,\"TurningPointIndex\":94.73684,"
              "\"RunsScore\":0.8636364,\"AdjacencyAscending\":5,\"AdjacencyDescending\":10,"
              "\"AdjacencyCombined\":15");
}

// Each row's decimals are those its results-line field and CSV column are written with.
TEST(ScoreCatalogue, DecimalsAreThoseOfTheLineAndTheCsv) {
    const SharedState& state = Scored();
    const std::vector<std::string> names = ResultsFieldNames(10);
    const std::vector<std::string> fields = Split(BuildResultsLine(state, '.'), '\t');
    for (const ScoreEntry& entry : ScoreCatalogue()) {
        if (*entry.resultsField == '\0') {
            EXPECT_EQ(entry.lineDecimals, -1) << entry.name;
            continue;
        }
        const auto at = std::find(names.begin(), names.end(), entry.resultsField);
        ASSERT_NE(at, names.end()) << entry.name;
        const std::string field = fields[static_cast<std::size_t>(at - names.begin())];
        const std::size_t point = field.find('.');
        const int decimals =
            point == std::string::npos ? 0 : static_cast<int>(field.size() - point - 1);
        EXPECT_EQ(decimals, entry.lineDecimals) << entry.name << " " << field;
    }
}

// Every single score and extended index of the doors, in the order of the line and of
// --extended, under the names of ScoreColumns; every score of the CSV has its JSON key.
TEST(ScoreCatalogue, NamesAreThoseOfEverySurface) {
    std::vector<std::string> singles(SingleScoreNames().begin(), SingleScoreNames().end());
    std::vector<std::string> extended(ExtendedColumnNames().begin(), ExtendedColumnNames().end());
    std::vector<std::string> expected = {"N", "k"};
    expected.insert(expected.end(), singles.begin(), singles.end());
    // The flag of a completed coupon follows the coupon.
    expected.insert(std::find(expected.begin(), expected.end(), "Coupon") + 1, "CouponComplete");
    EXPECT_EQ(DoorColumnNames(false), expected);
    expected.insert(expected.end(), extended.begin(), extended.end());
    EXPECT_EQ(DoorColumnNames(true), expected);

    std::string extendedHeader;
    for (const std::string& name : extended) extendedHeader += "," + name;
    EXPECT_EQ(ExtendedCsvHeader(), extendedHeader);

    const SharedState& state = Scored();
    std::string header = CsvHeader(10);
    header = WithCsvColumns(header, ExtendedCsvHeader());
    header.resize(header.size() - 2);  // CR LF
    const std::vector<std::string> csv = Split(header, ',');
    const std::string json =
        WithJsonMembers(JsonLine(state, "x"), ExtendedJsonMember(GetExtendedIndices(state)));
    for (const ScoreEntry& entry : ScoreCatalogue()) {
        // k and the coupon's flag are the doors' own: the CSV has neither, and the JSON has k.
        const std::string column = *entry.resultsField != '\0' ? entry.resultsField : entry.name;
        if (entry.kind != ScoreKind::Flag && std::string(entry.name) != "k") {
            EXPECT_NE(std::find(csv.begin(), csv.end(), column), csv.end()) << entry.name;
        }
        if (entry.kind != ScoreKind::Flag) {
            EXPECT_NE(json.find(std::string("\"") + entry.jsonKey + "\":"), std::string::npos)
                << entry.name;
        }
        EXPECT_NE(*entry.title, '\0');
        EXPECT_NE(*entry.meaning, '\0');
    }
}

// The window's comparison rows are the catalogue's: the same titles, directions and decimals.
TEST(ScoreCatalogue, TheComparisonRowsAreTheCatalogues) {
    for (const AnalysisIndex& index : AnalysisIndices()) {
        const ScoreEntry* entry = FindScore(index.csvName);
        ASSERT_NE(entry, nullptr) << index.csvName;
        EXPECT_STREQ(index.title, entry->title);
        EXPECT_EQ(index.lessRandom, entry->lessRandom);
        EXPECT_EQ(index.decimals, entry->windowDecimals);
    }
    EXPECT_EQ(LessRandomText(FindScore("R")->lessRandom), std::string("higher"));
    EXPECT_EQ(LessRandomText(FindScore("Coupon")->lessRandom), std::string("lower"));
    EXPECT_EQ(LessRandomText(FindScore("TPI")->lessRandom), std::string("either way"));
}

// The guide's table of the columns is the one the catalogue makes.
TEST(ScoreCatalogue, TheGuideHoldsTheCataloguesTable) {
    std::ifstream in(std::string(SEQUORA_EXAMPLES) + "/../docs/guide.md");
    std::stringstream guide;
    guide << in.rdbuf();
    EXPECT_NE(guide.str().find(CatalogueMarkdownTable()), std::string::npos)
        << "docs/guide.md should hold:\n"
        << CatalogueMarkdownTable();
}

}  // namespace
}  // namespace sequora

namespace sequora {
namespace {

// The scorer prints the catalogue for a person or a program: a header, then a row per column
// of the doors, eleven fields each.
TEST(ScoreCatalogue, TheScorerPrintsItAsTabSeparatedRows) {
    std::ostringstream out, err;
    ASSERT_EQ(cli::RunScorer({"--catalogue"}, out, err), 0);
    EXPECT_EQ(out.str(), CatalogueTsv());
    const std::vector<std::string> lines = Split(out.str(), '\n');
    ASSERT_EQ(lines.size(), ScoreCatalogue().size() + 1);
    EXPECT_EQ(lines[0],
              "name\tresults_field\tjson_key\tkind\tline_decimals\tless_random\ttitle"
              "\tmeaning\tchance\treference\trange");
    for (const std::string& line : lines) EXPECT_EQ(Split(line + "\t", '\t').size(), 11u) << line;
    EXPECT_EQ(lines[17].substr(0, lines[17].find('\t')), "Phi2");
    EXPECT_NE(lines[17].find("\tPhiIndex[0]\tindex\t6\teither way\t"), std::string::npos);
}

}  // namespace
}  // namespace sequora

namespace sequora {
namespace {

// The doors' row: the coupon of a set that never collected every alternative is missing, never
// the 0 the results line stores, and the flag beside it says so.
TEST(DoorRow, ACouponNeverCompletedIsMissingWithItsFlag) {
    SequenceScorer scorer(Digits());
    const std::vector<std::string> names = DoorColumnNames(true);
    const auto at = [&](const char* name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                        names.begin());
    };
    ASSERT_FALSE(scorer.scoreTexts({"1", "2", "3", "1", "2", "3"}).has_value());
    const ExtendedIndices extended = scorer.extended();
    std::vector<double> row = DoorRow(scorer.state(), &extended);
    ASSERT_EQ(row.size(), names.size());
    EXPECT_TRUE(std::isnan(row[at("Coupon")]));
    EXPECT_EQ(row[at("CouponComplete")], 0.0);
    EXPECT_EQ(row[at("N")], 6.0);
    ASSERT_FALSE(scorer.scoreTexts(kSet).has_value());
    row = DoorRow(scorer.state(), nullptr);
    EXPECT_EQ(row.size(), DoorColumnNames(false).size());
    EXPECT_EQ(row[at("Coupon")], 33.0);
    EXPECT_EQ(row[at("CouponComplete")], 1.0);
}

}  // namespace
}  // namespace sequora

namespace sequora {
namespace {

// The bounds a catalogue range states for a set of N responses over k alternatives: "A to B",
// "A or more", with N, k and log2 k standing for themselves; the coupon's "k to N; missing ..."
// and the gaps' "0 (...) or 1 to N - 1" by their numbers.
struct Bounds {
    double low, high;
};
double Term(const std::string& text, int n, int k) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    std::size_t i = 0;
    const auto atom = [&]() -> double {
        double factor = 1;
        if (i + 1 < words.size() && words[i + 1] == "log2") factor = std::stod(words[i++]);
        if (words[i] == "log2") {
            i += 2;
            return factor * std::log2(k);
        }
        const std::string& word = words[i++];
        return word == "N" ? n : word == "k" ? k : std::stod(word);
    };
    double value = atom();
    while (i < words.size()) {
        const std::string op = words[i++];
        const double operand = atom();
        value = op == "/" ? value / operand : value - operand;
    }
    return value;
}
std::optional<Bounds> BoundsOf(std::string range, int n, int k) {
    if (range.empty() || range == "true or false") return std::nullopt;
    range = range.substr(0, range.find(';'));
    if (const std::size_t open = range.find(" ("); open != std::string::npos)
        range = range.substr(range.find(" or ") + 4);  // the 0 of none is checked by itself
    if (const std::size_t more = range.find(" or more"); more != std::string::npos)
        return Bounds{Term(range.substr(0, more), n, k), INFINITY};
    const std::size_t to = range.find(" to ");
    return Bounds{Term(range.substr(0, to), n, k), Term(range.substr(to + 4), n, k)};
}

// Every value of every score lies in its range, on sets that push the scores to their ends (one
// alternative over and over, cycles up and down, two alternatives in turn) and on pseudo-random
// ones, over the sizes from 2 to 1000 and k from 2 to 150. A stored 32-bit score may pass its
// bound by its last bit (R of a set that uses every alternative equally: -1e-5).
TEST(ScoreCatalogue, EveryValueLiesInItsRange) {
    const std::vector<ScoreEntry>& catalogue = ScoreCatalogue();
    const std::vector<std::string> names = DoorColumnNames(true);
    int checked = 0;
    for (const int k : {2, 3, 10, 26, 150}) {
        std::vector<std::string> alternatives;
        for (int i = 1; i <= k; ++i) alternatives.push_back(std::to_string(i));
        SequenceScorer scorer(alternatives);
        for (const int n : {2, 5, 10, 30, 100, 1000}) {
            std::vector<std::vector<std::int16_t>> sets;
            for (int shape = 0; shape < 5; ++shape) {
                std::vector<std::int16_t> set(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i) {
                    const int at[] = {0, i % k, (k - 1) - i % k, (i / 2) % k, (i % 2) * (k - 1)};
                    set[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(1 + at[shape]);
                }
                sets.push_back(set);
            }
            RandomSetStream random(k, n, 5);
            for (int r = 0; r < 5; ++r) sets.push_back(random.next());
            for (const auto& set : sets) {
                ASSERT_FALSE(scorer.scoreCodes(set).has_value());
                const ExtendedIndices extended = scorer.extended();
                const std::vector<double> row = DoorRow(scorer.state(), &extended);
                for (std::size_t c = 0; c < row.size(); ++c) {
                    const std::optional<Bounds> bounds = BoundsOf(catalogue[c].range, n, k);
                    if (!bounds || std::isnan(row[c])) continue;
                    const double slack = 1e-4 * std::max(1.0, std::abs(row[c]));
                    const bool none = row[c] == 0 && catalogue[c].range[0] == '0';
                    EXPECT_TRUE(none ||
                                (row[c] >= bounds->low - slack && row[c] <= bounds->high + slack))
                        << names[c] << " = " << row[c] << " at N = " << n << ", k = " << k
                        << " outside " << catalogue[c].range;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 5000);
}

}  // namespace
}  // namespace sequora

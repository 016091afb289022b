// The doors' table columns: the CSV's names, and the stored values that the CSV cells round.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "api/ExtendedOutput.h"
#include "api/Output.h"
#include "api/ScoreColumns.h"
#include "api/Scoring.h"
#include "core/NumberText.h"
#include "files/ItemFile.h"
#include "files/ResultsLine.h"

namespace sequora {
namespace {

// Scores one set per case and holds the printed CSV cells against the stored values behind them.
// The single scores are found by name in the header, so their place in the row does not matter,
// while the extended columns are compared in order. Both ways need header and row split alike,
// empty last cells included, because a position in one is used as an index into the other.
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::stringstream in(row.substr(0, row.find('\r')));
    for (std::string cell; std::getline(in, cell, ',');) out.push_back(cell);
    // std::getline gives no cell after a final comma, so "a,b," would end at two cells; this adds
    // the empty third. The row has to contain a '\r', since its last character is located from
    // there.
    if (!row.empty() && row[row.find('\r') - 1] == ',') out.push_back("");
    return out;
}

// The value as the line writes a cell with as many decimals as `cell` has: half away from zero.
std::string rounded(double value, const std::string& cell) {
    // For "0.6891" the point is at 1 and the size is 6, so 6 - 1 - 1 = 4 decimals; a cell without
    // a point gives 0.
    const std::size_t point = cell.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(cell.size() - point - 1);
    return FormatPattern(static_cast<float>(value), decimals);
}

struct ColumnCase {
    const char* name;
    std::vector<std::string> alternatives;
    std::vector<std::string> responses;
};

class ScoreColumns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ScoreColumns, AreTheCsvColumnsWithTheStoredValues) {
    const ColumnCase& c = GetParam();
    SequenceScorer scorer(c.alternatives);
    ASSERT_FALSE(scorer.scoreTexts(c.responses).has_value());
    const SharedState& state = scorer.state();
    const std::vector<std::string> header = cells(CsvHeader(state.AlternativeCount));
    const std::vector<std::string> row = cells(CsvRow(state, "set"));
    ASSERT_EQ(header.size(), row.size());

    const auto values = SingleScoreValues(state);
    for (int s = 0; s < kSingleScoreCount; ++s) {
        const std::string& name = SingleScoreNames()[s];
        const auto at = std::find(header.begin(), header.end(), name);
        ASSERT_NE(at, header.end()) << name;
        const std::string& cell = row[static_cast<std::size_t>(at - header.begin())];
        // The value is a double, and only one that came from a float survives the trip to float
        // and back. A score recomputed in double precision would usually fail here even if its
        // cell looked right.
        EXPECT_EQ(values[s], static_cast<float>(values[s])) << name << " is a stored float";
        if (name == "RepetitionGapMode")
            EXPECT_EQ(FloatText(static_cast<float>(values[s])), cell) << name;
        else
            EXPECT_EQ(rounded(values[s], cell), cell) << name;
    }

    // The extended text begins with a comma, as it continues a row. The "x" fills the cell before
    // that comma, which puts column e at e + 1.
    const std::vector<std::string> extendedHeader = cells("x" + ExtendedCsvHeader() + "\r\n");
    const ExtendedIndices indices = scorer.extended();
    const std::vector<std::string> extendedRow = cells("x" + ExtendedCsvColumns(indices) + "\r\n");
    const auto extended = ExtendedColumnValues(indices);
    ASSERT_EQ(extendedHeader.size(), kExtendedColumnCount + 1u);
    for (int e = 0; e < kExtendedColumnCount; ++e) {
        EXPECT_EQ(ExtendedColumnNames()[e], extendedHeader[e + 1]);
        // An index without a value must print as an empty cell, not as 0.
        EXPECT_EQ(extended[e] ? ShortestDoubleText(*extended[e]) : "", extendedRow[e + 1])
            << ExtendedColumnNames()[e];
    }
}

std::vector<std::string> examples(const std::string& file) {
    return ReadItemFile(std::string(SEQUORA_EXAMPLES) + "/" + file, 1000).items;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreColumns,
    ::testing::Values(
        ColumnCase{"Digits", examples("digits.alternatives.txt"), examples("digits.set1.txt")},
        ColumnCase{"Letters", examples("letters.alternatives.txt"), examples("letters.set1.txt")},
        // Distances 1 and 2 once each: a shared mode, written negative.
        ColumnCase{"SharedMode", {"a", "b", "c"}, {"a", "a", "b", "c", "b"}},
        // Two responses: no autocorrelation of lag 2 or 3, no block entropy of order 3.
        ColumnCase{"TwoResponses", {"1", "2"}, {"2", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sequora

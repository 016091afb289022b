// The extended indices: every sequence of the table in tests/data/extended-indices.tsv, the
// regularity index's own worked figures, and the edge cases of the definitions.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MeasuresTestSupport.h"
#include "ReferenceRegularity.h"
#include "measures/ExtendedIndices.h"
#include "measures/kernels/Kernels.h"

namespace sequora::test {
namespace {

// ---- the table ----

struct TableRow {
    std::string name;
    int k = 0;
    std::vector<int> codes;
    std::vector<std::string> values;  // DigramRepetitions .. RegularityIndex, as in the file
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        cells.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return cells;
        at = tab + 1;
    }
}

std::vector<TableRow> ReadTable() {
    std::ifstream in(SEQUORA_TEST_DATA "/extended-indices.tsv");
    std::vector<TableRow> rows;
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> cells = SplitTabs(line);
        if (cells.size() != 17) continue;  // the test below counts the rows
        TableRow row{cells[0], std::stoi(cells[1]), Codes(cells[2]), {}};
        for (char& c : row.name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        row.values.assign(cells.begin() + 3, cells.end());
        rows.push_back(std::move(row));
    }
    return rows;
}

class ExtendedTable : public ::testing::TestWithParam<TableRow> {};

TEST_P(ExtendedTable, EveryIndexAgreesWithTheTable) {
    const TableRow& row = GetParam();
    const SharedState state = MakeState(row.codes, row.k);
    const ExtendedIndices x = GetExtendedIndices(state);
    const std::vector<std::optional<double>> computed = {
        x.DigramRepetitions,  x.Repetitions,        x.Series,
        x.ClusterRatio,       x.FrequencyVariance,  x.PokerScore,
        x.Autocorrelation[0], x.Autocorrelation[1], x.Autocorrelation[2],
        x.MaxAutocorrelation, x.BlockEntropy[0],    x.BlockEntropy[1],
        x.BlockEntropy[2],    x.RegularityIndex};
    const char* names[] = {"DigramRepetitions",  "Repetitions",       "Series",
                           "ClusterRatio",       "FrequencyVariance", "PokerScore",
                           "Autocorrelation1",   "Autocorrelation2",  "Autocorrelation3",
                           "MaxAutocorrelation", "BlockEntropy1",     "BlockEntropy2",
                           "BlockEntropy3",      "RegularityIndex"};
    ASSERT_EQ(row.values.size(), computed.size());
    for (std::size_t i = 0; i < computed.size(); ++i) {
        SCOPED_TRACE(names[i]);
        if (row.values[i].empty()) continue;  // not given
        ASSERT_TRUE(computed[i].has_value());
        EXPECT_NEAR(*computed[i], std::stod(row.values[i]), 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Measures, ExtendedTable, ::testing::ValuesIn(ReadTable()),
                         [](const auto& info) { return info.param.name; });

TEST(ExtendedTableFile, HoldsEveryRow) { EXPECT_EQ(ReadTable().size(), 45u); }

// ---- the regularity index's worked figures ----

std::vector<int> Repeated(const std::vector<int>& pattern, int times) {
    std::vector<int> codes;
    for (int t = 0; t < times; ++t) codes.insert(codes.end(), pattern.begin(), pattern.end());
    return codes;
}

TEST(RegularityIndex, WorkedFigures) {
    std::vector<int> halves(10, 1);
    halves.insert(halves.end(), 10, 2);
    EXPECT_DOUBLE_EQ(*GetRegularityIndex(MakeState(std::vector<int>(20, 1), 2)), 1.0);
    EXPECT_NEAR(*GetRegularityIndex(MakeState(halves, 2)), 0.5774, 5e-5);
    EXPECT_NEAR(*GetRegularityIndex(MakeState(Repeated({1, 2}, 10), 2)), 0.5774, 5e-5);
}

// Sliding the windows one response at a time must give what each window gives on its own.
TEST(RegularityIndex, EveryWindowAsIfScoredAlone) {
    const std::vector<int> codes = Codes(
        "1 3 2 2 3 1 1 2 3 3 3 1 2 1 2 2 3 1 3 2 1 1 1 3 2 3 2 1 2 3 1 3 3 2 1 2 2 1 3 1 2 3");
    const int k = 3;  // windows of 36 responses: r = 42 mod 9 = 6, seven windows
    double sum = 0;
    for (int start = 0; start <= 6; ++start) {
        const std::vector<int> window(codes.begin() + start, codes.begin() + start + 36);
        sum += *GetRegularityIndex(MakeState(window, k));
    }
    EXPECT_NEAR(*GetRegularityIndex(MakeState(codes, k)), sum / 7, 1e-12);
}

// Sets of the regularity index's kinds: uniform, biased to one alternative, periodic with a
// few responses changed (whose largest table is a shift or a reverse far from the first),
// palindromes and constant runs, over every k that has a value (2 .. 31) and windows with and
// without responses left over. Most sets are short (k up to 8); the last `large` reach N = 1000.
struct RegularitySet {
    std::vector<int> codes;
    int k = 0;
    int kind = 0;
};

std::vector<RegularitySet> RegularitySets(int sets, int large, int largestK, unsigned seed) {
    std::mt19937 random(seed);
    auto below = [&](int bound) {
        return static_cast<int>(random() % static_cast<unsigned>(bound));
    };
    std::vector<RegularitySet> list;
    for (int set = 0; set < sets; ++set) {
        const int k = set >= sets - large ? 2 + below(largestK - 1) : 2 + below(7);
        const int k2 = k * k;
        const int n =
            set >= sets - large ? k2 + below(1001 - k2) : std::min(1000, k2 + below(2 * k2 + 3));
        std::vector<int> codes(static_cast<std::size_t>(n));
        const int kind = below(5);
        const int period = 1 + below(std::max(1, n / 3));
        for (int i = 0; i < n; ++i) {
            switch (kind) {
                case 0:
                    codes[i] = 1 + below(k);
                    break;
                case 1:
                    codes[i] = below(4) == 0 ? 1 + below(k) : 1 + k / 2;
                    break;
                case 2:
                    codes[i] = i < period ? 1 + below(k) : codes[i - period];
                    break;
                case 3:
                    codes[i] = i < (n + 1) / 2 ? 1 + below(k) : codes[n - 1 - i];
                    break;
                default:
                    codes[i] = i > 0 && below(8) != 0 ? codes[i - 1] : 1 + below(k);
                    break;
            }
        }
        if (kind >= 2)
            for (int change = below(3); change > 0; --change) codes[below(n)] = 1 + below(k);
        list.push_back({std::move(codes), k, kind});
    }
    return list;
}

void ExpectReferenceRegularity(const std::vector<RegularitySet>& sets) {
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const RegularitySet& set = sets[i];
        const SharedState state = MakeState(set.codes, set.k);
        const std::optional<double> fast = GetRegularityIndex(state);
        const std::optional<double> reference = ReferenceRegularityIndex(state);
        ASSERT_TRUE(fast.has_value() && reference.has_value()) << "set " << i;
        std::uint64_t fastBits = 0;
        std::uint64_t referenceBits = 0;
        std::memcpy(&fastBits, &*fast, sizeof fastBits);
        std::memcpy(&referenceBits, &*reference, sizeof referenceBits);
        ASSERT_EQ(fastBits, referenceBits)
            << "set " << i << ": N = " << set.codes.size() << ", k = " << set.k << ", kind "
            << set.kind << ": " << *fast << " instead of " << *reference;
    }
}

// The counting by symmetries against the earlier counting of every table, bit for bit, on
// 10,000 sets.
TEST(RegularityIndex, SameBitsAsTheEarlierCounting) {
    ExpectReferenceRegularity(RegularitySets(10000, 30, 31, 20261220u));
}

// On every kernel path the processor runs, forced one after another (the AVX-512 path counts
// the tables of up to 20 alternatives as bit counts, the others dyad by dyad).
TEST(RegularityIndex, SameBitsOnEveryKernelPath) {
    const std::vector<RegularitySet> sets = RegularitySets(1500, 40, 21, 20270102u);
    const kernels::Path before = kernels::ActivePath();
    for (const kernels::Path path : kernels::kAllPaths) {
        if (!kernels::SetPath(path)) continue;
        SCOPED_TRACE(kernels::PathName(path));
        ExpectReferenceRegularity(sets);
    }
    kernels::SetPath(before);
}

// ---- edge cases ----

struct EdgeCase {
    const char* name;
    const char* codes;
    int k;
    int series;
    int poker;
    int autocorrelations;  // lags with a value
    std::optional<double> lag1;
    bool regularity;
};

class ExtendedEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ExtendedEdges, FollowTheDefinitions) {
    const EdgeCase& c = GetParam();
    const ExtendedIndices x = GetExtendedIndices(MakeState(Codes(c.codes), c.k));
    EXPECT_EQ(x.Series, c.series);
    EXPECT_EQ(x.PokerScore, c.poker);
    int lags = 0;
    for (const auto& r : x.Autocorrelation) lags += r.has_value();
    EXPECT_EQ(lags, c.autocorrelations);
    EXPECT_EQ(x.MaxAutocorrelation.has_value(), lags > 0);
    ASSERT_EQ(x.Autocorrelation[0].has_value(), c.lag1.has_value());
    if (c.lag1) {
        EXPECT_NEAR(*x.Autocorrelation[0], *c.lag1, 1e-12);
    }
    EXPECT_EQ(x.RegularityIndex.has_value(), c.regularity);
}

INSTANTIATE_TEST_SUITE_P(
    Measures, ExtendedEdges,
    ::testing::Values(
        // One response: its circular pair with itself; no lag, no block of two or three.
        EdgeCase{"OneResponse", "2", 3, 0, 0, 0, std::nullopt, false},
        // N = 3: lags 1 and 2 only; under five responses no poker block.
        EdgeCase{"ThreeResponses", "1 2 3", 3, 3, 0, 2, 0.0, false},
        // A constant sequence has no variance: every lag is 1.
        EdgeCase{"Constant", "2 2 2 2 2 2", 3, 0, 0, 3, 1.0, false},
        // k = 2: the two off-diagonal cells are neighbours once, not also by the wrap.
        EdgeCase{"TwoAlternatives", "1 2 1 2", 2, 4, 0, 3, -1.0, true},
        // The set's order counts, not the alternatives that occur: 1 and 3 of four are not
        // neighbours, 1 and 4 are (the first and the last).
        EdgeCase{"MissingAlternativeBetween", "1 3 1 3 1 3", 4, 0, 1, 3, -1.0, false},
        EdgeCase{"FirstAndLast", "1 4 1 4 1 4", 4, 6, 1, 3, -1.0, false},
        // Blocks 1 1 2 3 4 (a pair), 1 2 3 4 5 (none), 1 1 2 2 3 (two pairs); 2 left over.
        EdgeCase{"PokerBlocks", "1 1 2 3 4 1 2 3 4 5 1 1 2 2 3 4 4", 5, 11, 2, 3,
                 0.31927083333333345, false},
        // N < k^2 = 100: no regularity index.
        EdgeCase{"BelowKSquared", "1 2 3 4 5 6 7 8 9 10 1 2 3 4 5 6 7 8 9", 10, 18, 0, 3,
                 0.5775335775335777, false}),
    [](const auto& info) { return std::string(info.param.name); });

// "1 2 1 2" over two alternatives, by hand: pairs 1-2 twice and 2-1 twice.
TEST(ExtendedIndicesWorked, AlternatingPairs) {
    const ExtendedIndices x = GetExtendedIndices(MakeState(Codes("1 2 1 2"), 2));
    EXPECT_EQ(x.DigramRepetitions, 2);
    EXPECT_EQ(x.Repetitions, 0);
    EXPECT_DOUBLE_EQ(x.ClusterRatio, 1.0);  // cells 0 2 2 0 around their mean 1
    EXPECT_DOUBLE_EQ(x.FrequencyVariance, 0.0);
    EXPECT_DOUBLE_EQ(*x.Autocorrelation[1], 1.0);
    EXPECT_DOUBLE_EQ(*x.Autocorrelation[2], -1.0);
    EXPECT_DOUBLE_EQ(*x.MaxAutocorrelation, 1.0);
    EXPECT_DOUBLE_EQ(*x.BlockEntropy[0], 1.0);
    EXPECT_NEAR(*x.BlockEntropy[1], 0.9182958340544896, 1e-15);  // 1-2, 2-1, 1-2
    EXPECT_DOUBLE_EQ(*x.BlockEntropy[2], 1.0);                   // 1-2-1, 2-1-2
    EXPECT_FALSE(GetExtendedIndices(MakeState(Codes("1 2 1 2"), 2), RegularityIndexWanted::No)
                     .RegularityIndex.has_value());
}

}  // namespace
}  // namespace sequora::test

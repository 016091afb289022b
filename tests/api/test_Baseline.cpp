// The baseline as it is held: compact columns and a read on several threads must give what the
// values read, held as doubles, give (ScoreDistribution::Of), to the last bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "api/Baseline.h"
#include "api/ResultsFileLines.h"
#include "api/Scoring.h"

namespace sequora {
namespace {

namespace fs = std::filesystem;

// The field of each compared score in a results line of k = 2 (46 fields).
constexpr int kFieldOf[kComparedScoreCount] = {2,  3,  4,  5,  6,  7,  8,  9,  10,
                                               11, 38, 39, 41, 42, 43, 44, 45, 46};

std::uint64_t Bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The texts of score s in line i: mostly fixed decimals (as the results lines hold them), with
// columns whose decimals change, that hold values no 32-bit whole number over a power of ten
// gives (too many decimals, -0, an exponent, too large), constant ones and negative ones.
std::string FieldText(int s, int i, std::mt19937& random) {
    auto decimals = [&](double value, int places) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", places, value);
        return std::string(text);
    };
    const double uniform = static_cast<double>(random() % 1000000) / 1000000.0;
    switch (s) {
        case 0: {  // the decimals of a column growing and shrinking, a decimal comma, blanks
            const char* texts[] = {"5.00", "2.5792", " 7 ", "1,25", "0.1"};
            return i % 3 == 0 ? texts[i / 3 % 5] : decimals(100 * uniform, 4);
        }
        case 1:
            return i == 7 ? "0.000000000001" : decimals(uniform, 4);
        case 2:
            return i == 11 ? "-0.0000" : decimals(100 * uniform, 4);
        case 3:
            return i == 13 ? "1e-3" : decimals(uniform, 4);
        case 4:
            return i == 17 ? "3000000000.5" : decimals(200 * uniform, 4);
        case 6:
            return "12.00";
        case 11:
            return decimals(std::floor(20 * uniform) / 2, 1);  // many ties
        default:
            return decimals(10 * uniform - 5, s < 12 ? 2 : 6);
    }
}

std::string Line(int n, const std::vector<std::string>& scores) {
    std::string line;
    for (int field = 1; field <= 46; ++field) {
        std::string text = field == 1 ? " " + std::to_string(n) + " " : " 0 ";
        for (int s = 0; s < kComparedScoreCount; ++s)
            if (kFieldOf[s] == field) text = scores[s];
        line += text + '\t';
    }
    return line + "\r\n";
}

class BaselineColumns : public ::testing::TestWithParam<int> {};

TEST_P(BaselineColumns, GiveWhatTheValuesReadGive) {
    const int jobs = GetParam();
    std::mt19937 random(20270102u);
    std::string text;
    // values[group][s]: the values of score s as the reader takes them, in the order read.
    std::vector<std::vector<double>> values[2];
    values[0].resize(kComparedScoreCount);
    values[1].resize(kComparedScoreCount);
    const int lines = 3000;  // a dozen batches of the threaded read
    for (int i = 0; i < lines; ++i) {
        const int group = i % 5 == 0 ? 1 : 0;
        std::vector<std::string> scores;
        for (int s = 0; s < kComparedScoreCount; ++s) {
            scores.push_back(FieldText(s, i, random));
            values[group][s].push_back(*ResultsFieldNumber(scores.back()));
        }
        text += Line(group == 0 ? 100 : 12, scores);
        if (i % 700 == 0) text += "\r\n   \r\nnot a results line\r\n";
    }
    text += Line(100, std::vector<std::string>(kComparedScoreCount, "1.0"));
    text.resize(text.size() - 20);  // a torn last line
    // A name of this run's own: the same test runs at once in other builds (./test.sh).
    const fs::path file =
        fs::temp_directory_path() / ("sequora-baseline-" + std::to_string(jobs) + "-" +
                                     std::to_string(std::random_device{}()) + ".txt");
    std::ofstream(file, std::ios::binary) << text;

    std::string error;
    const std::optional<Baseline> baseline = Baseline::Read(file.string(), error, jobs);
    fs::remove(file);
    ASSERT_TRUE(baseline) << error;
    EXPECT_EQ(baseline->linesRead(), lines + 5);  // the torn line is only skipped
    EXPECT_EQ(baseline->skippedLines(), 5 + 1);

    for (int group = 0; group < 2; ++group) {
        const int n = group == 0 ? 100 : 12;
        std::vector<ScoreDistribution> expected;
        for (int s = 0; s < kComparedScoreCount; ++s) {
            expected.push_back(ScoreDistribution::Of(values[group][s]));
            const ScoreDistribution* held = baseline->distribution(n, 2, s);
            ASSERT_NE(held, nullptr);
            ASSERT_EQ(held->count(), expected[s].count());
            EXPECT_EQ(Bits(held->mean), Bits(expected[s].mean)) << "score " << s;
            EXPECT_EQ(Bits(held->deviation), Bits(expected[s].deviation)) << "score " << s;
            for (int i = 0; i < held->count(); ++i)
                ASSERT_EQ(Bits(held->sorted[i]), Bits(expected[s].sorted[i]))
                    << "score " << s << ", value " << i;
        }
        // Each value read, its neighbours, values between and beyond them, and no number.
        const double infinity = std::numeric_limits<double>::infinity();
        for (int probe = 0; probe < 400; ++probe) {
            ComparedValues set{};
            for (int s = 0; s < kComparedScoreCount; ++s) {
                const std::vector<double>& column = values[group][s];
                const double v = column[static_cast<std::size_t>(probe) % column.size()];
                switch (probe % 8) {
                    case 0:
                        set[s] = v;
                        break;
                    case 1:
                        set[s] = std::nextafter(v, infinity);
                        break;
                    case 2:
                        set[s] = std::nextafter(v, -infinity);
                        break;
                    case 3:
                        set[s] = v + 0.00005;
                        break;
                    case 4:
                        set[s] = probe % 16 == 4 ? 1e300 : -1e300;
                        break;
                    case 5:
                        set[s] = std::nan("");
                        break;
                    case 6:
                        set[s] = 0.0;
                        break;
                    default:
                        set[s] = -0.0;
                        break;
                }
            }
            const std::optional<BaselineComparison> held = baseline->compare(n, 2, set);
            ASSERT_TRUE(held);
            EXPECT_EQ(held->count, expected[0].count());
            for (int s = 0; s < kComparedScoreCount; ++s) {
                // A coupon of 0 is censored (its own rule, tested below).
                if (s == kComparedCoupon && set[s] == 0) continue;
                EXPECT_EQ(Bits(held->percentile[s]), Bits(expected[s].percentile(set[s])))
                    << "score " << s << ", probe " << probe << ": " << set[s];
                const std::optional<double> z = expected[s].zScore(set[s]);
                ASSERT_EQ(held->zScore[s].has_value(), z.has_value()) << "score " << s;
                if (z) {
                    EXPECT_EQ(Bits(*held->zScore[s]), Bits(*z)) << "score " << s;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, BaselineColumns, ::testing::Values(1, 3, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("EveryCore")
                                                    : std::to_string(info.param) + "Threads";
                         });

// Values in memory take the same columns: the scorer's and the doors' baselines agree; and a
// copy (as a door keeps one) gives the same, before and after the original was asked.
TEST(BaselineFromValues, AsTheDoublesGiveAndSoDoCopies) {
    std::vector<BaselineEntry> entries;
    std::vector<double> column;
    for (int i = 0; i < 500; ++i) {
        BaselineEntry entry;
        entry.responseCount = 10;
        entry.alternativeCount = 3;
        for (int s = 0; s < kComparedScoreCount; ++s)
            entry.values[s] = s == 0 ? i * 0.1 : (s == 1 ? 1.0 / (i + 1) : std::sin(i + s));
        column.push_back(entry.values[1]);
        entries.push_back(entry);
    }
    const Baseline original = Baseline::FromValues(entries);
    const Baseline early = original;
    const ScoreDistribution expected = ScoreDistribution::Of(column);
    ComparedValues set{};
    set[1] = column[7];
    for (const Baseline* baseline : {&original, &early}) {
        const ScoreDistribution* held = baseline->distribution(10, 3, 1);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(Bits(held->mean), Bits(expected.mean));
        EXPECT_EQ(Bits(held->deviation), Bits(expected.deviation));
        EXPECT_EQ(held->sorted, expected.sorted);
        EXPECT_EQ(Bits(baseline->compare(10, 3, set)->percentile[1]),
                  Bits(expected.percentile(set[1])));
    }
    Baseline late = Baseline::FromValues({});
    late = original;
    EXPECT_EQ(late.distribution(10, 3, 1)->sorted, expected.sorted);
    EXPECT_EQ(late.linesRead(), 500);
}

// A coupon of 0 was never completed: greater than N, so it ranks above every completed coupon,
// ties with the other censored ones and has no z-score; the coupon's mean and deviation are
// those of the completed sets. Both ways of holding the values, read from a file and in memory.
TEST(BaselineCoupon, ANeverCompletedCouponRanksAboveEveryCompletedOne) {
    std::vector<BaselineEntry> entries;
    for (const double coupon : {0.0, 0.0, 25.0, 30.0, 35.0}) {
        BaselineEntry entry{40, 10, {}};
        entry.values[kComparedCoupon] = coupon;
        entries.push_back(entry);
    }
    const Baseline baseline = Baseline::FromValues(entries);
    auto compared = [&](double coupon) {
        ComparedValues set{};
        set[kComparedCoupon] = coupon;
        return *baseline.compare(40, 10, set);
    };
    // Censored: above the three completed, tied with the two censored.
    EXPECT_EQ(compared(0).percentile[kComparedCoupon], 100.0 * (3 + 0.5 * 2) / 5);
    EXPECT_FALSE(compared(0).zScore[kComparedCoupon].has_value());
    // Completed 30: above 25 only, not above the censored.
    EXPECT_EQ(compared(30).percentile[kComparedCoupon], 100.0 * (1 + 0.5 * 1) / 5);
    EXPECT_EQ(compared(30).zScore[kComparedCoupon], 0.0);  // mean 30, deviation 5
    EXPECT_EQ(compared(40).zScore[kComparedCoupon], 2.0);
    const ScoreDistribution* coupon = baseline.distribution(40, 10, kComparedCoupon);
    EXPECT_EQ(coupon->mean, 30.0);
    EXPECT_EQ(coupon->deviation, 5.0);
    // Other scores keep their plain rule: a 0 ranks below the rest.
    EXPECT_EQ(compared(0).percentile[0], 50.0);
}

}  // namespace
}  // namespace sequora

namespace sequora {
namespace {

std::vector<BaselineEntry> ScoredRandomSets(int sets, std::uint64_t seed) {
    std::vector<std::string> digits;
    for (int d = 0; d <= 9; ++d) digits.push_back(std::to_string(d));
    SequenceScorer scorer(digits);
    std::vector<BaselineEntry> entries;
    for (const std::vector<std::int16_t>& set : RandomSets(10, 50, sets, seed)) {
        EXPECT_FALSE(scorer.scoreCodes(set).has_value());
        entries.push_back({50, 10, ComparedValuesOf(scorer.state())});
    }
    return entries;
}

// The overall value is right under the eighteen comparisons: pseudo-random sets against an
// independent baseline get one below 5 in about 5 % of cases, while far more of them have some
// row outside the middle 95 % of the baseline.
TEST(BaselineOverall, IsBelowFivePercentForAboutFivePercentOfRandomSets) {
    const Baseline baseline = Baseline::FromValues(ScoredRandomSets(2000, 11));
    int belowFive = 0, anyRowFar = 0;
    const std::vector<BaselineEntry> sets = ScoredRandomSets(4000, 12);
    for (const BaselineEntry& set : sets) {
        const BaselineComparison c = *baseline.compare(50, 10, set.values);
        belowFive += c.overallPercent < 5;
        bool far = false;
        for (const double p : c.percentile) far = far || p < 2.5 || p > 97.5;
        anyRowFar += far;
    }
    const double share = 100.0 * belowFive / static_cast<double>(sets.size());
    const double rowShare = 100.0 * anyRowFar / static_cast<double>(sets.size());
    RecordProperty("overall_below_5_percent", std::to_string(share));
    RecordProperty("some_row_outside_middle_95_percent", std::to_string(rowShare));
    EXPECT_GT(share, 3.5);
    EXPECT_LT(share, 6.5);
    EXPECT_GT(rowShare, 25.0);
    std::printf("overall < 5: %.2f %% of %zu sets; some row outside the middle 95 %%: %.2f %%\n",
                share, sets.size(), rowShare);
}

// The overall value follows the set's most extreme score: of two sets, the one whose most
// extreme percentile lies further from 50 never gets the larger overall value; a set in the
// middle of every score gets 100.
TEST(BaselineOverall, FollowsTheMostExtremeScore) {
    const Baseline baseline = Baseline::FromValues(ScoredRandomSets(300, 5));
    std::vector<std::pair<double, double>> extremeAndOverall;
    for (const BaselineEntry& set : ScoredRandomSets(300, 6)) {
        const BaselineComparison c = *baseline.compare(50, 10, set.values);
        double extreme = 0;
        for (const double p : c.percentile) extreme = std::max(extreme, std::fabs(p - 50));
        extremeAndOverall.emplace_back(extreme, c.overallPercent);
    }
    std::sort(extremeAndOverall.begin(), extremeAndOverall.end());
    for (std::size_t i = 1; i < extremeAndOverall.size(); ++i)
        EXPECT_LE(extremeAndOverall[i].second, extremeAndOverall[i - 1].second + 1e-9);
    ComparedValues middle{};
    for (int s = 0; s < kComparedScoreCount; ++s)
        middle[s] = baseline.distribution(50, 10, s)->sorted[150];
    EXPECT_GT(baseline.compare(50, 10, middle)->overallPercent, 90.0);
}

// The step-down values by their definition, line by line: each line's percentile taken among the
// other lines (a censored coupon above every completed one), the set's among all of them; the
// scores from the set's most extreme down, the j-th compared with each line's most extreme among
// it and those after it; each value raised to the one before it.
std::array<double, kComparedScoreCount> StepDownByDefinition(
    const std::vector<BaselineEntry>& lines, const ComparedValues& set) {
    const std::int64_t n = static_cast<std::int64_t>(lines.size());
    auto key = [](int s, double v) {
        return s == kComparedCoupon && v == 0 ? std::numeric_limits<double>::infinity() : v;
    };
    // |2 x below + equal - count| among the lines, leaving out line `without` (or none: -1).
    auto halves = [&](int s, double v, std::int64_t without) {
        std::int64_t below = 0, equal = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            if (i == without) continue;
            const double other = key(s, lines[static_cast<std::size_t>(i)].values[s]);
            below += other < key(s, v);
            equal += other == key(s, v);
        }
        const std::int64_t count = without < 0 ? n : n - 1;
        return std::llabs(2 * below + equal - count);
    };
    std::array<std::int64_t, kComparedScoreCount> own{};
    std::array<int, kComparedScoreCount> order{};
    for (int s = 0; s < kComparedScoreCount; ++s) {
        own[s] = halves(s, set[s], -1);
        order[s] = s;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return own[a] > own[b]; });
    std::array<double, kComparedScoreCount> adjusted{};
    double before = 0;
    for (int j = 0; j < kComparedScoreCount; ++j) {
        std::int64_t atLeast = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            bool extreme = false;
            for (int later = j; later < kComparedScoreCount && !extreme; ++later) {
                const int s = order[later];
                extreme = halves(s, lines[static_cast<std::size_t>(i)].values[s], i) * n >=
                          own[order[j]] * (n - 1);
            }
            atLeast += extreme;
        }
        before = std::max(before, 100.0 * static_cast<double>(atLeast) / static_cast<double>(n));
        adjusted[order[j]] = before;
    }
    return adjusted;
}

// The step-down values are those of their definition, to the last bit, censored coupons and
// ties included; the most extreme score's is the overall value, and none is below it. A file
// read with them gives the same; one read without gives none.
TEST(BaselineStepDown, IsTheMaxStatisticStepDownOfTheLinesThemselves) {
    std::vector<BaselineEntry> lines = ScoredRandomSets(150, 21);
    int censored = 0;
    for (const BaselineEntry& line : lines) censored += line.values[kComparedCoupon] == 0;
    ASSERT_GT(censored, 0);  // N = 50 over k = 10 leaves some coupons open
    const Baseline baseline = Baseline::FromValues(lines, true);
    std::vector<BaselineEntry> sets = ScoredRandomSets(12, 22);
    sets.push_back(lines[3]);  // a set that is one of the lines: ties everywhere
    for (const BaselineEntry& set : sets) {
        const BaselineComparison c = *baseline.compare(50, 10, set.values);
        ASSERT_TRUE(c.adjustedPercent.has_value());
        const std::array<double, kComparedScoreCount> expected =
            StepDownByDefinition(lines, set.values);
        for (int s = 0; s < kComparedScoreCount; ++s) {
            EXPECT_EQ(Bits((*c.adjustedPercent)[s]), Bits(expected[s])) << s;
            EXPECT_GE((*c.adjustedPercent)[s], c.overallPercent) << s;
        }
        EXPECT_EQ(*std::min_element(c.adjustedPercent->begin(), c.adjustedPercent->end()),
                  c.overallPercent);
    }

    const fs::path file =
        fs::temp_directory_path() /
        ("sequora-stepdown-baseline-" + std::to_string(std::random_device{}()) + ".txt");
    {
        std::ofstream out(file, std::ios::binary);
        for (const BaselineEntry& line : lines) {
            SharedState state;
            std::vector<std::string> texts;
            for (int s = 0; s < kComparedScoreCount; ++s) {
                char text[64];
                std::snprintf(text, sizeof text, "%.6f", line.values[s]);
                texts.push_back(text);
            }
            out << Line(50, texts);
        }
    }
    std::string error;
    const std::optional<Baseline> read = Baseline::Read(file.string(), error, 2, nullptr, true);
    const std::optional<Baseline> plain = Baseline::Read(file.string(), error, 2);
    fs::remove(file);
    ASSERT_TRUE(read && plain) << error;
    for (const BaselineEntry& set : sets) {
        // The file's lines are of k = 2: the same values under another k.
        const BaselineComparison fromFile = *read->compare(50, 2, set.values);
        EXPECT_EQ(fromFile.adjustedPercent, baseline.compare(50, 10, set.values)->adjustedPercent);
        EXPECT_FALSE(plain->compare(50, 2, set.values)->adjustedPercent.has_value());
        EXPECT_FALSE(
            Baseline::FromValues(lines).compare(50, 10, set.values)->adjustedPercent.has_value());
    }
}

}  // namespace
}  // namespace sequora

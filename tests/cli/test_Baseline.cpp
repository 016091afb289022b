// The scorer's comparison with a pseudo-random baseline (--baseline FILE).

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ScorerFixture.h"
#include "api/Baseline.h"

namespace sequora::cli {
namespace {

namespace fs = std::filesystem;

// A results line of N responses over k alternatives: every field " 0 " but those given.
std::string resultsLine(int n, int k, const std::map<int, std::string>& fields) {
    std::string line;
    for (int field = 1; field <= 40 + 3 * k; ++field) {
        const auto given = fields.find(field);
        line += field == 1 ? " " + std::to_string(n) + " "
                           : (given != fields.end() ? given->second : " 0 ");
        line += '\t';
    }
    return line + "\r\n";
}

class BaselineTest : public test::ScorerFixture {
protected:
    // The set 1 2 1 1 2 2 1 2 1 2 over the alternatives 1 and 2 has RNG 0.6891, R 0, TPI
    // 112.5000, Runs 0.0000 and phi of order 7 exactly 0. Its baseline of four lines of N = 10
    // and k = 2 puts RNG one below, two equal and one above (percentile 50, z = -0.05 /
    // sqrt(0.03)), R equal everywhere (zero deviation), TPI above it in every line (percentile 0),
    // Runs below it in every line (percentile 100), and phi 7 at -1, 0, 0 and 2.
    std::string handMadeBaseline(const std::string& lastLine) {
        const std::vector<std::map<int, std::string>> lines = {
            {{2, "0.0000"}, {3, "0.5891"}, {6, "120.0000"}, {7, "-1.0000"}, {46, "-1.000000"}},
            {{2, "0,0000"}, {3, "0,6891"}, {6, "130,0000"}, {7, "-2,0000"}, {46, " 0 "}},
            {{2, "0.0000"}, {3, "0.6891"}, {6, "140.0000"}, {7, "-3.0000"}, {46, " 0 "}},
            {{2, "0.0000"}, {3, "0.9891"}, {6, "150.0000"}, {7, "-4.0000"}, {46, "2.000000"}},
        };
        std::string text = resultsLine(12, 2, {{3, "0.1000"}});  // another N
        // Over a megabyte of lines of another k, so that lines span the pieces the file is read in.
        for (int i = 0; i < 600; ++i) text += resultsLine(10, 150, {});
        for (const auto& fields : lines) text += resultsLine(10, 2, fields);
        text += "a note typed into the file\r\n";
        text += resultsLine(10, 3, {{3, "0.1000"}});  // another k
        return file("baseline.txt", text + lastLine);
    }
};

TEST_F(BaselineTest, PercentilesAndZScoresOfAHandMadeBaseline) {
    const std::string torn = resultsLine(10, 2, {}).substr(0, 40);
    const std::string baseline = handMadeBaseline(torn);
    const std::string set = file("set.txt", "1 2 1 1 2 2 1 2 1 2");
    ASSERT_EQ(run({"--range", "1", "2", "--baseline", baseline, "--format", "csv", set}), 0)
        << m_err.str();
    // The text line and the torn last line, in one warning; lines of another N or k are fine.
    EXPECT_EQ(m_err.str(), baseline + ": skipped 2 lines that are not results lines\n");
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    ASSERT_EQ(row.at("RNG"), "0.6891");
    EXPECT_EQ(row.at("BaselineCount"), "4");
    struct Expected {
        const char* score;
        double percentile;
        double z;  // NAN: empty
    };
    const std::vector<Expected> expected = {
        {"R", 50, NAN},                             // every line equal: no deviation
        {"RNG", 50, -0.05 / std::sqrt(0.03)},       // one below, two ties, one above
        {"TPI", 0, -22.5 / std::sqrt(500.0 / 3)},   // below every baseline value
        {"Runs", 100, 2.5 / std::sqrt(5.0 / 3)},    // above every baseline value
        {"Phi7", 50, -0.25 / std::sqrt(4.75 / 3)},  // the zero field " 0 " reads as 0
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.score);
        EXPECT_DOUBLE_EQ(std::stod(row.at(std::string(e.score) + "_pct")), e.percentile);
        const std::string z = row.at(std::string(e.score) + "_z");
        if (std::isnan(e.z))
            EXPECT_EQ(z, "");
        else
            EXPECT_NEAR(std::stod(z), e.z, 1e-12);
    }
    // The mode field is not compared.
    EXPECT_EQ(row.count("RepetitionGapMode_pct"), 0u);
}

// A field that holds the same value in every line has no deviation, also where that value's
// sum over the lines does not divide back to it exactly (ten times 0.3000 gives a mean of
// 0.29999999999999993): a pseudo-random baseline of short sets over many alternatives holds the
// same NSQ in nearly every line.
// A line longer than any results line is skipped without being kept, whether it lies within one
// piece of the reading or spans many; the warning says so.
TEST_F(BaselineTest, OverLongLinesAreReadPastAndNamedInTheWarning) {
    const std::string baseline =
        handMadeBaseline(std::string(2'500'000, '9') + "\r\n" + std::string(40'000, '\t') + "\r\n" +
                         resultsLine(10, 2, {}).substr(0, 40));
    const std::string set = file("set.txt", "1 2 1 1 2 2 1 2 1 2");
    ASSERT_EQ(run({"--range", "1", "2", "--baseline", baseline, "--format", "csv", set}), 0)
        << m_err.str();
    EXPECT_EQ(m_err.str(), baseline +
                               ": skipped 4 lines that are not results lines (2 of them longer "
                               "than any results line, read past without being kept)\n");
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("BaselineCount"), "4");
}

#ifndef _WIN32  // the peak memory of a forked child
// A sparse file of 256 MB, one endless line of zero bytes, is read in constant memory.
TEST_F(BaselineTest, AnEndlessLineTakesNoMemory) {
    const std::string sparse = file("sparse.txt", "");
    ASSERT_EQ(::truncate(sparse.c_str(), 256l * 1024 * 1024), 0);
    const auto seen = sequora::test::RunInChild({}, [&] {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        std::string error;
        const std::optional<Baseline> read = Baseline::Read(sparse, error);
        ::getrusage(RUSAGE_SELF, &after);
        if (!read) return error;
        const long grownMegabytes = (after.ru_maxrss - before.ru_maxrss) / 1024;
        return SkippedLinesText(*read, "f") +
               (grownMegabytes < 32 ? ""
                                    : " and grew by " + std::to_string(grownMegabytes) + " MB");
    });
    EXPECT_EQ(seen,
              "f: skipped 1 line that is not a results line (it is longer than any results "
              "line, read past without being kept)");
}
#endif

TEST_F(BaselineTest, AFieldEqualInEveryLineHasNoZScore) {
    std::string text;
    for (int i = 0; i < 10; ++i)
        text +=
            resultsLine(10, 2, {{3, "0.3000"}, {4, "99.9778"}, {5, i < 9 ? "0.1000" : "0.2000"}});
    const std::string baseline = file("baseline.txt", text);
    const std::string set = file("set.txt", "1 2 1 1 2 2 1 2 1 2");
    ASSERT_EQ(run({"--range", "1", "2", "--baseline", baseline, "--format", "csv", set}), 0)
        << m_err.str();
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].at("RNG"), "0.6891");
    EXPECT_EQ(rows[0].at("RNG_pct"), "100");
    EXPECT_EQ(rows[0].at("RNG_z"), "");
    EXPECT_EQ(rows[0].at("NSQ_z"), "");
    // Nine lines of 0.1 and one of 0.2 still have their deviation.
    EXPECT_FALSE(rows[0].at("RNG2_z").empty());
}

TEST_F(BaselineTest, JsonAndTextCarryTheComparison) {
    const std::string baseline = handMadeBaseline("");
    const std::string set = file("set.txt", "1 2 1 1 2 2 1 2 1 2");
    ASSERT_EQ(run({"--range", "1", "2", "--baseline", baseline, "--format", "json", set}), 0);
    const std::string json = m_out.str();
    // The set's TPI lies below every one of the four baseline lines; two of the lines are as
    // extreme among the other three on their most extreme score: the overall value is 50.
    EXPECT_NE(json.find(",\"BaselineCount\":4,\"OverallPercentile\":50,\"Percentile\":{"
                        "\"Redundancy\":50,\"RngIndex\":50,"
                        "\"NullScoreQuotient\":"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"ZScore\":{\"Redundancy\":null,\"RngIndex\":-0.288675134594"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"RepetitionGapMedian\":100,\"PhiIndex\":[0,0,0,50,50,50]},\"ZScore\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"PhiIndex\":[null,null,null,null,null,-0.19867985355975"),
              std::string::npos)
        << json;
    EXPECT_EQ(json.substr(json.size() - 4), "]}}\n");
    EXPECT_EQ(m_err.str(), baseline + ": skipped 1 line that is not a results line\n");

    ASSERT_EQ(run({"--range", "1", "2", "--baseline", baseline, "--format", "text", set}), 0);
    const std::string text = m_out.str();
    EXPECT_NE(text.find("  Baseline lines              4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  RNG                         0.6891           50.0   -0.29\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  Redundancy R                0.0000 %         50.0\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  Runs                        0.0000          100.0    1.94\n"),
              std::string::npos)
        << text;
}

TEST_F(BaselineTest, SetsWithoutBaselineLinesAndUsageErrors) {
    const std::string baseline = handMadeBaseline("");
    const std::string fits = file("fits.txt", "1 2 1 1 2 2 1 2 1 2");
    const std::string shorter = file("short.txt", "1 2 1 1 2 2 1 2 1");
    EXPECT_EQ(run({"--range", "1", "2", "--baseline", baseline, "--format", "csv", shorter, fits}),
              1);
    EXPECT_NE(
        m_err.str().find(shorter + ": no baseline line with N = 9 and k = 2 in " + baseline + "\n"),
        std::string::npos)
        << m_err.str();
    EXPECT_EQ(csvRows().size(), 1u);

    const std::string missing = (m_dir / "missing.txt").string();
    EXPECT_EQ(run({"--range", "1", "2", "--baseline", missing, "--format", "csv", fits}), 2);
    EXPECT_EQ(m_err.str(), "Cannot open '" + missing + "': No such file or directory\n");
    EXPECT_EQ(m_out.str(), "");

    for (const std::vector<std::string>& formats :
         {std::vector<std::string>{"--format", "results"}, std::vector<std::string>{}}) {
        std::vector<std::string> args = {"--range", "1", "2", "--baseline", baseline, fits};
        args.insert(args.begin(), formats.begin(), formats.end());
        EXPECT_EQ(run(args), 2);
        EXPECT_NE(m_err.str().find("--baseline goes with --format json, csv or text"),
                  std::string::npos)
            << m_err.str();
        EXPECT_EQ(m_out.str(), "");
    }
}

// Sets drawn like the baseline's land in its middle on average; a counting sequence lands at the
// extreme of the scores that measure order.
TEST_F(BaselineTest, RandomSetsLandInTheMiddleAndCountingAtTheExtreme) {
    const std::string baseline = (m_dir / "baseline.txt").string();
    ASSERT_EQ(run({"--range", "0", "9", "--random", "100", "--iterations", "2000", "--seed", "1",
                   "--output", baseline}),
              0);
    ASSERT_EQ(run({"--range", "0", "9", "--random", "100", "--iterations", "300", "--seed", "2",
                   "--baseline", baseline, "--format", "csv"}),
              0);
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 300u);
    for (const char* score : {"R", "RNG", "NSQ", "RNG2", "TPI", "Runs", "Coupon",
                              "AdjacencyCombined", "RepetitionGapMean", "Phi2", "Phi4"}) {
        double sum = 0;
        for (const auto& row : rows) sum += std::stod(row.at(std::string(score) + "_pct"));
        // The mean of 300 ranks has a standard error under 2 percentage points.
        EXPECT_NEAR(sum / 300, 50, 7) << score;
    }

    std::string counting;
    for (int i = 0; i < 100; ++i) counting += std::to_string(i % 10) + " ";
    const std::string set = file("counting.txt", counting);
    ASSERT_EQ(run({"--range", "0", "9", "--baseline", baseline, "--format", "csv", set}), 0);
    const auto extreme = csvRows();
    ASSERT_EQ(extreme.size(), 1u);
    for (const char* score : {"RNG", "NSQ", "AdjacencyAscending", "AdjacencyCombined"}) {
        EXPECT_EQ(extreme[0].at(std::string(score) + "_pct"), "100") << score;
        EXPECT_GT(std::stod(extreme[0].at(std::string(score) + "_z")), 5) << score;
    }
}

}  // namespace
}  // namespace sequora::cli

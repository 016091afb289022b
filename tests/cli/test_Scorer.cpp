#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ScorerFixture.h"
#include "api/Output.h"

namespace sequora::cli {
namespace {

using test::ScorerFixture;
using ScorerTest = ScorerFixture;
using sequora::test::ReadBytes;

TEST_F(ScorerTest, PrintsOneResultsLinePerSet) {
    const std::string set = file("a.txt", "2 5 1 4 3 2 5 1 4 3 1 2\r\n");
    const std::string other = file("b.txt", "1,2,3,4,5");
    EXPECT_EQ(run({"--range", "1", "5", set, other}), 0);
    const std::string out = m_out.str();
    ASSERT_EQ(out.compare(0, 30, " 12 \t1.2682\t0.5158\t70.8333\t0.3"), 0) << out;
    // Two lines of 40 + 3k = 55 tab-terminated fields, each ending in CR LF.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\t'), 2 * 55);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    EXPECT_NE(out.find("\t\r\n 5 \t"), std::string::npos);
    EXPECT_EQ(m_err.str(), "");
}

TEST_F(ScorerTest, RefusedSetsAreReportedAndTheOthersStillScored) {
    const std::string alternatives = file("alt.txt", "1\t2\t3\t4\t5\t\r\n");
    const std::string invalid = file("invalid.txt", "1 2 3 4 7");
    const std::string empty = file("empty.txt", "");
    const std::string good = file("good.txt", "1 2");
    const std::string missing = (m_dir / "missing.txt").string();
    EXPECT_EQ(run({"--alternatives", alternatives, invalid, empty, good, missing}), 1);
    const std::string out = m_out.str();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    const std::string err = m_err.str();
    EXPECT_EQ(err, invalid + ": Response 5 (\"7\") is not one of the alternatives\n'" + empty +
                       "' is empty\nCannot open '" + missing + "': No such file or directory\n");
}

TEST_F(ScorerTest, AlternativesNoDoorTakesEndTheRunBeforeAnySet) {
    const std::string set = file("set.txt", "1 1 1");
    EXPECT_EQ(run({"--range", "1", "1", set}), 2);
    EXPECT_EQ(m_err.str(),
              "--range: Response Alternatives set must contain at least 2 alternatives\n");
    const std::string repeated = file("repeated.txt", "1 2 3 1");
    EXPECT_EQ(run({"--alternatives", repeated, set}), 2);
    EXPECT_EQ(m_err.str(), repeated + ": Alternative 4 (\"1\") repeats alternative 1\n");
    EXPECT_EQ(m_out.str(), "");
}

TEST_F(ScorerTest, UsageErrorsAndRangeRefusals) {
    const std::string set = file("set.txt", "1 2");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{set}, "give either --alternatives FILE or --range FROM TO"},
        {{"--range", "1", "5"}, "no response set files given"},
        {{"--range", "1", "5", "--format", "xml", set}, "unknown format 'xml'"},
        {{"--range", "1"}, "--range needs two values, FROM and TO"},
        {{"--range", "1", "5", "--bogus", set}, "unknown option '--bogus'"},
        {{"--range", "0", "150", set}, "--range: Max of  150 values"},
        {{"--range", "5", "3", set}, "--range: Positive range only"},
        // Numbers are read in full, not like the window's boxes (which read "abc" as 0).
        {{"--range", "abc", "def", set}, "--range FROM needs a number, not 'abc'"},
        {{"--range", "1", "9x", set}, "--range TO needs a number, not '9x'"},
        {{"--range", "1 2", "20", set}, "--range FROM needs a number, not '1 2'"},
        {{"--range", "", "20", set}, "--range FROM needs a number, not ''"},
        {{"--range", "1e400", "1", set}, "--range FROM needs a number within range, not '1e400'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), 2) << c.message;
        EXPECT_NE(m_err.str().find(c.message), std::string::npos) << m_err.str();
        EXPECT_EQ(m_out.str(), "");
    }
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(m_out.str().find("usage: sequora-score"), std::string::npos);
}

TEST_F(ScorerTest, JsonHasEveryKeyInOrder) {
    const std::string set = file("set.txt", "1 2 1 2 1 2 1 2");
    ASSERT_EQ(run({"--range", "1", "2", "--format", "json", set}), 0);
    const std::string json = m_out.str();
    const std::vector<std::string> keys = {"file",
                                           "ResponseCount",
                                           "AlternativeCount",
                                           "Redundancy",
                                           "RngIndex",
                                           "Rng2Index",
                                           "NullScoreQuotient",
                                           "CouponScore",
                                           "TurningPointIndex",
                                           "RunsScore",
                                           "AdjacencyAscending",
                                           "AdjacencyDescending",
                                           "ResponseFrequencies",
                                           "DifferenceCounts",
                                           "LongestPhase",
                                           "ObservedPhaseCounts",
                                           "ExpectedPhaseCounts",
                                           "MaxRepetitionDistance",
                                           "RepetitionDistanceCounts",
                                           "RepetitionGapMean",
                                           "RepetitionGapMedian",
                                           "RepetitionGapModes",
                                           "PreferredPairs",
                                           "PreferredTriplets",
                                           "PhiIndex"};
    std::size_t at = 0;
    for (const std::string& key : keys) {
        const std::size_t found = json.find("\"" + key + "\":", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    EXPECT_NE(json.find("\"ResponseFrequencies\":[4,4],\"DifferenceCounts\":[4,0,4]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"PreferredPairs\":[[1,2,4],[2,1,3]]"), std::string::npos) << json;
    // -77.2393 is the stored float written as its shortest round-trip text.
    EXPECT_NE(json.find("\"PhiIndex\":[-77.239296,0,0,0,0,0]}\n"), std::string::npos) << json;
}

TEST_F(ScorerTest, CsvHeaderOnceAndAppendedRows) {
    const std::string set = file("set, one.txt", "1 2 3");
    const std::string csv = (m_dir / "study.csv").string();
    ASSERT_EQ(run({"--range", "1", "3", "--format", "csv", "--output", csv, set}), 0);
    ASSERT_EQ(run({"--range", "1", "3", "--format", "csv", "--output", csv, set}), 0);
    EXPECT_EQ(m_out.str(), "");
    const std::string text = ReadBytes(csv);
    EXPECT_EQ(text.find(CsvHeader(3)), 0u);
    EXPECT_EQ(text.find(CsvHeader(3), 1), std::string::npos);
    // Three different responses out of three alternatives: no redundancy, NSQ 6 of 8.
    const std::string row = "\"" + set + "\",3,0.0000,0.0000,75.0000,";
    const std::size_t first = text.find(row);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(row, first + 1), std::string::npos);
    EXPECT_EQ(CsvHeader(2).substr(0, 40), "file,SampleSize,R,RNG,NSQ,RNG2,TPI,Runs,");
    EXPECT_EQ(CsvField("a\"b"), "\"a\"\"b\"");
}

// Rows of other columns under a file's header would be read as other scores: a CSV file that
// starts with another header, or with no header at all, is refused and left as it was.
TEST_F(ScorerTest, CsvOutputStartingWithOtherColumnsIsRefused) {
    const std::string set = file("set.txt", "1 2 3");
    struct Case {
        const char* name;
        std::vector<std::string> first;  // the run that wrote the file
    };
    const std::vector<Case> cases = {
        {"other alternatives", {"--range", "1", "4", "--format", "csv"}},
        {"extended columns", {"--range", "1", "3", "--format", "csv", "--extended"}},
        {"a results file", {"--range", "1", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string csv = (m_dir / (std::string(c.name) + ".csv")).string();
        std::vector<std::string> first = c.first;
        first.insert(first.end(), {"--output", csv, set});
        ASSERT_EQ(run(first), 0) << m_err.str();
        const std::string before = ReadBytes(csv);
        EXPECT_EQ(run({"--range", "1", "3", "--format", "csv", "--output", csv, set}), 1);
        EXPECT_EQ(ReadBytes(csv), before);
        EXPECT_NE(m_err.str().find(csv + ": its first line is not the header of these columns"),
                  std::string::npos)
            << m_err.str();
    }
}

// A FIFO, like a pipe or a terminal, has no earlier content to look at: the run writes the
// header into it once, in front of its first row.
#ifndef _WIN32  // a FIFO
TEST_F(ScorerTest, CsvHeaderOnceIntoAStreamThatIsNoFile) {
    const std::string set = file("set.txt", "1 2 3");
    const std::string fifo = (m_dir / "rows.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading, so that each append opens the FIFO at once and the rows wait in it.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(run({"--range", "1", "3", "--format", "csv", "--output", fifo, set, set}), 0)
        << m_err.str();
    const std::string text = test::ReadAll(reader);
    const std::string row = set + ",3,0.0000,0.0000,75.0000,";
    EXPECT_EQ(text.find(CsvHeader(3)), 0u) << text;
    EXPECT_EQ(text.find(CsvHeader(3), 1), std::string::npos) << text;
    EXPECT_EQ(text.find(row), CsvHeader(3).size()) << text;
    EXPECT_NE(text.find(row, CsvHeader(3).size() + 1), std::string::npos) << text;
}
#endif

TEST_F(ScorerTest, OutputFileIsAppendedAndAFailedWriteIsReported) {
    const std::string set = file("set.txt", "1 2 3");
    const std::string results = (m_dir / "results.txt").string();
    ASSERT_EQ(run({"--range", "1", "3", "--output", results, set}), 0);
    ASSERT_EQ(run({"--range", "1", "3", "--output", results, set}), 0);
    const std::string text = ReadBytes(results);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(text.substr(0, text.size() / 2), text.substr(text.size() / 2));

    const std::string nowhere = (m_dir / "no-such-folder" / "results.txt").string();
    EXPECT_EQ(run({"--range", "1", "3", "--output", nowhere, set}), 1);
    EXPECT_NE(m_err.str().find(nowhere + ": "), std::string::npos);
}

TEST_F(ScorerTest, RandomSetsAreReproducibleFromASeed) {
    const std::string results = (m_dir / "random.txt").string();
    ASSERT_EQ(run({"--range", "1", "4", "--random", "20", "--iterations", "3", "--seed", "7",
                   "--output", results}),
              0);
    const std::string text = ReadBytes(results);
    // Three lines of 40 + 3 x 4 = 52 fields; the run's success message after the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 3 * 52);
    EXPECT_EQ(text.rfind(" 20 \t", 0), 0u);
    EXPECT_EQ(m_err.str(), results + ": Results saved successfully.\n");

    ASSERT_EQ(run({"--range", "1", "4", "--random", "20", "--iterations", "3", "--seed", "7"}), 0);
    EXPECT_EQ(m_out.str(), text);
    ASSERT_EQ(run({"--range", "1", "4", "--random", "20", "--iterations", "3", "--seed", "8"}), 0);
    EXPECT_NE(m_out.str(), text);
}

TEST_F(ScorerTest, RandomRunChecksItsSettings) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--random", "40000", "--iterations", "3"},
         1,
         "--random: The sample size must be a whole number from 1 to 1000, not 40000"},
        {{"--random", "20", "--iterations", "-2"},
         1,
         "--random: The number of sets must be a whole number from 1 to 2147483647, not -2"},
        {{"--random", "20", "--iterations", "1e300"},
         1,
         "--random: The number of sets must be a whole number from 1 to 2147483647, not "
         "9223372036854775807"},
        {{"--random", "20"}, 2, "--random SIZE and --iterations COUNT go together"},
        {{"--random", "ten", "--iterations", "3"}, 2, "--random SIZE needs a number, not 'ten'"},
        {{"--random", "20", "--iterations", "-1e999"},
         2,
         "--iterations COUNT needs a number within range, not '-1e999'"},
        {{"--random", "20", "--iterations", "2", "--seed", "+1"}, 2, "not '+1'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--range", "1", "4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run(args), c.status) << c.message;
        EXPECT_NE(m_err.str().find(c.message), std::string::npos) << m_err.str();
        EXPECT_EQ(m_out.str(), "");
    }
    EXPECT_EQ(run({"--range", "1", "4", "--random", "12.5", "--iterations", "1", "--seed", "1"}),
              0);
    EXPECT_EQ(m_out.str().rfind(" 12 \t", 0), 0u);  // 12.5 rounds half to even
}

// One line end per format on every system (the guide's "Line ends"): CR LF for results lines
// and CSV, LF alone for JSON Lines and text; the same into --output, and a torn last line of
// the file is ended with the line end of the format that follows it.
struct LineEndCase {
    const char* format;
    const char* lineEnd;
};

class LineEnds : public ScorerFixture, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEnds, OnePerFormat) {
    const LineEndCase& c = GetParam();
    const std::string set = file("a.txt", "2 5 1 4 3 2 5 1 4 3 1 2\r\n");
    ASSERT_EQ(run({"--range", "1", "5", "--format", c.format, set, set}), 0);
    const std::string out = m_out.str();
    const std::string lineEnd = c.lineEnd;
    std::size_t lines = 0;
    for (std::size_t at = out.find('\n'); at != std::string::npos; at = out.find('\n', at + 1)) {
        ++lines;
        ASSERT_EQ(at > 0 && out[at - 1] == '\r', lineEnd == "\r\n") << "line " << lines;
    }
    EXPECT_GE(lines, 2u);
    ASSERT_TRUE(out.ends_with(lineEnd));
    if (lineEnd == "\n") {
        EXPECT_EQ(out.find('\r'), std::string::npos);
    }

    // A CSV file keeps its header, and gets none again.
    const bool csv = std::string(c.format) == "csv";
    const std::string header = csv ? out.substr(0, out.find("\r\n") + 2) : "";
    const std::string output = (m_dir / ("torn." + std::string(c.format))).string();
    sequora::test::WriteBytes(output, header + "torn");
    ASSERT_EQ(run({"--range", "1", "5", "--format", c.format, "--output", output, set, set}), 0);
    EXPECT_EQ(ReadBytes(output), header + "torn" + lineEnd + out.substr(header.size()));
}

INSTANTIATE_TEST_SUITE_P(Formats, LineEnds,
                         ::testing::Values(LineEndCase{"results", "\r\n"},
                                           LineEndCase{"csv", "\r\n"}, LineEndCase{"json", "\n"},
                                           LineEndCase{"text", "\n"}),
                         [](const auto& info) { return std::string(info.param.format); });

}  // namespace
}  // namespace sequora::cli

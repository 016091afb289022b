// --jobs: the same output, byte for byte, as one thread: standard output, standard error, the
// exit status and the --output file, for random runs and response files in every format, with
// --extended and --baseline, and with sets that are refused on the way.

#include <fstream>
#include <string>
#include <vector>

#include "ScorerFixture.h"

namespace sequora::cli::test {
namespace {

struct JobsCase {
    const char* name;
    std::vector<std::string> args;  // after the alternatives; "@dir/" names a file of the fixture
    bool toOutputFile = false;
};

// What one run leaves: its status, its streams and its --output file.
struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
    std::string file;
    bool operator==(const Outcome&) const = default;
};

class JobsTest : public ScorerFixture, public ::testing::WithParamInterface<JobsCase> {
protected:
    void SetUp() override {
        // Response files: scored ones of two sizes, and refusals (an invalid response, an empty
        // file, a gap, a missing file), among them.
        for (int i = 0; i < 40; ++i) {
            std::string set;
            for (int r = 0; r < 20 + (i % 3 == 0 ? 10 : 0); ++r)
                set += std::to_string((i * 7 + r * r * 3 + r / 4) % 4 + 1) + "\r\n";
            if (i == 5) set += "9\r\n";
            if (i == 11) set.clear();
            if (i == 17) set = "1\r\n\r\n2\r\n";
            m_files.push_back(file("set" + std::to_string(i) + ".txt", set));
        }
        m_files.insert(m_files.begin() + 23, (m_dir / "missing.txt").string());
        // A baseline of sets of 20 only: the sets of 30 have no baseline lines.
        const std::string baseline = (m_dir / "baseline.txt").string();
        ASSERT_EQ(run({"--range", "1", "4", "--random", "20", "--iterations", "200", "--seed", "11",
                       "--output", baseline}),
                  0);
    }

    Outcome score(const JobsCase& c, const std::string& jobs) {
        std::vector<std::string> args = {"--range", "1", "4"};
        for (const std::string& arg : c.args) {
            if (arg == "FILES")
                args.insert(args.end(), m_files.begin(), m_files.end());
            else if (arg.rfind("@", 0) == 0)
                args.push_back((m_dir / arg.substr(1)).string());
            else
                args.push_back(arg);
        }
        const std::string output = (m_dir / "output.txt").string();
        fs::remove(output);
        if (c.toOutputFile) args.insert(args.end(), {"--output", output});
        args.insert(args.end(), {"--jobs", jobs});
        Outcome outcome;
        outcome.status = run(args);
        outcome.out = m_out.str();
        outcome.err = m_err.str();
        if (c.toOutputFile) outcome.file = sequora::test::ReadBytes(output);
        return outcome;
    }

    std::vector<std::string> m_files;
};

TEST_P(JobsTest, GivesTheOutputOfOneThread) {
    const JobsCase& c = GetParam();
    const Outcome one = score(c, "1");
    ASSERT_FALSE(one.out.empty() && one.file.empty() && one.err.empty());
    for (const char* jobs : {"2", "5", "0"}) {
        const Outcome many = score(c, jobs);
        EXPECT_EQ(many.status, one.status) << "--jobs " << jobs;
        EXPECT_EQ(many.out, one.out) << "--jobs " << jobs;
        EXPECT_EQ(many.err, one.err) << "--jobs " << jobs;
        EXPECT_EQ(many.file, one.file) << "--jobs " << jobs;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Runs, JobsTest,
    ::testing::Values(
        JobsCase{"RandomResults", {"--random", "20", "--iterations", "500", "--seed", "3"}},
        JobsCase{"RandomJson", {"--random", "30", "--iterations", "300", "--seed", "4",
                                "--format", "json"}},
        JobsCase{"RandomCsvExtended", {"--random", "36", "--iterations", "300", "--seed", "5",
                                       "--format", "csv", "--extended"}},
        JobsCase{"RandomTextBaseline", {"--random", "20", "--iterations", "100", "--seed", "6",
                                        "--format", "text", "--baseline", "@baseline.txt"}},
        // Sets of 30 have no baseline lines: each is refused on standard error by its name.
        JobsCase{"RandomBaselineOfOtherSize", {"--random", "30", "--iterations", "50", "--seed",
                                               "9", "--format", "json", "--baseline",
                                               "@baseline.txt"}},
        JobsCase{"RandomResultsToFile", {"--random", "20", "--iterations", "500", "--seed", "7"},
                 true},
        JobsCase{"RandomCsvToFile", {"--random", "20", "--iterations", "300", "--seed", "8",
                                     "--format", "csv"}, true},
        JobsCase{"FilesResults", {"FILES"}},
        JobsCase{"FilesJsonExtended", {"--format", "json", "--extended", "FILES"}},
        JobsCase{"FilesCsvBaseline", {"--format", "csv", "--baseline", "@baseline.txt", "FILES"}},
        JobsCase{"FilesTextToFile", {"--format", "text", "FILES"}, true},
        JobsCase{"FilesResultsToFile", {"FILES"}, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ScorerFixture, JobsTakesAWholeNumber) {
    for (const char* bad : {"x", "-1", "1.5", "", "+2", "1025"}) {
        EXPECT_EQ(RunScorer({"--range", "1", "4", "--jobs", bad, "set.txt"}, m_out, m_err), 2);
        EXPECT_NE(m_err.str().find("--jobs needs a whole number from 0 to 1024, not '" +
                                   std::string(bad) + "'"),
                  std::string::npos)
            << m_err.str();
        m_err.str("");
    }
}

// More sets than the multi-random dialog's 16-bit box allows, in one seeded run.
TEST_F(ScorerFixture, RandomRunDrawsMoreThan32767Sets) {
    ASSERT_EQ(run({"--range", "1", "2", "--random", "2", "--iterations", "40000", "--seed", "1",
                   "--jobs", "0"}),
              0)
        << m_err.str();
    const std::string out = m_out.str();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 40000);
    EXPECT_EQ(run({"--range", "1", "2", "--random", "2", "--iterations", "2147483648"}), 1);
    EXPECT_EQ(m_err.str(),
              "--random: The number of sets must be a whole number from 1 to 2147483647, not "
              "2147483648\n");
    EXPECT_EQ(m_out.str(), "");
}

}  // namespace
}  // namespace sequora::cli::test

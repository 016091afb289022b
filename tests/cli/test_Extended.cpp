// The scorer's extended indices (--extended) in its output forms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScorerFixture.h"

namespace sequora::cli {
namespace {

class ExtendedTest : public test::ScorerFixture {};

// Cuts `part` out of `text` once; fails when it is not there.
std::string without(std::string text, const std::string& part) {
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part << "\nin\n" << text;
    if (at != std::string::npos) text.erase(at, part.size());
    return text;
}

// "1 2 1 2": pairs 1-2 and 2-1 twice each; one response: no lag, no block of two or three.
TEST_F(ExtendedTest, JsonCarriesEveryIndexAndNullWhereThereIsNone) {
    const std::string set = file("set.txt", "1 2 1 2");
    const std::string one = file("one.txt", "2");
    ASSERT_EQ(run({"--range", "1", "2", "--format", "json", set, one}), 0);
    const std::string plain = m_out.str();
    ASSERT_EQ(run({"--range", "1", "2", "--format", "json", "--extended", set, one}), 0);
    const std::string extended = m_out.str();
    const std::string first =
        ",\"Extended\":{\"DigramRepetitions\":2,\"Repetitions\":0,\"Series\":4,"
        "\"ClusterRatio\":1,\"FrequencyVariance\":0,\"PokerScore\":0,"
        "\"Autocorrelation\":[-1,1,-1],\"MaxAutocorrelation\":1,"
        "\"BlockEntropy\":[1,0.9182958340544896,1],\"RegularityIndex\":0.5773502691896258}}\n";
    const std::string second =
        ",\"Extended\":{\"DigramRepetitions\":0,\"Repetitions\":1,\"Series\":0,"
        "\"ClusterRatio\":0.1875,\"FrequencyVariance\":0.25,\"PokerScore\":0,"
        "\"Autocorrelation\":[null,null,null],\"MaxAutocorrelation\":null,"
        "\"BlockEntropy\":[0,null,null],\"RegularityIndex\":null}}\n";
    // The scores before them are byte for byte those of a run without --extended.
    EXPECT_EQ(without(without(extended, first.substr(0, first.size() - 2)),
                      second.substr(0, second.size() - 2)),
              plain);
}

TEST_F(ExtendedTest, CsvColumnsAndTextBlock) {
    const std::string set = file("set.txt", "1 2 1 2");
    const std::string one = file("one.txt", "2");
    ASSERT_EQ(run({"--range", "1", "2", "--format", "csv", "--extended", set, one}), 0);
    const auto rows = csvRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("Autocorrelation3"), "-1");
    EXPECT_EQ(rows[0].at("BlockEntropy2"), "0.9182958340544896");
    EXPECT_EQ(rows[1].at("Autocorrelation1"), "");
    EXPECT_EQ(rows[1].at("MaxAutocorrelation"), "");
    EXPECT_EQ(rows[1].at("RegularityIndex"), "");
    const std::string header = m_out.str().substr(0, m_out.str().find('\n') + 1);
    EXPECT_NE(header.find(",Phi7,DigramRepetitions,Repetitions,Series,ClusterRatio,"
                          "FrequencyVariance,PokerScore,Autocorrelation1,Autocorrelation2,"
                          "Autocorrelation3,MaxAutocorrelation,BlockEntropy1,BlockEntropy2,"
                          "BlockEntropy3,RegularityIndex\r\n"),
              std::string::npos)
        << header;

    ASSERT_EQ(run({"--range", "1", "2", "--format", "text", one}), 0);
    const std::string plain = m_out.str();
    ASSERT_EQ(run({"--range", "1", "2", "--format", "text", "--extended", one}), 0);
    const std::string block =
        "  Extended indices\n"
        "  Digram repetitions          0\n"
        "  Repetitions                 1\n"
        "  Series                      0\n"
        "  Cluster ratio               0.1875\n"
        "  Frequency variance          0.2500\n"
        "  Poker score                 0\n"
        "  Autocorrelation, lags 1..3  none  none  none\n"
        "  Max. autocorrelation        none\n"
        "  Block entropy (bits), 1..3  0.0000  none  none\n"
        "  Regularity index            none\n";
    // After the set's scores, before the blank line that ends the set.
    EXPECT_EQ(m_out.str(), plain.substr(0, plain.size() - 1) + block + "\n");
}

TEST_F(ExtendedTest, WithTheBaselineAndNotWithResultsLines) {
    const std::string set = file("set.txt", "1 2 1 2");
    const std::string baseline = (m_dir / "baseline.txt").string();
    ASSERT_EQ(run({"--range", "1", "2", "--random", "4", "--iterations", "20", "--seed", "3",
                   "--output", baseline}),
              0);
    ASSERT_EQ(
        run({"--range", "1", "2", "--format", "json", "--extended", "--baseline", baseline, set}),
        0);
    const std::string json = m_out.str();
    const std::size_t extended = json.find(",\"Extended\":{");
    ASSERT_NE(extended, std::string::npos);
    EXPECT_NE(json.find("\"RegularityIndex\":0.5773502691896258},\"BaselineCount\":20,"),
              std::string::npos)
        << json;
    ASSERT_EQ(
        run({"--range", "1", "2", "--format", "csv", "--extended", "--baseline", baseline, set}),
        0);
    EXPECT_NE(m_out.str().find(",RegularityIndex,BaselineCount,Overall_pct,R_pct,"),
              std::string::npos);
    EXPECT_EQ(csvRows().size(), 1u);

    for (const std::vector<std::string>& formats :
         {std::vector<std::string>{"--format", "results"}, std::vector<std::string>{}}) {
        std::vector<std::string> args = {"--range", "1", "2", "--extended", set};
        args.insert(args.begin(), formats.begin(), formats.end());
        EXPECT_EQ(run(args), 2);
        EXPECT_NE(m_err.str().find("--extended goes with --format json, csv or text"),
                  std::string::npos)
            << m_err.str();
        EXPECT_EQ(m_out.str(), "");
    }
}

}  // namespace
}  // namespace sequora::cli

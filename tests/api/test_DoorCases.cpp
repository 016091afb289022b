// The table of requests that every door is asked (tests/data/door-cases.tsv), asked of the
// engine's front door and of the scorer: the same outcome and the same text in both. The R and
// Python tests ask the same table of their packages.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/Analysis.h"
#include "api/Baseline.h"
#include "api/Requests.h"
#include "api/Scoring.h"
#include "cli/Scorer.h"
#include "files/ItemFile.h"
#include "files/ResultsLine.h"
#include "tests/support/TestSupport.h"

namespace sequora {
namespace {

struct DoorCase {
    std::string kind, name, alternatives, request, outcome, message;
};

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return fields;
        at = tab + 1;
    }
}

std::vector<DoorCase> DoorCases() {
    std::ifstream in(std::string(SEQUORA_TEST_DATA) + "/door-cases.tsv");
    std::vector<DoorCase> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = Fields(line);
        f.resize(6);
        cases.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    return cases;
}

// "1..3|a*2||b" as 1, 2, 3, a, a, "", b; "-" as no items.
std::vector<std::string> Items(const std::string& list) {
    std::vector<std::string> out;
    if (list == "-") return out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t bar = list.find('|', at);
        const std::string item = list.substr(at, bar == std::string::npos ? bar : bar - at);
        const std::size_t dots = item.find("..");
        const std::size_t star = item.rfind('*');
        if (dots != std::string::npos && dots > 0) {
            for (int v = std::stoi(item.substr(0, dots)); v <= std::stoi(item.substr(dots + 2));
                 ++v)
                out.push_back(std::to_string(v));
        } else if (star != std::string::npos && star > 0) {
            out.insert(out.end(), std::stoul(item.substr(star + 1)), item.substr(0, star));
        } else {
            out.push_back(item);
        }
        if (bar == std::string::npos) return out;
        at = bar + 1;
    }
}

bool HasEmptyItem(const std::vector<std::string>& items) {
    for (const std::string& item : items)
        if (item.empty()) return true;
    return false;
}

class DoorCaseTest : public ::testing::TestWithParam<DoorCase> {};

// A baseline case's set size and its baseline file: one of the table's, or in `folder` where
// the case asks for a file that does not exist.
struct BaselineRequest {
    int n = 0;
    std::string file;
};
BaselineRequest BaselineOf(const DoorCase& c, const test::TempFolder& folder) {
    std::istringstream words(c.request);
    BaselineRequest request;
    std::string which;
    words >> request.n >> which;
    const std::string data = SEQUORA_TEST_DATA;
    request.file = which == "random"   ? data + "/door-baseline.txt"
                   : which == "edited" ? data + "/door-baseline-edited.txt"
                                       : folder.file("missing.txt");
    return request;
}

// The table's baseline is what the engine draws and writes today, and its edited copy differs
// from it in the two fields only.
TEST(DoorBaselines, AreTheEnginesLinesAndTheirEditedCopy) {
    SequenceScorer scorer(Items("0..9"));
    RandomSetStream sets(10, 10, 1);
    std::string lines, edited;
    for (int i = 0; i < 50; ++i) {
        ASSERT_FALSE(scorer.scoreCodes(sets.next()).has_value());
        std::string line = BuildResultsLine(scorer.state(), '.');
        lines += line;
        if (i < 2) {
            // The R field of the first line and the RNG field of the second: the second and the
            // third field.
            std::size_t at = 0;
            for (int tab = 0; tab <= i; ++tab) at = line.find('\t', at) + 1;
            line.replace(at, line.find('\t', at) - at, i == 0 ? "x" : "inf");
        }
        edited += line;
    }
    const std::string data = SEQUORA_TEST_DATA;
    EXPECT_EQ(test::ReadBytes(data + "/door-baseline.txt"), lines);
    EXPECT_EQ(test::ReadBytes(data + "/door-baseline-edited.txt"), edited);
}

std::string WithBaselinePath(std::string message, const std::string& file) {
    const std::string mark = "{baseline}";
    for (std::size_t at; (at = message.find(mark)) != std::string::npos;)
        message.replace(at, mark.size(), file);
    return message;
}

// The engine's front door: the alternatives, the scorer of texts, the random-set request and
// the seed reader, the baseline's reading and comparison.
TEST_P(DoorCaseTest, FrontDoor) {
    const DoorCase& c = GetParam();
    const std::vector<std::string> alternatives = Items(c.alternatives);
    std::optional<std::string> refusal;
    if (c.kind == "score") {
        SequenceScorer scorer(alternatives);
        if (auto r = scorer.scoreTexts(Items(c.request))) refusal = r->text;
    } else if (c.kind == "random") {
        std::istringstream numbers(c.request);
        long long n = 0, sets = 0;
        numbers >> n >> sets;
        if (auto r = CheckAlternatives(alternatives))
            refusal = r->text;
        else if (auto request = CheckRandomRequest(n, sets))
            refusal = request->text;
        else
            EXPECT_EQ(RandomSets(static_cast<int>(alternatives.size()), static_cast<int>(n),
                                 static_cast<int>(sets), 1)
                          .size(),
                      static_cast<std::size_t>(sets));
    } else if (c.kind == "baseline") {
        // Read, then the set's comparison: a warning about the file, or the set's refusal.
        test::TempFolder folder;
        const BaselineRequest request = BaselineOf(c, folder);
        std::string error;
        FileError failure;
        const std::optional<Baseline> baseline = Baseline::Read(request.file, error, 1, &failure);
        std::string outcome = "compared", message;
        if (!baseline) {
            outcome = "refused";
            message = FileErrorText(request.file, failure);
        } else {
            message = SkippedLinesText(*baseline, request.file);
            SequenceScorer scorer(alternatives);
            RandomSetStream set(static_cast<int>(alternatives.size()), request.n, 2);
            ASSERT_FALSE(scorer.scoreCodes(set.next()).has_value());
            if (!baseline->compare(scorer.state())) {
                outcome = "no-baseline";
                message = NoBaselineLineText(request.n, static_cast<int>(alternatives.size()),
                                             request.file);
            }
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(message, WithBaselinePath(c.message, request.file));
        return;
    } else {
        ASSERT_EQ(c.kind, "seed");
        const SeedReading reading = ReadSeed(c.request);
        if (!reading.seed) refusal = reading.refusal;
    }
    if (c.outcome == "scored") {
        EXPECT_FALSE(refusal.has_value()) << *refusal;
    } else {
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(*refusal, c.message);
    }
}

// The scorer, with the alternatives and the responses in files (a file holds no empty item, so
// the cases of empty items are the other doors'): "FILE: message" for a refused set or
// alternatives file, "--random: message", and the usage error "--seed: message".
TEST_P(DoorCaseTest, Scorer) {
    const DoorCase& c = GetParam();
    const std::vector<std::string> alternatives = Items(c.alternatives);
    const std::vector<std::string> responses = Items(c.request);
    if (HasEmptyItem(alternatives) || alternatives.empty() ||
        (c.kind == "score" && (HasEmptyItem(responses) || responses.empty())))
        GTEST_SKIP() << "a file holds no empty item";
    test::TempFolder folder;
    const std::string alternativesFile = folder.file("alternatives.txt");
    const std::string responseFile = folder.file("set.txt");
    test::WriteBytes(alternativesFile, ItemFileText(alternatives));
    std::vector<std::string> args = {"--alternatives", alternativesFile};
    std::string prefix = responseFile + ": ";
    int refusedStatus = 1;
    if (c.kind == "baseline") {
        // The set is the first of --random N --seed 2; "random-1: " names a refused one.
        const BaselineRequest request = BaselineOf(c, folder);
        args.insert(args.end(), {"--random", std::to_string(request.n), "--iterations", "1",
                                 "--seed", "2", "--baseline", request.file, "--format", "csv"});
        std::ostringstream out, err;
        const int status = cli::RunScorer(args, out, err);
        const std::string message = WithBaselinePath(c.message, request.file);
        if (c.outcome == "compared") {
            EXPECT_EQ(status, 0) << err.str();
            EXPECT_EQ(err.str(), message.empty() ? "" : message + "\n");
            EXPECT_NE(out.str().find("\nrandom-1,"), std::string::npos);
        } else {
            EXPECT_EQ(status, c.outcome == "refused" ? 2 : 1);
            EXPECT_EQ(err.str(), (c.outcome == "refused" ? "" : "random-1: ") + message + "\n");
        }
        return;
    }
    if (c.kind == "score") {
        test::WriteBytes(responseFile, ItemFileText(responses));
        args.push_back(responseFile);
    } else {
        std::istringstream numbers(c.request);
        std::string n = "10", sets = "5", seed = "1";
        if (c.kind == "random")
            numbers >> n >> sets;
        else
            seed = c.request;
        args.insert(args.end(), {"--random", n, "--iterations", sets, "--seed", seed});
        prefix = c.kind == "random" ? "--random: " : "sequora-score: --seed: ";
        if (c.kind == "seed") refusedStatus = 2;
    }
    if (CheckAlternatives(alternatives)) {
        prefix = alternativesFile + ": ";
        refusedStatus = 2;
    }
    std::ostringstream out, err;
    const int status = cli::RunScorer(args, out, err);
    if (c.outcome == "scored") {
        EXPECT_EQ(status, 0) << err.str();
        EXPECT_EQ(err.str(), "");
    } else {
        EXPECT_EQ(status, refusedStatus);
        EXPECT_EQ(err.str().substr(0, err.str().find('\n') + 1), prefix + c.message + "\n");
        EXPECT_EQ(out.str(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DoorCaseTest, ::testing::ValuesIn(DoorCases()),
                         [](const auto& info) {
                             std::string name = info.param.kind + "_" + info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Files a door cannot read are named with the system's reason in words, never a bare number.
TEST(DoorFiles, AFileThatCannotBeReadIsNamedWithItsReason) {
    test::TempFolder folder;
    const std::string missing = folder.file("missing.txt");
    const std::string empty = folder.file("empty.txt");
    test::WriteBytes(empty, "");
    struct Case {
        std::string path, expected;
    } cases[] = {
        {missing, "Cannot open '" + missing + "': No such file or directory"},
        {folder.path(), "Cannot read '" + folder.path() + "': Is a directory"},
        {empty, "'" + empty + "' is empty"},
    };
    for (const Case& c : cases) {
        const auto refusal =
            ItemFileRefusal(c.path, ReadItemFile(c.path, 1000), ItemFileKind::Responses);
        ASSERT_TRUE(refusal.has_value()) << c.path;
        EXPECT_EQ(refusal->text, c.expected);
        EXPECT_TRUE(refusal->namesFile);
        std::ostringstream out, err;
        EXPECT_EQ(cli::RunScorer({"--range", "0", "9", c.path}, out, err), 1);
        EXPECT_EQ(err.str(), c.expected + "\n");
    }
}

}  // namespace
}  // namespace sequora

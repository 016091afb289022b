// Several scorers appending to one results file at once, as researchers run baseline runs with
// other seeds side by side: some run to their end, some are killed at a random moment, some reach
// a file size limit. Each writer's lines are compared with a run of the same seed alone.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ScorerChild.h"
#include "ScorerFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace sequora::cli::test;

enum class Fate { Finishes, Killed, FileSizeLimit };

struct Writer {
    const char* name;
    bool toStandardOutput;  // `>> FILE` rather than --output FILE
    Fate fate;
};

// Every way of appending, with every fate.
const Writer kWriters[] = {
    {"output-1", false, Fate::Finishes},
    {"output-2", false, Fate::Finishes},
    {"output-3", false, Fate::Finishes},
    {"output-killed", false, Fate::Killed},
    {"output-limited", false, Fate::FileSizeLimit},
    {"stdout-1", true, Fate::Finishes},
    {"stdout-killed", true, Fate::Killed},
    {"stdout-limited", true, Fate::FileSizeLimit},
};
constexpr int kWriterCount = static_cast<int>(std::size(kWriters));

std::vector<std::string> Arguments(int writer, const std::string& output) {
    std::vector<std::string> args = {"--range",  "0",      "9",
                                     "--random", "100",    "--iterations",
                                     "6000",     "--seed", std::to_string(1000 + writer)};
    if (!output.empty()) args.insert(args.end(), {"--output", output});
    return args;
}

// The lines of a file, each without its CR LF; a last piece without a line end is a line too.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // A writer killed between the CR and the LF of its line leaves the CR.
            std::string last = text.substr(start);
            if (last.ends_with('\r')) last.pop_back();
            lines.push_back(std::move(last));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

struct Finished {
    int status = 0;  // as Wait gives it: minus the signal for a killed child
    std::string err;
};

// Starts one writer and reads its standard error on a thread of its own (a writer that reports
// a failure for every set would fill the pipe and stop).
struct Running {
    Child child;
    std::thread reader;
    std::string err;
};

class SharedResultsFile : public ::testing::Test {
protected:
    sequora::test::TempFolder m_folder;
    fs::path m_dir{m_folder.path()};

    void start(Running& running, int writer, const fs::path& file, long fileSizeLimit) {
        const bool toStandardOutput = kWriters[writer].toStandardOutput;
        running.child = Start(Arguments(writer, toStandardOutput ? "" : file.string()),
                              toStandardOutput ? Stdout::AppendFile : Stdout::Closed, file.string(),
                              fileSizeLimit);
        ASSERT_GT(running.child.pid, 0);
        running.reader = std::thread([&running] { running.err = ReadAll(running.child.errRead); });
    }
    Finished finish(Running& running) {
        const int status = Wait(running.child.pid);
        running.reader.join();
        return Finished{status, running.err};
    }
};

TEST_F(SharedResultsFile, EightWritersKilledAndLimitedAtRandom) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);

    // Each writer alone, into a file of its own: the lines it must leave in the shared file.
    std::vector<std::vector<std::string>> expected(kWriterCount);
    std::size_t totalBytes = 0;
    const auto soloStart = std::chrono::steady_clock::now();
    {
        std::vector<Running> solo(kWriterCount);
        for (int w = 0; w < kWriterCount; ++w)
            start(solo[w], w, m_dir / ("alone-" + std::to_string(w) + ".txt"), -1);
        for (int w = 0; w < kWriterCount; ++w) {
            ASSERT_EQ(finish(solo[w]).status, 0) << kWriters[w].name;
            const std::string text = sequora::test::ReadBytes(
                (m_dir / ("alone-" + std::to_string(w) + ".txt")).string());
            totalBytes += text.size();
            expected[w] = Lines(text);
            ASSERT_EQ(expected[w].size(), 6000u) << kWriters[w].name;
        }
    }
    const auto soloTime = std::chrono::steady_clock::now() - soloStart;

    // All eight at once onto one file that already holds a line.
    const fs::path shared = m_dir / "results.txt";
    const std::string earlier = expected[0][0] + "\r\n";
    sequora::test::WriteBytes(shared.string(), earlier);
    std::uniform_real_distribution<double> limitShare(0.1, 0.35), killShare(0.1, 0.7);
    std::vector<Running> running(kWriterCount);
    std::vector<long> limits(kWriterCount, -1);
    for (int w = 0; w < kWriterCount; ++w) {
        if (kWriters[w].fate == Fate::FileSizeLimit)
            limits[w] = static_cast<long>(limitShare(random) * static_cast<double>(totalBytes));
        start(running[w], w, shared, limits[w]);
    }
    std::vector<std::pair<std::chrono::nanoseconds, int>> kills;
    for (int w = 0; w < kWriterCount; ++w) {
        if (kWriters[w].fate == Fate::Killed) {
            kills.emplace_back(
                std::chrono::duration_cast<std::chrono::nanoseconds>(soloTime * killShare(random)),
                w);
        }
    }
    std::sort(kills.begin(), kills.end());
    const auto begun = std::chrono::steady_clock::now();
    for (const auto& [after, w] : kills) {
        std::this_thread::sleep_until(begun + after);
        ::kill(running[w].child.pid, SIGKILL);
    }
    std::vector<Finished> finished(kWriterCount);
    for (int w = 0; w < kWriterCount; ++w) finished[w] = finish(running[w]);

    // Every line of the shared file is one writer's whole line, or a torn one; find whose.
    const std::vector<std::string> lines = Lines(sequora::test::ReadBytes(shared.string()));
    std::map<std::string, std::pair<int, int>> owner;  // line -> (writer, index)
    for (int w = 0; w < kWriterCount; ++w)
        for (int i = 0; i < static_cast<int>(expected[w].size()); ++i)
            owner[expected[w][i]] = {w, i};
    std::vector<std::vector<int>> seen(kWriterCount);
    std::vector<std::string> unmatched;
    int emptyLines = 0;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], expected[0][0]) << "the line that was there first stays";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) {
            ++emptyLines;
        } else if (const auto found = owner.find(line); found != owner.end()) {
            seen[found->second.first].push_back(found->second.second);
        } else {
            unmatched.push_back(line);
        }
    }

    // A line that is no writer's whole line must be the start of the next line of a writer that
    // was killed: torn by the kill, on a line of its own. Anything else was glued together.
    std::vector<int> torn(kWriterCount, 0);
    int glued = 0;
    for (const std::string& line : unmatched) {
        bool placed = false;
        for (int w = 0; w < kWriterCount && !placed; ++w) {
            const std::size_t next = seen[w].size();
            if (finished[w].status == -SIGKILL && torn[w] == 0 && next < expected[w].size() &&
                expected[w][next].starts_with(line)) {
                ++torn[w];
                placed = true;
            }
        }
        if (!placed) ++glued;
    }

    int missing = 0;     // lines of a run that ended whole but are not in the file
    int outOfPlace = 0;  // writers whose lines are out of order, doubled or left out
    for (int w = 0; w < kWriterCount; ++w) {
        const Writer& writer = kWriters[w];
        const std::vector<int>& indices = seen[w];
        const int present = static_cast<int>(indices.size());
        // Its lines in their order, each once, none left out before the last one present.
        int firstOutOfPlace = 0;
        while (firstOutOfPlace < present && indices[firstOutOfPlace] == firstOutOfPlace)
            ++firstOutOfPlace;
        EXPECT_EQ(firstOutOfPlace, present) << writer.name << ": line " << firstOutOfPlace
                                            << " of the file's lines of this writer is its line "
                                            << indices[std::min(firstOutOfPlace, present - 1)];
        if (firstOutOfPlace < present) ++outOfPlace;
        const Finished& end = finished[w];
        const bool killed = end.status == -SIGKILL;
        if (writer.fate == Fate::Killed) {
            EXPECT_TRUE(killed || end.status == 0) << writer.name << ": " << end.status;
        }
        if (killed) continue;  // whatever it wrote before the kill stands whole, in order
        if (writer.fate == Fate::FileSizeLimit && end.status == 1) {
            // Stopped by the limit: what it reported as written is there, nothing more.
            EXPECT_LT(present, 6000) << writer.name;
            if (writer.toStandardOutput) {
                EXPECT_EQ(end.err, "sequora-score: standard output: File too large\n")
                    << writer.name;
            } else {
                // One message, at the first line that could not be written, with the count
                // of the lines that are in the file.
                EXPECT_EQ(end.err, shared.string() + ": File too large  27; stopped after " +
                                       std::to_string(present) + " sets were written\n")
                    << writer.name;
            }
            continue;
        }
        EXPECT_EQ(end.status, 0) << writer.name << ": " << end.err;
        missing += 6000 - std::set<int>(indices.begin(), indices.end()).size();
    }
    EXPECT_EQ(emptyLines, 0);
    EXPECT_EQ(glued, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_LE(std::accumulate(torn.begin(), torn.end(), 0), 2);
    std::cout << "[ counts   ] " << lines.size() << " lines, " << emptyLines << " empty, " << glued
              << " glued, " << missing << " missing from runs that ended, " << outOfPlace
              << " writers out of order, " << std::accumulate(torn.begin(), torn.end(), 0)
              << " torn by a kill\n";
}

}  // namespace

// Reading a pseudo-random baseline, as --baseline does before the first set is scored:
//   BM_BaselineRead/<lines>/<jobs>  a results file of that many lines of N = 100, k = 10 (the
//                                   lines of seeded random sets) read on `jobs` threads
//                                   (0: one for each core), lines per second.
// The file is written once per size into the temporary folder and removed at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "api/Baseline.h"
#include "core/Display.h"
#include "core/SharedState.h"
#include "files/ResultsLine.h"
#include "run/CalculationRun.h"

namespace {

namespace fs = std::filesystem;

// The files written, removed when the benchmark ends.
struct Files {
    std::map<int, std::string> byLines;
    ~Files() {
        for (const auto& [lines, file] : byLines) fs::remove(file);
    }
};

// Distinct sets scored once; the file repeats them, so that writing it stays quick.
const std::string& BaselineFile(int lines) {
    static Files files;
    std::string& file = files.byLines[lines];
    if (!file.empty()) return file;
    file = (fs::temp_directory_path() / ("sequora-bench-baseline-" + std::to_string(::getpid()) +
                                         "-" + std::to_string(lines) + ".txt"))
               .string();
    sequora::SharedState state;
    state.AlternativeCount = 10;
    for (int a = 1; a <= 10; ++a) state.Alternatives[a] = std::to_string(a - 1);
    state.AlternativesDefined = true;
    state.ResponseCount = 100;
    std::mt19937 generator(20270102u);
    sequora::SilentDisplay display;
    std::string distinct;
    for (int set = 0; set < 4096; ++set) {
        for (int i = 1; i <= state.ResponseCount; ++i) {
            const int code = static_cast<int>(generator() % 10u) + 1;
            state.CodedSequence[i] = static_cast<std::int16_t>(code);
            state.Responses[i] = state.Alternatives[code];
        }
        sequora::Calculate(state, display);
        distinct += sequora::BuildResultsLine(state, '.');
    }
    std::ofstream out(file, std::ios::binary);
    for (int written = 0; written < lines; written += 4096) out << distinct;
    return file;
}

void BM_BaselineRead(benchmark::State& bench) {
    const int lines = static_cast<int>(bench.range(0));
    const int jobs = static_cast<int>(bench.range(1));
    const std::string& file = BaselineFile(lines);
    long read = 0;
    for (auto _ : bench) {
        std::string error;
        const std::optional<sequora::Baseline> baseline =
            sequora::Baseline::Read(file, error, jobs);
        if (!baseline) {
            bench.SkipWithError(error.c_str());
            break;
        }
        read += baseline->linesRead();
    }
    bench.SetItemsProcessed(read);
}

}  // namespace

BENCHMARK(BM_BaselineRead)
    ->ArgNames({"", "jobs"})
    ->Args({262144, 1})
    ->Args({262144, 0})
    ->Unit(benchmark::kMillisecond);

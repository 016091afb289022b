// The engine on sets of the sizes researchers use, N = 10, 100, 1000 responses over k = 2, 10,
// 150 alternatives (the alternatives are the texts "1".."k", as --range 1 k makes them):
//   BM_Calculate/<N>/<k>           every measure, with its captions and progress, on a coded set;
//   BM_CalculationCommand/<N>/<k>  the Calculate command without windows: the gap check, the
//                                  coding and every measure, on a set held in memory;
//   BM_ScoreFile/<N>/<k>           reading a response file, the command and the results line,
//                                  as the scorer does for each file;
//   BM_MultiRandomSet/<N>/<k>      one set of the multi-random run: the draw, the checks, the
//                                  measures and the results line;
//   BM_ScorerRandomSet/<N>/<k>     the same as sequora-score --random scores it: no response
//                                  texts, no calls per response, no preferred lists;
//   BM_ScorerDraw/<N>/<k>          the draw of such a set alone.
// The sets are fixed by their seed so runs compare. SEQUORA_KERNELS=scalar (sse2, avx2, avx512)
// in the environment times the measures on that path of their kernels (measures/kernels/).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/Display.h"
#include "core/SharedState.h"
#include "files/FileSystem.h"
#include "files/ItemFile.h"
#include "files/ResultsLine.h"
#include "generation/MultiRandom.h"
#include "run/CalculationRun.h"

namespace {

// The alternatives "1".."k" and N responses drawn from them, coded and as texts.
sequora::SharedState RandomSet(int n, int k) {
    sequora::SharedState state;
    state.AlternativeCount = static_cast<std::int16_t>(k);
    for (int a = 1; a <= k; ++a) state.Alternatives[a] = std::to_string(a);
    state.AlternativesDefined = true;
    state.ResponseCount = static_cast<std::int16_t>(n);
    std::mt19937 generator(20240601u + static_cast<unsigned>(n * 1000 + k));
    for (int i = 1; i <= n; ++i) {
        const int code = static_cast<int>(generator() % static_cast<unsigned>(k)) + 1;
        state.CodedSequence[i] = static_cast<std::int16_t>(code);
        state.Responses[i] = state.Alternatives[code];
    }
    return state;
}

sequora::SharedState FromArgs(const benchmark::State& bench) {
    return RandomSet(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
}

void BM_Calculate(benchmark::State& bench) {
    sequora::SharedState state = FromArgs(bench);
    sequora::SilentDisplay display;
    for (auto _ : bench) {
        sequora::Calculate(state, display);
        benchmark::DoNotOptimize(state.Results.PhiIndex.data());
        benchmark::ClobberMemory();
    }
}

void BM_CalculationCommand(benchmark::State& bench) {
    sequora::SharedState state = FromArgs(bench);
    sequora::SilentDisplay display;
    for (auto _ : bench) {
        if (sequora::RunCalculationCommand(state, display) !=
            sequora::CalculationOutcome::Calculated) {
            bench.SkipWithError("the set was refused");
            break;
        }
        benchmark::DoNotOptimize(state.Results.PhiIndex.data());
        benchmark::ClobberMemory();
    }
}

void BM_ScoreFile(benchmark::State& bench) {
    const sequora::SharedState set = FromArgs(bench);
    const std::vector<std::string> responses(set.Responses.begin() + 1,
                                             set.Responses.begin() + 1 + set.ResponseCount);
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("sequora-bench-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    if (sequora::WriteFileAtomically(file, sequora::ItemFileText(responses))) {
        bench.SkipWithError("cannot write the response file");
        return;
    }
    sequora::SharedState state;
    state.Alternatives = set.Alternatives;
    state.AlternativeCount = set.AlternativeCount;
    state.AlternativesDefined = true;
    sequora::SilentDisplay display;
    for (auto _ : bench) {
        sequora::ItemFileContents contents = sequora::ReadItemFile(file, state.MaxSampleSize);
        for (std::size_t i = 0; i < contents.items.size(); ++i)
            state.Responses[i + 1] = std::move(contents.items[i]);
        if (sequora::RunCalculationCommand(state, display) !=
            sequora::CalculationOutcome::Calculated) {
            bench.SkipWithError("the set was refused");
            break;
        }
        std::string line = sequora::BuildResultsLine(state, '.');
        benchmark::DoNotOptimize(line.data());
        benchmark::ClobberMemory();
    }
    std::filesystem::remove(file);
}

// One set of the multi-random run per iteration: drawn, checked, scored and written as its
// results line, through `display` and with the settings of `hooks`.
void DrawAndScoreSets(benchmark::State& bench, sequora::Display& display,
                      sequora::RandomSetHooks hooks) {
    sequora::SharedState state = FromArgs(bench);
    state.MultiRandomSampleSize = state.ResponseCount;
    sequora::PseudoRandomSource source(1);
    std::string line;
    hooks.scored = [&](int, int) { line = sequora::BuildResultsLine(state, '.'); };
    for (auto _ : bench) {
        if (sequora::RunRandomSets(state, 1, source, display, hooks) != 1) {
            bench.SkipWithError("the set was refused");
            break;
        }
        benchmark::DoNotOptimize(line.data());
        benchmark::ClobberMemory();
    }
}

void BM_MultiRandomSet(benchmark::State& bench) {
    sequora::SilentDisplay display;
    DrawAndScoreSets(bench, display, {});
}

// The scorer's --random: the same set without the response texts, with a display that takes no
// calls per response, and without the preferred lists, which its results line does not hold.
void BM_ScorerRandomSet(benchmark::State& bench) {
    class Quiet : public sequora::SilentDisplay {
    public:
        bool wantsEachResponse() const override { return false; }
    };
    Quiet display;
    sequora::RandomSetHooks hooks;
    hooks.scope.preferredLists = false;
    hooks.responseTexts = false;
    DrawAndScoreSets(bench, display, hooks);
}

// The draw alone, as the scorer's --random makes it for each set on its drawing thread: with
// --jobs it is the one step that does not run on several threads.
void BM_ScorerDraw(benchmark::State& bench) {
    sequora::SharedState state = FromArgs(bench);
    for (int i = 1; i <= state.ResponseCount; ++i) state.Responses[i].clear();
    sequora::PseudoRandomSource source(1);
    class Quiet : public sequora::SilentDisplay {
    public:
        bool wantsEachResponse() const override { return false; }
    };
    Quiet display;
    sequora::DrawnSet drawn;
    for (auto _ : bench) {
        sequora::DrawRandomSet(state, state.ResponseCount, source, display, drawn, false);
        benchmark::DoNotOptimize(drawn.from.data());
        benchmark::ClobberMemory();
    }
}

void SizeGrid(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"", ""})->Unit(benchmark::kMicrosecond);
    for (int n : {10, 100, 1000})
        for (int k : {2, 10, 150}) bench->Args({n, k});
}

}  // namespace

BENCHMARK(BM_Calculate)->Apply(SizeGrid);
BENCHMARK(BM_CalculationCommand)->Apply(SizeGrid);
BENCHMARK(BM_ScoreFile)->Apply(SizeGrid);
BENCHMARK(BM_MultiRandomSet)->Apply(SizeGrid);
BENCHMARK(BM_ScorerRandomSet)->Apply(SizeGrid);
BENCHMARK(BM_ScorerDraw)->Apply(SizeGrid);

BENCHMARK_MAIN();

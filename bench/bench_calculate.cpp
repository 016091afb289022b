// The whole calculation run (every measure, with its captions and progress) on pseudo-random
// coded sets: BM_Calculate/<N>/<k>. The sets are fixed by their seed so runs compare.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "core/Display.h"
#include "core/SharedState.h"
#include "run/CalculationRun.h"

namespace {

sequora::SharedState CodedSet(int n, int k) {
    sequora::SharedState state;
    state.AlternativeCount = static_cast<std::int16_t>(k);
    state.ResponseCount = static_cast<std::int16_t>(n);
    std::mt19937 generator(20240601u + static_cast<unsigned>(n * 1000 + k));
    for (int i = 1; i <= n; ++i)
        state.CodedSequence[i] =
            static_cast<std::int16_t>(generator() % static_cast<unsigned>(k) + 1);
    return state;
}

void BM_Calculate(benchmark::State& bench) {
    sequora::SharedState state =
        CodedSet(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
    sequora::SilentDisplay display;
    for (auto _ : bench) {
        sequora::Calculate(state, display);
        benchmark::DoNotOptimize(state.Results.PhiIndex.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_Calculate)
    ->ArgNames({"", ""})
    ->Args({1000, 150})
    ->Args({1000, 10})
    ->Args({100, 10})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

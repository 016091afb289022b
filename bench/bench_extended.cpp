// The extended indices on pseudo-random coded sets, fixed by their seed so runs compare:
//   BM_Extended/<N>/<k>         every extended index but the regularity index;
//   BM_RegularityIndex/<N>/<k>  the regularity index alone (N = 999, k = 10 is its worst case
//                               at that size: 100 windows of 900 responses).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "core/SharedState.h"
#include "measures/ExtendedIndices.h"

namespace {

sequora::SharedState CodedSet(const benchmark::State& bench) {
    const int n = static_cast<int>(bench.range(0));
    const int k = static_cast<int>(bench.range(1));
    sequora::SharedState state;
    state.AlternativeCount = static_cast<std::int16_t>(k);
    state.ResponseCount = static_cast<std::int16_t>(n);
    std::mt19937 generator(20240601u + static_cast<unsigned>(n * 1000 + k));
    for (int i = 1; i <= n; ++i)
        state.CodedSequence[i] =
            static_cast<std::int16_t>(generator() % static_cast<unsigned>(k) + 1);
    return state;
}

void BM_Extended(benchmark::State& bench) {
    const sequora::SharedState state = CodedSet(bench);
    for (auto _ : bench) {
        auto indices = sequora::GetExtendedIndices(state, sequora::RegularityIndexWanted::No);
        benchmark::DoNotOptimize(indices);
    }
}

void BM_RegularityIndex(benchmark::State& bench) {
    const sequora::SharedState state = CodedSet(bench);
    for (auto _ : bench) {
        auto index = sequora::GetRegularityIndex(state);
        benchmark::DoNotOptimize(index);
    }
}

}  // namespace

BENCHMARK(BM_Extended)
    ->ArgNames({"", ""})
    ->Args({1000, 10})
    ->Args({1000, 150})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegularityIndex)
    ->ArgNames({"", ""})
    ->Args({1000, 10})
    ->Args({999, 10})
    ->Unit(benchmark::kMillisecond);

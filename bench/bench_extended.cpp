// The extended indices on pseudo-random coded sets, fixed by their seed so runs compare:
//   BM_Extended/<N>/<k>         every extended index but the regularity index;
//   BM_RegularityIndex/<N>/<k>  the regularity index alone, at N where the windows' length
//                               k^2 x (N div k^2) drops by k^2 beside its neighbour (N = 999,
//                               k = 10: 100 windows of 900 responses, against one of 1000 at
//                               N = 1000; 499 and 500 at k = 10, 799 and 800 at k = 20, 881 and
//                               882 at k = 21), and at k = 30.
// SEQUORA_KERNELS=scalar (sse2, avx2, avx512) in the environment times one path of the measures'
// kernels: the AVX-512 one counts the regularity tables of up to 20 alternatives as bit counts.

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
    ->Args({500, 10})
    ->Args({499, 10})
    ->Args({800, 20})
    ->Args({799, 20})
    ->Args({882, 21})
    ->Args({881, 21})
    ->Args({1000, 30})
    ->Unit(benchmark::kMicrosecond);

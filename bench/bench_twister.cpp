// The draw of one set's raw numbers, 1000 of them (the largest set):
//   BM_Twister/Standard            one std::mt19937 call per number;
//   BM_Twister/Scalar, /Sse2, /Avx2  MersenneTwister::generate on each of its paths (a path this
//                                  processor lacks is skipped).
// Both engines are seeded as a seeded PseudoRandomSource seeds its engine (seed 1), and run on
// without reseeding, so the state block is regenerated every 624 numbers as in a long run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "generation/MersenneTwister.h"

namespace {

constexpr std::size_t SetSize = 1000;

void BM_Twister_Standard(benchmark::State& bench) {
    std::seed_seq sequence{1u, 0u};
    std::mt19937 engine(sequence);
    std::vector<std::uint32_t> out(SetSize);
    for (auto _ : bench) {
        for (auto& x : out) x = engine();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_Twister_Generate(benchmark::State& bench, sequora::MersenneTwister::Path path) {
    if (!sequora::MersenneTwister::isSupported(path)) {
        bench.SkipWithError("not on this processor");
        return;
    }
    std::seed_seq sequence{1u, 0u};
    sequora::MersenneTwister engine(sequence);
    engine.setPath(path);
    std::vector<std::uint32_t> out(SetSize);
    for (auto _ : bench) {
        engine.generate(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_Twister_Standard)->Name("BM_Twister/Standard")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Twister_Generate, Scalar, sequora::MersenneTwister::Path::Scalar)
    ->Name("BM_Twister/Scalar")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Twister_Generate, Sse2, sequora::MersenneTwister::Path::Sse2)
    ->Name("BM_Twister/Sse2")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Twister_Generate, Avx2, sequora::MersenneTwister::Path::Avx2)
    ->Name("BM_Twister/Avx2")
    ->Unit(benchmark::kMicrosecond);

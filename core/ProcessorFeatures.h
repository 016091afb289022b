#pragma once
// The processor features beyond the baseline x86-64 that the engine's faster kernels use. The
// build targets the baseline; a kernel for a feature is compiled for it function by function
// (a target attribute) and chosen at run time, and gives the same results as the baseline code.

namespace sequora {

struct ProcessorFeatures {
    bool avx2 = false;
    bool popcnt = false;
    bool avx512Popcount = false;  // AVX-512 with the bit count of 64-bit lanes (VPOPCNTQ)
};

// What the processor running the program has, asked once.
inline const ProcessorFeatures& Processor() {
    static const ProcessorFeatures features = [] {
        ProcessorFeatures found;
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
        __builtin_cpu_init();
        found.avx2 = __builtin_cpu_supports("avx2") != 0;
        found.popcnt = __builtin_cpu_supports("popcnt") != 0;
        found.avx512Popcount = __builtin_cpu_supports("avx512f") != 0 &&
                               __builtin_cpu_supports("avx512vpopcntdq") != 0;
#endif
        return found;
    }();
    return features;
}

}  // namespace sequora

// The measures' kernels of every path (measures/kernels/), and the choice of the path.

#include "measures/kernels/Kernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>

#include "core/ProcessorFeatures.h"
#include "measures/CountScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#define SEQUORA_KERNELS_SSE2 1
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SEQUORA_KERNELS_AVX 1
#endif

namespace sequora::kernels {
namespace {

#include "measures/kernels/Scalar.inc"
#if SEQUORA_KERNELS_SSE2
#include "measures/kernels/Sse2.inc"
#endif
#if SEQUORA_KERNELS_AVX
#include "measures/kernels/Avx2.inc"
#include "measures/kernels/Avx512.inc"
#endif

constexpr Table kScalar = {
    .addChunkCounts = scalar::AddChunkCounts,
    .addRows = scalar::AddRows,
    .markPresent = scalar::MarkPresent,
    .allQuotients = scalar::AllQuotients,
    .presentQuotients = scalar::PresentQuotients,
    .commonBits = scalar::CommonBits,
    .endsDiffer = scalar::EndsDiffer,
    .addChains = scalar::AddChains,
    .shiftRegisters = scalar::ShiftRegisters,
    .riseAndFall = scalar::RiseAndFall,
    .bitBlockCount = scalar::NoBitBlockCount,
};
#if SEQUORA_KERNELS_SSE2
constexpr Table kSse2 = {
    .addChunkCounts = sse2::AddChunkCounts,
    .addRows = sse2::AddRows,
    .markPresent = sse2::MarkPresent,
    .allQuotients = sse2::AllQuotients,
    .presentQuotients = scalar::PresentQuotients,
    .commonBits = scalar::CommonBits,
    .endsDiffer = sse2::EndsDiffer,
    .addChains = sse2::AddChains,
    .shiftRegisters = sse2::ShiftRegisters,
    .riseAndFall = sse2::RiseAndFall,
    .bitBlockCount = scalar::NoBitBlockCount,
};
#endif
#if SEQUORA_KERNELS_AVX
constexpr Table kAvx2 = {
    .addChunkCounts = avx2::AddChunkCounts,
    .addRows = avx2::AddRows,
    .markPresent = avx2::MarkPresent,
    .allQuotients = avx2::AllQuotients,
    .presentQuotients = avx2::PresentQuotients,
    .commonBits = avx2::CommonBits,
    .endsDiffer = sse2::EndsDiffer,
    .addChains = sse2::AddChains,
    .shiftRegisters = avx2::ShiftRegisters,
    .riseAndFall = sse2::RiseAndFall,
    .bitBlockCount = scalar::NoBitBlockCount,
};
constexpr Table kAvx512 = {
    .addChunkCounts = avx2::AddChunkCounts,
    .addRows = avx2::AddRows,
    .markPresent = avx2::MarkPresent,
    .allQuotients = avx512::AllQuotients,
    .presentQuotients = avx512::PresentQuotients,
    .commonBits = avx2::CommonBits,
    .endsDiffer = sse2::EndsDiffer,
    .addChains = sse2::AddChains,
    .shiftRegisters = avx2::ShiftRegisters,
    .riseAndFall = sse2::RiseAndFall,
    .bitBlockCount = avx512::BitBlockCountFor,
};
#endif

Path FirstPath() {
    if (const char* named = std::getenv("SEQUORA_KERNELS")) {
        const std::optional<Path> path = PathNamed(named);
        if (path && IsSupported(*path)) return *path;
    }
    return BestPath();
}

std::atomic<const Table*>& ActiveTable() {
    static std::atomic<const Table*> table{&Of(FirstPath())};
    return table;
}

}  // namespace

bool IsSupported(Path path) {
    switch (path) {
        case Path::Scalar:
            return true;
        case Path::Sse2:
#if SEQUORA_KERNELS_SSE2
            return true;
#else
            return false;
#endif
        case Path::Avx2:
#if SEQUORA_KERNELS_AVX
            return Processor().avx2 && Processor().popcnt;
#else
            return false;
#endif
        case Path::Avx512:
#if SEQUORA_KERNELS_AVX
            return Processor().avx2 && Processor().popcnt && Processor().avx512Popcount;
#else
            return false;
#endif
    }
    return false;
}

Path BestPath() {
    static const Path best = IsSupported(Path::Avx512) ? Path::Avx512
                             : IsSupported(Path::Avx2) ? Path::Avx2
                             : IsSupported(Path::Sse2) ? Path::Sse2
                                                       : Path::Scalar;
    return best;
}

const Table& Of(Path path) {
    switch (path) {
#if SEQUORA_KERNELS_AVX
        case Path::Avx512:
            if (IsSupported(path)) return kAvx512;
            break;
        case Path::Avx2:
            if (IsSupported(path)) return kAvx2;
            break;
#endif
#if SEQUORA_KERNELS_SSE2
        case Path::Sse2:
            return kSse2;
#endif
        default:
            break;
    }
    return kScalar;
}

const Table& Active() { return *ActiveTable().load(std::memory_order_relaxed); }

Path ActivePath() {
    const Table* table = &Active();
    for (Path path : kAllPaths)
        if (IsSupported(path) && &Of(path) == table) return path;
    return Path::Scalar;
}

bool SetPath(Path path) {
    if (!IsSupported(path)) return false;
    ActiveTable().store(&Of(path), std::memory_order_relaxed);
    return true;
}

const char* PathName(Path path) {
    switch (path) {
        case Path::Scalar:
            return "scalar";
        case Path::Sse2:
            return "sse2";
        case Path::Avx2:
            return "avx2";
        case Path::Avx512:
            return "avx512";
    }
    return "scalar";
}

std::optional<Path> PathNamed(std::string_view name) {
    for (Path path : kAllPaths)
        if (name == PathName(path)) return path;
    return std::nullopt;
}

}  // namespace sequora::kernels

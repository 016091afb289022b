#pragma once
// The measures' inner loops that a processor's vector instructions speed up, each written once
// plainly and once for each instruction set that helps it, behind one table of functions per
// path. The path is chosen at run time from what the processor has (core/ProcessorFeatures.h),
// as the generator's is; every path gives the same numbers, bit for bit, so that a measure reads
// the same whichever runs. The plain path is the reference the others are tested against.
//
// The environment variable SEQUORA_KERNELS ("scalar", "sse2", "avx2" or "avx512"), read once at
// the first use, forces a path the processor has; SetPath forces one from within the program
// (tests, benchmarks). A path the processor lacks is never taken: the best one it has is.
//
// The functions are in measures/kernels/*.inc, compiled by measures/Kernels.cpp, each path's for
// its instruction set function by function, so that the engine itself targets the baseline.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sequora::kernels {

enum class Path { Scalar, Sse2, Avx2, Avx512 };
inline constexpr Path kAllPaths[] = {Path::Scalar, Path::Sse2, Path::Avx2, Path::Avx512};

// Built into the engine and run by this processor. The plain path always is.
bool IsSupported(Path path);
// The fastest path this processor runs.
Path BestPath();
// The path the measures use now.
Path ActivePath();
// The measures use `path` from now on; false, and no change, where it is not supported.
bool SetPath(Path path);
// "scalar", "sse2", "avx2", "avx512", and back (nothing for another name).
const char* PathName(Path path);
std::optional<Path> PathNamed(std::string_view name);

// One block of a regularity table counted from bit sets of slots (measures/ExtendedIndices.cpp
// says how the blocks are laid out): the columns column .. column + width - 1, counted in tiles
// of eight cells, for the rows rowBegin .. rows - 1.
struct BitBlock {
    const std::uint64_t* bits = nullptr;  // row a: the slots holding a, in `words` words
    const long long* weights = nullptr;   // eight per tile, tile by tile
    long long* counts = nullptr;          // cell (a, b) written at a x stride + b
    int words = 0;                        // 8 or 16: one or two vectors of 512 slots
    int doubledWords = 0;                 // between the rows of `doubled`
    int stride = 0;
    int column = 0, width = 0, columns = 0;  // columns: the tile's width, 1, 2, 4 or 8
    int rowBegin = 0, rows = 0;
};

// Writes the block's cells and gives its sum of weight x count^2, the y of the table at `offset`
// being the rows of `doubled` (from the block's first column on) read from bit offset on.
using BitBlockCount = long (*)(const BitBlock& block, const std::uint64_t* doubled, int offset);

// The kernels of one path. The sizes each takes are stated with it; every one gives exactly
// the numbers of the plain path.
struct Table {
    // counts[v] += the sum over the chunks c = from .. to-1 of table[of[c x stride]][v], for
    // v = 0..63, each chunk's row of table at most 4 per cell and to - from at most 63.
    void (*addChunkCounts)(const std::uint16_t* of, std::size_t stride, int from, int to,
                           const std::uint8_t (*table)[64], std::int16_t* counts);
    // out[a] = first[a] + second[a] for a = 0..cells-1, cells a multiple of sixteen.
    void (*addRows)(const std::int16_t* first, const std::int16_t* second, std::int16_t* out,
                    int cells);
    // The bits of `words` words: bit a where cells[a] > 0, for a = 0..count-1, count a multiple
    // of sixteen; the other bits 0.
    void (*markPresent)(const std::int16_t* cells, int count, std::uint64_t* bits, int words);
    // quotients[a] = left[a] x right[a] / max(middle[a], 1) in single precision for a = 0 ..
    // count-1, count a multiple of eight; every count at most 1000, so that the product is
    // exact.
    void (*allQuotients)(const std::int16_t* left, const std::int16_t* right,
                         const std::int16_t* middle, int count, float* quotients);
    // The same quotients for the alternatives a whose bit is set in `present` (their
    // middle[a] > 0), a = 0..count-1, count a multiple of sixteen, one after another by
    // ascending a into out; gives their number. Out is written up to fifteen cells past them.
    int (*presentQuotients)(const std::int16_t* left, const std::int16_t* right,
                            const std::int16_t* middle, const std::uint64_t* present, int count,
                            float* out);
    // For v = 0 .. 2^order - 1: out[v] = the words of shorter's row v / 2 and those of its row
    // v mod 2^(order - 1) in common (rows of `words` words, 1 to 3), number[v] their bits.
    void (*commonBits)(const std::uint64_t* shorter, int order, int words, std::uint64_t* out,
                       int* number);
    // For the six lengths m = 2..7 of windows of x[p .. p + m - 1]: the windows whose ends
    // differ among those at p = 1 .. first - 1, into differ[m - 2]; gives first, where the caller
    // goes on (1 when this path counts none). Reads x[1 .. n].
    int (*endsDiffer)(const std::int16_t* x, int n, long long* differ);
    // sums[c] = (...((0 + chains_c[0]) + chains_c[1]) + ...) + chains_c[steps[c / 4] - 1] in
    // single precision, chain c at chains + c x stride, for c = 0..11; the steps multiples of four.
    void (*addChains)(const float* chains, int stride, const int* steps, float* sums);
    // Sixteen lanes of 16-bit shift registers, all 0 at first: for p = 1 .. n the register of
    // every lane is shifted up by one and takes oneHot[x[p] x 16 + lane] as its lowest bit.
    // After p = 4c + 9 (c = 0 .. chunks-1) the lowest nine bits of the lanes are written at
    // chunk[16 c .. 16 c + 15]; at the end the registers at registers[0..15].
    void (*shiftRegisters)(const std::int16_t* x, int n, const std::uint16_t* oneHot, int chunks,
                           std::uint16_t* chunk, std::uint16_t* registers);
    // Bit j of rises (of falls) set where x[j + 1] > x[j] (x[j + 1] < x[j]) for j = 0..63;
    // reads x[0..64].
    void (*riseAndFall)(const std::int16_t* x, std::uint64_t& rises, std::uint64_t& falls);
    // The counting of one block of a regularity table for rows of `words` words (8 or 16) and
    // tiles `columns` wide, as BitBlockCount; null where the path counts the tables otherwise
    // (plainly, dyad by dyad).
    BitBlockCount (*bitBlockCount)(int words, int columns);
};

// The table of the path the measures use now, and of a supported path.
const Table& Active();
const Table& Of(Path path);

}  // namespace sequora::kernels

// The measures' kernels: every path this processor runs gives the plain path's numbers, bit for
// bit, on random inputs and on the edges of their sizes and values; and a path is chosen, or
// refused, as the processor allows.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/ProcessorFeatures.h"
#include "measures/kernels/Kernels.h"

namespace sequora::test {
namespace {

using kernels::Path;

std::vector<Path> FasterPaths() {
    std::vector<Path> paths;
    for (Path path : kernels::kAllPaths)
        if (path != Path::Scalar && kernels::IsSupported(path)) paths.push_back(path);
    return paths;
}

TEST(KernelPaths, TheProcessorsFeaturesDecide) {
    EXPECT_TRUE(kernels::IsSupported(Path::Scalar));
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    const ProcessorFeatures& has = Processor();
    EXPECT_TRUE(kernels::IsSupported(Path::Sse2));
    EXPECT_EQ(kernels::IsSupported(Path::Avx2), has.avx2 && has.popcnt);
    EXPECT_EQ(kernels::IsSupported(Path::Avx512), has.avx2 && has.popcnt && has.avx512Popcount);
#endif
    // The best is supported, and none better is.
    const Path best = kernels::BestPath();
    EXPECT_TRUE(kernels::IsSupported(best));
    for (Path path : kernels::kAllPaths) {
        if (static_cast<int>(path) > static_cast<int>(best)) {
            EXPECT_FALSE(kernels::IsSupported(path)) << kernels::PathName(path);
        }
    }
}

TEST(KernelPaths, AForcedPathIsUsedAndAnUnsupportedOneRefused) {
    const Path before = kernels::ActivePath();
    for (Path path : kernels::kAllPaths) {
        EXPECT_EQ(kernels::PathNamed(kernels::PathName(path)), path);
        if (kernels::IsSupported(path)) {
            EXPECT_TRUE(kernels::SetPath(path));
            EXPECT_EQ(kernels::ActivePath(), path);
            EXPECT_EQ(&kernels::Active(), &kernels::Of(path));
        } else {
            const Path now = kernels::ActivePath();
            EXPECT_FALSE(kernels::SetPath(path));
            EXPECT_EQ(kernels::ActivePath(), now);
        }
    }
    EXPECT_FALSE(kernels::PathNamed("avx"));
    EXPECT_FALSE(kernels::PathNamed(""));
    kernels::SetPath(before);
}

// Each kernel of a path against the plain one.
class KernelPath : public ::testing::TestWithParam<Path> {
protected:
    const kernels::Table& plain = kernels::Of(Path::Scalar);
    const kernels::Table& fast = kernels::Of(GetParam());
    std::mt19937 random{20270102u};
    int below(int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); }

    // Counts as the phi index's rows hold them: 0 .. N, many 0 where `sparse`, cell 0 always 0.
    std::vector<std::int16_t> row(int cells, int largest, bool sparse) {
        std::vector<std::int16_t> counts(static_cast<std::size_t>(cells) + 16, 0);
        for (int a = 1; a < cells; ++a)
            if (!sparse || below(4) == 0) counts[a] = static_cast<std::int16_t>(below(largest + 1));
        return counts;
    }
};

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST_P(KernelPath, ChunkCountsAndRows) {
    alignas(64) static std::uint8_t table[512][64];
    for (auto& line : table)
        for (auto& cell : line) cell = static_cast<std::uint8_t>(below(5));
    for (const int chunks : {0, 1, 62, 63, 250}) {
        std::vector<std::uint16_t> of(static_cast<std::size_t>(chunks) * 16 + 16);
        for (auto& chunk : of) chunk = static_cast<std::uint16_t>(below(512));
        for (int from = 0; from < chunks || from == 0; from += 63) {
            const int to = std::min(chunks, from + 63);
            alignas(32) std::int16_t expected[64], actual[64];
            for (int v = 0; v < 64; ++v) expected[v] = actual[v] = static_cast<std::int16_t>(v);
            plain.addChunkCounts(of.data() + 3, 16, from, to, table, expected);
            fast.addChunkCounts(of.data() + 3, 16, from, to, table, actual);
            ASSERT_TRUE(std::equal(expected, expected + 64, actual)) << chunks << " " << from;
            if (chunks == 0) break;
        }
    }
    for (const int cells : {16, 32, 48, 160}) {
        const auto first = row(cells, 1000, false), second = row(cells, 1000, cells == 48);
        std::vector<std::int16_t> expected(first.size(), -1), actual(first.size(), -1);
        plain.addRows(first.data(), second.data(), expected.data(), cells);
        fast.addRows(first.data(), second.data(), actual.data(), cells);
        EXPECT_EQ(expected, actual) << cells;  // the cells past `cells` untouched too

        for (const bool sparse : {false, true}) {
            const auto counts = row(cells, sparse ? 1 : 1000, sparse);
            std::uint64_t want[3] = {~0ULL, ~0ULL, ~0ULL}, got[3] = {~0ULL, ~0ULL, ~0ULL};
            const int words = (cells + 63) / 64;
            plain.markPresent(counts.data(), cells, want, words);
            fast.markPresent(counts.data(), cells, got, words);
            EXPECT_TRUE(std::equal(want, want + 3, got)) << cells;
        }
    }
}

TEST_P(KernelPath, QuotientsOfEveryAndOfThePresentAlternatives) {
    for (const int cells : {16, 32, 48, 160}) {
        for (const int largest : {1, 7, 1000}) {
            const auto left = row(cells, largest, largest == 7), right = row(cells, largest, false);
            auto middle = row(cells, largest, false);
            middle[5] = 0;  // a divisor of 0 reads as 1
            for (int a = 1; a < cells; a += 3) middle[a] = std::max<std::int16_t>(middle[a], 1);
            const int count = cells - 8;
            std::vector<float> expected(cells + 16, -1.0f), actual(cells + 16, -1.0f);
            plain.allQuotients(left.data() + 1, right.data() + 1, middle.data() + 1, count,
                               expected.data());
            fast.allQuotients(left.data() + 1, right.data() + 1, middle.data() + 1, count,
                              actual.data());
            for (int a = 0; a < count; ++a)
                ASSERT_EQ(Bits(expected[a]), Bits(actual[a])) << cells << " " << a;

            // The present ones: none, one at either end, every third, all with a divisor.
            std::vector<std::array<std::uint64_t, 3>> sets = {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}};
            sets[2][(cells - 1) / 64] = std::uint64_t{1} << ((cells - 1) % 64);
            std::array<std::uint64_t, 3> third{}, every{};
            for (int a = 1; a < cells; ++a) {
                if (middle[a] == 0) continue;
                every[a / 64] |= std::uint64_t{1} << (a % 64);
                if (a % 3 == 1) third[a / 64] |= std::uint64_t{1} << (a % 64);
            }
            sets.push_back(third);
            sets.push_back(every);
            for (const auto& present : sets) {
                std::vector<float> want(cells + 16, -1.0f), got(cells + 16, -1.0f);
                const int wanted = plain.presentQuotients(left.data(), right.data(), middle.data(),
                                                          present.data(), cells, want.data());
                const int given = fast.presentQuotients(left.data(), right.data(), middle.data(),
                                                        present.data(), cells, got.data());
                ASSERT_EQ(wanted, given) << cells;
                for (int i = 0; i < wanted; ++i)
                    ASSERT_EQ(Bits(want[i]), Bits(got[i])) << cells << " " << i;
            }
        }
    }
}

TEST_P(KernelPath, CommonBitsOfThePatterns) {
    for (const int words : {1, 2, 3}) {
        for (const int order : {2, 5, 7}) {
            std::vector<std::uint64_t> shorter(static_cast<std::size_t>(words) << (order - 1));
            for (auto& w : shorter)
                w = random() & random() ? (std::uint64_t{random()} << 32 | random()) : ~0ULL;
            const std::size_t outs = static_cast<std::size_t>(words) << order;
            std::vector<std::uint64_t> want(outs), got(outs);
            std::vector<int> wanted(std::size_t{1} << order), given(std::size_t{1} << order);
            plain.commonBits(shorter.data(), order, words, want.data(), wanted.data());
            fast.commonBits(shorter.data(), order, words, got.data(), given.data());
            EXPECT_EQ(want, got);
            EXPECT_EQ(wanted, given);
        }
    }
}

// The windows' ends, the shift registers and the steps over sequences of every length, with
// many repetitions (few codes) or few.
TEST_P(KernelPath, SequencesOfEveryLength) {
    std::vector<std::uint16_t> oneHot(16 * 16, 0);
    for (int a = 1; a <= 15; ++a) oneHot[a * 16 + a] = 1;
    for (const int n : {0, 1, 6, 7, 8, 9, 13, 14, 15, 64, 65, 100, 999, 1000}) {
        for (const int k : {2, 15}) {
            std::vector<std::int16_t> x(1000 + 80, 0);
            for (int p = 1; p <= n; ++p) x[p] = static_cast<std::int16_t>(1 + below(k));

            // Every window's ends, the kernel's first windows and the rest counted plainly.
            auto differing = [&](const kernels::Table& table) {
                long long differ[6];
                const int first = table.endsDiffer(x.data(), n, differ);
                for (int m = 2; m <= 7; ++m)
                    for (int q = first; q <= n - m + 1; ++q) differ[m - 2] += x[q] != x[q + m - 1];
                return std::vector<long long>(differ, differ + 6);
            };
            EXPECT_EQ(differing(plain), differing(fast)) << n;

            const int chunks = std::max(0, n - 5) / 4;
            std::vector<std::uint16_t> want(16 * chunks + 16, 7), got(16 * chunks + 16, 7);
            std::uint16_t wantRegisters[16], gotRegisters[16];
            plain.shiftRegisters(x.data(), n, oneHot.data(), chunks, want.data(), wantRegisters);
            fast.shiftRegisters(x.data(), n, oneHot.data(), chunks, got.data(), gotRegisters);
            EXPECT_EQ(want, got) << n;
            EXPECT_TRUE(std::equal(wantRegisters, wantRegisters + 16, gotRegisters)) << n;

            for (int from = 0; from + 65 <= n + 1; from += 64) {
                std::uint64_t rises[2], falls[2];
                plain.riseAndFall(x.data() + from, rises[0], falls[0]);
                fast.riseAndFall(x.data() + from, rises[1], falls[1]);
                EXPECT_EQ(rises[0], rises[1]) << n << " " << from;
                EXPECT_EQ(falls[0], falls[1]) << n << " " << from;
            }
        }
    }
}

// Twelve chains added term by term: the same sums, whatever the lanes.
TEST_P(KernelPath, ChainsAddedInTheirOwnOrder) {
    const int stride = 4 * 64 + 4;
    std::vector<float> chains(12 * stride);
    std::uniform_real_distribution<float> value(-1e6f, 1e6f);
    for (float& term : chains) term = below(8) == 0 ? -0.0f : value(random) / (1 + below(1000));
    for (const std::array<int, 3>& steps :
         {std::array<int, 3>{0, 0, 0}, {4, 0, 256}, {256, 128, 4}, {252, 256, 8}}) {
        float want[12], got[12];
        plain.addChains(chains.data(), stride, steps.data(), want);
        fast.addChains(chains.data(), stride, steps.data(), got);
        for (int c = 0; c < 12; ++c) EXPECT_EQ(Bits(want[c]), Bits(got[c])) << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelPath, ::testing::ValuesIn(FasterPaths()),
                         [](const auto& info) {
                             return std::string(kernels::PathName(info.param));
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KernelPath);

}  // namespace
}  // namespace sequora::test

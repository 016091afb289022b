#include "generation/MersenneTwister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "generation/RandomSet.h"

namespace sequora {
namespace {

using Path = MersenneTwister::Path;

static_assert(std::uniform_random_bit_generator<MersenneTwister>);

// How an engine is seeded: the default, an integer, or a seed sequence of these words.
struct SeedCase {
    std::string name;
    enum class Kind { Default, Integer, Sequence } kind;
    std::uint32_t value = 0;
    std::vector<std::uint32_t> words = {};
};

void PrintTo(const SeedCase& c, std::ostream* out) { *out << c.name; }

template <typename Engine>
Engine Seeded(const SeedCase& c) {
    Engine engine;
    if (c.kind == SeedCase::Kind::Integer) engine.seed(c.value);
    if (c.kind == SeedCase::Kind::Sequence) {
        std::seed_seq sequence(c.words.begin(), c.words.end());
        engine.seed(sequence);
    }
    return engine;
}

// The two words a seeded PseudoRandomSource gives its seed sequence.
std::vector<std::uint32_t> SourceWords(std::uint64_t seed) {
    return {static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
}

const SeedCase SeedCases[] = {
    {"Default", SeedCase::Kind::Default},
    {"Integer0", SeedCase::Kind::Integer, 0},
    {"Integer1", SeedCase::Kind::Integer, 1},
    {"Integer5489", SeedCase::Kind::Integer, 5489},
    {"IntegerMax", SeedCase::Kind::Integer, 0xffffffffu},
    {"NoWords", SeedCase::Kind::Sequence, 0, {}},
    {"OneWord", SeedCase::Kind::Sequence, 0, {7}},
    {"SourceSeed0", SeedCase::Kind::Sequence, 0, SourceWords(0)},
    {"SourceSeed1", SeedCase::Kind::Sequence, 0, SourceWords(1)},
    {"SourceSeed123456789", SeedCase::Kind::Sequence, 0, SourceWords(123456789)},
    {"SourceSeedMax", SeedCase::Kind::Sequence, 0,
     SourceWords(std::numeric_limits<std::uint64_t>::max())},
    {"ThreeWords", SeedCase::Kind::Sequence, 0, {1, 2, 3}},
    {"ClockLikeFourWords", SeedCase::Kind::Sequence, 0, {0x9e3779b9u, 0x0001c6bfu, 0xdeadbeefu, 1}},
};

const Path Paths[] = {Path::Scalar, Path::Sse2, Path::Avx2};

std::string PathName(Path path) {
    switch (path) {
        case Path::Scalar:
            return "Scalar";
        case Path::Sse2:
            return "Sse2";
        case Path::Avx2:
            return "Avx2";
    }
    return "Unknown";
}

class TwisterSequence : public ::testing::TestWithParam<std::tuple<SeedCase, Path>> {};

// Over three million numbers, drawn in blocks of the sizes that cross the state's boundaries
// (1, 227, 396, 397, 623, 624, 625 words and more), each block followed by one single draw, so
// that the blocks start at ever different places in the state.
TEST_P(TwisterSequence, EqualsTheStandardEngine) {
    const auto& [seed, path] = GetParam();
    if (!MersenneTwister::isSupported(path)) GTEST_SKIP() << "not on this processor";
    constexpr std::size_t Total = 3'000'000;
    auto reference = Seeded<std::mt19937>(seed);
    std::vector<std::uint32_t> expected(Total);
    for (auto& x : expected) x = reference();

    auto engine = Seeded<MersenneTwister>(seed);
    engine.setPath(path);
    ASSERT_EQ(engine.path(), path);
    std::vector<std::uint32_t> drawn(Total);
    const std::size_t blocks[] = {1, 227, 396, 397, 623, 624, 625, 1000, 5000, 3};
    std::size_t at = 0;
    for (std::size_t b = 0; at < Total; ++b) {
        const std::size_t count = std::min(blocks[b % std::size(blocks)], Total - at);
        engine.generate(drawn.data() + at, count);
        at += count;
        if (at < Total) drawn[at++] = engine();
    }
    const auto [mine, theirs] = std::mismatch(drawn.begin(), drawn.end(), expected.begin());
    EXPECT_EQ(mine, drawn.end()) << "first difference at number " << (mine - drawn.begin());
}

INSTANTIATE_TEST_SUITE_P(Seeds, TwisterSequence,
                         ::testing::Combine(::testing::ValuesIn(SeedCases),
                                            ::testing::ValuesIn(Paths)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" +
                                    PathName(std::get<1>(info.param));
                         });

// A seed sequence that gives the first word and one other word, all the rest zero: the cases
// around the fix-up of a state with no bit set that the recurrence uses.
struct SparseSequence {
    using result_type = std::uint32_t;
    std::uint32_t first;
    std::size_t otherAt;
    std::uint32_t other;

    template <typename Iterator>
    void generate(Iterator begin, Iterator end) {
        std::fill(begin, end, 0u);
        begin[0] = first;
        if (otherAt != 0) begin[otherAt] = other;
    }
};

struct FixUpCase {
    std::string name;
    SparseSequence sequence;
};

void PrintTo(const FixUpCase& c, std::ostream* out) { *out << c.name; }

class TwisterFixUp : public ::testing::TestWithParam<FixUpCase> {};

TEST_P(TwisterFixUp, SeedsAsTheStandardEngine) {
    SparseSequence forStandard = GetParam().sequence, forMine = GetParam().sequence;
    std::mt19937 reference(forStandard);
    MersenneTwister engine(forMine);
    std::vector<std::uint32_t> drawn(2000);
    engine.generate(drawn.data(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) ASSERT_EQ(drawn[i], reference()) << i;
}

INSTANTIATE_TEST_SUITE_P(States, TwisterFixUp,
                         ::testing::Values(FixUpCase{"AllZero", {0, 0, 0}},
                                           FixUpCase{"OnlyLowBitsOfWord0", {0x7fffffffu, 0, 0}},
                                           FixUpCase{"TopBitOfWord0", {0x80000000u, 0, 0}},
                                           FixUpCase{"LastWordOne", {0, 623, 1}}),
                         [](const auto& info) { return info.param.name; });

TEST(PseudoRandomSource, NextAndFillDrawTheStandardEngineSequence) {
    for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}}) {
        const auto words = SourceWords(seed);
        std::seed_seq sequence(words.begin(), words.end());
        std::mt19937 reference(sequence);
        PseudoRandomSource source(seed);
        std::vector<std::uint32_t> raw(999);
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 500; ++i) {
                const float expected = static_cast<float>(reference() >> 8) * 0x1p-24f;
                ASSERT_EQ(source.next(), expected) << seed << " round " << round << " " << i;
            }
            source.fill(raw.data(), raw.size());
            for (const std::uint32_t x : raw) ASSERT_EQ(x, reference()) << seed << " " << round;
        }
    }
}

TEST(MersenneTwister, DiscardMovesAsFarAsGenerate) {
    // Within a block, to its end, across one and across several blocks.
    for (const std::size_t count : {std::size_t{1}, std::size_t{623}, std::size_t{624},
                                    std::size_t{700}, std::size_t{3000}}) {
        MersenneTwister skipping(7), reference(7);
        std::vector<std::uint32_t> made(count);
        for (int round = 0; round < 3; ++round) {
            skipping.discard(count);
            reference.generate(made.data(), made.size());
            ASSERT_EQ(skipping(), reference()) << count << " round " << round;
        }
    }
}

}  // namespace
}  // namespace sequora

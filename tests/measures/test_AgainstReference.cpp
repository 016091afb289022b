// The engine's measures against the literal reference, bit for bit, on random and on
// structured sequences, on every kernel path the processor runs; and a second run on the same
// state gives what a fresh state gives.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "MeasuresTestSupport.h"
#include "ReferenceMeasures.h"
#include "measures/kernels/Kernels.h"

namespace sequora::test {
namespace {

// Runs the engine's measures and the literal reference over the same coded sequences and compares
// the stored results, floats by their bits. The generators build values of this type (a name,
// codes from 1 to k, and k), Sequences() collects them, and the fixture hands each one to three
// tests. These differ only in what the state went through before the compared run: nothing, a busy
// set over 150 alternatives, or a long and a short set with the same k. Fixed seeds make a failing
// set repeatable by its name.
struct Sequence {
    std::string name;
    std::vector<int> codes;
    int k;
};

// The remainder gives 0 to k - 1 and the added 1 moves it to the codes 1 to k, so k must be at
// least 1. std::mt19937 yields the same numbers for a seed on every platform. The seed is part of
// the name, which keeps sets of equal size apart, such as seeds 1 and 2 below.
Sequence RandomSequence(int n, int k, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<int> codes(n);
    for (int& code : codes) code = static_cast<int>(generator() % static_cast<unsigned>(k)) + 1;
    return {"Random" + std::to_string(n) + "x" + std::to_string(k) + "s" + std::to_string(seed),
            codes, k};
}

// Random steps of -2..+2 around the middle: many rises, falls, short cycles and repetitions.
Sequence WalkSequence(int n, int k, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<int> codes(n);
    int code = (k + 1) / 2;
    for (int& c : codes) {
        // The remainder 0..4 becomes an int before 2 is taken off; in unsigned arithmetic 0 - 2
        // would wrap to a huge number.
        code += static_cast<int>(generator() % 5) - 2;
        // A step past an end is held at 1 or k, so the walk repeats itself more at the edges: from
        // code 1, the steps -2, -1 and 0 all give 1 again.
        if (code < 1) code = 1;
        if (code > k) code = k;
        c = code;
    }
    // The seed is left out of the name, so the list may hold only one walk for a given n and k:
    // GoogleTest refuses duplicate test names.
    return {"Walk" + std::to_string(n) + "x" + std::to_string(k), codes, k};
}

// Stretches of one code, 1 to `longest` long: long runs of repetitions, which keep the
// direction of the last change across them.
Sequence PlateauSequence(int n, int k, int longest, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<int> codes;
    // The last stretch may overshoot n by up to longest - 1 codes, which the resize below cuts
    // off. Neighbouring stretches can draw the same code, so a run in the result may be longer
    // than `longest`.
    while (static_cast<int>(codes.size()) < n) {
        const int code = static_cast<int>(generator() % static_cast<unsigned>(k)) + 1;
        const int length = static_cast<int>(generator() % static_cast<unsigned>(longest)) + 1;
        codes.insert(codes.end(), static_cast<std::size_t>(length), code);
    }
    codes.resize(static_cast<std::size_t>(n));
    return {"Plateaus" + std::to_string(n) + "x" + std::to_string(k) + "s" + std::to_string(seed),
            codes, k};
}

// Two alternatives of the k, drawn at random, mixed at random.
Sequence TwoOfSequence(int n, int k, unsigned seed) {
    std::mt19937 generator(seed);
    const int first = static_cast<int>(generator() % static_cast<unsigned>(k)) + 1;
    // Only the first code is drawn; the second is its successor, with k followed by 1. For k = 5,
    // 3 goes with 4 and 5 with 1, so the two differ whenever k is at least 2.
    const int second = first % k + 1;
    std::vector<int> codes(n);
    for (int& code : codes) code = generator() % 2 == 0 ? first : second;
    return {"TwoOf" + std::to_string(n) + "x" + std::to_string(k), codes, k};
}

// Fixed sets come first, then shaped ones, then a seeded grid. The grid's seeds are handed out in
// order of creation, so a set inserted there changes the codes and the names of the seeded sets
// after it.
std::vector<Sequence> Sequences() {
    std::vector<Sequence> list = {
        RandomSequence(1000, 150, 1),
        RandomSequence(1000, 150, 2),
        RandomSequence(1000, 10, 3),
        RandomSequence(100, 10, 4),
        RandomSequence(1000, 2, 5),
        RandomSequence(999, 3, 6),
        RandomSequence(37, 150, 7),
        RandomSequence(7, 2, 8),
        RandomSequence(3, 2, 9),
        WalkSequence(1000, 150, 10),
        WalkSequence(500, 20, 11),
        WalkSequence(1000, 5, 12),
        // Sizes around multiples of 64 steps, and repetitions across them.
        RandomSequence(64, 3, 13),
        RandomSequence(65, 2, 14),
        RandomSequence(129, 10, 15),
        RandomSequence(193, 150, 16),
        PlateauSequence(1000, 10, 100, 17),
        PlateauSequence(1000, 150, 8, 18),
        PlateauSequence(130, 2, 70, 19),
    };
    list.push_back({"One", {4}, 5});
    list.push_back({"Two", {2, 1}, 2});
    std::vector<int> cycles, constant(1000, 7), mirrored, longPhase = {2, 1};
    // Six full cycles of 1 to 150 and then 1 to 100, so a response that recurs does so at distance
    // 150.
    for (int i = 0; i < 1000; ++i) cycles.push_back(i % 150 + 1);
    list.push_back({"RisingCycles", cycles, 150});
    list.push_back({"Constant", constant, 150});
    for (int a = 1; a <= 150; ++a) mirrored.push_back(a);
    for (int a = 150; a >= 1; --a) mirrored.push_back(a);
    list.push_back({"Mirrored", mirrored, 150});
    // After 2, 1 come 400 twos and then ones up to 1000: the turning points lie at positions 2 and
    // 402, with one phase of 400 between them.
    longPhase.insert(longPhase.end(), 400, 2);
    longPhase.resize(1000, 1);
    list.push_back({"LongPhase", longPhase, 2});
    // Seeded sets across the sizes the phi index counts in different ways: fewer responses
    // than its windows are long, few alternatives (one vector of cells) or many, every
    // alternative frequent or most of them absent.
    unsigned seed = 100;
    for (const int n : {1, 5, 6, 7, 12, 100, 1000})
        for (const int k : {2, 3, 15, 16, 40, 64, 150})
            list.push_back(RandomSequence(n, k, ++seed));
    for (const int n : {7, 100, 1000}) {
        for (const int k : {2, 15, 16, 150}) {
            list.push_back(PlateauSequence(n, k, 40, ++seed));
            list.push_back(TwoOfSequence(n, k, ++seed));
        }
    }
    return list;
}

void ExpectSameFloats(const std::vector<float>& actual, const std::vector<float>& expected,
                      const char* what) {
    // The sizes must agree before the loop, which indexes both vectors by the length of the first.
    // ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(Bits(actual[i]), Bits(expected[i])) << what << "[" << i << "]";
}

// The first argument is the engine's result and the second the expected one. Counts are compared
// by value and floats by their bits, so a difference in the last place or between +0 and -0 counts
// as a failure.
void ExpectSameResults(const MeasureResults& a, const MeasureResults& e) {
    EXPECT_EQ(a.ResponseFrequencies, e.ResponseFrequencies);
    EXPECT_EQ(a.DifferenceCounts, e.DifferenceCounts);
    EXPECT_EQ(Bits(a.AdjacencyAscending), Bits(e.AdjacencyAscending));
    EXPECT_EQ(Bits(a.AdjacencyDescending), Bits(e.AdjacencyDescending));
    EXPECT_EQ(Bits(a.ResponseEntropy), Bits(e.ResponseEntropy));
    EXPECT_EQ(Bits(a.Redundancy), Bits(e.Redundancy));
    EXPECT_EQ(Bits(a.RngIndex), Bits(e.RngIndex));
    EXPECT_EQ(Bits(a.Rng2Index), Bits(e.Rng2Index));
    EXPECT_EQ(Bits(a.NullScoreQuotient), Bits(e.NullScoreQuotient));
    EXPECT_EQ(Bits(a.CouponScore), Bits(e.CouponScore));
    EXPECT_EQ(a.TurningPointCount, e.TurningPointCount);
    EXPECT_EQ(Bits(a.TurningPointIndex), Bits(e.TurningPointIndex));
    EXPECT_EQ(a.ObservedPhaseCounts, e.ObservedPhaseCounts);
    EXPECT_EQ(a.LongestPhase, e.LongestPhase);
    ExpectSameFloats(a.ExpectedPhaseCounts, e.ExpectedPhaseCounts, "ExpectedPhaseCounts");
    EXPECT_EQ(Bits(a.RunsScore), Bits(e.RunsScore));
    EXPECT_EQ(a.RepetitionDistanceCounts, e.RepetitionDistanceCounts);
    EXPECT_EQ(a.MaxRepetitionDistance, e.MaxRepetitionDistance);
    EXPECT_EQ(Bits(a.RepetitionGapMean), Bits(e.RepetitionGapMean));
    EXPECT_EQ(Bits(a.RepetitionGapMedian), Bits(e.RepetitionGapMedian));
    ExpectSameFloats(a.RepetitionGapModes, e.RepetitionGapModes, "RepetitionGapModes");
    EXPECT_EQ(a.RepetitionGapModeCount, e.RepetitionGapModeCount);
    ASSERT_EQ(a.PreferredPairCount, e.PreferredPairCount);
    ASSERT_EQ(a.PreferredPairs.size(), e.PreferredPairs.size());
    // Entries start at cell 1. The loop runs to the end of the list rather than to
    // PreferredPairCount, so cells past the count must agree as well.
    for (std::size_t i = 1; i < a.PreferredPairs.size(); ++i) {
        const PreferredPair &x = a.PreferredPairs[i], &y = e.PreferredPairs[i];
        EXPECT_TRUE(x.first == y.first && x.second == y.second && x.count == y.count)
            << "pair " << i;
    }
    ASSERT_EQ(a.PreferredTripletCount, e.PreferredTripletCount);
    ASSERT_EQ(a.PreferredTriplets.size(), e.PreferredTriplets.size());
    for (std::size_t i = 1; i < a.PreferredTriplets.size(); ++i) {
        const PreferredTriplet &x = a.PreferredTriplets[i], &y = e.PreferredTriplets[i];
        EXPECT_TRUE(x.first == y.first && x.second == y.second && x.third == y.third &&
                    x.count == y.count)
            << "triplet " << i;
    }
    for (int order = 2; order <= kMaxPhiOrder; ++order)
        EXPECT_EQ(Bits(a.PhiIndex[order]), Bits(e.PhiIndex[order])) << "PhiIndex " << order;
}

class AgainstReference : public ::testing::TestWithParam<Sequence> {};

TEST_P(AgainstReference, EveryStoredValueHasTheReferenceBits) {
    const Sequence& s = GetParam();
    const ReferenceRun reference = ReferenceScores(s.codes, s.k);
    SharedState state = MakeState(s.codes, s.k);
    RunAllMeasures(state);
    ExpectSameResults(state.Results, reference.results);
    // After the full run the table holds the pairs two places apart. The reference keeps the same
    // cells in a flat vector with an unused row and column 0: for k = 2, cell (1, 2) is at 1 * 3 +
    // 2 = 5.
    for (int a = 1; a <= s.k; ++a)
        for (int b = 1; b <= s.k; ++b)
            ASSERT_EQ(state.TransitionCounts(a, b), reference.transitionCounts[a * (s.k + 1) + b])
                << "TransitionCounts(" << a << ", " << b << ")";
}

// The same on each path of the measures' kernels (the plain one, SSE2, AVX2, AVX-512), forced
// one after another: each gives the reference's bits.
TEST_P(AgainstReference, EveryKernelPathGivesTheReferenceBits) {
    const Sequence& s = GetParam();
    const ReferenceRun reference = ReferenceScores(s.codes, s.k);
    const kernels::Path before = kernels::ActivePath();
    for (const kernels::Path path : kernels::kAllPaths) {
        if (!kernels::SetPath(path)) continue;
        SCOPED_TRACE(kernels::PathName(path));
        SharedState state = MakeState(s.codes, s.k);
        RunAllMeasures(state);
        ExpectSameResults(state.Results, reference.results);
    }
    kernels::SetPath(before);
}

TEST_P(AgainstReference, ASecondRunOverwritesEveryField) {
    const Sequence& s = GetParam();
    // First a long, busy set on the same state, then this one.
    const Sequence busy = RandomSequence(1000, 150, 99);
    SharedState state = MakeState(busy.codes, busy.k);
    RunAllMeasures(state);
    SharedState fresh = MakeState(s.codes, s.k);
    // Only the three inputs are replaced. The results and working tables keep what the busy set
    // left there, so a field that the next run fails to write shows up as a difference.
    state.AlternativeCount = fresh.AlternativeCount;
    state.ResponseCount = fresh.ResponseCount;
    state.CodedSequence = fresh.CodedSequence;
    RunAllMeasures(state);
    ExpectSameResults(state.Results, ReferenceScores(s.codes, s.k).results);
}

// Sets of the same alternatives, one long and one short, before this one: the working tables
// are reused at their size, whichever way the sets before filled them.
TEST_P(AgainstReference, ARunAfterSetsOfTheSameAlternativesGivesTheReferenceBits) {
    const Sequence& s = GetParam();
    SharedState state = MakeState(RandomSequence(1000, s.k, 98).codes, s.k);
    RunAllMeasures(state);
    // AlternativeCount stays at s.k because these sets share it. The state thus scores 1000
    // responses, then 9, then the sequence under test, and only the last run is compared.
    for (const Sequence& next : {RandomSequence(9, s.k, 97), s}) {
        const SharedState fresh = MakeState(next.codes, s.k);
        state.ResponseCount = fresh.ResponseCount;
        state.CodedSequence = fresh.CodedSequence;
        RunAllMeasures(state);
    }
    const ReferenceRun reference = ReferenceScores(s.codes, s.k);
    ExpectSameResults(state.Results, reference.results);
    for (int a = 1; a <= s.k; ++a)
        for (int b = 1; b <= s.k; ++b)
            ASSERT_EQ(state.TransitionCounts(a, b), reference.transitionCounts[a * (s.k + 1) + b])
                << "TransitionCounts(" << a << ", " << b << ")";
}

// The sequence's name becomes the end of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Measures, AgainstReference, ::testing::ValuesIn(Sequences()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sequora::test

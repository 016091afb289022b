#pragma once
// Pseudo-random response sets: drawn with replacement and equal probability from the current
// alternatives, as a baseline to score like any entered set. The Generate button's checks and the
// drawing itself; the window adds the save prompt, the grid and the caption above it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Display.h"
#include "core/SharedState.h"
#include "generation/MersenneTwister.h"
#include "run/CalculationRun.h"

namespace sequora {

// The generator behind every set. Clock-seeded sources are reseeded at the start of every set
// (two sets drawn within one clock tick still differ: a counter is mixed into the seed). A source
// made with a seed is seeded once and never reseeded, so a sequence of sets is reproducible.
class PseudoRandomSource {
public:
    PseudoRandomSource();
    explicit PseudoRandomSource(std::uint64_t seed);
    // A copy goes on from the same place but is a source of its own (a new id).
    PseudoRandomSource(const PseudoRandomSource& other)
        : m_engine(other.m_engine), m_fixed(other.m_fixed), m_sets(other.m_sets) {}
    PseudoRandomSource& operator=(const PseudoRandomSource& other) {
        m_engine = other.m_engine;
        m_fixed = other.m_fixed;
        m_sets = other.m_sets;
        m_id = NewId();
        return *this;
    }

    // Called once at the start of every set; reseeds from the clock unless a seed was given.
    void reseed();
    // Uniform in [0, 1) as a 32-bit float; never 1 (24 random bits scaled by 2^-24, exactly
    // representable, rather than std::generate_canonical, which can round up to 1.0).
    float next();
    // The next `count` raw outputs of the generator, those that `count` calls of next() would
    // scale, in order.
    void fill(std::uint32_t* raw, std::size_t count);
    // The generator as it stands (the next outputs are its own), and a move past count outputs.
    const MersenneTwister& engine() const { return m_engine; }
    void discard(std::size_t count) { m_engine.discard(count); }
    // Whether every set continues the sequence of the one before (a seeded source), rather
    // than starting from a new seed.
    bool continues() const { return m_fixed; }
    // This source, among every source of the process, and the sets begun on it (reseed calls).
    std::uint64_t id() const { return m_id; }
    std::uint64_t sets() const { return m_sets; }

private:
    MersenneTwister m_engine;
    bool m_fixed = false;
    std::uint64_t m_id = NewId();
    std::uint64_t m_sets = 0;

    static std::uint64_t NewId();
};

// The alternative drawn by r: floor(k x r + 1), computed in double so that it lies in 1..k for
// every r below 1 (in float, k x r + 1 rounds up to k + 1 for the largest float below 1 when k
// is a power of two).
int AlternativeIndex(int k, float r);

// AlternativeIndex(k, r) for the r that next() makes of the raw output `raw`, in whole numbers:
// r is m x 2^-24 for m = raw >> 8, and for 0 <= k < 2^15 the double k x r + 1 is exact (at most
// 40 significant bits), so its floor is 1 + (k x m) / 2^24 rounded down.
inline int DrawnAlternative(int k, std::uint32_t raw) {
    return static_cast<int>(1 + ((static_cast<std::uint64_t>(k) * (raw >> 8)) >> 24));
}

// The number of responses a size s asks for: the whole i with 0 <= i <= s - 1, so 10.7 gives 10
// and anything below 1 gives 0.
int GeneratedCount(double s);

enum class GenerateRefusal {
    None,
    InvalidSet,       // k <= 1: "Response Alternatives set must contain at least 2 alternatives"
    SizeMissing,      // the text is exactly empty: "Sample Size must be entered"
    SizeNotPositive,  // value below 1: "Sample Size must be greater than zero"
    SizeTooLarge,     // above MaxSampleSize: "Maximum Sample size of  1000"
};

struct GenerateCheck {
    GenerateRefusal refusal = GenerateRefusal::None;
    std::optional<Message> message;  // warning icon; title "Invalid set" or "Error"

    bool passed() const { return refusal == GenerateRefusal::None; }
    // After a size refusal the window gives the focus to txtSize.
    bool focusSize() const { return !passed() && refusal != GenerateRefusal::InvalidSet; }
};

// The Generate button's checks, in order, on the text of txtSize (its leading number; see
// LeadingNumber). Changes nothing.
GenerateCheck CheckGenerateRequest(const SharedState& state, std::string_view sizeText);

// Replaces Responses by GeneratedCount(size) draws (capped at MaxSampleSize), every other cell
// emptied. No checks of its own: callers make sure k >= 2 and 1 <= size <= MaxSampleSize.
// Shows: progress display on; "Status  :  Clearing Grid", ""; "Status  :  Generating
// Pseudo-random Set"; the percentage p before each response, from 0 in steps of 100 / size (a
// float); then "", progress display off, percentage 0. Reseeds `source` once, after clearing.
// Does not set ResponsesChanged, ResponseCount or CodedSequence: the Generate command sets the
// flag after it, and the next calculation run derives the rest.
void GenerateRandomNumbers(SharedState& state, double size, PseudoRandomSource& source,
                           Display& display);

// How a set drawn on one thread has its outputs made on another (see DrawRandomOutputs).
enum class HandOver : std::uint8_t {
    Outputs,    // they are made already, in `raw`
    Generator,  // `generator` is the generator at the set's first output
    FollowOn,   // nothing: they follow those of the set drawn before it from the same source,
                // which the same maker made just before
};

// A drawn set: the alternative each response was drawn from, from[i] for response i = 1..count.
struct DrawnSet {
    std::vector<std::int16_t> from;
    int count = 0;
    // Set by a text-less draw, which leaves every cell of Responses empty: the next text-less
    // draw into the same state need not look at them again. A caller that writes Responses
    // between two draws with this set clears it.
    bool responsesEmpty = false;
    // The generator's outputs the alternatives are drawn from, and k (see DrawRandomOutputs).
    std::vector<std::uint32_t> raw;
    int k = 0;
    // How DrawRandomOutputs left the outputs to DrawnAlternatives, and the generator it copied
    // for that (in a maker, the generator after the set it made). None until then: a window of
    // many sets in flight seeds and touches no generator it never uses.
    HandOver handOver = HandOver::Outputs;
    std::optional<MersenneTwister> generator;
    // The source the set was drawn from and its number there (PseudoRandomSource::id, sets).
    std::uint64_t source = 0;
    std::uint64_t set = 0;

    DrawnResponses responses() const { return {from.data(), count}; }
};

// GenerateRandomNumbers, with the same draws and display calls, recording them in `drawn`. With
// `texts` false the responses' texts are not written (Responses is only emptied): for a caller
// that checks and codes the set from `drawn` and shows no grid.
void DrawRandomSet(SharedState& state, double size, PseudoRandomSource& source, Display& display,
                   DrawnSet& drawn, bool texts);

// DrawRandomSet in two steps, for a caller that draws the sets in order on one thread and has
// them scored on others: the first takes the generator's outputs (and reseeds, and makes the
// display calls up to "Status  :  Generating Pseudo-random Set"), so that the sets stay in
// the source's order; the second, on any thread, turns them into drawn.from. The caller ends
// the display as DrawRandomSet does (status "", progress display off, percentage 0) if it
// shows any; with `texts` the caller writes the texts.
//
// The first step hands over what costs the drawing thread least: the outputs themselves where
// they are fewer bytes than a copy of the generator, otherwise the copy, from which the maker
// makes them. Sets made in groups of `groupSize` consecutive sets (of one size), each group by
// one maker in the group's order, hand over a generator only with a group's first set
// (`groupPosition` 0), and the others follow on from the maker's own generator, where the set
// before left it; the outputs are then compared with one copy for the whole group. A source
// reseeded for every set never follows on.
void DrawRandomOutputs(SharedState& state, double size, PseudoRandomSource& source,
                       Display& display, DrawnSet& drawn, bool texts, int groupPosition = 0,
                       int groupSize = 1);
// The second step, into `made`, the maker (a set of the worker's own, reused from set to set):
// its count, k and from, its raw as room for the outputs, and its generator where the set
// left it (none after a set handed over as outputs). The set stays in the worker's cache, and
// the record the drawing thread filled holds at most a generator. Throws std::logic_error for
// a set that follows on from a set this maker did not make just before.
void DrawnAlternatives(const DrawnSet& drawn, DrawnSet& made);

// The texts of a drawn set into Responses, every other cell emptied, without display calls: for a
// window that shows a set drawn text-less elsewhere (the multi-random run's newest set).
void WriteDrawnTexts(SharedState& state, const DrawnSet& drawn);

// The messages shared by the Generate button and the multi-random command.
Message SampleSizeMissingMessage();
Message SampleSizeNotPositiveMessage();
Message SampleSizeTooLargeMessage(int maxSampleSize);

}  // namespace sequora

#include "generation/RandomSet.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <stdexcept>

#include "core/LeadingNumber.h"
#include "core/NumberText.h"
#include "core/PerThread.h"
#include "files/ItemFile.h"

namespace sequora {

namespace {

// The atomic counter gives concurrent calls different seed words even when both clocks read the
// same, until it wraps after 2^32 calls.
MersenneTwister ClockSeeded() {
    static std::atomic<std::uint32_t> counter{0};
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto steady =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                       static_cast<std::uint32_t>(steady), ++counter};
    return MersenneTwister(seed);
}

Message ErrorMessage(std::string text) {
    return Message{std::move(text), "Error", MessageIcon::Warning};
}

// The outputs' hand-over as DrawRandomOutputs chooses it; a group size of 0 makes them here.
void DrawOutputs(SharedState& state, double size, PseudoRandomSource& source, Display& display,
                 DrawnSet& drawn, bool texts, int groupPosition, int groupSize);
void MapOutputs(int k, int count, const std::uint32_t* raw, std::vector<std::int16_t>& from);

}  // namespace

// Ids start at 1, so the 0 in a fresh DrawnSet matches no source.
std::uint64_t PseudoRandomSource::NewId() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

PseudoRandomSource::PseudoRandomSource() : m_engine(ClockSeeded()) {}

PseudoRandomSource::PseudoRandomSource(std::uint64_t seed) : m_fixed(true) {
    // Both halves go in, so that seeds differing only above bit 31 still give different sequences.
    std::seed_seq sequence{static_cast<std::uint32_t>(seed),
                           static_cast<std::uint32_t>(seed >> 32)};
    m_engine.seed(sequence);
}

void PseudoRandomSource::reseed() {
    // Counted for a seeded source too: DrawnAlternatives tells from this number whether a set
    // directly follows the one before.
    ++m_sets;
    if (!m_fixed) m_engine = ClockSeeded();
}

float PseudoRandomSource::next() { return static_cast<float>(m_engine() >> 8) * 0x1p-24f; }

void PseudoRandomSource::fill(std::uint32_t* raw, std::size_t count) {
    m_engine.generate(raw, count);
}

int AlternativeIndex(int k, float r) {
    // floor without the library call (the baseline x86-64 has no rounding instruction): the
    // truncation, one less where it rounded a negative value up.
    const double value = static_cast<double>(k) * static_cast<double>(r) + 1.0;
    const int truncated = static_cast<int>(value);
    // With k = 5 and r = 0.5 the value 3.5 gives 3. Only a negative value, such as -0.5 truncated
    // to 0, takes the correction, here to -1.
    return truncated > value ? truncated - 1 : truncated;
}

int GeneratedCount(double s) {
    if (!(s >= 1)) return 0;  // also NaN
    // The cap comes before the cast because converting a double beyond the range of int, infinity
    // included, is undefined.
    if (s >= 1e9) return 1000000000;
    return static_cast<int>(std::floor(s));
}

Message SampleSizeMissingMessage() { return ErrorMessage("Sample Size must be entered"); }
Message SampleSizeNotPositiveMessage() {
    return ErrorMessage("Sample Size must be greater than zero");
}
Message SampleSizeTooLargeMessage(int maxSampleSize) {
    return ErrorMessage("Maximum Sample size of " + SignedNumberText(maxSampleSize));
}

GenerateCheck CheckGenerateRequest(const SharedState& state, std::string_view sizeText) {
    auto refuse = [](GenerateRefusal refusal, Message message) {
        return GenerateCheck{refusal, std::move(message)};
    };
    // The alternatives are checked before the size, so with a bad set and an empty size only the
    // set is reported.
    if (state.AlternativeCount <= 1)
        return refuse(GenerateRefusal::InvalidSet, InvalidSetMessage());
    if (sizeText.empty()) return refuse(GenerateRefusal::SizeMissing, SampleSizeMissingMessage());
    const double size = LeadingNumber(sizeText);
    if (size < 1) return refuse(GenerateRefusal::SizeNotPositive, SampleSizeNotPositiveMessage());
    // Compared before rounding down: with a maximum of 1000, 1000.5 is refused although
    // GeneratedCount would make it 1000.
    if (size > state.MaxSampleSize) {
        return refuse(GenerateRefusal::SizeTooLarge,
                      SampleSizeTooLargeMessage(state.MaxSampleSize));
    }
    return GenerateCheck{};
}

void GenerateRandomNumbers(SharedState& state, double size, PseudoRandomSource& source,
                           Display& display) {
    SEQUORA_PER_THREAD(DrawnSet, drawn);
    DrawRandomSet(state, size, source, display, drawn, true);
}

void DrawRandomSet(SharedState& state, double size, PseudoRandomSource& source, Display& display,
                   DrawnSet& drawn, bool texts) {
    // Group size 0 forces the outputs into drawn.raw, which the mapping below reads.
    DrawOutputs(state, size, source, display, drawn, texts, 0, 0);
    MapOutputs(drawn.k, drawn.count, drawn.raw.data(), drawn.from);
    // The percentage before each response, as the response is written.
    const bool eachResponse = display.wantsEachResponse();
    if (eachResponse || texts) {
        float progress = 0;
        // The step comes from the size asked for, not the count drawn: 10.7 gives 10 responses in
        // steps of about 9.35.
        const float step = static_cast<float>(100.0 / size);
        for (int i = 1; i <= drawn.count; ++i) {
            if (eachResponse) {
                display.setProgress(progress);
                progress += step;
            }
            if (texts) state.Responses[i] = state.Alternatives[drawn.from[i]];
        }
    }
    display.setStatus("");
    display.setProgressVisible(false);
    display.setProgress(0);
}

void WriteDrawnTexts(SharedState& state, const DrawnSet& drawn) {
    const int capacity =
        std::min<int>(state.MaxSampleSize, static_cast<int>(state.Responses.size()) - 1);
    const int count = std::min(drawn.count, capacity);
    for (int i = 1; i <= count; ++i) state.Responses[i] = state.Alternatives[drawn.from[i]];
    for (int i = count + 1; i <= capacity; ++i)
        if (!state.Responses[i].empty()) state.Responses[i].clear();
}

void DrawRandomOutputs(SharedState& state, double size, PseudoRandomSource& source,
                       Display& display, DrawnSet& drawn, bool texts, int groupPosition,
                       int groupSize) {
    // A caller's 0 becomes 1, as DrawOutputs takes 0 to mean that the outputs must be made here.
    DrawOutputs(state, size, source, display, drawn, texts, groupPosition, std::max(groupSize, 1));
}

namespace {

void DrawOutputs(SharedState& state, double size, PseudoRandomSource& source, Display& display,
                 DrawnSet& drawn, bool texts, int groupPosition, int groupSize) {
    // Cell 0 of Responses is not used, so the usable cells are one fewer than its size. An empty
    // vector gives -1, which the count below raises to 0.
    const int capacity =
        std::min<int>(state.MaxSampleSize, static_cast<int>(state.Responses.size()) - 1);
    drawn.k =
        std::clamp<int>(state.AlternativeCount, 0, static_cast<int>(state.Alternatives.size()) - 1);
    display.setProgressVisible(true);

    if (texts) {
        ClearResponseList(state, display);
        // The caller will fill cells with texts, so the next text-less draw has to look through
        // them again.
        drawn.responsesEmpty = false;
    } else if (drawn.responsesEmpty) {
        // Nothing needs emptying, but the display still gets the same status calls as in the other
        // case.
        display.setStatus("Status  :  Clearing Grid");
        display.setStatus("");
    } else {
        // Nothing writes the texts of a text-less draw: after the first such draw the cells are
        // empty already, and only the filled ones (from an earlier set with texts) need emptying.
        display.setStatus("Status  :  Clearing Grid");
        std::string* responses = state.Responses.data();
        for (int i = 1; i <= capacity; ++i)
            if (!responses[i].empty()) responses[i].clear();
        display.setStatus("");
        drawn.responsesEmpty = true;
    }
    display.setStatus("Status  :  Generating Pseudo-random Set");
    // Must come before the set number is recorded and before outputs or a generator copy are
    // taken, since it changes both the count of sets and, when clock-seeded, the engine.
    source.reseed();
    const int count = std::max(0, std::min(GeneratedCount(size), capacity));
    drawn.count = count;
    drawn.source = source.id();
    drawn.set = source.sets();
    // A generator handed over serves a whole group when the source continues from set to set.
    const int perGenerator = source.continues() ? groupSize : 1;
    // For example, 100 responses in groups of 5 from a seeded source weigh 100 x 5 x 4 = 2000
    // bytes against one generator; a clock-seeded source weighs only its 400.
    const bool outputs =
        groupSize == 0 || static_cast<std::size_t>(count) * perGenerator * sizeof(std::uint32_t) <=
                              sizeof(MersenneTwister);
    if (outputs) {
        drawn.handOver = HandOver::Outputs;
        drawn.raw.resize(static_cast<std::size_t>(count));
        source.fill(drawn.raw.data(), drawn.raw.size());
        return;
    }
    drawn.raw.clear();
    // In groups of 4, positions 0 and 4 copy the generator and positions 1 to 3 follow on.
    if (perGenerator == 1 || groupPosition % perGenerator == 0) {
        drawn.handOver = HandOver::Generator;
        // Copied before the discard below, so that the copy stands at this set's first output.
        drawn.generator = source.engine();
    } else {
        drawn.handOver = HandOver::FollowOn;
    }
    // Moves the source past the outputs the maker will produce, so a seeded source starts its next
    // set where it would have if they had been drawn here.
    source.discard(static_cast<std::size_t>(count));
}

// The alternatives the outputs raw[0..count) give, into from[1..count].
void MapOutputs(int k, int count, const std::uint32_t* raw, std::vector<std::int16_t>& from) {
    // One extra cell, because from is indexed from 1; cell 0 is not written here.
    from.resize(static_cast<std::size_t>(count) + 1);
    std::int16_t* to = from.data() + 1;
    for (int i = 0; i < count; ++i) to[i] = static_cast<std::int16_t>(DrawnAlternative(k, raw[i]));
}

}  // namespace

// Finds the raw outputs by the hand-over kind, either in the record or by running the maker's
// generator, then maps them. The record is only read, and the maker must not be shared between
// threads at work.
void DrawnAlternatives(const DrawnSet& drawn, DrawnSet& made) {
    const std::uint32_t* raw = drawn.raw.data();
    if (drawn.handOver != HandOver::Outputs) {
        if (drawn.handOver == HandOver::Generator) {
            // Copied rather than used in place, so the maker's generator can run on into the
            // group's following sets.
            made.generator = drawn.generator;
        } else if (!made.generator || made.source != drawn.source || made.set + 1 != drawn.set) {
            throw std::logic_error(
                "A set that follows on is made by the maker of the set before it");
        }
        made.raw.resize(static_cast<std::size_t>(drawn.count));
        // Leaves the generator just past this set, which is where a set that follows on begins.
        made.generator->generate(made.raw.data(), made.raw.size());
        raw = made.raw.data();
    } else {
        made.generator.reset();  // not where a set that follows on would go on
    }
    made.count = drawn.count;
    made.k = drawn.k;
    made.responsesEmpty = drawn.responsesEmpty;
    made.source = drawn.source;
    // Source and set number are kept for the follow-on check of the next call: after set 7, only
    // set 8 of the same source may follow on.
    made.set = drawn.set;
    MapOutputs(drawn.k, drawn.count, raw, made.from);
}

}  // namespace sequora

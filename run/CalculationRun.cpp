#include "run/CalculationRun.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/NumberText.h"
#include "core/PerThread.h"
#include "measures/Measures.h"

namespace sequora {

namespace {

void resetDisplay(Display& display) {
    display.setStatus("");
    display.setProgressVisible(false);
    display.setProgress(0);
}

}  // namespace

namespace {

// The gap check over the cells 1..MaxSampleSize, emptyAt(i) telling whether cell i is empty.
template <class EmptyAt>
bool CheckCells(SharedState& state, Display& display, EmptyAt emptyAt) {
    display.setStatus("Status  :  Checking responses");
    state.ResponseCount = 0;
    const bool eachCell = display.wantsEachResponse();
    bool gapSeen = false;
    bool failed = false;
    int firstEmpty = 0;
    int lastFilled = 0;
    for (int i = 1; i <= state.MaxSampleSize; ++i) {
        if (eachCell) display.yield();
        const bool empty = emptyAt(i);
        if (empty && !gapSeen) {
            gapSeen = true;
            firstEmpty = i;
        } else if (gapSeen && !empty) {
            failed = true;
            break;
        } else if (!empty) {
            lastFilled = i;
        }
    }
    display.setStatus("");
    if (!failed) {
        state.ResponseCount = static_cast<std::int16_t>(lastFilled);
        return true;
    }
    display.showMessage({"Element " + SignedNumberText(firstEmpty) + " is empty", "Gap found",
                         MessageIcon::Warning});
    return false;
}

}  // namespace

bool CheckForGaps(SharedState& state, Display& display) {
    return CheckCells(state, display, [&](int i) { return state.Responses[i].empty(); });
}

namespace {

// The alternatives a drawn response can come from: 1..k within the list, and alternative 1 when
// k is 0 or less, where the draw's floor(k x r + 1) is 1.
int DrawnAlternatives(const SharedState& state) {
    return std::min(std::max<int>(state.AlternativeCount, 1),
                    static_cast<int>(state.Alternatives.size()) - 1);
}

}  // namespace

bool CheckForGaps(SharedState& state, Display& display, const DrawnResponses& drawn) {
    // A drawn cell is empty exactly when the alternative it was drawn from is.
    SEQUORA_PER_THREAD(std::vector<char>, emptyOf);
    emptyOf.assign(state.Alternatives.size(), 0);
    const int k = DrawnAlternatives(state);
    bool anyEmpty = false;
    for (int a = 1; a <= k; ++a) {
        emptyOf[a] = state.Alternatives[a].empty();
        anyEmpty = anyEmpty || emptyOf[a];
    }
    if (!anyEmpty && !display.wantsEachResponse()) {
        // Cells 1..count filled and the rest empty: the scan would end with count.
        display.setStatus("Status  :  Checking responses");
        state.ResponseCount = static_cast<std::int16_t>(drawn.count);
        display.setStatus("");
        return true;
    }
    return CheckCells(state, display,
                      [&](int i) { return i > drawn.count || emptyOf[drawn.from[i]]; });
}

namespace {

// The alternatives' texts by their bytes, for coding each response in constant time on
// average: open addressing over a power-of-two table of (key, index) slots, kept from run to
// run so that a run allocates nothing. A text of up to seven bytes is its own key (its bytes
// and its length packed into 64 bits), so that equal keys are equal texts; a longer text is
// keyed by a hash and compared byte for byte. Two equal texts share a slot holding the higher
// index, as the scan over all alternatives that assigns on every equality leaves it.
class AlternativeTexts {
public:
    void build(const std::vector<std::string>& alternatives, int k) {
        m_alternatives = &alternatives;
        int bits = 4;
        while ((std::size_t{1} << bits) < 2 * static_cast<std::size_t>(std::max(k, 0))) ++bits;
        m_shift = 64 - bits;
        m_mask = (std::size_t{1} << bits) - 1;
        m_slots.assign(m_mask + 1, Slot{});
        for (int j = 1; j <= k; ++j) {
            const std::string& text = alternatives[j];
            const std::uint64_t key = Key(text);
            std::size_t i = home(key);
            while (m_slots[i].index != 0 && !same(m_slots[i], key, text)) i = (i + 1) & m_mask;
            m_slots[i] = {key, static_cast<std::int16_t>(j)};
        }
    }

    // The index of the last alternative whose text equals `text`, 0 when there is none.
    std::int16_t find(const std::string& text) const {
        const std::uint64_t key = Key(text);
        for (std::size_t i = home(key);; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.index == 0) return 0;
            if (same(slot, key, text)) return slot.index;
        }
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::int16_t index = 0;  // 0: empty
    };

    static constexpr std::uint64_t kHashed = std::uint64_t{0xFF}
                                             << 56;  // length byte of a long text

    // A text of up to seven bytes: its bytes in the low 56 bits and its length in the top
    // byte. The bytes are gathered without a loop over the length (unpredictable when texts of
    // one, two and three characters mix): one to three bytes as the first, middle and last,
    // four to seven as the first four and the last three, which together hold every byte. A
    // longer text: its FNV-1a hash in the low 56 bits and 0xFF in the top byte.
    static std::uint64_t Key(const std::string& text) {
        const std::size_t size = text.size();
        const auto* b = reinterpret_cast<const unsigned char*>(text.data());
        const std::uint64_t length = static_cast<std::uint64_t>(size) << 56;
        if (size == 0) return 0;
        if (size < 4) {
            return (b[0] | static_cast<std::uint64_t>(b[size / 2]) << 8 |
                    static_cast<std::uint64_t>(b[size - 1]) << 16) |
                   length;
        }
        if (size <= 7) {
            const std::uint64_t first = b[0] | static_cast<std::uint64_t>(b[1]) << 8 |
                                        static_cast<std::uint64_t>(b[2]) << 16 |
                                        static_cast<std::uint64_t>(b[3]) << 24;
            const std::uint64_t last = b[size - 3] | static_cast<std::uint64_t>(b[size - 2]) << 8 |
                                       static_cast<std::uint64_t>(b[size - 1]) << 16;
            return first | last << 32 | length;
        }
        std::uint64_t key = 14695981039346656037u;
        for (std::size_t i = 0; i < size; ++i) {
            key ^= b[i];
            key *= 1099511628211u;
        }
        return (key & ~kHashed) | kHashed;
    }

    // The first slot to look at: the top bits of the key times the golden ratio.
    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> m_shift) & m_mask;
    }

    bool same(const Slot& slot, std::uint64_t key, const std::string& text) const {
        if (slot.key != key) return false;
        if ((key & kHashed) != kHashed) return true;
        const std::string& other = (*m_alternatives)[slot.index];
        return other.size() == text.size() && std::equal(other.begin(), other.end(), text.begin());
    }

    const std::vector<std::string>* m_alternatives = nullptr;
    int m_shift = 60;
    std::size_t m_mask = 0;
    std::vector<Slot> m_slots;
};

}  // namespace

namespace {

// The index of the alternatives' texts of this thread, built anew for the current ones.
const AlternativeTexts& IndexOfAlternatives(const SharedState& state) {
    SEQUORA_PER_THREAD(AlternativeTexts, alternatives);
    alternatives.build(state.Alternatives, state.AlternativeCount);
    return alternatives;
}

// The coding of responses 1..ResponseCount, codeAt(i) giving the code of response i.
template <class CodeAt>
bool CodeResponses(SharedState& state, Display& display, CodeAt codeAt) {
    state.CodedSequence.assign(static_cast<std::size_t>(state.MaxSampleSize) + 1, 0);
    display.setProgressVisible(true);
    display.setStatus("Status  :  Checking responses");
    const int n = state.ResponseCount;
    const bool eachResponse = display.wantsEachResponse();
    const float step = 100.0f / static_cast<float>(n);
    float progress = 0;
    std::int16_t* codes = state.CodedSequence.data();
    for (int i = 1; i <= n; ++i) {
        if (eachResponse) {
            display.setProgress(progress);
            progress += step;
            display.yield();
        }
        codes[i] = codeAt(i);
        if (codes[i] == 0) {
            display.showMessage(InvalidResponseMessage(i));
            resetDisplay(display);
            return false;
        }
    }
    resetDisplay(display);
    return true;
}

}  // namespace

bool CheckResponses(SharedState& state, Display& display) {
    const AlternativeTexts& alternatives = IndexOfAlternatives(state);
    return CodeResponses(state, display,
                         [&](int i) { return alternatives.find(state.Responses[i]); });
}

bool CheckResponses(SharedState& state, Display& display, const DrawnResponses& drawn) {
    // A drawn response has its alternative's text, so its code is that text's: looked up once
    // per alternative, not once per response.
    const AlternativeTexts& alternatives = IndexOfAlternatives(state);
    SEQUORA_PER_THREAD(std::vector<std::int16_t>, codeOf);
    codeOf.resize(state.Alternatives.size());
    const int k = DrawnAlternatives(state);
    bool everyCode = true;
    for (int a = 1; a <= k; ++a) {
        codeOf[a] = alternatives.find(state.Alternatives[a]);
        everyCode = everyCode && codeOf[a] != 0;
    }
    const std::int16_t* code = codeOf.data();
    const std::int16_t* from = drawn.from;
    if (everyCode && !display.wantsEachResponse()) {
        // No response can be invalid and no call per response is wanted: the loop without its
        // check, with the same display calls.
        state.CodedSequence.assign(static_cast<std::size_t>(state.MaxSampleSize) + 1, 0);
        display.setProgressVisible(true);
        display.setStatus("Status  :  Checking responses");
        std::int16_t* codes = state.CodedSequence.data();
        for (int i = 1; i <= state.ResponseCount; ++i) codes[i] = code[from[i]];
        resetDisplay(display);
        return true;
    }
    return CodeResponses(state, display, [&](int i) { return code[from[i]]; });
}

namespace {

// One step of the run: the caption set before it, the measure, and whether the progress
// advances by ProgressStep after it.
struct Step {
    const char* caption;
    void (*measure)(SharedState&, Display&);
    bool advances;
    bool preferredList = false;  // left out when the scope has no preferred lists
};

template <void (*Measure)(SharedState&)>
void plain(SharedState& state, Display&) {
    Measure(state);
}

// The run's fixed order. Later steps read what earlier ones left: the pair counts, frequencies
// and pair list of the first steps, the distances of step 5, the longest phase of step 10; the
// RNG2 table replaces the successive pairs before the second GetRNG.
constexpr Step kSteps[] = {
    {"Status  :  Calculating Matrix", plain<GetMatrixAndTotals>, true},
    {"Status  : Calculating Preferred Pairs", plain<GetPreferredPairs>, true, true},
    {"Status  :  Calculating Preferred Triplets", plain<GetPreferredTriplets>, true, true},
    {"Status  :  Calculating Null Score Quotient", plain<GetNullScoreQuotient>, true},
    {"Status  :  Calculating Repetition Distances", plain<GetRepetitionDistances>, true},
    {"Status  :  Calculating Average Distances", plain<GetAverageDistances>, true},
    {"Status  :  Calculating Redundancy", plain<GetHandR>, true},
    {"Status  :  Calculating RNG",
     [](SharedState& state, Display&) { state.Results.RngIndex = GetRNG(state); }, true},
    {"Status  :  Calculating Coupon", plain<GetCoupon>, true},
    {"Status  :  Calculating TPI", plain<GetTurningPointIndex>, true},
    {"Status  :  Calculating Phase Lengths", plain<GetPhasePercent>, true},
    {"Status  :  Calculating RNG2", plain<GetRng2Matrix>, true},
    {"Status  :  Calculating RNG2",
     [](SharedState& state, Display&) { state.Results.Rng2Index = GetRNG(state); }, true},
    {"Status  :  Calculating Runs", plain<GetRuns>, false},
    // Advances the progress itself, from the value it finds to 100.
    {"Status  :  Calculating Phi Index", GetPhiArray, false},
};

}  // namespace

void Calculate(SharedState& state, Display& display, CalculationScope scope) {
    if (!scope.preferredLists) {
        MeasureResults& results = state.Results;
        results.PreferredPairs.assign(1, PreferredPair{});
        results.PreferredPairCount = 0;
        results.PreferredTriplets.assign(1, PreferredTriplet{});
        results.PreferredTripletCount = 0;
    }
    state.ProgressStep = 2;
    float progress = 0;
    display.setProgressVisible(true);
    display.setProgress(progress);
    display.setBusy(true);
    for (const Step& step : kSteps) {
        display.setStatus(step.caption);
        if (scope.preferredLists || !step.preferredList) step.measure(state, display);
        if (step.advances) {
            progress += state.ProgressStep;
            display.setProgress(progress);
        }
    }
    display.setBusy(false);
    resetDisplay(display);
}

Message InvalidResponseMessage(int response) {
    return {"Response " + SignedNumberText(response) + " is not valid", "Invalid response",
            MessageIcon::Warning};
}

Message NoResponsesMessage() {
    return {"You must enter some responses", "Error", MessageIcon::Warning};
}

Message InvalidSetMessage() {
    return {"Response Alternatives set must contain at least 2 alternatives", "Invalid set",
            MessageIcon::Warning};
}

CalculationOutcome RunCalculationCommand(SharedState& state, Display& display,
                                         CalculationScope scope) {
    if (state.AlternativeCount <= 1) {
        display.showMessage(InvalidSetMessage());
        return CalculationOutcome::TooFewAlternatives;
    }
    if (!CheckForGaps(state, display)) return CalculationOutcome::Refused;
    if (state.ResponseCount == 0) {
        display.showMessage(NoResponsesMessage());
        return CalculationOutcome::Refused;
    }
    if (!CheckResponses(state, display)) return CalculationOutcome::Refused;
    Calculate(state, display, scope);
    return CalculationOutcome::Calculated;
}

}  // namespace sequora

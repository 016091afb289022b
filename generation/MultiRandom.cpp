/*
 * Takes the two settings from text into SharedState, checks them, and runs the draw, check and
 * score loop. RunRandomSets knows nothing of results files: MultiRandom supplies hooks that save a
 * line after each scored set and can end the loop. The settings must have been accepted and
 * checked before a run, because the loop itself does not test the sample size.
 */
#include "generation/MultiRandom.h"

#include "core/LeadingNumber.h"
#include "files/ResultsFile.h"
#include "run/CalculationRun.h"

namespace sequora {

namespace {

Message OutOfRange(const char* field) {
    return Message{std::string(field) + " must lie between -32768 and 32767", "Error",
                   MessageIcon::Warning};
}

}  // namespace

std::optional<Message> CheckMultiRandomStart(const SharedState& state) {
    if (state.AlternativeCount <= 1) return InvalidSetMessage();
    return std::nullopt;
}

std::optional<Message> AcceptMultiRandDialog(SharedState& state, std::string_view sampleSizeText,
                                             std::string_view iterationsText) {
    // Text without a number gives 0, which is accepted here and refused later by
    // CheckMultiRandomSettings.
    const double size = LeadingNumber(sampleSizeText);
    const double iterations = LeadingNumber(iterationsText);
    // Both values are tested before either is stored, so a bad iterations text cannot leave a new
    // sample size behind.
    if (!FitsInt16(size)) return OutOfRange("Sample size");
    if (!FitsInt16(iterations)) return OutOfRange("No. of iterations");
    // Halves go to the even neighbour: 2.5 becomes 2, and 0.5 becomes 0, which then counts as a
    // missing size.
    state.MultiRandomSampleSize = static_cast<std::int16_t>(RoundHalfEven(size));
    state.MultiRandomIterations = static_cast<std::int16_t>(RoundHalfEven(iterations));
    return std::nullopt;
}

std::optional<Message> CheckMultiRandomSettings(const SharedState& state) {
    if (state.MultiRandomSampleSize == 0) return SampleSizeMissingMessage();
    if (state.MultiRandomIterations == 0) {
        return Message{"You must enter a value for Iterations", "Error", MessageIcon::Warning};
    }
    if (state.MultiRandomSampleSize > state.MaxSampleSize) {
        return SampleSizeTooLargeMessage(state.MaxSampleSize);
    }
    if (state.MultiRandomSampleSize < 0) return SampleSizeNotPositiveMessage();
    return std::nullopt;
}

int RunRandomSets(SharedState& state, int sets, PseudoRandomSource& source, Display& display,
                  const RandomSetHooks& hooks) {
    int scored = 0;
    // One DrawnSet serves the whole loop and is handed to each draw.
    DrawnSet drawn;
    for (int set = 1; set <= sets; ++set) {
        if (hooks.stop && hooks.stop()) break;
        DrawRandomSet(state, state.MultiRandomSampleSize, source, display, drawn,
                      hooks.responseTexts);
        state.ResponsesChanged = true;
        if (hooks.generated) hooks.generated(set);
        // Without texts, state.Responses has nothing to check, so both checks read the drawn set
        // instead. CheckResponses runs only if CheckForGaps passes, so a set with gaps does not
        // reach it.
        const bool passed = hooks.responseTexts
                                ? CheckForGaps(state, display) && CheckResponses(state, display)
                                : CheckForGaps(state, display, drawn.responses()) &&
                                      CheckResponses(state, display, drawn.responses());
        // Leaves before the count goes up: if set 3 is refused, the result is 2.
        if (!passed) break;
        Calculate(state, display, hooks.scope);
        ++scored;
        if (hooks.scored) hooks.scored(set, sets);
    }
    return scored;
}

MultiRandomSummary MultiRandom(SharedState& state, const std::string& Filename,
                               PseudoRandomSource& source, Display& display, char decimalMark,
                               const std::function<void(int set)>& generated,
                               const std::function<bool()>& stop, bool responseTexts,
                               bool stopAtFailedAppend) {
    MultiRandomSummary summary;
    bool appendFailed = false;
    RandomSetHooks hooks;
    hooks.generated = generated;
    // The hooks capture locals by reference, which is valid because RunRandomSets finishes before
    // they go out of scope. A failed append is noticed when the next set is about to be drawn.
    hooks.stop = [&] { return (stopAtFailedAppend && appendFailed) || (stop && stop()); };
    hooks.responseTexts = responseTexts;
    hooks.scored = [&](int set, int sets) {
        if (SaveResults(state, Filename, set == sets ? 1 : 2, display, decimalMark)) {
            ++summary.linesSaved;
        } else {
            appendFailed = true;
        }
    };
    // Zero or negative iterations never enter the loop, so both counts in the summary stay 0.
    summary.setsScored = RunRandomSets(state, state.MultiRandomIterations, source, display, hooks);
    return summary;
}

}  // namespace sequora

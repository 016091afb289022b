#include "api/RandomRun.h"

#include <optional>
#include <vector>

#include "api/ScoreStream.h"
#include "files/ResultsFile.h"
#include "files/ResultsLine.h"
#include "run/OrderedWork.h"

namespace sequora {

RandomRunSummary AppendRandomSets(const SharedState& state, const std::string& file,
                                  PseudoRandomSource& source, Display& display, char decimalMark,
                                  int jobs, const RandomRunHooks& hooks) {
    RandomRunSummary summary;
    const long sets = state.MultiRandomIterations;
    if (sets < 1) return summary;
    const std::vector<std::string> alternatives(
        state.Alternatives.begin() + 1, state.Alternatives.begin() + 1 + state.AlternativeCount);

    struct Slot {
        DrawnSet drawn;
        long number = 0;
        std::string line;
    };
    // The draws go through a state of their own: they empty its responses and show their steps,
    // which nobody watches.
    SharedState drawing = state;
    SilentDisplay quiet;
    CalculationScope scope;
    scope.preferredLists = false;  // the results line has none
    long drawn = 0;
    const auto stopped = [&] {
        if (hooks.stop && hooks.stop()) summary.stopped = true;
        return summary.stopped;
    };

    ScoreSteps<Slot> steps;
    steps.prepare = [&](Slot& slot) {
        if (drawn == sets || stopped()) return false;
        DrawRandomSet(drawing, drawing.MultiRandomSampleSize, source, quiet, slot.drawn, false);
        slot.number = ++drawn;
        return true;
    };
    steps.score = [&](SequenceScorer& scorer, Slot& slot) {
        std::optional<Refusal> refusal = scorer.scoreDrawn(slot.drawn.responses(), scope);
        if (!refusal) slot.line = BuildResultsLine(scorer.state(), decimalMark);
        return refusal;
    };
    steps.finish = [&](Slot& slot, const std::optional<Refusal>& refusal) {
        // A drawn set holds nothing but alternatives: a refusal would be the engine's fault.
        if (refusal) {
            display.showMessage(Message{refusal->text, "Error", MessageIcon::Warning});
            return false;
        }
        ++summary.setsScored;
        if (hooks.taken) hooks.taken(slot.drawn, slot.number, sets);
        if (SaveResultsLine(slot.line, file, slot.number == sets ? 1 : 2, display))
            ++summary.linesSaved;
        else
            summary.appendFailed = true;
        return !summary.appendFailed && slot.number < sets && !stopped();
    };
    ScoreInOrder(alternatives, SequenceScorer::Rule::Window, WorkerCount(jobs), steps);
    return summary;
}

}  // namespace sequora

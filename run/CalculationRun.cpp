#include "run/CalculationRun.h"

#include "core/NumberText.h"
#include "measures/Measures.h"

namespace sequora {

namespace {

void resetDisplay(Display& display) {
    display.setStatus("");
    display.setProgressVisible(false);
    display.setProgress(0);
}

}  // namespace

bool CheckForGaps(SharedState& state, Display& display) {
    display.setStatus("Status  :  Checking responses");
    state.ResponseCount = 0;
    bool gapSeen = false;
    bool failed = false;
    int firstEmpty = 0;
    int lastFilled = 0;
    for (int i = 1; i <= state.MaxSampleSize; ++i) {
        display.yield();
        const bool empty = state.Responses[i].empty();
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

bool CheckResponses(SharedState& state, Display& display) {
    state.CodedSequence.assign(static_cast<std::size_t>(state.MaxSampleSize) + 1, 0);
    display.setProgressVisible(true);
    display.setStatus("Status  :  Checking responses");
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    const float step = 100.0f / static_cast<float>(n);
    float progress = 0;
    for (int i = 1; i <= n; ++i) {
        display.setProgress(progress);
        progress += step;
        display.yield();
        const std::string& response = state.Responses[i];
        for (int j = 1; j <= k; ++j)
            if (response == state.Alternatives[j]) state.CodedSequence[i] = static_cast<std::int16_t>(j);
        if (state.CodedSequence[i] == 0) {
            display.showMessage({"Response " + SignedNumberText(i) + " is not valid",
                                 "Invalid response", MessageIcon::Warning});
            resetDisplay(display);
            return false;
        }
    }
    resetDisplay(display);
    return true;
}

namespace {

// One step of the run: the caption set before it, the measure, and whether the progress
// advances by ProgressStep after it.
struct Step {
    const char* caption;
    void (*measure)(SharedState&, Display&);
    bool advances;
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
    {"Status  : Calculating Preferred Pairs", plain<GetPreferredPairs>, true},
    {"Status  :  Calculating Preferred Triplets", plain<GetPreferredTriplets>, true},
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

void Calculate(SharedState& state, Display& display) {
    state.ProgressStep = 2;
    float progress = 0;
    display.setProgressVisible(true);
    display.setProgress(progress);
    display.setBusy(true);
    for (const Step& step : kSteps) {
        display.setStatus(step.caption);
        step.measure(state, display);
        if (step.advances) {
            progress += state.ProgressStep;
            display.setProgress(progress);
        }
    }
    display.setBusy(false);
    resetDisplay(display);
}

Message InvalidSetMessage() {
    return {"Response Alternatives set must contain at least 2 alternatives", "Invalid set",
            MessageIcon::Warning};
}

CalculationOutcome RunCalculationCommand(SharedState& state, Display& display) {
    if (state.AlternativeCount <= 1) {
        display.showMessage(InvalidSetMessage());
        return CalculationOutcome::TooFewAlternatives;
    }
    if (!CheckForGaps(state, display)) return CalculationOutcome::Refused;
    if (state.ResponseCount == 0) {
        display.showMessage({"You must enter some responses", "Error", MessageIcon::Warning});
        return CalculationOutcome::Refused;
    }
    if (!CheckResponses(state, display)) return CalculationOutcome::Refused;
    Calculate(state, display);
    return CalculationOutcome::Calculated;
}

}  // namespace sequora

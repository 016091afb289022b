/*
 * Checks the entered responses, codes them as indices into the alternatives set and computes the
 * measures from that code. RunCalculationCommand drives the rest: the gap check sets
 * ResponseCount, the response check fills CodedSequence up to that count, and Calculate then calls
 * the measures in a fixed order. All of them work on one SharedState and report through Display. A
 * refused check ends the command before Calculate, so Results keeps its earlier values.
 */
#include "core/CalculationRun.h"

#include "core/NumberText.h"
#include "measures/Measures.h"

namespace sequora {

namespace {

void resetDisplay(Display& display) {
    display.setStatus("");
    display.setProgressVisible(false);
    display.setProgress(0);
}

// Advances the progress display by one step of the run.
void advance(Display& display, float& progress, float step) {
    // The running total belongs to the caller; the display is not asked for it.
    progress += step;
    display.setProgress(progress);
}

}  // namespace

// Finds the number of responses and refuses an empty cell that has a filled one after it. Empty
// cells at the end are no gap: cells 1 to 3 filled and the rest empty give a count of 3. With 1, 2
// and 4 filled, the message names element 3 and the count stays 0. An entirely empty list passes
// with a count of 0, which the caller has to turn away.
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
    // Zeroing the whole list drops codes of an earlier, longer run and makes 0 mean "no match" in
    // the test below.
    state.CodedSequence.assign(static_cast<std::size_t>(state.MaxSampleSize) + 1, 0);
    display.setProgressVisible(true);
    display.setStatus("Status  :  Checking responses");
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    // Needs at least one response; RunCalculationCommand has ruled out 0 by now.
    const float step = 100.0f / static_cast<float>(n);
    float progress = 0;
    for (int i = 1; i <= n; ++i) {
        // Shown before the step is added, so 4 responses give 0, 25, 50 and 75.
        display.setProgress(progress);
        progress += step;
        display.yield();
        const std::string& response = state.Responses[i];
        // The search goes on after a match: if alternatives 2 and 5 have the same text, the code
        // is 5.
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

void Calculate(SharedState& state, Display& display) {
    MeasureResults& results = state.Results;
    state.ProgressStep = 2;
    const float step = state.ProgressStep;
    float progress = 0;

    display.setStatus("Status  :  Calculating Matrix");
    display.setProgressVisible(true);
    display.setProgress(progress);
    display.setBusy(true);
    GetMatrixAndTotals(state);
    advance(display, progress, step);

    display.setStatus("Status  : Calculating Preferred Pairs");
    GetPreferredPairs(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating Preferred Triplets");
    GetPreferredTriplets(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating Null Score Quotient");
    GetNullScoreQuotient(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating Repetition Distances");
    GetRepetitionDistances(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating Average Distances");
    GetAverageDistances(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating Redundancy");
    GetHandR(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating RNG");
    results.RngIndex = GetRNG(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating Coupon");
    GetCoupon(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating TPI");
    GetTurningPointIndex(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating Phase Lengths");
    GetPhasePercent(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating RNG2");
    // Replaces the successive pairs in TransitionCounts with pairs two places apart. GetRNG
    // therefore gives RngIndex when called before this and Rng2Index when called after it; the two
    // calls cannot be swapped or merged.
    GetRng2Matrix(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating RNG2");
    results.Rng2Index = GetRNG(state);
    advance(display, progress, step);

    display.setStatus("Status  :  Calculating Runs");
    // No advance follows: the 13 steps of 2 so far leave the display at 26 when GetPhiArray
    // receives it.
    GetRuns(state);

    display.setStatus("Status  :  Calculating Phi Index");
    GetPhiArray(state, display);

    display.setStatus("");
    display.setBusy(false);
    display.setProgressVisible(false);
    display.setProgress(0);
}

CalculationOutcome RunCalculationCommand(SharedState& state, Display& display) {
    if (state.AlternativeCount <= 1) {
        display.showMessage({"Response Alternatives set must contain at least 2 alternatives",
                             "Invalid set", MessageIcon::Warning});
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

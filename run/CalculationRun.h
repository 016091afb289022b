#pragma once
// The calculation run: the checks of the response set, the coding of the responses as indices of
// the alternatives, and every measure in its fixed order, with status captions and progress shown
// through the caller's Display.

#include <cstdint>

#include "core/Display.h"
#include "core/SharedState.h"

namespace sequora {

// Scans all 1000 cells of Responses (yielding once per cell). Sets ResponseCount to the last
// filled cell, 0 when every cell is empty. A filled cell after an empty one is a gap: shows
// "Element  <first empty cell> is empty" (title "Gap found"), leaves ResponseCount 0 and returns
// false. A cell of blanks counts as filled.
bool CheckForGaps(SharedState& state, Display& display);

// Rebuilds CodedSequence (all 1001 cells 0) and codes responses 1..N as the index of the
// alternative with exactly the same text (the highest index when two alternatives are equal).
// The first response that matches none shows "Response  <i> is not valid" (title
// "Invalid response") and gives false; the codes before it stay.
bool CheckResponses(SharedState& state, Display& display);

// A set as a pseudo-random draw leaves it: response i (1..count) is the text of alternative
// from[i], every later cell is empty. The texts need not be in Responses.
struct DrawnResponses {
    const std::int16_t* from = nullptr;  // from[1..count], each in 1..max(1, AlternativeCount)
    int count = 0;
};

// CheckForGaps and CheckResponses on a drawn set, from the alternatives' texts instead of the
// responses': the same outcome, ResponseCount, CodedSequence, messages and display calls as on
// the responses the draw wrote, each alternative's text looked up once.
bool CheckForGaps(SharedState& state, Display& display, const DrawnResponses& drawn);
bool CheckResponses(SharedState& state, Display& display, const DrawnResponses& drawn);

// What a calculation computes. The preferred pairs and triplets are read by the results window
// and the scorer's JSON only, not by the results line, CSV row or summary; a caller that shows
// none of them may leave them out (the lists then hold no entries).
struct CalculationScope {
    bool preferredLists = true;
};

// Runs every measure in order with its status caption and progress, and resets the display at
// the end. Expects a coded sequence that passed the checks (N >= 1, k >= 2). A measure left out
// by the scope still shows its caption and advances the progress.
void Calculate(SharedState& state, Display& display, CalculationScope scope = {});

// "Response Alternatives set must contain at least 2 alternatives", title "Invalid set": the
// refusal of every command that needs a set of at least two alternatives.
Message InvalidSetMessage();

// "Response  <i> is not valid", title "Invalid response": response i matches no alternative.
Message InvalidResponseMessage(int response);

// "You must enter some responses", title "Error": a set without responses.
Message NoResponsesMessage();

enum class CalculationOutcome {
    TooFewAlternatives,  // refused before the responses were looked at; the focus stays put
    Refused,             // a check refused the set and showed its message
    Calculated,          // MeasureResults holds the new scores; the results window may open
};

// The Calculate command without its window: the check of the alternatives, CheckForGaps, the
// check for an empty set, CheckResponses and Calculate, in that order. MeasureResults changes
// only when the outcome is Calculated.
CalculationOutcome RunCalculationCommand(SharedState& state, Display& display,
                                         CalculationScope scope = {});

}  // namespace sequora

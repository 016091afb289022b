#pragma once
// The gap checks that run before a list is accepted or saved (CheckGridEntries of the
// alternatives window and of the main window), over the shared lists rather than the grids.
//
// Both scan every cell of the list's capacity. A cell is empty only when its text is empty (a
// cell of blanks is filled). A filled cell after an empty one is a gap: the check shows
// "Element  <first empty cell> is empty" (warning icon, title "Gap Found") through the display
// and gives false. Empty cells after the last filled one are no gap. Status caption
// "Status  :  Checking grid entries" while scanning, "" afterwards. Neither yields.

#include "core/Display.h"
#include "core/SharedState.h"

namespace sequora {

// Alternatives 1..MaxAlternatives. No gap: AlternativeCount = the filled cells (0 for an empty
// list) and AlternativesDefined is set, also for 0. A gap: AlternativesDefined is cleared and
// AlternativeCount keeps its value.
bool CheckAlternativesGridEntries(SharedState& state, Display& display);

// Responses 1..MaxSampleSize. No gap: ResponseCount = the filled cells. A gap: ResponseCount keeps
// its value. Never touches AlternativesDefined (Paste and the multi-random command stay
// available).
bool CheckResponsesGridEntries(SharedState& state, Display& display);

}  // namespace sequora

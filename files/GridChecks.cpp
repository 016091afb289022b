/*
 * Checks that the filled cells of a shared list run from cell 1 without a hole and, if they do,
 * stores how many there are. One scan serves both lists: it returns the count, or nothing and the
 * position of the first empty cell. Each public check turns that into a stored count or a gap
 * message. The alternatives check also keeps AlternativesDefined in step with the result.
 */
#include "files/GridChecks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/NumberText.h"

namespace sequora {

namespace {

// The filled cells before the first empty one, or nothing when a filled cell follows an empty
// one (and then `firstEmpty` names the empty cell).
std::optional<int> ScanForGap(const std::vector<std::string>& list, int capacity, int& firstEmpty,
                              Display& display) {
    display.setStatus("Status  :  Checking grid entries");
    // Cell 0 is not used, so a list of 11 strings has cells 1 to 10; an empty list gives -1 and
    // the loop does not run.
    const int last = std::min(capacity, static_cast<int>(list.size()) - 1);
    bool emptySeen = false;
    bool gap = false;
    int filled = 0;
    for (int i = 1; i <= last && !gap; ++i) {
        if (list[i].empty()) {
            // Keeps the first empty cell, not the latest: with "a", "", "", "b" the message names
            // 2, and the scan stops at 4.
            if (!emptySeen) firstEmpty = i;
            emptySeen = true;
        } else if (emptySeen) {
            gap = true;
        } else {
            ++filled;
        }
    }
    display.setStatus("");
    // firstEmpty is also set by harmless trailing blanks, so callers go by the missing count.
    return gap ? std::nullopt : std::optional<int>(filled);
}

void ShowGap(int firstEmpty, Display& display) {
    display.showMessage(Message{"Element " + SignedNumberText(firstEmpty) + " is empty",
                                "Gap Found", MessageIcon::Warning});
}

}  // namespace

bool CheckAlternativesGridEntries(SharedState& state, Display& display) {
    int firstEmpty = 0;
    const std::optional<int> filled =
        ScanForGap(state.Alternatives, state.MaxAlternatives, firstEmpty, display);
    if (!filled) {
        ShowGap(firstEmpty, display);
        state.AlternativesDefined = false;
        return false;
    }
    state.AlternativeCount = static_cast<std::int16_t>(*filled);
    state.AlternativesDefined = true;
    return true;
}

bool CheckResponsesGridEntries(SharedState& state, Display& display) {
    int firstEmpty = 0;
    const std::optional<int> filled =
        ScanForGap(state.Responses, state.MaxSampleSize, firstEmpty, display);
    if (!filled) {
        ShowGap(firstEmpty, display);
        return false;
    }
    state.ResponseCount = static_cast<std::int16_t>(*filled);
    return true;
}

}  // namespace sequora

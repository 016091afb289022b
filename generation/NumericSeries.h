#pragma once
// The numeric series of the alternatives window: the consecutive whole numbers from one bound to
// the other, with the window's checks and messages. Shared by the window and the scorer.

#include <string>
#include <string_view>
#include <vector>

#include "core/Display.h"

namespace sequora {

struct NumericSeries {
    bool ok = false;
    Message refusal;                  // when !ok: the message to show (title "Range Error")
    std::vector<std::string> values;  // when ok: the items, at most 150
};

// Checks the two texts in the window's order ("Range must be entered", "Max of  150 values",
// "Positive range only"), rounds the bounds half to even and makes the series. Bounds that round
// outside the 16-bit range, or to more than `capacity` values, are refused as well (the plain
// checks on the unrounded bounds let 0.5 to 149.5 through, which would give 151 values).
NumericSeries MakeNumericSeries(std::string_view fromText, std::string_view toText,
                                int capacity = 150);

}  // namespace sequora

/*
 * Turns two bound texts into a list of consecutive whole numbers as text, or into a refusal with
 * its message, testing the bounds both before and after rounding.
 */
#include "generation/NumericSeries.h"

#include "core/LeadingNumber.h"
#include "core/NumberText.h"

namespace sequora {

NumericSeries MakeNumericSeries(std::string_view fromText, std::string_view toText, int capacity) {
    NumericSeries series;
    // Returns the series with ok still false and no values, as every refusal comes before the
    // first value is added.
    auto refuse = [&](std::string text) {
        series.refusal = {std::move(text), "Range Error", MessageIcon::Warning};
        return series;
    };
    const std::string maxValues = "Max of " + SignedNumberText(capacity) + " values";
    if (fromText.empty() || toText.empty()) return refuse("Range must be entered");
    const double from = LeadingNumber(fromText);
    const double to = LeadingNumber(toText);
    if (to - from > capacity - 1) return refuse(maxValues);
    if (from > to) return refuse("Positive range only");
    if (!FitsInt16(from) || !FitsInt16(to))
        return refuse("The range must lie between -32768 and 32767");
    const long first = static_cast<long>(RoundHalfEven(from));
    const long last = static_cast<long>(RoundHalfEven(to));
    // Rounding can widen the range: with capacity 2, 0.5 to 1.5 passes the first test with a
    // difference of 1, but becomes 0 to 2, three values.
    if (last - first + 1 > capacity) return refuse(maxValues);
    for (long v = first; v <= last; ++v) series.values.push_back(IntegerText(v));
    series.ok = true;
    return series;
}

}  // namespace sequora

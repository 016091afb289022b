#pragma once
// The scorer's numeric arguments are read strictly: a mistyped number must stop the scorer with a
// usage error rather than be read the lenient way the window's boxes read their text ("abc" as 0,
// "1 2" as 12), which would score against the wrong alternatives or draw the wrong sets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sequora::cli {

// Nothing when `text` is a finite decimal number in full: an optional sign, digits with at most
// one decimal point, an optional exponent (e or E, optional sign, digits); no blanks, nothing
// after it. Otherwise the usage message naming the argument, for `what` = "--range FROM":
// "--range FROM needs a number, not 'abc'", or "... within range, not '1e400'" for a number
// too large for a double. An accepted text reads the same in the engine's LeadingNumber, which
// then applies the window's rules and messages.
std::optional<std::string> CheckNumberArgument(std::string_view text, std::string_view what);

}  // namespace sequora::cli

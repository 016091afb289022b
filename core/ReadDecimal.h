#pragma once
// A decimal number read from text with std::from_chars' rules (no leading blank or '+', a point
// as the decimal mark whatever the locale, "inf" and "nan" as numbers, the closest double).
// C++ libraries that lack from_chars for floating point (LLVM's libc++ before version 17, so
// Apple's) read it through a stream in the classic locale, which rounds alike.

#include <charconv>
#include <optional>
#include <string_view>

#if !defined(__cpp_lib_to_chars) && defined(_LIBCPP_VERSION)
#include <cctype>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#endif

namespace sequora {

// The number that the whole of `text` is; nullopt when some of it is no part of one number.
inline std::optional<double> ReadDecimal(std::string_view text) {
#if !defined(__cpp_lib_to_chars) && defined(_LIBCPP_VERSION)
    if (text.empty() || text.front() == '+' || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    std::string_view word = text;
    const bool negative = word.front() == '-';
    if (negative) word.remove_prefix(1);
    std::string lower;
    for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "inf" || lower == "infinity")
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (lower == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '.'))
        return std::nullopt;
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return value;
#else
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
#endif
}

}  // namespace sequora

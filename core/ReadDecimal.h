#pragma once
// Decimal numbers read from text by std::from_chars' rules (no leading blank or '+', a point as
// the decimal mark whatever the locale, "inf" and "nan" as numbers, the closest double).
// C++ libraries that lack from_chars for floating point (LLVM's libc++ before version 17, so
// Apple's) read them through a stream in the classic locale, which rounds alike; under emscripten,
// whose C library (musl) has the C locale's numbers only and a correctly rounded strtod, the
// characters that from_chars would take are read by strtod, which keeps the stream library (a
// sixth of the WebAssembly module) out.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#if !defined(__cpp_lib_to_chars) && defined(_LIBCPP_VERSION) && defined(__EMSCRIPTEN__)
#define SEQUORA_DECIMAL_BY_STRTOD 1
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#elif !defined(__cpp_lib_to_chars) && defined(_LIBCPP_VERSION)
#define SEQUORA_DECIMAL_BY_STREAM 1
#include <cctype>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#endif

namespace sequora {

// What std::from_chars gives: the end of the number read, and errc() or the failure
// (invalid_argument: no number there; result_out_of_range: too large or too small for a double).
struct DecimalRead {
    const char* ptr;
    std::errc ec;
};

// As std::from_chars(first, last, value) for a double in its general format.
inline DecimalRead ReadDecimalPrefix(const char* first, const char* last, double& value) {
#if defined(SEQUORA_DECIMAL_BY_STRTOD)
    // What from_chars takes: [-] then "inf", "infinity", "nan", or digits with at most one point
    // (one digit at least) and an exponent only where digits follow its 'e' and sign.
    const char* at = first;
    const bool negative = at != last && *at == '-';
    if (negative) ++at;
    auto word = [&](const char* text) {
        const char* p = at;
        for (; *text != '\0'; ++text, ++p)
            if (p == last || std::tolower(static_cast<unsigned char>(*p)) != *text) return false;
        return true;
    };
    if (word("inf")) {
        value = negative ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
        return {at + (word("infinity") ? 8 : 3), std::errc()};
    }
    if (word("nan")) {
        value = negative ? -std::numeric_limits<double>::quiet_NaN()
                         : std::numeric_limits<double>::quiet_NaN();
        return {at + 3, std::errc()};
    }
    auto digit = [&](const char* p) {
        return p != last && std::isdigit(static_cast<unsigned char>(*p)) != 0;
    };
    const char* end = at;
    int digits = 0;
    for (; digit(end); ++end) ++digits;
    if (end != last && *end == '.')
        for (++end; digit(end); ++end) ++digits;
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (end != last && (*end == 'e' || *end == 'E')) {
        const char* exponent = end + 1;
        if (exponent != last && (*exponent == '+' || *exponent == '-')) ++exponent;
        if (digit(exponent)) {
            while (digit(exponent)) ++exponent;
            end = exponent;
        }
    }
    const std::string text(first, end);
    errno = 0;
    const double read = std::strtod(text.c_str(), nullptr);
    // Too large, or too small to be anything but zero: out of range, the value left as it was.
    if (errno == ERANGE && (std::isinf(read) || read == 0))
        return {end, std::errc::result_out_of_range};
    value = read;
    return {end, std::errc()};
#elif defined(SEQUORA_DECIMAL_BY_STREAM)
    const std::string_view text(first, static_cast<std::size_t>(last - first));
    if (text.empty() || text.front() == '+' || std::isspace(static_cast<unsigned char>(text[0])))
        return {first, std::errc::invalid_argument};
    const bool negative = text.front() == '-';
    const std::size_t start = negative ? 1 : 0;
    auto startsWith = [&](std::string_view word) {
        if (text.size() - start < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[start + i])) != word[i]) return false;
        return true;
    };
    if (startsWith("inf")) {
        value = negative ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
        return {first + start + (startsWith("infinity") ? 8 : 3), std::errc()};
    }
    if (startsWith("nan")) {
        value = negative ? -std::numeric_limits<double>::quiet_NaN()
                         : std::numeric_limits<double>::quiet_NaN();
        return {first + start + 3, std::errc()};
    }
    if (start == text.size() ||
        !(std::isdigit(static_cast<unsigned char>(text[start])) || text[start] == '.'))
        return {first, std::errc::invalid_argument};
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    double read = 0;
    in >> read;
    if (in.fail()) {
        // A number the stream would not take: out of range when it overflowed or underflowed.
        return {last, read != 0 ? std::errc::result_out_of_range : std::errc::invalid_argument};
    }
    value = read;
    const auto at = in.eof() ? text.size() : static_cast<std::size_t>(in.tellg());
    return {first + at, std::errc()};
#else
    const auto [end, ec] = std::from_chars(first, last, value);
    return {end, ec};
#endif
}

// The number that the whole of `text` is; nullopt when some of it is no part of one number or
// it is out of a double's range.
inline std::optional<double> ReadDecimal(std::string_view text) {
    double value = 0;
    const char* last = text.data() + text.size();
    const DecimalRead read = ReadDecimalPrefix(text.data(), last, value);
    if (read.ec != std::errc() || read.ptr != last) return std::nullopt;
    return value;
}

}  // namespace sequora

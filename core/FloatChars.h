#pragma once
// The decimal texts of floating-point numbers that std::to_chars writes, with one seam for the
// C++ libraries that lack std::to_chars for floating types (emscripten's libc++, which the
// engine's WebAssembly build uses; older libc++ elsewhere). Every floating to_chars of the engine
// goes through here.
//
// Where the library has them (the usual case) these are std::to_chars itself. Where it has not
// (the build defines SEQUORA_FLOAT_CHARS_BY_FMT), they are the fmt-based functions below, which
// write the same bytes: the shortest digits that read back as the same value (fmt's Dragonbox),
// laid out as std::to_chars lays them out.
//
// Each writes its text from `first` and returns its end (no terminating NUL). The room up to
// `last` must hold the text: kFloatCharsRoom holds any of them; the fmt-based functions, which
// never write more than that, do not read `last`.

#include <charconv>

namespace sequora {

// Room for any text below: a double's widest fixed text with up to 9 decimals (309 digits, the
// point, 9 decimals, the sign) fits.
inline constexpr int kFloatCharsRoom = 340;

// The implementation on fmt (Debian's libfmt-dev, header only): defined in builds that have fmt
// (SEQUORA_HAVE_FMT), which include the native ones so that the tests check it against
// std::to_chars.
namespace fmtchars {
// std::to_chars(out, end, value): the shortest text that reads back as `value`, in fixed or
// scientific notation, whichever is shorter (fixed on a tie), a whole number in fixed notation
// written with its exact digits ("123456792" for the float 123456789); "inf", "-inf", "nan",
// "-nan".
char* Shortest(char* out, float value);
char* Shortest(char* out, double value);
// std::to_chars(out, end, value, std::chars_format::fixed, decimals): the exact value rounded
// to `decimals` places (0 to 9; more are written with 9), ties to even as printf rounds.
char* Fixed(char* out, double value, int decimals);
// std::to_chars(out, end, value, std::chars_format::general, precision), printf's %.*g, for a
// precision of 1 to 9 (0 is written as 1 and more as 9: the engine asks for 7).
char* General(char* out, double value, int precision);
}  // namespace fmtchars

#if defined(SEQUORA_FLOAT_CHARS_BY_FMT)
inline char* ShortestChars(char* first, char*, float value) {
    return fmtchars::Shortest(first, value);
}
inline char* ShortestChars(char* first, char*, double value) {
    return fmtchars::Shortest(first, value);
}
inline char* FixedChars(char* first, char*, double value, int decimals) {
    return fmtchars::Fixed(first, value, decimals);
}
inline char* GeneralChars(char* first, char*, double value, int precision) {
    return fmtchars::General(first, value, precision);
}
#else
inline char* ShortestChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value).ptr;
}
inline char* ShortestChars(char* first, char* last, double value) {
    return std::to_chars(first, last, value).ptr;
}
inline char* FixedChars(char* first, char* last, double value, int decimals) {
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals).ptr;
}
inline char* GeneralChars(char* first, char* last, double value, int precision) {
    return std::to_chars(first, last, value, std::chars_format::general, precision).ptr;
}
#endif

}  // namespace sequora

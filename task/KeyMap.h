#pragma once
// Which key stands for which response alternative in the paced task.
//
// An alternative that is one digit or one letter is its own key (letters without case: "A" and
// "a" are the same key, so the second of them gets another one). Every other alternative ("10",
// "red", "+") is given the first key still free in the order 1-9, 0, a-z, so at most 36
// alternatives can have keys. Space and Escape are never response keys: they start and pause
// the session.

#include <optional>
#include <string>
#include <vector>

namespace sequora::task {

inline constexpr int kMaxKeyedAlternatives = 36;

// One key (a lower-case digit or letter) per alternative, in the alternatives' order; nothing
// when there are more than kMaxKeyedAlternatives alternatives.
std::optional<std::vector<char>> AssignKeys(const std::vector<std::string>& alternatives);

// The name under which a key is logged: a digit or letter in lower case, any other character
// of codes 33 to 126 as itself (the comma as "Comma"), a name of several characters (the
// window's name of a key without text, such as "F1") with only those characters kept; "?"
// when nothing is left.
std::string KeyName(const std::string& pressed);

}  // namespace sequora::task

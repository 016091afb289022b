#include "task/KeyMap.h"

#include <algorithm>
#include <iterator>

namespace sequora::task {

namespace {

constexpr const char* kKeyPool = "1234567890abcdefghijklmnopqrstuvwxyz";

// ASCII only, whatever the locale says of the bytes above 127.
bool IsKeyCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<std::vector<char>> AssignKeys(const std::vector<std::string>& alternatives) {
    if (alternatives.size() > static_cast<std::size_t>(kMaxKeyedAlternatives)) return std::nullopt;
    std::vector<char> keys(alternatives.size(), '\0');
    std::string used;
    // Alternatives that are their own key come first, wherever they stand, so that "1" keeps
    // the key 1 even when "10" stands before it.
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
        const std::string& a = alternatives[i];
        if (a.size() != 1 || !IsKeyCharacter(a[0])) continue;
        const char key = Lower(a[0]);
        if (used.find(key) != std::string::npos) continue;
        keys[i] = key;
        used += key;
    }
    for (char& key : keys) {
        if (key != '\0') continue;
        for (const char* c = kKeyPool; *c != '\0'; ++c) {
            if (used.find(*c) == std::string::npos) {
                key = *c;
                used += *c;
                break;
            }
        }
    }
    return keys;
}

std::string KeyName(const std::string& pressed) {
    if (pressed.size() == 1) {
        const char c = pressed[0];
        if (c == ',') return "Comma";
        if (IsKeyCharacter(c)) return std::string(1, Lower(c));
    }
    std::string name;
    std::copy_if(pressed.begin(), pressed.end(), std::back_inserter(name), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 33 && u <= 126 && c != ',';
    });
    return name.empty() ? "?" : name;
}

}  // namespace sequora::task

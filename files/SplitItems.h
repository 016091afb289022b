#pragma once
// Cutting a text into items: an item is a longest run of the characters with codes 33 to 126
// other than the comma. Every other byte (controls, blank, comma, DEL and everything from 128
// up) separates items; runs of separators give no empty item. Used by both file readers and by
// Paste.

#include <string>
#include <string_view>
#include <vector>

namespace sequora {

inline bool IsItemCharacter(unsigned char c) { return c >= 33 && c <= 126 && c != ','; }

std::vector<std::string> SplitItems(std::string_view text);

// The first `limit` items of SplitItems(text); `more` tells whether the text holds more. Stops
// at the limit, so a huge text of tiny items is not cut up only to be thrown away.
std::vector<std::string> SplitItemsUpTo(std::string_view text, std::size_t limit, bool& more);

}  // namespace sequora

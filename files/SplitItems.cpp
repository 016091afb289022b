#include "files/SplitItems.h"

#include <algorithm>
#include <limits>

namespace sequora {

std::vector<std::string> SplitItemsUpTo(std::string_view text, std::size_t limit, bool& more) {
    std::vector<std::string> items;
    more = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // An item takes at least two characters with its separator: room for that many, up to a
    // response set's worth, so that a set is not copied over and over as the list grows.
    items.reserve(std::min({limit, n / 2 + 1, std::size_t{1024}}));
    while (i < n) {
        while (i < n && !IsItemCharacter(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < n && IsItemCharacter(static_cast<unsigned char>(text[i]))) ++i;
        if (i == start) continue;
        if (items.size() == limit) {
            more = true;
            break;
        }
        items.emplace_back(text.substr(start, i - start));
    }
    return items;
}

std::vector<std::string> SplitItems(std::string_view text) {
    bool more = false;
    return SplitItemsUpTo(text, std::numeric_limits<std::size_t>::max(), more);
}

}  // namespace sequora

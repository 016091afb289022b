#include "files/SplitItems.h"

#include <limits>

namespace sequora {

std::vector<std::string> SplitItemsUpTo(std::string_view text, std::size_t limit, bool& more) {
    std::vector<std::string> items;
    more = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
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

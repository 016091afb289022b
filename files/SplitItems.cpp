#include "files/SplitItems.h"

namespace sequora {

std::vector<std::string> SplitItems(std::string_view text) {
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && !IsItemCharacter(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < n && IsItemCharacter(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) items.emplace_back(text.substr(start, i - start));
    }
    return items;
}

}  // namespace sequora

#include "api/ResultsFileLines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/ReadDecimal.h"
#include "core/SharedState.h"
#include "files/ResultsLine.h"

namespace sequora {

std::optional<FileError> ReadResultsFileLines(const std::string& path,
                                              const std::function<void(std::string_view)>& line,
                                              ResultsFileLines& seen) {
    std::string pending;    // the start of a line that continues in the next piece
    bool overLong = false;  // passing over the rest of a line longer than any results line
    const std::optional<FileError> failure = ReadFileInPieces(path, [&](std::string_view piece) {
        while (!piece.empty()) {
            const std::size_t end = piece.find('\n');
            const std::size_t length = end == std::string_view::npos ? piece.size() : end;
            if (overLong) {
                // Read past, not kept: an endless line (/dev/zero, a sparse file) costs no memory.
                if (end == std::string_view::npos) return;
                overLong = false;
            } else if (pending.size() + length > kLongestResultsLine) {
                ++seen.overLongLines;
                pending.clear();
                pending.shrink_to_fit();
                if (end == std::string_view::npos) {
                    overLong = true;
                    return;
                }
            } else if (end == std::string_view::npos) {
                pending.append(piece);
                return;
            } else if (pending.empty()) {
                line(piece.substr(0, end));
            } else {
                pending.append(piece.substr(0, end));
                line(pending);
                pending.clear();
            }
            piece.remove_prefix(end + 1);
        }
    });
    if (!failure) seen.tornLastLine = !TrimmedBlanks(pending).empty();
    return failure;
}

std::string_view TrimmedBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Eight bytes at a time: reading a long baseline is mostly the counting of the fields of its
// lines.
long CountTabs(std::string_view line) {
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    constexpr std::uint64_t kTabs = 0x0909090909090909ull;
    long count = 0;
    std::size_t i = 0;
    for (; i + 8 <= line.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + i, sizeof word);
        const std::uint64_t x = word ^ kTabs;  // a zero byte where the byte was a tab
        // The high bit of each byte that is zero, exactly (no borrow from a neighbouring byte).
        const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        // Summed by one multiplication (a popcount instruction is not in the baseline x86-64).
        count += static_cast<long>(((zero >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; i < line.size(); ++i) count += line[i] == '\t';
    return count;
}

int ResultsLineAlternatives(std::string_view line, long tabs) {
    const long k = (tabs - 40) / 3;
    if (line.empty() || line.back() != '\t' || tabs < 46 || (tabs - 40) % 3 != 0 ||
        k > kMaxAlternatives)
        return 0;
    return static_cast<int>(k);
}

std::optional<double> ResultsFieldNumber(std::string_view field) {
    field = TrimmedBlanks(field);
    char buffer[64];
    if (field.empty() || field.size() > sizeof buffer) return std::nullopt;
    std::copy(field.begin(), field.end(), buffer);
    std::replace(buffer, buffer + field.size(), ',', '.');
    return ReadDecimal(std::string_view(buffer, field.size()));
}

}  // namespace sequora

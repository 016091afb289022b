#include "files/ItemFile.h"

#include <algorithm>
#include <cerrno>

#include "files/FileSystem.h"
#include "files/SplitItems.h"

namespace sequora {

namespace {

constexpr const char* kSavedText = "File saved successfully.";

// Every read failure is shown in this one form: description, two blanks, number.
Message ReadFailure(const std::string& description, int number) {
    return Message{description + "  " + std::to_string(number), "Error", MessageIcon::Warning};
}

// EFBIG is what ReadWholeFile reports for a file over the byte limit. It gets its own text and the
// fixed number 27, so the message does not depend on the system's wording. The 16 MiB in the text
// has to follow kMaxItemFileBytes.
Message ReadFailure(const FileError& error) {
    if (error.number == EFBIG) {
        return ReadFailure("File too large to be a set (over 16 MiB)", kFileTooLargeNumber);
    }
    return ReadFailure(error.description, error.number);
}

Message WriteFailure(const FileError& error) {
    return Message{error.description, kProgramName, MessageIcon::None};
}

// The highest cell number that may be used: cell 0 is skipped, so a list of 101 strings with limit
// 150 gives 100. An empty list or a negative limit gives 0, which makes the loops over cells do
// nothing.
int ListCapacity(const std::vector<std::string>& list, int limit) {
    return std::max(0, std::min(limit, static_cast<int>(list.size()) - 1));
}

// Indexes without a bounds check, so `capacity` must come from ListCapacity. The strings are
// emptied but the list keeps its size, which the cell numbering relies on.
void ClearList(std::vector<std::string>& list, int capacity, Display& display) {
    display.setStatus("Status  :  Clearing Grid");
    for (int i = 1; i <= capacity; ++i) list[i].clear();
    display.setStatus("");
}

LoadResult LoadInto(std::vector<std::string>& list, int capacity, bool& changed,
                    const char* loadingCaption, const std::string& Filename, Display& display) {
    // The file is read with the list's own capacity, so at most that many items come back and the
    // fill loop below stays inside the list.
    ItemFileContents contents = ReadItemFile(Filename, capacity);
    LoadResult result;
    result.outcome = contents.outcome;
    result.message = std::move(contents.message);
    if (contents.outcome == ReadOutcome::Refused) return result;

    ClearList(list, capacity, display);
    changed = false;
    display.setStatus(loadingCaption);
    // itemCount is raised before it is used as the index: the first item lands in cell 1, and
    // after the loop it equals the number of items stored.
    for (std::string& item : contents.items) list[++result.itemCount] = std::move(item);
    display.setStatus("");
    return result;
}

// Items 1.. of `list` up to the first empty cell, at most `capacity`.
std::vector<std::string> FilledPrefix(const std::vector<std::string>& list, int capacity) {
    // Cells after a gap are left out: "a", "", "b" gives just "a".
    std::vector<std::string> items;
    for (int i = 1; i <= capacity && !list[i].empty(); ++i) items.push_back(list[i]);
    return items;
}

SaveResult Save(const std::vector<std::string>& items, const std::string& filename,
                const char* savingCaption, Display& display) {
    display.setStatus(savingCaption);
    const std::optional<FileError> error = WriteFileAtomically(filename, ItemFileText(items));
    // The caption is reset before the error is looked at, so a failed save does not leave it
    // standing.
    display.setStatus("");
    if (error) return SaveResult{false, WriteFailure(*error)};
    return SaveResult{true, Message{kSavedText, "Success", MessageIcon::Information}};
}

}  // namespace

std::string DecodeItemText(std::string_view bytes) {
    // The casts matter where char is signed: the byte 0xFF would then compare as -1 and the mark
    // would not be recognised.
    const bool little = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                        static_cast<unsigned char>(bytes[1]) == 0xFE;
    const bool big = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                     static_cast<unsigned char>(bytes[1]) == 0xFF;
    if (!little && !big) return std::string(bytes);

    std::string text;
    text.reserve(bytes.size() / 2);
    // An odd byte at the end is half a character and is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
        const unsigned hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
        // Both bytes are joined before the ASCII test. Looking at the low byte alone would turn
        // the character 0x0131 into the digit "1" (0x31). In little endian, the bytes 31 00 give
        // 0x0031 and stay "1".
        const unsigned unit = hi << 8 | lo;
        // 0x80 stands for any character outside ASCII: a separator, as every such character is.
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : static_cast<char>(0x80));
    }
    return text;
}

// For example "1\r\n2" becomes "1\t2\t": the CR LF pair counts as one line end, and the unfinished
// last line gets its TAB after the loop. A blank line adds a TAB of its own.
std::string JoinLines(std::string_view text) {
    const std::size_t n = text.size();
    // Never longer than the text and one TAB: written through a pointer, then cut to length.
    std::string joined(n + 1, '\0');
    char* out = joined.data();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < n && text[i + 1] == '\n') ++i;
            *out++ = '\t';
        } else if (c == '\n') {
            *out++ = '\t';
        } else {
            *out++ = c;
        }
    }
    // The last line counts even without a line end.
    if (n > 0 && text[n - 1] != '\n' && text[n - 1] != '\r') *out++ = '\t';
    joined.resize(static_cast<std::size_t>(out - joined.data()));
    return joined;
}

ItemFileContents ReadItemFile(const std::string& filename, int capacity) {
    ItemFileContents contents;
    FileBytes file = ReadWholeFile(filename, kMaxItemFileBytes);
    if (file.error) {
        contents.message = ReadFailure(*file.error);
        contents.error = std::move(file.error);
        return contents;
    }
    if (file.bytes.empty()) {
        contents.empty = true;
        contents.message = Message{"File is empty.", "Error", MessageIcon::Warning};
        return contents;
    }
    const std::string joined = JoinLines(DecodeItemText(file.bytes));
    bool more = false;
    contents.items = SplitItemsUpTo(joined, static_cast<std::size_t>(std::max(0, capacity)), more);
    if (more) {
        contents.outcome = ReadOutcome::Truncated;
        contents.message =
            ReadFailure("Too many items: only the first " + std::to_string(capacity) + " are kept",
                        kTooManyItemsNumber);
    } else {
        contents.outcome = ReadOutcome::Complete;
    }
    return contents;
}

LoadResult LoadSeries(SharedState& state, const std::string& Filename, Display& display) {
    return LoadInto(state.Alternatives, ListCapacity(state.Alternatives, state.MaxAlternatives),
                    state.AlternativesChanged, "Status  :  Loading Series", Filename, display);
}

LoadResult LoadResponses(SharedState& state, const std::string& Filename, Display& display) {
    return LoadInto(state.Responses, ListCapacity(state.Responses, state.MaxSampleSize),
                    state.ResponsesChanged, "Status  :  Loading response file", Filename, display);
}

void ClearAlternativeList(SharedState& state, Display& display) {
    ClearList(state.Alternatives, ListCapacity(state.Alternatives, state.MaxAlternatives), display);
}

void ClearResponseList(SharedState& state, Display& display) {
    ClearList(state.Responses, ListCapacity(state.Responses, state.MaxSampleSize), display);
}

std::string ResponsesLoadedCaption(const std::string& Filename) {
    return "Responses  ' " + Filename + " '";
}

std::string ResponsesSavedCaption(const std::string& Filename) {
    return "Responses - ' " + Filename + " '";
}

std::string ItemFileText(const std::vector<std::string>& items) {
    // Reserves the exact length: 2 for the closing CR LF, then each item and its TAB. For "1",
    // "2", "3" that is 2 + 3 * 2 = 8 bytes.
    std::size_t size = 2;
    for (const std::string& item : items) size += item.size() + 1;
    std::string text;
    text.reserve(size);
    for (const std::string& item : items) {
        text += item;
        text += '\t';
    }
    text += "\r\n";
    return text;
}

SaveResult SaveSeries(const SharedState& state, const std::string& SeriesFileName,
                      Display& display) {
    const int capacity = ListCapacity(state.Alternatives, state.MaxAlternatives);
    return Save(FilledPrefix(state.Alternatives, capacity), SeriesFileName,
                "Status  :  Saving Series", display);
}

SaveResult SaveRespAlternatives(const SharedState& state, const std::string& FName,
                                Display& display) {
    // Goes by the stored count, not by the first empty cell as SaveSeries does, so an empty cell
    // within the count is written as a bare TAB. The clamp keeps a negative count, or one beyond
    // the list, from reaching past its cells.
    const int count = std::clamp<int>(state.AlternativeCount, 0,
                                      ListCapacity(state.Alternatives, state.MaxAlternatives));
    const std::vector<std::string> items(state.Alternatives.begin() + 1,
                                         state.Alternatives.begin() + 1 + count);
    return Save(items, FName, "Status  :  Saving Series", display);
}

SaveResult SaveResponses(SharedState& state, const std::string& Filename, Display& display) {
    const int capacity = ListCapacity(state.Responses, state.MaxSampleSize);
    SaveResult result = Save(FilledPrefix(state.Responses, capacity), Filename,
                             "Status  :  Saving responses", display);
    // The flag stays as it was after a failed save, so unsaved responses still count as changed.
    if (result.saved) state.ResponsesChanged = false;
    return result;
}

}  // namespace sequora

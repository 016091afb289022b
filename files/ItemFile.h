#pragma once
// Alternatives files and response set files: one plain text format for both.
//
// As written: every item, from cell 1 on, followed by one TAB, then CR LF once. The set 1, 2, 3
// is the eight bytes "1\t2\t3\t\r\n". Texts are written exactly as held, without quoting.
//
// As read: any text. Lines (ended by CR LF, LF or CR alone; the last line needs no end) are
// joined, each followed by one TAB, and the text is cut into items by SplitItems, so line
// structure does not matter. A file that begins with a UTF-16 byte order mark is read as UTF-16
// (little or big endian); every character outside printable ASCII, whatever the encoding, is a
// separator, so a UTF-8 byte order mark or an accented letter separates items. NUL bytes and
// binary content are separators like any other control character.
//
// Limits: at most `capacity` items are taken (150 alternatives, 1000 responses); the rest of the
// file is dropped and the failure reported. There is no limit on the length of the text, so a set
// written by the program always opens again; a file over kMaxItemFileBytes is refused without
// being read, being too large to be any plausible set.
//
// Messages are returned, not shown: the caller applies what changed and then shows the message.
// Read failures carry the warning icon and the title "Error"; their text is a description, two
// blanks and a number. Write failures carry the description alone, no icon, the title "Sequora".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Display.h"
#include "core/SharedState.h"
#include "files/FileSystem.h"
#include "files/SplitItems.h"

namespace sequora {

inline constexpr std::size_t kMaxItemFileBytes = 16u * 1024u * 1024u;

// The numbers shown after the program's own read failures (the errno values of the same meaning).
inline constexpr int kFileTooLargeNumber = 27;  // EFBIG
inline constexpr int kTooManyItemsNumber = 7;   // E2BIG

enum class ReadOutcome {
    Complete,   // every item of the file was taken
    Truncated,  // more items than the capacity: the first `capacity` were taken, the failure
                // reported
    Refused,    // empty, unreadable or too large: nothing was taken, the failure reported
};

// A file cut into items, before anything of the shared state changes.
struct ItemFileContents {
    ReadOutcome outcome = ReadOutcome::Refused;
    std::vector<std::string> items;  // at most `capacity`; empty when refused
    std::optional<Message> message;  // set exactly when the outcome is not Complete
    // What went wrong, for a door that words it itself: the system's failure to open or read
    // (none for an empty file or one of too many items), and whether the file held no bytes.
    std::optional<FileError> error;
    bool empty = false;
};

// Reads and cuts a file. Never fails silently: a file of blank lines is Complete with no items
// (it is not empty), a zero-byte file is Refused with "File is empty.".
ItemFileContents ReadItemFile(const std::string& filename, int capacity);

// What a load did to the shared state, so a window can mirror it into its grid without guessing.
//   Refused:   nothing changed (list, flags, grid, caption, current cell stay as they were).
//   Truncated: the list was emptied and holds `itemCount` (= the capacity) items; the change flag
//              was cleared; the current cell is not moved and the response caption not updated.
//   Complete:  the list was emptied and holds `itemCount` items (maybe 0); the change flag was
//              cleared; the window makes row 1, column 1 the current cell (and the main window
//              sets Label2 to ResponsesLoadedCaption).
struct LoadResult {
    ReadOutcome outcome = ReadOutcome::Refused;
    int itemCount = 0;
    std::optional<Message> message;  // to show after applying; none for a complete load

    bool listReplaced() const { return outcome != ReadOutcome::Refused; }
    bool completed() const { return outcome == ReadOutcome::Complete; }
};

// Reads an alternatives file into Alternatives (capacity MaxAlternatives) and clears
// AlternativesChanged. AlternativeCount and AlternativesDefined are not touched: the alternatives
// window's gap check sets them when it closes. Status captions: "Status  :  Clearing Grid", "",
// "Status  :  Loading Series", "" (the last also after a truncated load).
LoadResult LoadSeries(SharedState& state, const std::string& Filename, Display& display);

// Reads a response set file into Responses (capacity MaxSampleSize) and clears ResponsesChanged.
// ResponseCount is not touched. Status captions as LoadSeries, with
// "Status  :  Loading response file".
LoadResult LoadResponses(SharedState& state, const std::string& Filename, Display& display);

// Empties every cell 1..capacity of the list, with "Status  :  Clearing Grid" meanwhile and ""
// afterwards (the list side of ClearGrid / ClearGrid1). Touches no flag.
void ClearAlternativeList(SharedState& state, Display& display);
void ClearResponseList(SharedState& state, Display& display);

// The caption above the response grid after a complete load / a save of `Filename`.
std::string ResponsesLoadedCaption(const std::string& Filename);
std::string ResponsesSavedCaption(const std::string& Filename);

struct SaveResult {
    bool saved = false;
    // "File saved successfully." (information icon, title "Success"), or the failure's
    // description alone (no icon, title "Sequora"). The caller shows it.
    Message message;
};

// The writers. Each replaces the file atomically where it can: after a failure the previous file
// is exactly as it was. A file in a folder that may not be written, with several hard links or of
// another user is overwritten in place instead, as a plain overwrite would (see
// WriteFileAtomically); a failure there may leave it short. Status caption "Status  :  Saving
// Series" (alternatives) or "Status  :  Saving responses" while writing, "" afterwards, on success
// and failure alike.
//
// Alternatives from cell 1 up to the first empty cell (at most MaxAlternatives). Changes nothing.
SaveResult SaveSeries(const SharedState& state, const std::string& SeriesFileName,
                      Display& display);
// Alternatives 1..AlternativeCount. Changes nothing.
SaveResult SaveRespAlternatives(const SharedState& state, const std::string& FName,
                                Display& display);
// Responses from cell 1 up to the first empty cell (at most MaxSampleSize). Clears
// ResponsesChanged when the file was written (and the window sets Label2 to
// ResponsesSavedCaption); after a failure nothing changes.
SaveResult SaveResponses(SharedState& state, const std::string& Filename, Display& display);

// The bytes of an item file for the given items: each followed by a TAB, then CR LF.
std::string ItemFileText(const std::vector<std::string>& items);

// The reader's steps, exposed for tests and fuzzing.
// UTF-16 text (after its byte order mark) as one byte per character, non-ASCII as a separator;
// any other text unchanged.
std::string DecodeItemText(std::string_view bytes);
// Every line followed by one TAB; "" for "".
std::string JoinLines(std::string_view text);

}  // namespace sequora

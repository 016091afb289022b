#pragma once
// The checks of what a door is asked, made once for every door (the scorer, R, Python), with one
// message each: a request that one door refuses, every door refuses with the same text; none
// answers it with nothing. The windows keep the program's own texts for what they check
// themselves (the alternatives window, the Calculate button, the multi-random dialog).
//
// The texts name what is wrong and where (positions from 1), so that a researcher can find it in
// the data: `Alternative 3 ("a") repeats alternative 1`, `Response 5 ("12") is not one of the
// alternatives`. Tested against tests/data/door-cases.tsv by the C++, R and Python tests alike.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Display.h"
#include "files/FileSystem.h"
#include "files/ItemFile.h"

namespace sequora {

// Why a request was refused: the text a door shows (after its own prefix, such as the scorer's
// "FILE: " or R's "sequence 'p1': "), and the position (from 1) of the response or alternative
// that is at fault, 0 where no single one is.
struct Refusal {
    std::string text;
    int position = 0;
};

// The alternatives of a door, in their order: 2 to 150 of them, none empty, no two the same.
//   "Response Alternatives set must contain at least 2 alternatives"  (k < 2)
//   "More than 150 alternatives: at most 150 can be used"
//   "Alternative 3 is empty"
//   "Alternative 4 (\"a\") repeats alternative 1"   (the first repeat)
// Equal alternatives would be matched to the last of them, so that two texts would score as one
// alternative and k counted both: every score would change without a word.
std::optional<Refusal> CheckAlternatives(const std::vector<std::string>& alternatives);
std::string TooManyAlternativesText();

// The warnings of a door about alternatives that are likely not the sequences' own, or nothing.
// Alternatives that occur in none of the sequences, once the sequences hold at least ten
// responses per alternative (at random an alternative is then missing in fewer than 1 in 20,000
// such calls), such as 0 to 9 for responses of 1 to 9, which changes every score:
//   "alternative 0 occurs in no sequence: are the alternatives right?"
//   "alternatives 0 and 10 occur in no sequence: are the alternatives right?"
// `used[a]` tells whether alternative a (1..k) occurred; cell 0 is not read.
std::optional<std::string> UnusedAlternativesWarning(const std::vector<std::string>& alternatives,
                                                     const std::vector<bool>& used,
                                                     long long totalResponses);
// Alternatives that a response set file cannot hold as one item (a blank, a comma, a letter
// outside printable ASCII: the file's reader splits there), which score in memory but would
// score otherwise from a file:
//   "alternative \"Bär\" would be read from a response file as more than one item"
std::optional<std::string> FileSplitsAlternativesWarning(
    const std::vector<std::string>& alternatives);

// The warning of a door about sequences it did not score for a missing response (NA, NaN, None),
// whose rows it gives as missing: "1 sequence not scored: sequence 'p2' holds a missing response
// (at position 3)", "4 sequences not scored: sequence 'p2' and 3 more hold missing responses (the
// first at position 3)". `sequence` is the door's name of the first ("sequence 'p2'").
std::string MissingResponsesText(long sequences, const std::string& sequence, int position);

// The texts of refused responses, for texts (the value quoted) and for codes 1..k.
std::string EmptyResponseText(int position);  // "Response 2 is empty"
std::string NotAnAlternativeText(
    int position, std::string_view response);  // `Response 2 ("x") is not one of the alternatives`
std::string NotACodeText(int position,
                         int alternativeCount);  // "Response 2 is not a code from 1 to 9"
std::string NoResponsesText();                   // "You must enter some responses"
// "More than 1000 responses: the set was not scored"
std::string TooManyResponsesText();

// The largest number of sets one request may draw, in every door.
inline constexpr long long kMaxRandomSets = 2147483647;

// A door's number of a request (a rounded text, an R double) as CheckRandomRequest takes it: far
// beyond any limit it is kept at the limit of long long, so that the check names a number of
// the same sign.
long long RequestNumber(double value);

// A request for pseudo-random sets of N = `sampleSize` responses, `sets` of them:
//   "The sample size must be a whole number from 1 to 1000, not 0"
//   "The number of sets must be a whole number from 1 to 2147483647, not -1"
std::optional<Refusal> CheckRandomRequest(long long sampleSize, long long sets);

// The one reader of a seed, in every door: a whole number 0 to 2^64 - 1 written in full (digits
// only, no sign, no blanks). Otherwise the text
// "The seed must be a whole number from 0 to 18446744073709551615, not 'x'".
struct SeedReading {
    std::optional<std::uint64_t> seed;
    std::string refusal;  // empty when read
};
SeedReading ReadSeed(std::string_view text);

// A file a door could not read, with its path and the system's reason in words:
//   "Cannot open 'x.txt': No such file or directory"
//   "Cannot read 'x.txt': Is a directory"
//   "Cannot read 'x.txt': File too large to be a set (over 16 MiB)"
std::string FileErrorText(const std::string& path, const FileError& error);

// A response set or alternatives file that a door cannot take whole, or nothing when it can.
// A file that cannot be read names itself (FileErrorText; "Cannot read 'x.txt': File too large
// to be a set (over 16 MiB)"; "'x.txt' is empty"); a file of more items than a set may have is
// refused whole, a set cut short not being the participant's set, with the text an over-long
// list in memory gets (TooManyResponsesText, or "More than 150 alternatives: at most 150 can be
// used"), which the door puts after the file's name as for any refused set.
enum class ItemFileKind { Responses, Alternatives };
struct FileRefusal {
    std::string text;
    bool namesFile = false;
};
std::optional<FileRefusal> ItemFileRefusal(const std::string& path,
                                           const ItemFileContents& contents, ItemFileKind kind);

// The warning of a door that reads a file's items for the caller (not to score them) and gives
// the first `capacity`: "More than 1000 items: only the first 1000 were read".
std::string FirstItemsOnlyText(int capacity);

}  // namespace sequora

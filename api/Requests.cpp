#include "api/Requests.h"

#include <cerrno>
#include <charconv>
#include <limits>
#include <unordered_map>

#include "core/SharedState.h"
#include "files/SplitItems.h"
#include "run/CalculationRun.h"

namespace sequora {

namespace {

std::string Quoted(std::string_view text, char quote) {
    std::string out(1, quote);
    out.append(text);
    out += quote;
    return out;
}

std::string Position(const char* what, int position) {
    return std::string(what) + " " + std::to_string(position);
}

}  // namespace

std::string TooManyAlternativesText() {
    return "More than " + std::to_string(kMaxAlternatives) + " alternatives: at most " +
           std::to_string(kMaxAlternatives) + " can be used";
}

std::optional<Refusal> CheckAlternatives(const std::vector<std::string>& alternatives) {
    const std::size_t k = alternatives.size();
    if (k < 2) return Refusal{InvalidSetMessage().text, 0};
    if (k > static_cast<std::size_t>(kMaxAlternatives))
        return Refusal{TooManyAlternativesText(), 0};
    std::unordered_map<std::string_view, int> first;
    first.reserve(k);
    for (std::size_t i = 0; i < k; ++i) {
        const int position = static_cast<int>(i) + 1;
        const std::string& text = alternatives[i];
        if (text.empty()) return Refusal{Position("Alternative", position) + " is empty", position};
        const auto [at, added] = first.emplace(text, position);
        if (!added)
            return Refusal{Position("Alternative", position) + " (" + Quoted(text, '"') +
                               ") repeats alternative " + std::to_string(at->second),
                           position};
    }
    return std::nullopt;
}

std::optional<std::string> UnusedAlternativesWarning(const std::vector<std::string>& alternatives,
                                                     const std::vector<bool>& used,
                                                     long long totalResponses) {
    const std::size_t k = alternatives.size();
    if (totalResponses < 10 * static_cast<long long>(k)) return std::nullopt;
    std::vector<std::string> unused;
    for (std::size_t a = 1; a <= k; ++a)
        if (a >= used.size() || !used[a]) unused.push_back(alternatives[a - 1]);
    if (unused.empty()) return std::nullopt;
    std::string names;
    for (std::size_t i = 0; i < unused.size(); ++i) {
        if (i > 0) names += i + 1 == unused.size() ? " and " : ", ";
        names += unused[i];
    }
    return (unused.size() == 1 ? "alternative " + names + " occurs"
                               : "alternatives " + names + " occur") +
           " in no sequence: are the alternatives right?";
}

std::optional<std::string> FileSplitsAlternativesWarning(
    const std::vector<std::string>& alternatives) {
    for (const std::string& text : alternatives)
        for (const char c : text)
            if (!IsItemCharacter(static_cast<unsigned char>(c)))
                return "alternative " + Quoted(text, '"') +
                       " would be read from a response file as more than one item";
    return std::nullopt;
}

std::string MissingResponsesText(long sequences, const std::string& sequence, int position) {
    if (sequences == 1)
        return "1 sequence not scored: " + sequence + " holds a missing response (at position " +
               std::to_string(position) + ")";
    return std::to_string(sequences) + " sequences not scored: " + sequence + " and " +
           std::to_string(sequences - 1) + " more hold missing responses (the first at position " +
           std::to_string(position) + ")";
}

std::string EmptyResponseText(int position) { return Position("Response", position) + " is empty"; }

std::string NotAnAlternativeText(int position, std::string_view response) {
    return Position("Response", position) + " (" + Quoted(response, '"') +
           ") is not one of the alternatives";
}

std::string NotACodeText(int position, int alternativeCount) {
    return Position("Response", position) + " is not a code from 1 to " +
           std::to_string(alternativeCount);
}

std::string NoResponsesText() { return NoResponsesMessage().text; }

std::string TooManyResponsesText() {
    return "More than " + std::to_string(kMaxSampleSize) + " responses: the set was not scored";
}

long long RequestNumber(double value) {
    if (value >= 9.2e18) return std::numeric_limits<long long>::max();
    if (value <= -9.2e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

std::optional<Refusal> CheckRandomRequest(long long sampleSize, long long sets) {
    if (sampleSize < 1 || sampleSize > kMaxSampleSize)
        return Refusal{"The sample size must be a whole number from 1 to " +
                           std::to_string(kMaxSampleSize) + ", not " + std::to_string(sampleSize),
                       0};
    if (sets < 1 || sets > kMaxRandomSets)
        return Refusal{"The number of sets must be a whole number from 1 to " +
                           std::to_string(kMaxRandomSets) + ", not " + std::to_string(sets),
                       0};
    return std::nullopt;
}

SeedReading ReadSeed(std::string_view text) {
    std::uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, seed);
    // from_chars takes no sign but '-', which it refuses for an unsigned value; a leading '+' or
    // blank it does not take either, so digits in full are all that is read.
    if (text.empty() || ec != std::errc() || stop != end)
        return {std::nullopt,
                "The seed must be a whole number from 0 to 18446744073709551615, not " +
                    Quoted(text, '\'')};
    return {seed, {}};
}

std::string FileErrorText(const std::string& path, const FileError& error) {
    // A folder is "Cannot read" on every system: POSIX systems open it and fail at the read,
    // Windows fails at the open, and the same request must get the same text everywhere.
    const bool opening = error.opening && error.number != EISDIR;
    return std::string(opening ? "Cannot open " : "Cannot read ") + Quoted(path, '\'') + ": " +
           error.description;
}

std::optional<FileRefusal> ItemFileRefusal(const std::string& path,
                                           const ItemFileContents& contents, ItemFileKind kind) {
    if (contents.outcome == ReadOutcome::Complete) return std::nullopt;
    if (contents.error) {
        if (contents.error->number == EFBIG)
            return FileRefusal{
                "Cannot read " + Quoted(path, '\'') + ": File too large to be a set (over 16 MiB)",
                true};
        return FileRefusal{FileErrorText(path, *contents.error), true};
    }
    if (contents.empty) return FileRefusal{Quoted(path, '\'') + " is empty", true};
    return FileRefusal{
        kind == ItemFileKind::Responses ? TooManyResponsesText() : TooManyAlternativesText(),
        false};
}

std::string FirstItemsOnlyText(int capacity) {
    return "More than " + std::to_string(capacity) + " items: only the first " +
           std::to_string(capacity) + " were read";
}

}  // namespace sequora

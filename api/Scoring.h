#pragma once
// What every front door of the engine (the scorer, the R package, the Python module, the
// windows' analysis) needs beside the calculation run itself: one alternatives set and the
// sequences scored against it, the pseudo-random sets of the scorer's --random run, and the
// results line read back. Each door converts what it gets here into its own types; none
// computes a score of its own, so every door gives the scorer's bits.
//
// Not thread-safe: use one SequenceScorer per thread (the measures keep their working tables per
// thread, so several scorers on several threads do not meet).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/Requests.h"
#include "core/Display.h"
#include "core/SharedState.h"
#include "measures/ExtendedIndices.h"
#include "run/CalculationRun.h"

namespace sequora {

// Scores sequences against one alternatives set, with the checks, coding and calculation of a
// response set file in the scorer. A scorer holds the last scored set's state (its
// MeasureResults, coded sequence, N and k) until the next call; a refused set leaves the state of
// no valid set (read nothing from it).
class SequenceScorer {
public:
    // Which alternatives are taken: a door's (CheckAlternatives), or the window's, whose
    // alternatives window has made them already and allows equal texts (a response is then the
    // last of them), so that its comparison scores the drawn sets as its Calculate scored the
    // participant's.
    enum class Rule { Door, Window };

    // The alternatives in their order. A list that the rule refuses (for a door: fewer than 2,
    // more than 150, an empty or a repeated alternative; for the window: fewer than 2 or more
    // than 150) is not taken, and every score call then gives that refusal.
    explicit SequenceScorer(const std::vector<std::string>& alternatives, Rule rule = Rule::Door);

    // CheckAlternatives' refusal of the alternatives; nothing for a usable set.
    const std::optional<Refusal>& alternativesRefusal() const { return m_alternativesRefusal; }

    int alternativeCount() const { return m_state.AlternativeCount; }

    // Responses as texts, coded by exact match with the alternatives. Nothing when the set was
    // scored, else the door's refusal (api/Requests.h), with the position of the response at
    // fault: none ("You must enter some responses"), over 1000 ("More than 1000 responses: the
    // set was not scored"), an empty text anywhere ("Response 2 is empty": an empty last
    // response would otherwise be dropped without a word), a text that is no alternative
    // (`Response 3 ("x") is not one of the alternatives`).
    std::optional<Refusal> scoreTexts(const std::vector<std::string>& responses,
                                      CalculationScope scope = {});
    // The same for texts the caller keeps elsewhere (texts[0 .. count - 1]).
    std::optional<Refusal> scoreTexts(const std::string_view* texts, std::size_t count,
                                      CalculationScope scope = {});

    // Responses as alternative numbers 1..k (a set drawn by RandomSets, or codes a door was
    // given): the same outcome and bits as the texts of those alternatives. A number outside
    // 1..k is "Response 2 is not a code from 1 to 9"; none and over 1000 as for texts.
    std::optional<Refusal> scoreCodes(const std::int16_t* codes, int count,
                                      CalculationScope scope = {});
    std::optional<Refusal> scoreCodes(const std::vector<std::int16_t>& codes,
                                      CalculationScope scope = {}) {
        return scoreCodes(codes.data(), static_cast<int>(codes.size()), scope);
    }

    // A set drawn from these alternatives by the generation layer (DrawRandomSet,
    // DrawnAlternatives; drawn.from[1..count]): its codes are the draw's own, in 1..k by
    // construction, so they are neither checked again nor copied. Expects a set of the
    // scorer's k.
    std::optional<Refusal> scoreDrawn(const DrawnResponses& drawn, CalculationScope scope = {});

    // The state of the last scored set: MeasureResults, ResponseCount, AlternativeCount, the
    // coded sequence and the alternatives.
    const SharedState& state() const { return m_state; }
    // The extended indices of the last scored set.
    ExtendedIndices extended(RegularityIndexWanted regularity = RegularityIndexWanted::Yes) const {
        return GetExtendedIndices(m_state, regularity);
    }

private:
    template <class Text>
    std::optional<Refusal> scoreTextList(const Text* texts, std::size_t count,
                                         CalculationScope scope);
    void clearResponses();

    SharedState m_state;
    std::optional<Refusal> m_alternativesRefusal;
    int m_filledResponses = 0;  // Responses 1..m_filledResponses hold the last texts
};

// The sets of `sequora-score --random size --iterations iterations [--seed seed]`, without
// scoring them: each a list of alternative numbers 1..k (k = alternativeCount), in the order
// drawn. Reproducible with a seed (the same sets as the scorer's run with that seed), else
// reseeded from the clock for every set. Expects 2 <= k <= 150, 1 <= size <= 1000 and
// iterations >= 0 (the doors check their request with CheckRandomRequest first).
std::vector<std::vector<std::int16_t>> RandomSets(int alternativeCount, int size, int iterations,
                                                  std::optional<std::uint64_t> seed);

// One line of a results file read back: its fields as numbers (a decimal comma read as a point,
// the blanks that stand for a sign dropped; NaN for a field that is no number), in the order of
// ResultsFieldNames(alternativeCount).
struct ResultsRecord {
    int alternativeCount = 0;
    std::vector<double> fields;
};

struct ResultsFileRecords {
    std::vector<ResultsRecord> records;
    // Lines that are not whole results lines (a field count other than 40 + 3k for a k from 2 to
    // 150, a torn last line without its line end) or whose k is not the one asked for.
    long skippedLines = 0;
    // Fields of the records kept that are no number, read as NaN: their count, and the first
    // of them (its line from 1, among all the file's lines, and its field from 1).
    long unreadFields = 0;
    long firstUnreadLine = 0;
    int firstUnreadField = 0;
    std::optional<FileError> error;  // the file could not be read (FileErrorText words it)
};

// Reads every line of a results file (blank lines are passed over). With alternativeCount above
// 0, only lines of that k are kept; the others are skipped.
ResultsFileRecords ReadResultsFile(const std::string& path, int alternativeCount = 0);

// The warning of a door about fields it could not read as numbers: "x.txt: 2 fields are no number
// and were read as missing, the first field 3 (RNG) of line 7"; "" when there is none.
std::string UnreadFieldsText(const std::string& path, const ResultsFileRecords& records);

// The warning of a door about the lines it skipped: "x.txt: skipped 2 lines that are not results
// lines of 10 alternatives" (of any k when alternativeCount is 0); "" when none was skipped.
std::string SkippedResultsLinesText(const std::string& path, long skipped, int alternativeCount);

}  // namespace sequora

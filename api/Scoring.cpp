#include "api/Scoring.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/ResultsFileLines.h"
#include "core/PerThread.h"
#include "files/FileSystem.h"
#include "files/ResultsLine.h"
#include "generation/RandomSet.h"

namespace sequora {

namespace {

// The first message a check showed: the doors report it instead of showing it.
class FirstMessage : public SilentDisplay {
public:
    void showMessage(const Message& message) override {
        // Later messages are dropped, so the caller gets the one that came first.
        if (!first) first = message;
    }
    bool wantsEachResponse() const override { return false; }
    std::optional<Message> first;
};

}  // namespace

SequenceScorer::SequenceScorer(const std::vector<std::string>& alternatives, Rule rule) {
    if (rule == Rule::Door) {
        m_alternativesRefusal = CheckAlternatives(alternatives);
    } else if (alternatives.size() < 2) {
        m_alternativesRefusal = Refusal{InvalidSetMessage().text, 0};
    } else if (alternatives.size() > static_cast<std::size_t>(kMaxAlternatives)) {
        m_alternativesRefusal =
            Refusal{"At most " + std::to_string(kMaxAlternatives) + " alternatives", 0};
    }
    if (m_alternativesRefusal) return;
    const std::size_t k = alternatives.size();
    if (m_state.Alternatives.size() < k + 1) m_state.Alternatives.resize(k + 1);
    for (std::size_t i = 0; i < k; ++i) m_state.Alternatives[i + 1] = alternatives[i];
    m_state.AlternativeCount = static_cast<std::int16_t>(k);
    m_state.AlternativesDefined = true;
}

void SequenceScorer::clearResponses() {
    // Clearing only the filled cells is enough. Without it, a set of 60 after one of 100 would
    // leave old texts in cells 61 to 100.
    for (int i = 1; i <= m_filledResponses; ++i) m_state.Responses[i].clear();
    m_filledResponses = 0;
}

template <class Text>
std::optional<Refusal> SequenceScorer::scoreTextList(const Text* texts, std::size_t count,
                                                     CalculationScope scope) {
    if (m_alternativesRefusal) return m_alternativesRefusal;
    if (count == 0) return Refusal{NoResponsesText(), 0};
    if (count > static_cast<std::size_t>(m_state.MaxSampleSize))
        return Refusal{TooManyResponsesText(), 0};
    clearResponses();
    for (std::size_t i = 0; i < count; ++i) {
        if (texts[i].empty()) {
            clearResponses();
            const int position = static_cast<int>(i) + 1;
            return Refusal{EmptyResponseText(position), position};
        }
        m_state.Responses[i + 1].assign(texts[i].data(), texts[i].size());
        m_filledResponses = static_cast<int>(i) + 1;
    }
    FirstMessage display;
    if (RunCalculationCommand(m_state, display, scope) == CalculationOutcome::Calculated)
        return std::nullopt;
    // With no empty response, the run refuses a set only for a response that is no
    // alternative: the first such, found again here by its text.
    const int k = m_state.AlternativeCount;
    for (std::size_t i = 0; i < count; ++i) {
        bool found = false;
        for (int a = 1; a <= k && !found; ++a)
            found = std::string_view(m_state.Alternatives[a]) == std::string_view(texts[i]);
        if (!found) {
            const int position = static_cast<int>(i) + 1;
            return Refusal{NotAnAlternativeText(position, texts[i]), position};
        }
    }
    return Refusal{display.first ? display.first->text : "The set was not scored", 0};
}

std::optional<Refusal> SequenceScorer::scoreTexts(const std::vector<std::string>& responses,
                                                  CalculationScope scope) {
    return scoreTextList(responses.data(), responses.size(), scope);
}

std::optional<Refusal> SequenceScorer::scoreTexts(const std::string_view* texts, std::size_t count,
                                                  CalculationScope scope) {
    return scoreTextList(texts, count, scope);
}

std::optional<Refusal> SequenceScorer::scoreCodes(const std::int16_t* codes, int count,
                                                  CalculationScope scope) {
    if (m_alternativesRefusal) return m_alternativesRefusal;
    if (count <= 0) return Refusal{NoResponsesText(), 0};
    if (count > m_state.MaxSampleSize) return Refusal{TooManyResponsesText(), 0};
    const int k = m_state.AlternativeCount;
    // The drawn-set checks read from[1..count]: cell 0 is the list's unused first cell.
    SEQUORA_PER_THREAD(std::vector<std::int16_t>, from);
    from.resize(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        if (codes[i] < 1 || codes[i] > k) return Refusal{NotACodeText(i + 1, k), i + 1};
        from[static_cast<std::size_t>(i) + 1] = codes[i];
    }
    return scoreDrawn(DrawnResponses{from.data(), count}, scope);
}

std::optional<Refusal> SequenceScorer::scoreDrawn(const DrawnResponses& drawn,
                                                  CalculationScope scope) {
    if (m_alternativesRefusal) return m_alternativesRefusal;
    if (drawn.count <= 0) return Refusal{NoResponsesText(), 0};
    if (drawn.count > m_state.MaxSampleSize) return Refusal{TooManyResponsesText(), 0};
    clearResponses();
    FirstMessage display;
    if (!CheckForGaps(m_state, display, drawn) || !CheckResponses(m_state, display, drawn))
        return Refusal{display.first ? display.first->text : "The set was not scored", 0};
    Calculate(m_state, display, scope);
    return std::nullopt;
}

std::vector<std::vector<std::int16_t>> RandomSets(int alternativeCount, int size, int iterations,
                                                  std::optional<std::uint64_t> seed) {
    SharedState state;
    state.AlternativeCount = static_cast<std::int16_t>(alternativeCount);
    // One source serves all the sets: a new one per set would start again from the seed and repeat
    // the same draw.
    PseudoRandomSource source = seed ? PseudoRandomSource(*seed) : PseudoRandomSource();
    SilentDisplay display;
    DrawnSet drawn;
    std::vector<std::vector<std::int16_t>> sets;
    // A negative count cast to size_t would ask for a huge reservation, hence the floor of 0.
    sets.reserve(static_cast<std::size_t>(std::max(iterations, 0)));
    for (int set = 0; set < iterations; ++set) {
        DrawRandomSet(state, size, source, display, drawn, false);
        // Copied without the unused cell 0, as `drawn` is filled again for the next set.
        sets.emplace_back(drawn.from.begin() + 1, drawn.from.begin() + 1 + drawn.count);
    }
    return sets;
}

namespace {

// Each line of a results file as numbers, or skipped; `number` is the line's place in the file.
void addRecord(ResultsFileRecords& out, std::string_view line, int alternativeCount, long number) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (TrimmedBlanks(line).empty()) return;
    const long fields = CountTabs(line);
    const int k = ResultsLineAlternatives(line, fields);
    if (k == 0 || (alternativeCount > 0 && k != alternativeCount)) {
        ++out.skippedLines;
        return;
    }
    ResultsRecord record;
    record.alternativeCount = k;
    record.fields.reserve(static_cast<std::size_t>(fields));
    std::size_t at = 0;
    for (long f = 0; f < fields; ++f) {
        const std::size_t tab = line.find('\t', at);
        const std::optional<double> value = ResultsFieldNumber(line.substr(at, tab - at));
        if (!value && out.unreadFields++ == 0) {
            out.firstUnreadLine = number;
            out.firstUnreadField = static_cast<int>(f) + 1;
        }
        record.fields.push_back(value.value_or(std::numeric_limits<double>::quiet_NaN()));
        at = tab + 1;
    }
    out.records.push_back(std::move(record));
}

}  // namespace

ResultsFileRecords ReadResultsFile(const std::string& path, int alternativeCount) {
    ResultsFileRecords out;
    ResultsFileLines seen;
    long lines = 0;
    const std::optional<FileError> failure = ReadResultsFileLines(
        path, [&](std::string_view line) { addRecord(out, line, alternativeCount, ++lines); },
        seen);
    if (failure) {
        out.error = failure;
        return out;
    }
    out.skippedLines += seen.overLongLines + (seen.tornLastLine ? 1 : 0);
    return out;
}

std::string SkippedResultsLinesText(const std::string& path, long skipped, int alternativeCount) {
    if (skipped <= 0) return {};
    std::string text =
        path + ": skipped " + std::to_string(skipped) +
        (skipped == 1 ? " line that is not a results line" : " lines that are not results lines");
    if (alternativeCount > 0) text += " of " + std::to_string(alternativeCount) + " alternatives";
    return text;
}

std::string UnreadFieldsText(const std::string& path, const ResultsFileRecords& records) {
    if (records.unreadFields == 0) return {};
    std::string field = std::to_string(records.firstUnreadField);
    // The field's name, from a record of the file (every record kept has its k's fields).
    for (const ResultsRecord& record : records.records) {
        const std::vector<std::string> names = ResultsFieldNames(record.alternativeCount);
        if (records.firstUnreadField <= static_cast<int>(names.size()))
            field += " (" + names[static_cast<std::size_t>(records.firstUnreadField - 1)] + ")";
        break;
    }
    return path + ": " + std::to_string(records.unreadFields) +
           (records.unreadFields == 1 ? " field is no number and was read as missing, field "
                                      : " fields are no number and were read as missing, the "
                                        "first field ") +
           field + " of line " + std::to_string(records.firstUnreadLine);
}

}  // namespace sequora

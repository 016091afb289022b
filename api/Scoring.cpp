#include "api/Scoring.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/ReadDecimal.h"
#include "files/FileSystem.h"
#include "files/ResultsLine.h"
#include "generation/RandomSet.h"

namespace sequora {

namespace {

Message TooManyAlternativesMessage() {
    return {"At most " + std::to_string(kMaxAlternatives) + " alternatives", "Invalid set",
            MessageIcon::Warning};
}

// The first message a check showed: the doors report it instead of showing it.
class FirstMessage : public SilentDisplay {
public:
    void showMessage(const Message& message) override {
        if (!first) first = message;
    }
    bool wantsEachResponse() const override { return false; }
    std::optional<Message> first;
};

}  // namespace

SequenceScorer::SequenceScorer(const std::vector<std::string>& alternatives) {
    const std::size_t k =
        std::min(alternatives.size(), static_cast<std::size_t>(kMaxAlternatives + 1));
    if (m_state.Alternatives.size() < k + 1) m_state.Alternatives.resize(k + 1);
    for (std::size_t i = 0; i < k; ++i) m_state.Alternatives[i + 1] = alternatives[i];
    m_state.AlternativeCount = static_cast<std::int16_t>(k);
    m_state.AlternativesDefined = true;
}

std::optional<Message> SequenceScorer::alternativesRefusal() const {
    if (m_state.AlternativeCount < 2) return InvalidSetMessage();
    if (m_state.AlternativeCount > kMaxAlternatives) return TooManyAlternativesMessage();
    return std::nullopt;
}

void SequenceScorer::clearResponses() {
    for (int i = 1; i <= m_filledResponses; ++i) m_state.Responses[i].clear();
    m_filledResponses = 0;
}

template <class Text>
std::optional<Message> SequenceScorer::scoreTextList(const Text* texts, std::size_t count,
                                                     CalculationScope scope) {
    if (auto refusal = alternativesRefusal()) return refusal;
    if (count > static_cast<std::size_t>(m_state.MaxSampleSize))
        return SampleSizeTooLargeMessage(m_state.MaxSampleSize);
    clearResponses();
    for (std::size_t i = 0; i < count; ++i)
        m_state.Responses[i + 1].assign(texts[i].data(), texts[i].size());
    m_filledResponses = static_cast<int>(count);
    FirstMessage display;
    if (RunCalculationCommand(m_state, display, scope) == CalculationOutcome::Calculated)
        return std::nullopt;
    return display.first;
}

std::optional<Message> SequenceScorer::scoreTexts(const std::vector<std::string>& responses,
                                                  CalculationScope scope) {
    return scoreTextList(responses.data(), responses.size(), scope);
}

std::optional<Message> SequenceScorer::scoreTexts(const std::string_view* texts, std::size_t count,
                                                  CalculationScope scope) {
    return scoreTextList(texts, count, scope);
}

std::optional<Message> SequenceScorer::scoreCodes(const std::int16_t* codes, int count,
                                                  CalculationScope scope) {
    if (auto refusal = alternativesRefusal()) return refusal;
    if (count <= 0) return NoResponsesMessage();
    if (count > m_state.MaxSampleSize) return SampleSizeTooLargeMessage(m_state.MaxSampleSize);
    const int k = m_state.AlternativeCount;
    // The drawn-set checks read from[1..count]: cell 0 is the list's unused first cell.
    thread_local std::vector<std::int16_t> from;
    from.resize(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        if (codes[i] < 1 || codes[i] > k) return InvalidResponseMessage(i + 1);
        from[static_cast<std::size_t>(i) + 1] = codes[i];
    }
    clearResponses();
    const DrawnResponses drawn{from.data(), count};
    FirstMessage display;
    if (!CheckForGaps(m_state, display, drawn) || !CheckResponses(m_state, display, drawn))
        return display.first;
    Calculate(m_state, display, scope);
    return std::nullopt;
}

std::vector<std::vector<std::int16_t>> RandomSets(int alternativeCount, int size, int iterations,
                                                  std::optional<std::uint64_t> seed) {
    SharedState state;
    state.AlternativeCount = static_cast<std::int16_t>(alternativeCount);
    PseudoRandomSource source = seed ? PseudoRandomSource(*seed) : PseudoRandomSource();
    SilentDisplay display;
    DrawnSet drawn;
    std::vector<std::vector<std::int16_t>> sets;
    sets.reserve(static_cast<std::size_t>(std::max(iterations, 0)));
    for (int set = 0; set < iterations; ++set) {
        DrawRandomSet(state, size, source, display, drawn, false);
        sets.emplace_back(drawn.from.begin() + 1, drawn.from.begin() + 1 + drawn.count);
    }
    return sets;
}

namespace {

std::string_view trimmedField(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

double fieldValue(std::string_view field) {
    field = trimmedField(field);
    char buffer[64];
    if (field.empty() || field.size() > sizeof buffer)
        return std::numeric_limits<double>::quiet_NaN();
    std::copy(field.begin(), field.end(), buffer);
    std::replace(buffer, buffer + field.size(), ',', '.');
    return ReadDecimal(std::string_view(buffer, field.size()))
        .value_or(std::numeric_limits<double>::quiet_NaN());
}

class RecordReader {
public:
    RecordReader(ResultsFileRecords& out, int alternativeCount)
        : m_out(out), m_alternativeCount(alternativeCount) {}

    void consume(std::string_view piece) {
        while (!piece.empty()) {
            const std::size_t end = piece.find('\n');
            const std::string_view part = piece.substr(0, end);
            if (!m_tooLong) {
                if (m_pending.size() + part.size() > kLongestResultsLine) {
                    m_tooLong = true;
                    m_pending.clear();
                } else {
                    m_pending.append(part);
                }
            }
            if (end == std::string_view::npos) return;
            if (m_tooLong)
                ++m_out.skippedLines;
            else
                addLine(m_pending);
            m_pending.clear();
            m_tooLong = false;
            piece.remove_prefix(end + 1);
        }
    }

    // A last line without its line end was cut short while it was written.
    void finish() {
        if (m_tooLong || !trimmedField(m_pending).empty()) ++m_out.skippedLines;
    }

private:
    void addLine(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (trimmedField(line).empty()) return;
        const long fields = std::count(line.begin(), line.end(), '\t');
        const long k = (fields - 40) / 3;
        if (line.back() != '\t' || fields < 46 || (fields - 40) % 3 != 0 || k > kMaxAlternatives ||
            (m_alternativeCount > 0 && k != m_alternativeCount)) {
            ++m_out.skippedLines;
            return;
        }
        ResultsRecord record;
        record.alternativeCount = static_cast<int>(k);
        record.fields.reserve(static_cast<std::size_t>(fields));
        std::size_t at = 0;
        for (long f = 0; f < fields; ++f) {
            const std::size_t tab = line.find('\t', at);
            record.fields.push_back(fieldValue(line.substr(at, tab - at)));
            at = tab + 1;
        }
        m_out.records.push_back(std::move(record));
    }

    ResultsFileRecords& m_out;
    int m_alternativeCount;
    std::string m_pending;
    bool m_tooLong = false;
};

}  // namespace

ResultsFileRecords ReadResultsFile(const std::string& path, int alternativeCount) {
    ResultsFileRecords out;
    RecordReader reader(out, alternativeCount);
    const std::optional<FileError> failure =
        ReadFileInPieces(path, [&](std::string_view piece) { reader.consume(piece); });
    if (failure) {
        out.error = failure->description + "  " + std::to_string(failure->number);
        return out;
    }
    reader.finish();
    return out;
}

}  // namespace sequora

// The WebAssembly door of the engine: plain C functions that the npm package's JavaScript
// (web/packages/sequora/src/index.js) calls with buffers in the module's memory. It converts
// those buffers into what api/ takes and hands the engine's numbers and texts back; it computes,
// checks and words nothing of its own, so the package gives the native scorer's bits and texts.
//
// The calls are not reentrant (JavaScript calls them one at a time): each leaves its outcome in
// one reply, which the caller reads through the sq_reply_* functions before the next call.
//
// Texts come in as UTF-8 bytes one after another with the end of each (a uint32 offset from the
// start), so that any text, NUL included, passes unchanged; sequences as the end of each in the
// list of responses.

#include <emscripten/emscripten.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/Analysis.h"
#include "api/Baseline.h"
#include "api/ExtendedOutput.h"
#include "api/Output.h"
#include "api/Requests.h"
#include "api/ScoreCatalogue.h"
#include "api/ScoreColumns.h"
#include "api/Scoring.h"
#include "files/ItemFile.h"

namespace sequora::web {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A list of texts as the JavaScript side reads it: the bytes one after another, and the end of
// each.
struct TextList {
    std::string bytes;
    std::vector<std::uint32_t> ends;
    void add(std::string_view text) {
        bytes.append(text);
        ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    }
    void clear() {
        bytes.clear();
        ends.clear();
    }
};

// The outcome of the last call.
struct Reply {
    int index = -1;                   // the sequence or row at fault, from 0
    TextList messages;                // a refusal (first), or warnings
    TextList outputs;                 // a text per sequence or row (JSON, CSV), or items
    std::vector<double> numbers;      // rows of numbers
    std::vector<std::int16_t> codes;  // drawn sets
    void clear() {
        index = -1;
        messages.clear();
        outputs.clear();
        numbers.clear();
        codes.clear();
    }
};
Reply reply;

// The call's status: scored, or refused (the refusal is the reply's first message).
enum Status : int { kDone = 0, kAlternativesRefused = 1, kSequenceRefused = 2, kNone = 3 };

std::vector<std::string> Texts(const char* bytes, const std::uint32_t* ends, int count) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(count));
    std::uint32_t at = 0;
    for (int i = 0; i < count; ++i) {
        texts.emplace_back(bytes + at, ends[i] - at);
        at = ends[i];
    }
    return texts;
}

int Refused(Status status, const std::string& text, int index = -1) {
    reply.clear();
    reply.messages.add(text);
    reply.index = index;
    return status;
}

// Output forms (flags of sq_score and sq_compare).
constexpr int kExtended = 1;
constexpr int kRegularity = 2;
constexpr int kJson = 4;
constexpr int kCsv = 8;

// Compared scores (ComparedScores() order) from their stored values, a row at `row`: N, k, then
// the 18 stored values (a coupon never completed as 0).
struct ComparedRow {
    int responseCount;
    int alternativeCount;
    ComparedValues values;
};
ComparedRow ReadComparedRow(const double* row) {
    std::array<float, kComparedScoreCount> stored{};
    for (int s = 0; s < kComparedScoreCount; ++s)
        stored[static_cast<std::size_t>(s)] = static_cast<float>(row[2 + s]);
    return {static_cast<int>(row[0]), static_cast<int>(row[1]), ComparedValuesOfScores(stored)};
}
constexpr int kComparedRowWidth = 2 + kComparedScoreCount;

std::map<int, std::unique_ptr<Baseline>> baselines;
int nextBaseline = 1;

}  // namespace

}  // namespace sequora::web

using namespace sequora;
using namespace sequora::web;

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* sq_version() { return SEQUORA_VERSION; }

EMSCRIPTEN_KEEPALIVE int sq_reply_index() { return reply.index; }
// List 0: the messages; 1: the outputs.
EMSCRIPTEN_KEEPALIVE const char* sq_reply_bytes(int list) {
    return (list == 0 ? reply.messages : reply.outputs).bytes.data();
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* sq_reply_ends(int list) {
    return (list == 0 ? reply.messages : reply.outputs).ends.data();
}
EMSCRIPTEN_KEEPALIVE int sq_reply_count(int list) {
    return static_cast<int>((list == 0 ? reply.messages : reply.outputs).ends.size());
}
EMSCRIPTEN_KEEPALIVE const double* sq_reply_numbers() { return reply.numbers.data(); }
EMSCRIPTEN_KEEPALIVE int sq_reply_number_count() { return static_cast<int>(reply.numbers.size()); }
EMSCRIPTEN_KEEPALIVE const std::int16_t* sq_reply_codes() { return reply.codes.data(); }
EMSCRIPTEN_KEEPALIVE int sq_reply_code_count() { return static_cast<int>(reply.codes.size()); }

// The score catalogue (CatalogueTsv), the door columns (DoorColumnNames), the compared scores
// (their CSV names), the comparison's columns (BaselineColumnNames) and the scorer's CSV header
// for k alternatives (with the extended columns when asked), each as the reply's outputs.
EMSCRIPTEN_KEEPALIVE void sq_names(int which, int k, int extended) {
    reply.clear();
    switch (which) {
        case 0:
            reply.outputs.add(CatalogueTsv());
            break;
        case 1:
            for (const std::string& name : DoorColumnNames(extended != 0)) reply.outputs.add(name);
            break;
        case 2:
            for (const ComparedScore& score : ComparedScores()) reply.outputs.add(score.csvName);
            break;
        case 3:
            for (const std::string& name : BaselineColumnNames()) reply.outputs.add(name);
            break;
        case 4: {
            std::string header = CsvHeader(k);
            if (extended) header = WithCsvColumns(std::move(header), ExtendedCsvHeader());
            reply.outputs.add(header);
            reply.outputs.add(BaselineCsvHeader());
            break;
        }
    }
}

// Scores `sequenceCount` sequences against the alternatives. Responses are texts (`bytes`,
// `ends`) or, where `codes` is given, alternative numbers; `sequenceEnds` ends each sequence in
// that list. `missing[s]` > 0 marks a sequence holding a missing response at that place (from 1):
// it is not scored and its row is NaN. `names` (may be null) are the file names of the JSON and
// CSV outputs. On kDone the reply's numbers hold a DoorColumnNames row per sequence, its messages
// the warnings about the alternatives, its outputs the JSON line or CSV row of each sequence
// (asked for by `flags`). On kSequenceRefused the reply's index is the sequence refused.
EMSCRIPTEN_KEEPALIVE int sq_score(const char* alternativeBytes,
                                  const std::uint32_t* alternativeEnds, int alternativeCount,
                                  const char* bytes, const std::uint32_t* ends,
                                  const std::int16_t* codes, const std::uint32_t* sequenceEnds,
                                  const std::int32_t* missing, int sequenceCount,
                                  const char* nameBytes, const std::uint32_t* nameEnds, int flags) {
    const std::vector<std::string> alternatives =
        Texts(alternativeBytes, alternativeEnds, alternativeCount);
    SequenceScorer scorer(alternatives);
    if (const auto& refusal = scorer.alternativesRefusal())
        return Refused(kAlternativesRefused, refusal->text);
    reply.clear();
    const bool extended = (flags & kExtended) != 0;
    const RegularityIndexWanted regularity =
        (flags & kRegularity) != 0 ? RegularityIndexWanted::Yes : RegularityIndexWanted::No;
    CalculationScope scope;
    scope.preferredLists = (flags & kJson) != 0;  // as the scorer's JSON
    const std::size_t columns = DoorColumnNames(extended).size();
    std::vector<bool> used(alternatives.size() + 1);
    long long responses = 0;
    std::vector<std::string_view> views;
    std::uint32_t first = 0;
    for (int s = 0; s < sequenceCount; ++s) {
        const std::uint32_t end = sequenceEnds[s];
        const int count = static_cast<int>(end - first);
        const std::string name = nameBytes
                                     ? std::string(nameBytes + (s == 0 ? 0 : nameEnds[s - 1]),
                                                   nameEnds[s] - (s == 0 ? 0 : nameEnds[s - 1]))
                                     : std::string();
        if (missing && missing[s] > 0) {
            reply.numbers.insert(reply.numbers.end(), columns, kNaN);
            if (flags & (kJson | kCsv)) reply.outputs.add("");
            first = end;
            continue;
        }
        std::optional<Refusal> refusal;
        if (codes) {
            refusal = scorer.scoreCodes(codes + first, count, scope);
        } else {
            views.resize(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                const std::uint32_t from = first + i == 0 ? 0 : ends[first + i - 1];
                views[static_cast<std::size_t>(i)] =
                    std::string_view(bytes + from, ends[first + i] - from);
            }
            refusal = scorer.scoreTexts(views.data(), views.size(), scope);
        }
        if (refusal) return Refused(kSequenceRefused, refusal->text, s);
        const SharedState& state = scorer.state();
        std::optional<ExtendedIndices> x;
        if (extended) x = scorer.extended(regularity);
        const std::vector<double> row = DoorRow(state, x ? &*x : nullptr);
        reply.numbers.insert(reply.numbers.end(), row.begin(), row.end());
        for (int i = 1; i <= state.ResponseCount; ++i)
            used[static_cast<std::size_t>(state.CodedSequence[static_cast<std::size_t>(i)])] = true;
        responses += state.ResponseCount;
        if (flags & kJson) {
            std::string text = JsonLine(state, name);
            if (x) text = WithJsonMembers(std::move(text), ExtendedJsonMember(*x));
            reply.outputs.add(text);
        } else if (flags & kCsv) {
            std::string text = CsvRow(state, name);
            if (x) text = WithCsvColumns(std::move(text), ExtendedCsvColumns(*x));
            reply.outputs.add(text);
        }
        first = end;
    }
    if (auto text = UnusedAlternativesWarning(alternatives, used, responses))
        reply.messages.add(*text);
    if (auto text = FileSplitsAlternativesWarning(alternatives)) reply.messages.add(*text);
    return kDone;
}

// The warning about sequences not scored for a missing response (MissingResponsesText).
EMSCRIPTEN_KEEPALIVE void sq_missing_text(int sequences, const char* name, int nameLength,
                                          int position) {
    reply.clear();
    reply.messages.add(MissingResponsesText(
        sequences, std::string(name, static_cast<std::size_t>(nameLength)), position));
}

// The sets of `sequora-score --random n --iterations iterations --seed seed` (no seed: each set
// seeded from the clock), as alternative numbers in the reply's codes, set after set.
EMSCRIPTEN_KEEPALIVE int sq_random_sets(const char* alternativeBytes,
                                        const std::uint32_t* alternativeEnds, int alternativeCount,
                                        double n, double iterations, const char* seedText,
                                        int seedLength) {
    const std::vector<std::string> alternatives =
        Texts(alternativeBytes, alternativeEnds, alternativeCount);
    if (auto refusal = CheckAlternatives(alternatives))
        return Refused(kAlternativesRefused, refusal->text);
    if (auto refusal = CheckRandomRequest(RequestNumber(n), RequestNumber(iterations)))
        return Refused(kSequenceRefused, refusal->text);
    std::optional<std::uint64_t> seed;
    if (seedText) {
        SeedReading reading =
            ReadSeed(std::string_view(seedText, static_cast<std::size_t>(seedLength)));
        if (!reading.seed) return Refused(kSequenceRefused, reading.refusal);
        seed = reading.seed;
    }
    reply.clear();
    const long long sets = RequestNumber(iterations);
    const int size = static_cast<int>(n);
    reply.codes.reserve(static_cast<std::size_t>(sets) * static_cast<std::size_t>(size));
    RandomSetStream stream(alternativeCount, size, seed);
    for (long long s = 0; s < sets; ++s) {
        const std::vector<std::int16_t>& drawn = stream.next();
        reply.codes.insert(reply.codes.end(), drawn.begin(), drawn.end());
    }
    return kDone;
}

// A baseline of `count` sets' compared scores (rows of N, k and the 18 stored values, a coupon
// never completed as 0): its handle. The reply's messages hold the warning about sets left out.
EMSCRIPTEN_KEEPALIVE int sq_baseline_new(const double* rows, int count, const char* name,
                                         int nameLength) {
    std::vector<BaselineEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        const ComparedRow row = ReadComparedRow(rows + r * kComparedRowWidth);
        entries.push_back({row.responseCount, row.alternativeCount, row.values});
    }
    auto baseline = std::make_unique<Baseline>(Baseline::FromValues(entries));
    reply.clear();
    const std::string left =
        SetsLeftOutText(*baseline, std::string(name, static_cast<std::size_t>(nameLength)));
    if (!left.empty()) reply.messages.add(left);
    const int handle = nextBaseline++;
    baselines[handle] = std::move(baseline);
    return handle;
}

// A baseline read from a results file's bytes (the lines of `sequora-score --random ...
// --output`, or of the program's multi-random run), put under its name in the module's memory
// file system and read by Baseline::Read on this thread: its handle, or 0 when it cannot be read
// (the reply's first message, FileErrorText). The reply's messages hold the warning about the
// lines skipped.
EMSCRIPTEN_KEEPALIVE int sq_baseline_read(const char* name, int nameLength, const char* bytes,
                                          std::uint32_t size) {
    std::string path(name, static_cast<std::size_t>(nameLength));
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) path.erase(0, slash + 1);
    if (path.empty() || path == "." || path == "..") path = "baseline";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, file);
        std::fclose(file);
    }
    std::string error;
    FileError failure;
    std::optional<Baseline> baseline = Baseline::Read(path, error, 1, &failure);
    std::remove(path.c_str());
    if (!baseline) {
        Refused(kSequenceRefused, FileErrorText(path, failure));
        return 0;
    }
    reply.clear();
    if (const std::string skipped = SkippedLinesText(*baseline, path); !skipped.empty())
        reply.messages.add(skipped);
    const int handle = nextBaseline++;
    baselines[handle] = std::make_unique<Baseline>(std::move(*baseline));
    return handle;
}

EMSCRIPTEN_KEEPALIVE void sq_baseline_free(int handle) { baselines.erase(handle); }

// Each of `count` sets (rows as sq_baseline_new takes them) against the baseline: the reply's
// numbers hold per set the count of baseline sets, the overall value, the 18 percentiles and the
// 18 z-scores (NaN for none); its outputs, as `flags` ask, the scorer's JSON members or CSV
// columns of the comparison. kSequenceRefused for the first set whose N and k the baseline has
// no set of (NoBaselineLineText, naming the baseline `name`).
EMSCRIPTEN_KEEPALIVE int sq_compare(int handle, const double* rows, int count, const char* name,
                                    int nameLength, int flags) {
    const Baseline& baseline = *baselines.at(handle);
    const std::string baselineName(name, static_cast<std::size_t>(nameLength));
    reply.clear();
    for (int r = 0; r < count; ++r) {
        const ComparedRow row = ReadComparedRow(rows + r * kComparedRowWidth);
        const std::optional<BaselineComparison> comparison =
            baseline.compare(row.responseCount, row.alternativeCount, row.values);
        if (!comparison)
            return Refused(
                kSequenceRefused,
                NoBaselineLineText(row.responseCount, row.alternativeCount, baselineName), r);
        reply.numbers.push_back(comparison->count);
        reply.numbers.push_back(comparison->overallPercent);
        for (double p : comparison->percentile) reply.numbers.push_back(p);
        for (const auto& z : comparison->zScore) reply.numbers.push_back(z.value_or(kNaN));
        if (flags & kJson)
            reply.outputs.add(BaselineJsonMembers(*comparison));
        else if (flags & kCsv)
            reply.outputs.add(BaselineCsvColumns(*comparison));
    }
    return kDone;
}

// One compared score's values in the baseline sets of N and k (score in ComparedScores()
// order): the reply's numbers hold the count, mean and deviation, then the histogram of the
// values with `marked` inside it (HistogramOf: first, width, marked point, label start, label
// decimals, the bin count and the counts), then the values in ascending order. kNone when the
// baseline has no set of that N and k.
EMSCRIPTEN_KEEPALIVE int sq_distribution(int handle, int responseCount, int alternativeCount,
                                         int score, double marked) {
    const Baseline& baseline = *baselines.at(handle);
    reply.clear();
    const ScoreDistribution* distribution =
        baseline.distribution(responseCount, alternativeCount, score);
    if (!distribution) return kNone;
    reply.numbers = {static_cast<double>(distribution->count()), distribution->mean,
                     distribution->deviation};
    const Histogram histogram = HistogramOf(*distribution, marked);
    reply.numbers.insert(reply.numbers.end(),
                         {histogram.first, histogram.width, histogram.markedPoint,
                          histogram.labelStart, static_cast<double>(histogram.labelDecimals),
                          static_cast<double>(histogram.counts.size())});
    reply.numbers.insert(reply.numbers.end(), histogram.counts.begin(), histogram.counts.end());
    reply.numbers.insert(reply.numbers.end(), distribution->sorted.begin(),
                         distribution->sorted.end());
    return kDone;
}

// A response set file (kind 0) or an alternatives file (kind 1) as the program reads it
// (ReadItemFile: any line ends, UTF-16 with its byte order mark, the separators): the file's
// bytes are put under its name in the module's own memory file system and read from there. The
// reply's outputs hold the items; kSequenceRefused for a file that a door cannot take whole
// (ItemFileRefusal), its text after the name unless it names the file itself (reply index 1).
EMSCRIPTEN_KEEPALIVE int sq_read_item_file(const char* name, int nameLength, const char* bytes,
                                           std::uint32_t size, int kind) {
    std::string path(name, static_cast<std::size_t>(nameLength));
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) path.erase(0, slash + 1);
    if (path.empty() || path == "." || path == "..") path = "file";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes, 1, size, file);
        std::fclose(file);
    }
    const ItemFileKind itemKind = kind == 0 ? ItemFileKind::Responses : ItemFileKind::Alternatives;
    const ItemFileContents contents =
        ReadItemFile(path, kind == 0 ? kMaxSampleSize : kMaxAlternatives);
    std::remove(path.c_str());
    if (auto refusal = ItemFileRefusal(path, contents, itemKind)) {
        const int names = refusal->namesFile ? 1 : 0;
        Refused(kSequenceRefused, refusal->namesFile ? refusal->text : path + ": " + refusal->text,
                names);
        return kSequenceRefused;
    }
    reply.clear();
    for (const std::string& item : contents.items) reply.outputs.add(item);
    return kDone;
}

}  // extern "C"

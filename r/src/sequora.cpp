// The R door: R vectors in, the engine's front-door functions, R vectors out. Nothing here
// computes a score: every value is the engine's, converted (a 32-bit score widened to double,
// which is exact). Refusals come back as values (the set's position and the program's text) so
// that the R side raises them as conditions with the sequence's id.

#include <cpp11.hpp>
#include <cpp11/declarations.hpp>

#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/Analysis.h"
#include "api/Baseline.h"
#include "api/Requests.h"
#include "api/ScoreCatalogue.h"
#include "api/ScoreColumns.h"
#include "api/ScoreStream.h"
#include "api/Scoring.h"
#include "core/NumberText.h"
#include "files/ItemFile.h"
#include "files/ResultsLine.h"
#include "generation/NumericSeries.h"

using namespace sequora;

namespace {

std::vector<std::string> texts(SEXP strings) {
    const cpp11::strings in(strings);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(in.size()));
    for (R_xlen_t i = 0; i < in.size(); ++i) out.emplace_back(CHAR(STRING_ELT(strings, i)));
    return out;
}

SEXP text(const std::string& value) {
    return Rf_mkCharLenCE(value.data(), static_cast<int>(value.size()), CE_UTF8);
}

cpp11::writable::strings textVector(const std::vector<std::string>& values) {
    cpp11::writable::strings out(static_cast<R_xlen_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        SET_STRING_ELT(out, static_cast<R_xlen_t>(i), text(values[i]));
    return out;
}

template <std::size_t Count>
cpp11::writable::strings textVector(const std::array<std::string, Count>& values) {
    return textVector(std::vector<std::string>(values.begin(), values.end()));
}

// A refusal for the R side: the set (from 1; 0 for the alternatives), the position of the
// response at fault (0 for none), whether it is a code that stands for no alternative, and the
// engine's text.
cpp11::writable::list refusal(int set, const Refusal& refused, bool notACode = false) {
    using namespace cpp11::literals;
    return cpp11::writable::list({"refused"_nm = set + 1, "message"_nm = refused.text,
                                  "position"_nm = refused.position, "not_a_code"_nm = notACode});
}

// The vector results of the scored set, with the same ranges as the scorer's JSON.
cpp11::writable::list details(const SharedState& state) {
    using namespace cpp11::literals;
    const MeasureResults& r = state.Results;
    const int k = state.AlternativeCount;
    auto counts = [](const std::vector<std::int16_t>& list, int from, int to) {
        cpp11::writable::integers out(static_cast<R_xlen_t>(std::max(to - from + 1, 0)));
        for (int i = from; i <= to; ++i) out[i - from] = list[static_cast<std::size_t>(i)];
        return out;
    };
    auto reals = [](const std::vector<float>& list, int from, int to) {
        cpp11::writable::doubles out(static_cast<R_xlen_t>(std::max(to - from + 1, 0)));
        for (int i = from; i <= to; ++i) out[i - from] = list[static_cast<std::size_t>(i)];
        return out;
    };
    const int pairs = r.PreferredPairCount;
    cpp11::writable::integers pairFirst(pairs), pairSecond(pairs), pairCount(pairs);
    for (int i = 1; i <= pairs; ++i) {
        pairFirst[i - 1] = r.PreferredPairs[i].first;
        pairSecond[i - 1] = r.PreferredPairs[i].second;
        pairCount[i - 1] = r.PreferredPairs[i].count;
    }
    const int triplets = r.PreferredTripletCount;
    cpp11::writable::integers tFirst(triplets), tSecond(triplets), tThird(triplets),
        tCount(triplets);
    for (int i = 1; i <= triplets; ++i) {
        tFirst[i - 1] = r.PreferredTriplets[i].first;
        tSecond[i - 1] = r.PreferredTriplets[i].second;
        tThird[i - 1] = r.PreferredTriplets[i].third;
        tCount[i - 1] = r.PreferredTriplets[i].count;
    }
    return cpp11::writable::list({
        "frequencies"_nm = counts(r.ResponseFrequencies, 1, k),
        "differences"_nm = counts(r.DifferenceCounts, 1, 2 * k - 1),
        "repetition_distances"_nm = counts(r.RepetitionDistanceCounts, 1, r.MaxRepetitionDistance),
        "repetition_gap_modes"_nm = reals(r.RepetitionGapModes, 1, r.RepetitionGapModeCount),
        "phases_observed"_nm = counts(r.ObservedPhaseCounts, 1, r.LongestPhase),
        "phases_expected"_nm = reals(r.ExpectedPhaseCounts, 1, r.LongestPhase),
        "pairs"_nm = cpp11::writable::list({pairFirst, pairSecond, pairCount}),
        "triplets"_nm = cpp11::writable::list({tFirst, tSecond, tThird, tCount}),
    });
}

// The alternatives' R strings, each to its alternative's number. A response is nearly always the
// very string of its alternative in R's cache of strings, and found here by its address alone;
// any other (a copy of the same text in another encoding's string, an empty or an invalid
// response) sends its set to the engine's coding of the texts, which compares the bytes. Kept
// only for alternatives without equal texts, as there the engine takes the last of them.
class StringCodes {
public:
    explicit StringCodes(SEXP alternatives) {
        for (R_xlen_t i = 0; i < Rf_xlength(alternatives); ++i) {
            SEXP text = STRING_ELT(alternatives, i);
            if (LENGTH(text) == 0) continue;  // an empty response is the engine's gap check
            std::size_t at = slot(text);
            while (m_keys[at] != nullptr && m_keys[at] != text) at = (at + 1) % kSlots;
            m_keys[at] = text;
            m_codes[at] = static_cast<std::int16_t>(i + 1);
        }
    }
    // The alternatives' numbers of the responses of `set` into `codes`; false unless every
    // response is the string of an alternative (and there are 1 to 1000 of them).
    bool code(SEXP set, std::vector<std::int16_t>& codes) const {
        const R_xlen_t count = Rf_xlength(set);
        if (count < 1 || count > kMaxSampleSize) return false;
        codes.resize(static_cast<std::size_t>(count));
        for (R_xlen_t j = 0; j < count; ++j)
            if ((codes[static_cast<std::size_t>(j)] = find(STRING_ELT(set, j))) == 0) return false;
        return true;
    }

private:
    std::int16_t find(SEXP text) const {
        for (std::size_t at = slot(text); m_keys[at] != nullptr; at = (at + 1) % kSlots)
            if (m_keys[at] == text) return m_codes[at];
        return 0;
    }
    static constexpr std::size_t kSlots = 512;  // over three times the 150 alternatives
    static std::size_t slot(SEXP text) {
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text));
        return static_cast<std::size_t>(((address >> 3) * 0x9E3779B97F4A7C15ull) >> 55);
    }
    std::array<SEXP, kSlots> m_keys{};
    std::array<std::int16_t, kSlots> m_codes{};
};

}  // namespace

// Scores every set of `sets` (each a character vector of responses, coded by the engine, or an
// integer vector of alternative numbers, 0 for a response that matched none) against the
// alternatives. Gives list(refused, message) for the first set the engine refuses, else the
// columns (N, k, the single scores, the extended indices when asked) or, with `wantDetails`,
// one list of vector results per set.
extern "C" SEXP sequora_score(SEXP sets, SEXP alternatives, SEXP byAddress, SEXP wantExtended,
                              SEXP wantRegularity, SEXP wantDetails) {
    BEGIN_CPP11
    using namespace cpp11::literals;
    const cpp11::list in(sets);
    const bool extended = cpp11::as_cpp<bool>(wantExtended);
    const bool withDetails = cpp11::as_cpp<bool>(wantDetails);
    const RegularityIndexWanted regularity = cpp11::as_cpp<bool>(wantRegularity)
                                                 ? RegularityIndexWanted::Yes
                                                 : RegularityIndexWanted::No;
    const std::vector<std::string> alternativeTexts = texts(alternatives);
    if (auto refused = CheckAlternatives(alternativeTexts)) return refusal(-1, *refused);
    const R_xlen_t n = in.size();
    CalculationScope scope;
    scope.preferredLists = withDetails;

    cpp11::writable::list perSet(withDetails ? n : 0);
    cpp11::writable::integers responseCounts(n);
    // The doors' columns after N and k (the score catalogue's), filled row by row from DoorRow.
    const std::vector<std::string> doorNames = DoorColumnNames(extended);
    const std::size_t scoreColumns = withDetails ? 0 : doorNames.size() - 2;
    std::vector<cpp11::writable::doubles> scores;
    // Room for every column first: a writable vector copied when its list grows would be a
    // new R vector, and the pointers into the old one would write nowhere.
    scores.reserve(scoreColumns);
    for (std::size_t c = 0; c < scoreColumns; ++c) scores.emplace_back(n);
    std::vector<double*> score;
    for (auto& column : scores) score.push_back(REAL(column));
    const std::optional<StringCodes> strings =
        cpp11::as_cpp<bool>(byAddress) ? std::optional<StringCodes>(alternatives) : std::nullopt;
    std::vector<std::string_view> views;
    std::vector<std::int16_t> codes;

    std::vector<bool> seen(alternativeTexts.size() + 1);  // the alternatives that occurred
    // The engine's ordered scoring on this thread, which alone may touch R's objects.
    struct Set {
        R_xlen_t index = -1;
        bool byCodes = false;  // the set's own numbers, coded by match() on the R side
    };
    std::optional<cpp11::writable::list> refused;
    ScoreSteps<Set> steps;
    steps.prepare = [&](Set& set) { return ++set.index < n; };
    steps.score = [&](SequenceScorer& scorer, Set& at) -> std::optional<Refusal> {
        SEXP set = VECTOR_ELT(in, at.index);
        const R_xlen_t count = Rf_xlength(set);
        at.byCodes = false;
        if (TYPEOF(set) == STRSXP && strings && strings->code(set, codes))
            return scorer.scoreCodes(codes.data(), static_cast<int>(count), scope);
        if (TYPEOF(set) == STRSXP) {
            // The texts in UTF-8, as the alternatives are: strings in another encoding are
            // translated for this set only.
            const void* translations = vmaxget();
            views.resize(static_cast<std::size_t>(count));
            for (R_xlen_t j = 0; j < count; ++j)
                views[static_cast<std::size_t>(j)] = Rf_translateCharUTF8(STRING_ELT(set, j));
            std::optional<Refusal> outcome = scorer.scoreTexts(views.data(), views.size(), scope);
            vmaxset(translations);
            return outcome;
        }
        // Codes of 1..k, and 0 for no alternative: the R side names the value.
        at.byCodes = true;
        if (count > kMaxSampleSize) return Refusal{TooManyResponsesText(), 0};
        codes.resize(static_cast<std::size_t>(count));
        const int* from = INTEGER(set);
        for (R_xlen_t j = 0; j < count; ++j)
            codes[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(from[j]);
        return scorer.scoreCodes(codes.data(), static_cast<int>(count), scope);
    };
    // One worker: the sets are scored on this thread, so a scored set's values go straight into
    // its row of the columns.
    steps.score = [&, scoreSet = steps.score](SequenceScorer& scorer, Set& at) {
        std::optional<Refusal> outcome = scoreSet(scorer, at);
        if (outcome) return outcome;
        const R_xlen_t i = at.index;
        const SharedState& state = scorer.state();
        responseCounts[i] = state.ResponseCount;
        for (int a = 1; a <= state.AlternativeCount; ++a)
            if (state.Results.ResponseFrequencies[static_cast<std::size_t>(a)] > 0) seen[a] = true;
        if (withDetails) {
            perSet[i] = details(state);
            return outcome;
        }
        std::optional<ExtendedIndices> indices;
        if (extended) indices = scorer.extended(regularity);
        const std::vector<double> row = DoorRow(state, indices ? &*indices : nullptr);
        for (std::size_t c = 0; c < scoreColumns; ++c)
            score[c][i] = std::isnan(row[c + 2]) ? NA_REAL : row[c + 2];
        return outcome;
    };
    steps.finish = [&](Set& at, const std::optional<Refusal>& outcome) {
        const R_xlen_t i = at.index;
        if (outcome) {
            refused = refusal(static_cast<int>(i), *outcome, at.byCodes && outcome->position > 0);
            return false;
        }
        // Ctrl+C ends a long call between two sets.
        if ((i + 1) % 64 == 0) cpp11::check_user_interrupt();
        return true;
    };
    ScoreInOrder(alternativeTexts, SequenceScorer::Rule::Door, 1, steps);
    if (refused) return *refused;
    // The engine's warnings about the alternatives, for the R side to give.
    std::vector<std::string> notes;
    {
        long long responses = 0;
        for (R_xlen_t i = 0; i < n; ++i) responses += responseCounts[i];
        std::vector<bool> used(alternativeTexts.size() + 1);
        for (std::size_t a = 1; a < used.size(); ++a) used[a] = seen[a];
        if (auto text = UnusedAlternativesWarning(alternativeTexts, used, responses))
            notes.push_back(*text);
        if (auto text = FileSplitsAlternativesWarning(alternativeTexts)) notes.push_back(*text);
    }
    if (withDetails)
        return cpp11::writable::list(
            {"N"_nm = responseCounts, "details"_nm = perSet, "warnings"_nm = textVector(notes)});

    // N, then the columns after k (the R side adds k), a flag as a logical vector.
    cpp11::writable::list columns;
    cpp11::writable::strings names;
    columns.push_back(responseCounts);
    names.push_back("N");
    for (std::size_t c = 0; c < scoreColumns; ++c) {
        const std::string& name = doorNames[c + 2];
        if (FindScore(name)->kind == ScoreKind::Flag) {
            cpp11::writable::logicals flags(n);
            for (R_xlen_t i = 0; i < n; ++i)
                flags[i] = scores[c][i] != 0 ? cpp11::r_bool(true) : cpp11::r_bool(false);
            columns.push_back(flags);
        } else {
            columns.push_back(scores[c]);
        }
        names.push_back(name);
    }
    columns.names() = names;
    columns.attr("warnings") = textVector(notes);
    return columns;
    END_CPP11
}

// The alternatives' numeric series with the window's checks: the items, or the refusal's text.
extern "C" SEXP sequora_numeric_series(SEXP from, SEXP to) {
    BEGIN_CPP11
    const NumericSeries series =
        MakeNumericSeries(CHAR(STRING_ELT(from, 0)), CHAR(STRING_ELT(to, 0)));
    if (!series.ok) cpp11::stop("%s", series.refusal.text.c_str());
    return textVector(series.values);
    END_CPP11
}

// `iterations` sets of `size` alternative numbers over the alternatives, as the scorer's
// --random run draws them, after the checks every door makes of the request (numbers given as
// doubles, so that a count beyond R's integers is named as it was given).
extern "C" SEXP sequora_random_sets(SEXP alternatives, SEXP size, SEXP iterations, SEXP seed) {
    BEGIN_CPP11
    const std::vector<std::string> items = texts(alternatives);
    if (auto refused = CheckAlternatives(items)) cpp11::stop("%s", refused->text.c_str());
    const long long n = RequestNumber(REAL(size)[0]);
    const long long sets = RequestNumber(REAL(iterations)[0]);
    if (auto refused = CheckRandomRequest(n, sets)) cpp11::stop("%s", refused->text.c_str());
    std::optional<std::uint64_t> fromSeed;
    if (!Rf_isNull(seed)) {
        SeedReading reading = ReadSeed(CHAR(STRING_ELT(seed, 0)));
        if (!reading.seed) cpp11::stop("%s", reading.refusal.c_str());
        fromSeed = reading.seed;
    }
    // Set after set from the stream of RandomSets' sets, so that a long call reacts to Ctrl+C
    // between two sets (and a list of two billion sets is never asked for at once).
    RandomSetStream stream(static_cast<int>(items.size()), static_cast<int>(n), fromSeed);
    cpp11::writable::list out;
    out.reserve(static_cast<R_xlen_t>(std::min<long long>(sets, 1 << 16)));
    for (long long s = 0; s < sets; ++s) {
        const std::vector<std::int16_t>& drawn = stream.next();
        cpp11::writable::integers codes(static_cast<R_xlen_t>(drawn.size()));
        for (std::size_t j = 0; j < drawn.size(); ++j) codes[static_cast<R_xlen_t>(j)] = drawn[j];
        out.push_back(codes);
        if ((s + 1) % 256 == 0) cpp11::check_user_interrupt();
    }
    return out;
    END_CPP11
}

namespace {

// Sets given as the columns of rng_scores' table (DoorColumnNames(TRUE), NA where a table has
// none), as the engine's stored sets.
std::vector<StoredSet> storedSets(SEXP columns, bool extended) {
    const cpp11::list in(columns);
    const std::size_t width = DoorColumnNames(true).size();
    if (static_cast<std::size_t>(in.size()) != width) cpp11::stop("the scores' columns do not fit");
    const R_xlen_t count = in.size() ? Rf_xlength(VECTOR_ELT(in, 0)) : 0;
    std::vector<StoredSet> sets(static_cast<std::size_t>(count));
    std::vector<double> row(width);
    for (R_xlen_t i = 0; i < count; ++i) {
        for (std::size_t c = 0; c < width; ++c) row[c] = REAL(VECTOR_ELT(in, c))[i];
        sets[static_cast<std::size_t>(i)] = StoredSetOfRow(row.data(), extended);
    }
    return sets;
}

// An interrupt asked for with Ctrl+C, taken without leaving the calling C++ frame: R's check
// jumps, here to the end of R_ToplevelExec.
void checkInterrupt(void*) { R_CheckUserInterrupt(); }
bool interruptAsked() { return R_ToplevelExec(checkInterrupt, nullptr) == FALSE; }

struct Progress {
    SEXP call;
    int done;
};
void tellProgress(void* data) {
    Progress* progress = static_cast<Progress*>(data);
    SETCADR(progress->call, Rf_ScalarInteger(progress->done));
    Rf_eval(progress->call, R_GlobalEnv);
}

}  // namespace

// The sets of DrawBaseline's draw (those of sequora_random_sets with the same seed) scored into
// the columns sequora_score gives, on `workers` threads. `progress` (an R function or NULL) is
// called with the sets drawn so far about ten times a second; Ctrl+C ends the draw within that
// time (the threads stopped), as does an error of `progress`: then `interrupted` is TRUE.
extern "C" SEXP sequora_draw_rows(SEXP alternatives, SEXP size, SEXP iterations, SEXP seed,
                                  SEXP wantExtended, SEXP workers, SEXP progress) {
    BEGIN_CPP11
    using namespace cpp11::literals;
    const std::vector<std::string> items = texts(alternatives);
    if (auto refused = CheckAlternatives(items)) cpp11::stop("%s", refused->text.c_str());
    const long long n = RequestNumber(REAL(size)[0]);
    const long long sets = RequestNumber(REAL(iterations)[0]);
    if (auto refused = CheckRandomRequest(n, sets)) cpp11::stop("%s", refused->text.c_str());
    const bool extended = cpp11::as_cpp<bool>(wantExtended);
    BaselineDrawRequest request;
    request.sets = static_cast<int>(sets);
    request.jobs = std::max(cpp11::as_cpp<int>(workers), 1);
    if (!Rf_isNull(seed)) {
        SeedReading reading = ReadSeed(CHAR(STRING_ELT(seed, 0)));
        if (!reading.seed) cpp11::stop("%s", reading.refusal.c_str());
        request.seed = reading.seed;
    }
    std::atomic<bool> stop{false};
    bool interrupted = false;
    cpp11::sexp call = Rf_isNull(progress) ? R_NilValue : Rf_lang2(progress, R_NilValue);
    const auto told = [&](int done) {
        if (interrupted) return;
        Progress tell{call, done};
        if (interruptAsked() ||
            (!Rf_isNull(progress) && R_ToplevelExec(tellProgress, &tell) == FALSE)) {
            interrupted = true;
            stop = true;
        }
    };
    const DrawnRows drawn =
        DrawBaselineRows(items, static_cast<int>(n), request, extended, 100, told, stop);
    if (drawn.refusal) cpp11::stop("%s", drawn.refusal->text.c_str());
    // N, then the columns after k (the R side adds k), a flag as a logical vector.
    const std::vector<std::string> names = DoorColumnNames(extended);
    const std::size_t width = names.size();
    const R_xlen_t count = interrupted ? 0 : drawn.setsScored;
    cpp11::writable::list columns;
    cpp11::writable::strings columnNames;
    cpp11::writable::integers responseCounts(count);
    for (R_xlen_t i = 0; i < count; ++i)
        responseCounts[i] = static_cast<int>(drawn.rows[static_cast<std::size_t>(i) * width]);
    columns.push_back(responseCounts);
    columnNames.push_back("N");
    for (std::size_t c = 2; c < width; ++c) {
        const auto value = [&](R_xlen_t i) {
            return drawn.rows[static_cast<std::size_t>(i) * width + c];
        };
        if (FindScore(names[c])->kind == ScoreKind::Flag) {
            cpp11::writable::logicals flags(count);
            for (R_xlen_t i = 0; i < count; ++i)
                flags[i] = value(i) != 0 ? cpp11::r_bool(true) : cpp11::r_bool(false);
            columns.push_back(flags);
        } else {
            cpp11::writable::doubles column(count);
            for (R_xlen_t i = 0; i < count; ++i)
                column[i] = std::isnan(value(i)) ? NA_REAL : value(i);
            columns.push_back(column);
        }
        columnNames.push_back(names[c]);
    }
    columns.names() = columnNames;
    return cpp11::writable::list({"columns"_nm = columns, "interrupted"_nm = interrupted});
    END_CPP11
}

// The comparison of the sets (rng_scores' columns, see storedSets) with a baseline of such sets
// or of the results file `file`, read as --baseline reads it: the columns of
// StoredComparisonColumnNames, the warning of the baseline (skipped lines, sets left out), the
// sets without baseline sets of their N and k (from 1) and the baseline's name.
extern "C" SEXP sequora_compare(SEXP columns, SEXP extended, SEXP baseColumns, SEXP baseExtended,
                                SEXP file) {
    BEGIN_CPP11
    using namespace cpp11::literals;
    std::optional<StoredBaseline> baseline;
    std::string name = "the baseline";
    std::string note;
    if (!Rf_isNull(file)) {
        name = CHAR(STRING_ELT(file, 0));
        std::string error;
        FileError failure;
        std::optional<Baseline> read = Baseline::Read(name, error, 1, &failure);
        if (!read) cpp11::stop("%s", FileErrorText(name, failure).c_str());
        note = SkippedLinesText(*read, name);
        baseline.emplace(std::move(*read));
    } else {
        const bool withExtended = cpp11::as_cpp<bool>(baseExtended);
        baseline.emplace(storedSets(baseColumns, withExtended), withExtended);
        note = SetsLeftOutText(baseline->scores(), name);
    }
    const bool setExtended = cpp11::as_cpp<bool>(extended);
    const std::vector<StoredSet> sets = storedSets(columns, setExtended);
    const bool withExtended = setExtended && baseline->extended();
    const std::vector<std::string> names = StoredComparisonColumnNames(withExtended);
    const R_xlen_t count = static_cast<R_xlen_t>(sets.size());
    cpp11::writable::integers used(count);
    std::vector<cpp11::writable::doubles> out;
    out.reserve(names.size());  // never copied: REAL() of each stays valid
    for (std::size_t c = 1; c < names.size(); ++c) out.emplace_back(count);
    cpp11::writable::integers without;
    for (R_xlen_t i = 0; i < count; ++i) {
        const auto table = baseline->compare(sets[static_cast<std::size_t>(i)]);
        if (!table) without.push_back(static_cast<int>(i + 1));
        const std::vector<double> row = StoredComparisonRow(table, withExtended);
        used[i] = static_cast<int>(row[0]);
        for (std::size_t c = 1; c < row.size(); ++c)
            REAL(out[c - 1])[i] = std::isnan(row[c]) ? NA_REAL : row[c];
    }
    cpp11::writable::list result;
    result.push_back(used);
    for (auto& column : out) result.push_back(column);
    result.names() = textVector(names);
    return cpp11::writable::list(
        {"columns"_nm = result, "warning"_nm = note, "without"_nm = without, "name"_nm = name});
    END_CPP11
}

// The one warning about the sets without baseline sets of their N and k.
extern "C" SEXP sequora_no_baseline_text(SEXP count, SEXP first, SEXP n, SEXP k, SEXP name) {
    BEGIN_CPP11
    return textVector(std::vector<std::string>{NoBaselineSetsText(
        cpp11::as_cpp<int>(count), CHAR(STRING_ELT(first, 0)), cpp11::as_cpp<int>(n),
        cpp11::as_cpp<int>(k), CHAR(STRING_ELT(name, 0)))});
    END_CPP11
}

// The names of the compared scores, in their order.
extern "C" SEXP sequora_compared_names() {
    BEGIN_CPP11
    std::vector<std::string> names;
    for (const ComparedScore& score : ComparedScores()) names.push_back(score.csvName);
    return textVector(names);
    END_CPP11
}

// A results file read back: its lines of k alternatives as columns named by ResultsFieldNames,
// with the count of the lines skipped.
extern "C" SEXP sequora_read_results(SEXP path, SEXP alternativeCount) {
    BEGIN_CPP11
    using namespace cpp11::literals;
    const std::string file = CHAR(STRING_ELT(path, 0));
    const int k = cpp11::as_cpp<int>(alternativeCount);
    const ResultsFileRecords read = ReadResultsFile(file, k);
    if (read.error) cpp11::stop("%s", FileErrorText(file, *read.error).c_str());
    const std::vector<std::string> names = ResultsFieldNames(k);
    const R_xlen_t lines = static_cast<R_xlen_t>(read.records.size());
    cpp11::writable::list columns(static_cast<R_xlen_t>(names.size()));
    for (std::size_t f = 0; f < names.size(); ++f) {
        cpp11::writable::doubles column(lines);
        for (R_xlen_t i = 0; i < lines; ++i)
            column[i] = read.records[static_cast<std::size_t>(i)].fields[f];
        columns[static_cast<R_xlen_t>(f)] = column;
    }
    columns.names() = textVector(names);
    return cpp11::writable::list(
        {"columns"_nm = columns, "skipped"_nm = static_cast<double>(read.skippedLines),
         "warning"_nm = SkippedResultsLinesText(file, read.skippedLines, k),
         "unread"_nm = UnreadFieldsText(file, read)});
    END_CPP11
}

// The items of a response set file as the program's Open command takes them: the items and the
// message of a truncated or refused read.
extern "C" SEXP sequora_read_items(SEXP path) {
    BEGIN_CPP11
    using namespace cpp11::literals;
    const std::string file = CHAR(STRING_ELT(path, 0));
    const ItemFileContents read = ReadItemFile(file, kMaxSampleSize);
    const char* outcome = read.outcome == ReadOutcome::Complete    ? "complete"
                          : read.outcome == ReadOutcome::Truncated ? "truncated"
                                                                   : "refused";
    const std::optional<FileRefusal> refused = ItemFileRefusal(file, read, ItemFileKind::Responses);
    return cpp11::writable::list({"items"_nm = textVector(read.items), "outcome"_nm = outcome,
                                  "message"_nm = read.outcome == ReadOutcome::Truncated
                                                     ? FirstItemsOnlyText(kMaxSampleSize)
                                                 : refused ? refused->text
                                                           : std::string(),
                                  "names_file"_nm = refused && refused->namesFile});
    END_CPP11
}

// The shortest texts of values as 32-bit floats (float = TRUE) or as doubles, as the scorer's
// JSON writes them: the package's tests compare the two doors' values through them.
extern "C" SEXP sequora_shortest_text(SEXP values, SEXP asFloat) {
    BEGIN_CPP11
    const cpp11::doubles in(values);
    const bool single = cpp11::as_cpp<bool>(asFloat);
    std::vector<std::string> out;
    for (double value : in)
        out.push_back(ISNAN(value) ? "NA"
                      : single     ? ShortestFloatText(static_cast<float>(value))
                                   : ShortestDoubleText(value));
    return textVector(out);
    END_CPP11
}

// The warning about the sequences not scored for a missing response.
extern "C" SEXP sequora_missing_text(SEXP count, SEXP sequence, SEXP position) {
    BEGIN_CPP11
    return textVector(std::vector<std::string>{MissingResponsesText(
        cpp11::as_cpp<int>(count), CHAR(STRING_ELT(sequence, 0)), cpp11::as_cpp<int>(position))});
    END_CPP11
}

// The columns of rng_scores after `id`, as the score catalogue names them (the Python door's too).
extern "C" SEXP sequora_door_columns(SEXP extended) {
    BEGIN_CPP11
    return textVector(DoorColumnNames(cpp11::as_cpp<bool>(extended)));
    END_CPP11
}

// The score catalogue as its tab-separated text, for score_catalogue().
extern "C" SEXP sequora_catalogue() {
    BEGIN_CPP11
    return textVector(std::vector<std::string>{CatalogueTsv()});
    END_CPP11
}

// The text of response `position` whose value `value` (as R writes it) is no alternative.
extern "C" SEXP sequora_not_an_alternative(SEXP position, SEXP value) {
    BEGIN_CPP11
    return textVector(std::vector<std::string>{
        NotAnAlternativeText(cpp11::as_cpp<int>(position), CHAR(STRING_ELT(value, 0)))});
    END_CPP11
}

extern "C" {

static const R_CallMethodDef kCallMethods[] = {
    {"sequora_score", reinterpret_cast<DL_FUNC>(&sequora_score), 6},
    {"sequora_numeric_series", reinterpret_cast<DL_FUNC>(&sequora_numeric_series), 2},
    {"sequora_random_sets", reinterpret_cast<DL_FUNC>(&sequora_random_sets), 4},
    {"sequora_draw_rows", reinterpret_cast<DL_FUNC>(&sequora_draw_rows), 7},
    {"sequora_compare", reinterpret_cast<DL_FUNC>(&sequora_compare), 5},
    {"sequora_no_baseline_text", reinterpret_cast<DL_FUNC>(&sequora_no_baseline_text), 5},
    {"sequora_compared_names", reinterpret_cast<DL_FUNC>(&sequora_compared_names), 0},
    {"sequora_read_results", reinterpret_cast<DL_FUNC>(&sequora_read_results), 2},
    {"sequora_read_items", reinterpret_cast<DL_FUNC>(&sequora_read_items), 1},
    {"sequora_shortest_text", reinterpret_cast<DL_FUNC>(&sequora_shortest_text), 2},
    {"sequora_not_an_alternative", reinterpret_cast<DL_FUNC>(&sequora_not_an_alternative), 2},
    {"sequora_door_columns", reinterpret_cast<DL_FUNC>(&sequora_door_columns), 1},
    {"sequora_catalogue", reinterpret_cast<DL_FUNC>(&sequora_catalogue), 0},
    {"sequora_missing_text", reinterpret_cast<DL_FUNC>(&sequora_missing_text), 3},
    {nullptr, nullptr, 0}};

attribute_visible void R_init_sequora(DllInfo* dll) {
    R_registerRoutines(dll, nullptr, kCallMethods, nullptr, nullptr);
    R_useDynamicSymbols(dll, FALSE);
    R_forceSymbols(dll, TRUE);
}

}  // extern "C"

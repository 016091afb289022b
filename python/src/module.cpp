// The Python door of the engine: converts Python values into what api/ takes, reads response and
// results files with the engine's own readers (ReadItemFile, ReadResultsFile), and hands the
// engine's numbers back as Python objects and numpy arrays. It computes no score of its own: every
// number comes from SequenceScorer, SingleScoreValues, ExtendedColumnValues, the baseline or a
// results file read, so the module gives the scorer's bits. The package's Python layer
// (sequora/__init__.py) arranges these into Scores objects, DataFrames or lists of dicts.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/Analysis.h"
#include "api/Baseline.h"
#include "api/ExtendedOutput.h"
#include "api/Requests.h"
#include "api/ScoreCatalogue.h"
#include "api/ScoreColumns.h"
#include "api/ScoreStream.h"
#include "api/Scoring.h"
#include "files/ItemFile.h"
#include "files/ResultsLine.h"

namespace py = pybind11;

namespace sequora::python {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The texts of int items (responses and alternatives given as numbers), kept for the whole call:
// the engine matches texts, and an int stands for its decimal text as str() writes it.
class IntTexts {
public:
    std::string_view text(PyObject* item) {
        int overflow = 0;
        if (PyLong_CheckExact(item)) {
            // The common case, without a new reference.
            const long long value = PyLong_AsLongLongAndOverflow(item, &overflow);
            if (overflow == 0 && value >= 0 && value < kSmall) return small(value);
        }
        py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(item));
        if (!index) throw py::error_already_set();
        const long long value = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
        if (overflow == 0) {
            if (value >= 0 && value < kSmall) return small(value);
            auto [at, added] = m_texts.try_emplace(value);
            if (added) at->second = std::to_string(value);
            return at->second;
        }
        m_large.push_back(py::str(index).cast<std::string>());
        return m_large.back();
    }

    // From here on the ints of a sequence of nothing but ints may go straight to their codes:
    // the alternative whose text is the int's decimal text (one at most: the engine refuses
    // repeated alternatives before any sequence), 0 for none (not valid). Only for
    // alternatives whose int texts span at most 65,536 values; other alternatives keep the
    // texts.
    void codeAgainst(const std::vector<std::string>& alternatives) {
        m_codes.clear();
        std::vector<std::pair<long long, int>> ints;
        for (std::size_t i = 0; i < alternatives.size(); ++i) {
            const std::string& text = alternatives[i];
            long long value = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            // Only the text str() writes: no sign but '-', no leading zero, nothing after.
            if (error == std::errc() && end == text.data() + text.size() &&
                std::to_string(value) == text)
                ints.emplace_back(value, static_cast<int>(i) + 1);
        }
        if (ints.empty()) return;
        const auto [low, high] =
            std::minmax_element(ints.begin(), ints.end(),
                                [](const auto& a, const auto& b) { return a.first < b.first; });
        if (high->first - low->first >= kCodeSpan) return;
        m_lowest = low->first;
        m_codes.assign(static_cast<std::size_t>(high->first - low->first) + 1, 0);
        for (const auto& [value, code] : ints)
            m_codes[static_cast<std::size_t>(value - m_lowest)] = static_cast<std::int16_t>(code);
    }

    // Appends the codes of items[0 .. count) to `out` and gives true when every item is an int
    // (not a bool, nor a subclass) of an alternative; else gives false and leaves `out` as it
    // was.
    bool codesOf(PyObject* const* items, std::size_t count, std::vector<std::int16_t>& out) const {
        if (m_codes.empty()) return false;
        const std::size_t at = out.size();
        out.resize(at + count);
        std::int16_t* to = out.data() + at;
        const auto span = static_cast<unsigned long long>(m_codes.size());
        for (std::size_t i = 0; i < count; ++i) {
            int overflow = 0;
            const bool isInt = PyLong_CheckExact(items[i]);
            const long long value = isInt ? PyLong_AsLongLongAndOverflow(items[i], &overflow) : 0;
            if (!isInt || overflow != 0) {
                out.resize(at);
                return false;
            }
            const auto offset =
                static_cast<unsigned long long>(value) - static_cast<unsigned long long>(m_lowest);
            to[i] = offset < span ? m_codes[offset] : 0;
            // An int that is no alternative: the sequence goes as texts, whose refusal names
            // the value.
            if (to[i] == 0) {
                out.resize(at);
                return false;
            }
        }
        return true;
    }

private:
    static constexpr long long kCodeSpan = 65536;
    std::vector<std::int16_t> m_codes;  // of the values m_lowest ..
    long long m_lowest = 0;

    std::string_view small(long long value) {
        std::string& text = m_small[static_cast<std::size_t>(value)];
        if (text.empty()) text = std::to_string(value);
        return text;
    }

    static constexpr long long kSmall = 1024;
    std::vector<std::string> m_small = std::vector<std::string>(kSmall);
    std::unordered_map<long long, std::string> m_texts;  // nodes: the texts do not move
    std::deque<std::string> m_large;
};

// A response or alternative that is neither a str nor an int.
struct WrongItem {
    std::size_t position = 0;  // 0-based
    std::string typeName;
};

// The UTF-8 text of a str item (the str keeps it as long as it lives), or an int's text. Gives
// nothing for any other type (a bool is no int here: True is no response).
std::optional<std::string_view> ItemText(PyObject* item, IntTexts& ints) {
    if (PyUnicode_Check(item)) {
        Py_ssize_t size = 0;
        const char* data = PyUnicode_AsUTF8AndSize(item, &size);
        if (!data) throw py::error_already_set();
        return std::string_view(data, static_cast<std::size_t>(size));
    }
    if (PyLong_CheckExact(item)) return ints.text(item);
    if (PyBool_Check(item) || PyFloat_Check(item) || !PyIndex_Check(item)) return std::nullopt;
    return ints.text(item);
}

std::string TypeNameOf(PyObject* item) { return Py_TYPE(item)->tp_name; }

std::vector<std::string> AlternativeTexts(const py::sequence& alternatives) {
    IntTexts ints;
    std::vector<std::string> texts;
    texts.reserve(alternatives.size());
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
        py::object item = alternatives[i];
        const std::optional<std::string_view> text = ItemText(item.ptr(), ints);
        if (!text)
            throw py::type_error("alternative " + std::to_string(i + 1) +
                                 " must be a str or an int, not " + TypeNameOf(item.ptr()));
        texts.emplace_back(*text);
    }
    return texts;
}

// A numpy array of integers: codes 1..k.
bool IsCodeArray(const py::handle& object) {
    if (!py::isinstance<py::array>(object)) return false;
    const char kind = py::reinterpret_borrow<py::array>(object).dtype().kind();
    return kind == 'i' || kind == 'u';
}

// One sequence as the scorer takes it. A code beyond 16 bits is no alternative's number: it is
// kept as 0, which the scorer reports as not valid at its position.
std::int16_t CodeOf(long long value) {
    return value >= 1 && value <= kMaxAlternatives ? static_cast<std::int16_t>(value) : 0;
}

using CodeArray = py::array_t<long long, py::array::c_style | py::array::forcecast>;

// The rows of a two-dimensional integer array as the caller's numpy array holds them, each
// converted to codes by the thread that scores it: converting the whole array to one integer
// type first would cost the calling thread, alone, about as much as all the workers' scoring of
// cheap sets (a set of 1000 int16 codes is 8000 bytes as long long, written and read again).
struct CodeRows {
    const char* data = nullptr;
    std::size_t stride = 0;  // bytes from one row to the next
    std::size_t length = 0;  // codes in a row
    void (*convert)(const char* row, std::size_t length, std::int16_t* codes) = nullptr;

    template <class T>
    static void Convert(const char* row, std::size_t length, std::int16_t* codes) {
        const T* values = reinterpret_cast<const T*>(row);
        // An unsigned value beyond long long's range becomes negative: no code either way.
        for (std::size_t i = 0; i < length; ++i)
            codes[i] = CodeOf(static_cast<long long>(values[i]));
    }

    // The converter for a C-contiguous array's element type, or nothing for another type.
    static decltype(convert) For(const py::array& array) {
        const char kind = array.dtype().kind();
        const py::ssize_t size = array.itemsize();
        if (kind == 'i') {
            if (size == 1) return Convert<std::int8_t>;
            if (size == 2) return Convert<std::int16_t>;
            if (size == 4) return Convert<std::int32_t>;
            if (size == 8) return Convert<std::int64_t>;
        } else if (kind == 'u') {
            if (size == 1) return Convert<std::uint8_t>;
            if (size == 2) return Convert<std::uint16_t>;
            if (size == 4) return Convert<std::uint32_t>;
            if (size == 8) return Convert<std::uint64_t>;
        }
        return nullptr;
    }

    const char* row(std::size_t r) const { return data + r * stride; }
};

// A missing response as Python and pandas write it: None, a float NaN (numpy's too), pandas.NA.
bool IsMissing(PyObject* item) {
    if (item == Py_None) return true;
    if (PyFloat_Check(item)) return std::isnan(PyFloat_AS_DOUBLE(item));
    const std::string type = Py_TYPE(item)->tp_name;
    return type == "NAType" || type == "NaTType";
}

// A batch of sequences converted while the GIL is held: texts copied into one buffer and codes
// into another, so that the batch holds no Python object and can be scored, and freed, on any
// thread without the GIL (and whatever another Python thread does to the caller's lists then).
struct Batch {
    struct Entry {
        bool codes = false;
        std::size_t offset = 0;  // into codes, or into ends (the entry's first text)
        std::size_t count = 0;
        int missingAt = 0;  // from 1: the first missing response (None, NaN); 0 for none
    };

    // The place (from 1) of the first missing response of a sequence of the batch, or 0.
    int missingAt(std::size_t e) const { return rows ? 0 : entries[e].missingAt; }
    std::size_t first = 0;  // the call's index of the batch's first sequence
    // Or rows first .. first + rowCount - 1 of a two-dimensional array of codes (row-major; the
    // call keeps the array), converted by the thread that scores them.
    const CodeRows* rows = nullptr;
    std::size_t rowFirst = 0;
    std::size_t rowCount = 0;
    std::vector<Entry> entries;
    std::string bytes;                // the texts one after another
    std::vector<std::uint32_t> ends;  // where each text ends in bytes
    std::vector<std::int16_t> codes;

    // Gives what is wrong with a sequence that is neither codes nor a sequence of str and int.
    // A numpy array is its responses as a list holds them (an int stands for its text, a float
    // with a whole value for that int), unless `asCodes` says it holds codes 1..k; so are a
    // list and a pandas Series of the same values, and score the same.
    std::optional<std::string> add(const py::handle& given, IntTexts& ints, bool asCodes) {
        Entry entry;
        py::object converted;  // the array's values as a list, kept while they are read
        py::handle sequence = given;
        if (py::isinstance<py::array>(given)) {
            const py::array array = py::reinterpret_borrow<py::array>(given);
            if (array.ndim() != 1)
                return "responses must be one sequence, not an array of " +
                       std::to_string(array.ndim()) +
                       " dimensions (score_many takes a sequence per row)";
            const char kind = array.dtype().kind();
            if (asCodes) {
                if (kind != 'i' && kind != 'u')
                    return "codes must be an array of integers, not of " +
                           py::str(array.dtype()).cast<std::string>();
                const CodeArray codeArray = CodeArray::ensure(array);
                addCodes(codeArray.unchecked<1>(), codeArray.size());
                return std::nullopt;
            }
            if (kind == 'f') {
                using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
                const Doubles values = Doubles::ensure(array);
                const auto read = values.unchecked<1>();
                for (py::ssize_t i = 0; i < values.size(); ++i) {
                    if (std::isnan(read(i))) {
                        entries.push_back(Entry{false, 0, 0, static_cast<int>(i) + 1});
                        return std::nullopt;
                    }
                    if (!(std::isfinite(read(i)) && read(i) == std::floor(read(i))))
                        return "response " + std::to_string(i + 1) +
                               " must be a whole number, not " +
                               py::str(py::float_(read(i))).cast<std::string>();
                }
                converted = array.attr("astype")("int64").attr("tolist")();
            } else {
                converted = array.attr("tolist")();
            }
            sequence = converted;
        }
        if (PyUnicode_Check(sequence.ptr()) || PyBytes_Check(sequence.ptr()))
            return "responses must be a sequence of responses, not one " +
                   TypeNameOf(sequence.ptr());
        py::object items = py::reinterpret_steal<py::object>(PySequence_Fast(sequence.ptr(), ""));
        if (!items) {
            PyErr_Clear();
            return "responses must be a sequence, not " + TypeNameOf(sequence.ptr());
        }
        if (asCodes) {
            // Codes 1..k given as ints (not bools); any other item is no code.
            const Py_ssize_t size = PySequence_Fast_GET_SIZE(items.ptr());
            PyObject** item = PySequence_Fast_ITEMS(items.ptr());
            entries.push_back(Entry{true, codes.size(), static_cast<std::size_t>(size)});
            for (Py_ssize_t i = 0; i < size; ++i) {
                int overflow = 0;
                // An int, or a numpy integer; a bool is no code.
                const bool isInt =
                    !PyBool_Check(item[i]) && !PyFloat_Check(item[i]) && PyIndex_Check(item[i]);
                long long value = 0;
                if (isInt) {
                    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(item[i]));
                    if (!index) throw py::error_already_set();
                    value = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
                }
                if (!isInt) {
                    codes.resize(entries.back().offset);
                    entries.pop_back();
                    if (IsMissing(item[i])) {
                        entries.push_back(Entry{false, 0, 0, static_cast<int>(i) + 1});
                        return std::nullopt;
                    }
                    return "response " + std::to_string(i + 1) + " must be an int code, not " +
                           TypeNameOf(item[i]);
                }
                codes.push_back(overflow != 0 ? std::int16_t{0} : CodeOf(value));
            }
            return std::nullopt;
        }
        const Py_ssize_t size = PySequence_Fast_GET_SIZE(items.ptr());
        PyObject** item = PySequence_Fast_ITEMS(items.ptr());
        const std::size_t codesAt = codes.size();
        if (ints.codesOf(item, static_cast<std::size_t>(size), codes)) {
            entries.push_back(Entry{true, codesAt, static_cast<std::size_t>(size)});
            return std::nullopt;
        }
        entry.offset = ends.size();
        entry.count = static_cast<std::size_t>(size);
        ends.reserve(ends.size() + entry.count);
        bytes.reserve(bytes.size() + 4 * entry.count);
        for (Py_ssize_t i = 0; i < size; ++i) {
            const std::optional<std::string_view> text = ItemText(item[i], ints);
            if (!text) {
                ends.resize(entry.offset);
                bytes.resize(entry.offset == 0 ? 0 : ends.back());
                if (IsMissing(item[i])) {
                    entries.push_back(Entry{false, 0, 0, static_cast<int>(i) + 1});
                    return std::nullopt;
                }
                return "response " + std::to_string(i + 1) + " must be a str or an int, not " +
                       TypeNameOf(item[i]);
            }
            bytes.append(*text);
            ends.push_back(static_cast<std::uint32_t>(bytes.size()));
        }
        entries.push_back(entry);
        return std::nullopt;
    }

    template <class Values>
    void addCodes(const Values& values, py::ssize_t count) {
        entries.push_back(Entry{true, codes.size(), static_cast<std::size_t>(count)});
        for (py::ssize_t i = 0; i < count; ++i) codes.push_back(CodeOf(values(i)));
    }

    void clear() {
        rows = nullptr;
        rowCount = 0;
        entries.clear();
        bytes.clear();
        ends.clear();
        codes.clear();
    }

    // The number of sequences in the batch.
    std::size_t size() const { return rows ? rowCount : entries.size(); }

    // Scores sequence `e` of the batch (no GIL needed).
    std::optional<Refusal> score(SequenceScorer& scorer, std::size_t e, CalculationScope scope,
                                 std::vector<std::string_view>& views,
                                 std::vector<std::int16_t>& rowCodes) const {
        if (rows) {
            rowCodes.resize(rows->length);
            rows->convert(rows->row(rowFirst + e), rows->length, rowCodes.data());
            return scorer.scoreCodes(rowCodes.data(), static_cast<int>(rows->length), scope);
        }
        const Entry& entry = entries[e];
        if (entry.codes)
            return scorer.scoreCodes(codes.data() + entry.offset, static_cast<int>(entry.count),
                                     scope);
        views.resize(entry.count);
        std::size_t at = entry.offset == 0 ? 0 : ends[entry.offset - 1];
        for (std::size_t i = 0; i < entry.count; ++i) {
            const std::size_t end = ends[entry.offset + i];
            views[i] = std::string_view(bytes.data() + at, end - at);
            at = end;
        }
        return scorer.scoreTexts(views.data(), entry.count, scope);
    }
};

py::tuple Tuple(const std::vector<std::int16_t>& list, int from, int to) {
    py::tuple out(static_cast<std::size_t>(std::max(0, to - from + 1)));
    for (int i = from; i <= to; ++i)
        out[static_cast<std::size_t>(i - from)] =
            py::int_(i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[i] : 0);
    return out;
}

py::tuple FloatTuple(const std::vector<float>& list, int from, int to) {
    py::tuple out(static_cast<std::size_t>(std::max(0, to - from + 1)));
    for (int i = from; i <= to; ++i)
        out[static_cast<std::size_t>(i - from)] = py::float_(static_cast<double>(list[i]));
    return out;
}

py::object Optional(const std::optional<double>& value) {
    return value ? py::object(py::float_(*value)) : py::object(py::none());
}

// The attributes of one Scores object: every single score by the results line's values, the
// vector results of MeasureResults, the extended indices (None without them).
py::dict ScoresOf(const SequenceScorer& scorer, bool extended, RegularityIndexWanted regularity) {
    const SharedState& state = scorer.state();
    const MeasureResults& r = state.Results;
    const int k = state.AlternativeCount;
    const std::vector<double> values = ResultsFieldValues(state);
    const std::vector<std::string> names = ResultsFieldNames(k);
    auto field = [&](const char* name) {
        const auto at = std::find(names.begin(), names.end(), name);
        return py::float_(values[static_cast<std::size_t>(at - names.begin())]);
    };
    py::dict d;
    d["n"] = state.ResponseCount;
    d["k"] = k;
    d["redundancy"] = field("R");
    d["rng"] = field("RNG");
    d["nsq"] = field("NSQ");
    d["rng2"] = field("RNG2");
    d["tpi"] = field("TPI");
    d["runs"] = field("Runs");
    // A coupon never completed is missing (the results line holds 0), with its flag.
    const bool couponComplete = r.CouponScore != 0;
    d["coupon"] = couponComplete ? field("Coupon") : py::float_(kNaN);
    d["coupon_complete"] = py::bool_(couponComplete);
    d["adjacency_ascending"] = field("AdjacencyAscending");
    d["adjacency_descending"] = field("AdjacencyDescending");
    d["adjacency_combined"] = field("AdjacencyCombined");
    d["repetition_gap_mean"] = field("RepetitionGapMean");
    d["repetition_gap_median"] = field("RepetitionGapMedian");
    d["repetition_gap_modes"] = FloatTuple(r.RepetitionGapModes, 1, r.RepetitionGapModeCount);
    py::tuple phi(kMaxPhiOrder - 1);
    for (int order = 2; order <= kMaxPhiOrder; ++order)
        phi[static_cast<std::size_t>(order - 2)] = field(("Phi" + std::to_string(order)).c_str());
    d["phi"] = phi;
    d["frequencies"] = Tuple(r.ResponseFrequencies, 1, k);
    d["differences"] = Tuple(r.DifferenceCounts, 1, 2 * k - 1);
    d["repetition_distances"] = Tuple(r.RepetitionDistanceCounts, 1, r.MaxRepetitionDistance);
    d["phases"] = Tuple(r.ObservedPhaseCounts, 1, r.LongestPhase);
    d["expected_phases"] = FloatTuple(r.ExpectedPhaseCounts, 1, r.LongestPhase);
    py::list pairs, triplets;
    for (int i = 1; i <= r.PreferredPairCount; ++i) {
        const PreferredPair& p = r.PreferredPairs[static_cast<std::size_t>(i)];
        pairs.append(py::make_tuple(p.first, p.second, p.count));
    }
    for (int i = 1; i <= r.PreferredTripletCount; ++i) {
        const PreferredTriplet& t = r.PreferredTriplets[static_cast<std::size_t>(i)];
        triplets.append(py::make_tuple(t.first, t.second, t.third, t.count));
    }
    d["preferred_pairs"] = pairs;  // as alternative numbers; the Python layer names them
    d["preferred_triplets"] = triplets;

    std::optional<ExtendedIndices> x;
    if (extended) x = scorer.extended(regularity);
    auto none = py::none();
    auto three = [&](const std::array<std::optional<double>, 3>& values) -> py::object {
        if (!x) return none;
        return py::make_tuple(Optional(values[0]), Optional(values[1]), Optional(values[2]));
    };
    d["digram_repetitions"] = x ? py::object(py::int_(x->DigramRepetitions)) : none;
    d["repetitions"] = x ? py::object(py::int_(x->Repetitions)) : none;
    d["series"] = x ? py::object(py::int_(x->Series)) : none;
    d["cluster_ratio"] = x ? py::object(py::float_(x->ClusterRatio)) : none;
    d["frequency_variance"] = x ? py::object(py::float_(x->FrequencyVariance)) : none;
    d["poker_score"] = x ? py::object(py::int_(x->PokerScore)) : none;
    d["autocorrelation"] = x ? three(x->Autocorrelation) : none;
    d["max_autocorrelation"] = x ? Optional(x->MaxAutocorrelation) : none;
    d["block_entropy"] = x ? three(x->BlockEntropy) : none;
    d["regularity_index"] = x ? Optional(x->RegularityIndex) : none;
    return d;
}

// A file the engine could not read: the OSError of the system's number (FileNotFoundError,
// PermissionError, ...) with the door's text, which names the path and the reason in words.
[[noreturn]] void RaiseFileError(const FileError& error, const std::string& path) {
    PyErr_SetObject(PyExc_OSError,
                    py::make_tuple(error.number, FileErrorText(path, error), path).ptr());
    throw py::error_already_set();
}

// The regularity index is quadratic in N: a caller may leave it out (its value is then empty).
RegularityIndexWanted Wanted(bool regularity) {
    return regularity ? RegularityIndexWanted::Yes : RegularityIndexWanted::No;
}

[[noreturn]] void RaiseRefusal(const std::optional<Refusal>& refusal) {
    throw py::value_error(refusal ? refusal->text : "the set was not scored");
}

// Which alternatives (1..k) the scored sequences held.
using Seen = std::bitset<kMaxAlternatives + 1>;

// The engine's warnings about the alternatives of a call (api/Requests.h), as a list of texts.
py::list DoorWarnings(const std::vector<std::string>& alternatives, const std::vector<bool>& used,
                      long long responses) {
    py::list out;
    if (auto text = UnusedAlternativesWarning(alternatives, used, responses)) out.append(*text);
    if (auto text = FileSplitsAlternativesWarning(alternatives)) out.append(*text);
    return out;
}

py::tuple Score(const py::object& responses, const py::sequence& alternatives, bool extended,
                bool regularity, bool asCodes) {
    const std::vector<std::string> alternativeTexts = AlternativeTexts(alternatives);
    SequenceScorer scorer(alternativeTexts);
    if (auto refusal = scorer.alternativesRefusal()) RaiseRefusal(refusal);
    IntTexts ints;
    ints.codeAgainst(alternativeTexts);
    Batch batch;
    if (std::optional<std::string> wrong = batch.add(responses, ints, asCodes))
        throw py::type_error(*wrong);
    // One sequence with a missing response cannot be left out as score_many leaves it out.
    if (const int at = batch.missingAt(0); at > 0)
        throw py::value_error(MissingResponsesText(1, "the sequence", at));
    std::optional<Refusal> refusal;
    {
        py::gil_scoped_release release;
        std::vector<std::string_view> views;
        std::vector<std::int16_t> rowCodes;
        refusal = batch.score(scorer, 0, CalculationScope{}, views, rowCodes);
    }
    if (refusal) RaiseRefusal(refusal);
    const SharedState& state = scorer.state();
    std::vector<bool> used(alternativeTexts.size() + 1);
    for (std::size_t a = 1; a < used.size(); ++a)
        used[a] = state.Results.ResponseFrequencies[a] > 0;
    return py::make_tuple(ScoresOf(scorer, extended, Wanted(regularity)),
                          DoorWarnings(alternativeTexts, used, state.ResponseCount));
}

// The GIL taken with a thread state of this thread for a scope.
class HeldGil {
public:
    explicit HeldGil(PyThreadState* state) { PyEval_RestoreThread(state); }
    ~HeldGil() { PyEval_SaveThread(); }
    HeldGil(const HeldGil&) = delete;
    HeldGil& operator=(const HeldGil&) = delete;
};

// score_many's numbers: a row per sequence of the doors' columns (N, k, the single scores and,
// with `extended`, the extended indices, NaN where one has no value), through the engine's
// ordered scoring (api/ScoreStream.h): its preparing thread converts each sequence holding the
// GIL for that sequence only, `workers` threads score them with a scorer each, and this thread
// writes the rows in their order without the GIL. Gives
// the matrix and nothing, or nothing and (index, kind, text) of the first sequence not scored:
// kind "type" for one that is no sequence of str and int, "value" for one the program refused.
py::tuple ScoreMany(const py::object& sequences, const py::sequence& alternatives, bool extended,
                    bool regularity, int workers, bool asCodes) {
    if (workers < 1) throw py::value_error("workers must be at least 1");
    const std::vector<std::string> alternativeTexts = AlternativeTexts(alternatives);
    {
        const SequenceScorer probe(alternativeTexts);
        if (auto refusal = probe.alternativesRefusal()) RaiseRefusal(refusal);
    }
    // Rows of a two-dimensional array of codes, or a sequence of sequences.
    // The array is kept (a C-contiguous copy of a strided one or of another element type) while
    // the workers read it.
    std::optional<py::array> rowArray;
    CodeRows codeRows;
    // A two-dimensional array of codes is read by the workers as it is; one of responses is a
    // sequence of its rows, each converted as any array of responses.
    if (asCodes && IsCodeArray(sequences) &&
        py::reinterpret_borrow<py::array>(sequences).ndim() == 2) {
        rowArray = py::reinterpret_borrow<py::array>(sequences);
        codeRows.convert = CodeRows::For(*rowArray);
        // Read as it is when the workers can read it directly: a native integer type, in rows
        // one after the other, aligned.
        const int flags = rowArray->flags();
        const bool readable = codeRows.convert && (flags & py::array::c_style) &&
                              (flags & py::detail::npy_api::NPY_ARRAY_ALIGNED_) &&
                              rowArray->dtype().attr("isnative").cast<bool>();
        if (!readable) {
            rowArray = CodeArray::ensure(sequences);
            codeRows.convert = CodeRows::Convert<long long>;
        }
        codeRows.data = static_cast<const char*>(rowArray->data());
        codeRows.length = static_cast<std::size_t>(rowArray->shape(1));
        codeRows.stride = codeRows.length * static_cast<std::size_t>(rowArray->itemsize());
    }
    const CodeRows* const rows = rowArray ? &codeRows : nullptr;
    const py::sequence list =
        rows ? py::sequence() : py::reinterpret_borrow<py::sequence>(sequences);
    const std::size_t count = rows ? static_cast<std::size_t>(rowArray->shape(0))
                                   : static_cast<std::size_t>(py::len(list));

    // The doors' columns (ScoreCatalogue): N, k, the single scores, the extended indices.
    const std::size_t columns = DoorColumnNames(extended).size();
    // Column-major: each column is one contiguous array, as a DataFrame keeps it.
    py::array_t<double, py::array::f_style> matrix({count, columns});
    double* const cells = matrix.mutable_data();

    const int threads = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(workers), std::max<std::size_t>(count, 1)));

    std::size_t next = 0;  // the preparing thread's next sequence
    IntTexts ints;         // the preparing thread's
    ints.codeAgainst(alternativeTexts);
    std::optional<std::pair<std::size_t, std::string>> wrong;
    std::optional<std::pair<std::size_t, std::string>> refused;
    std::exception_ptr error;
    std::mutex errorMutex;
    auto keep = [&](std::exception_ptr thrown) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (!error) error = std::move(thrown);
    };
    // Rows finished but not yet written: a batch of them is written column by column.
    std::vector<double> staged(static_cast<std::size_t>(kOrderedBatch) * columns);
    std::size_t stagedFirst = 0, stagedCount = 0, finished = 0;
    auto flush = [&] {
        for (std::size_t c = 0; c < columns; ++c) {
            double* column = cells + c * count + stagedFirst;
            for (std::size_t e = 0; e < stagedCount; ++e) column[e] = staged[e * columns + c];
        }
        stagedFirst += stagedCount;
        stagedCount = 0;
    };

    // Scores sequence e of a batch; its row holds the values unless the program refused it.
    auto scoreInto = [&](SequenceScorer& scorer, const Batch& batch, std::size_t e,
                         std::vector<std::string_view>& views, std::vector<std::int16_t>& rowCodes,
                         std::vector<double>& row, Seen& seen) {
        // A sequence with a missing response is not scored: its row is missing, N too.
        if (batch.missingAt(e) > 0) {
            row.assign(columns, kNaN);
            return std::optional<Refusal>();
        }
        // The preferred lists fill no column.
        std::optional<Refusal> refusal =
            batch.score(scorer, e, CalculationScope{false}, views, rowCodes);
        if (refusal) return refusal;
        const SharedState& state = scorer.state();
        for (int a = 1; a <= state.AlternativeCount; ++a)
            if (state.Results.ResponseFrequencies[static_cast<std::size_t>(a)] > 0) seen.set(a);
        std::optional<ExtendedIndices> indices;
        if (extended) indices = scorer.extended(Wanted(regularity));
        row = DoorRow(state, indices ? &*indices : nullptr);
        return refusal;
    };

    // The alternatives that occurred, and the responses scored, for the doors' warnings; the
    // sequences not scored for a missing response (their count, and the first: its index and the
    // response's place).
    Seen seenAll;
    long long responsesScored = 0;
    struct {
        long count = 0;
        std::pair<std::size_t, int> first{0, 0};
    } missing;
    auto missingNote = [&]() -> py::object {
        if (missing.count == 0) return py::none();
        return py::make_tuple(missing.count, missing.first.first, missing.first.second);
    };
    auto warnings = [&] {
        std::vector<bool> used(alternativeTexts.size() + 1);
        for (std::size_t a = 1; a < used.size(); ++a) used[a] = seenAll.test(a);
        return DoorWarnings(alternativeTexts, used, responsesScored);
    };

    if (threads == 1) {
        // One worker: each batch converted and scored on this thread, the GIL given up while it
        // is scored. Handing every sequence from thread to thread would cost more than a worker
        // of its own saves.
        SequenceScorer scorer(alternativeTexts);
        Batch batch;
        std::vector<std::string_view> views;
        std::vector<std::int16_t> rowCodes;
        std::vector<double> row;
        for (std::size_t first = 0; first < count && !refused && !wrong;
             first += static_cast<std::size_t>(kOrderedBatch)) {
            const std::size_t end =
                std::min(first + static_cast<std::size_t>(kOrderedBatch), count);
            batch.clear();
            batch.first = first;
            if (rows) {
                batch.rows = rows;
                batch.rowFirst = first;
                batch.rowCount = end - first;
            }
            for (std::size_t i = first; i < end && !rows; ++i) {
                if (std::optional<std::string> what = batch.add(list[i], ints, asCodes)) {
                    wrong.emplace(i, std::move(*what));
                    break;
                }
            }
            {
                py::gil_scoped_release release;
                for (std::size_t e = 0; e < batch.size(); ++e) {
                    if (std::optional<Refusal> refusal =
                            scoreInto(scorer, batch, e, views, rowCodes, row, seenAll)) {
                        refused.emplace(first + e, refusal->text);
                        break;
                    }
                    std::copy(row.begin(), row.end(), staged.begin() + stagedCount * columns);
                    ++stagedCount;
                    if (const int at = batch.missingAt(e); at > 0) {
                        if (missing.count++ == 0) missing.first = {first + e, at};
                    } else {
                        responsesScored += static_cast<long long>(row[0]);
                    }
                }
                flush();
            }
            // Ctrl+C ends a long call.
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        }
        if (refused)
            return py::make_tuple(py::none(),
                                  py::make_tuple(refused->first, "value", refused->second),
                                  py::list(), py::none());
        if (wrong)
            return py::make_tuple(py::none(), py::make_tuple(wrong->first, "type", wrong->second),
                                  py::list(), py::none());
        return py::make_tuple(matrix, py::none(), warnings(), missingNote());
    }

    // Several workers: the engine's ordered scoring (api/ScoreStream.h), the sequences
    // converted one after the other on its preparing thread, holding the GIL for one sequence
    // only, scored on the workers, each with a scorer of its own, and written here in order
    // without the GIL.
    struct Sequence {
        std::size_t index = 0;
        Batch sequence;       // this one sequence
        bool failed = false;  // the work threw (its exception is kept aside)
        std::vector<double> row;
        Seen seen;  // the alternatives it holds
    };
    PyInterpreterState* const interpreter = PyThreadState_Get()->interp;
    PyThreadState* preparerState = nullptr;
    ScoreSteps<Sequence> steps;
    steps.prepare = [&](Sequence& slot) {
        if (next >= count) return false;
        slot.index = next;
        slot.sequence.clear();
        slot.failed = false;
        slot.seen.reset();
        if (rows) {
            // Read by the scoring thread from the array, which the call keeps.
            slot.sequence.rows = rows;
            slot.sequence.rowFirst = next;
            slot.sequence.rowCount = 1;
        } else {
            // The preparing thread's own Python thread state, made once: the GIL is taken for
            // each sequence and given back after it.
            if (!preparerState) preparerState = PyThreadState_New(interpreter);
            HeldGil gil(preparerState);
            try {
                if (std::optional<std::string> what =
                        slot.sequence.add(list[next], ints, asCodes)) {
                    wrong.emplace(next, std::move(*what));
                    return false;
                }
            } catch (...) {
                keep(std::current_exception());
                return false;
            }
        }
        ++next;
        return true;
    };
    steps.score = [&](SequenceScorer& scorer, Sequence& slot) -> std::optional<Refusal> {
        thread_local std::vector<std::string_view> views;
        thread_local std::vector<std::int16_t> rowCodes;
        try {
            return scoreInto(scorer, slot.sequence, 0, views, rowCodes, slot.row, slot.seen);
        } catch (...) {
            keep(std::current_exception());
            slot.failed = true;
            return std::nullopt;
        }
    };
    std::optional<py::error_already_set> interrupted;
    steps.finish = [&](Sequence& slot, const std::optional<Refusal>& refusal) {
        if (slot.failed) return false;
        if (refusal) {
            refused.emplace(slot.index, refusal->text);
            return false;
        }
        std::copy(slot.row.begin(), slot.row.end(), staged.begin() + stagedCount * columns);
        if (++stagedCount == static_cast<std::size_t>(kOrderedBatch)) flush();
        seenAll |= slot.seen;
        if (const int at = slot.sequence.missingAt(0); at > 0) {
            if (missing.count++ == 0) missing.first = {slot.index, at};
        } else {
            responsesScored += static_cast<long long>(slot.row[0]);
        }
        // Ctrl+C ends a long call: KeyboardInterrupt once the threads have stopped.
        if (++finished % 256 == 0) {
            py::gil_scoped_acquire gil;
            if (PyErr_CheckSignals() != 0) {
                interrupted.emplace();
                return false;
            }
        }
        return true;
    };
    {
        py::gil_scoped_release release;
        ScoreInOrder(alternativeTexts, SequenceScorer::Rule::Door, threads, steps);
        flush();
    }
    if (preparerState) {
        PyThreadState_Clear(preparerState);
        PyThreadState_Delete(preparerState);
    }
    if (interrupted) throw *interrupted;
    if (error) std::rethrow_exception(error);
    // A refused sequence comes before the one that could not be converted: the preparing thread
    // stops at the latter, and every sequence before it is finished unless one is refused.
    if (refused)
        return py::make_tuple(py::none(), py::make_tuple(refused->first, "value", refused->second),
                              py::list(), py::none());
    if (wrong)
        return py::make_tuple(py::none(), py::make_tuple(wrong->first, "type", wrong->second),
                              py::list(), py::none());
    return py::make_tuple(matrix, py::none(), warnings(), missingNote());
}

// The sets of `sequora-score --random n --iterations iterations --seed seed`, each a list of the
// alternatives' own objects.
py::list RandomAlternativeSets(long long n, const py::sequence& alternatives, long long iterations,
                               const std::optional<std::string>& seedText) {
    const std::vector<std::string> texts = AlternativeTexts(alternatives);
    if (auto refusal = CheckAlternatives(texts)) RaiseRefusal(refusal);
    if (auto refusal = CheckRandomRequest(n, iterations)) RaiseRefusal(refusal);
    std::optional<std::uint64_t> seed;
    if (seedText) {
        SeedReading reading = ReadSeed(*seedText);
        if (!reading.seed) throw py::value_error(reading.refusal);
        seed = reading.seed;
    }
    const std::size_t k = texts.size();
    std::vector<py::object> objects;
    for (std::size_t i = 0; i < k; ++i) objects.push_back(alternatives[i]);
    // Set after set from the stream of RandomSets' sets, each made a list at once, so that
    // Ctrl+C ends a long call between two sets.
    RandomSetStream stream(static_cast<int>(k), static_cast<int>(n), seed);
    py::list out;
    for (long long s = 0; s < iterations; ++s) {
        const std::vector<std::int16_t>& drawn = stream.next();
        py::list set(drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i)
            set[i] = objects[static_cast<std::size_t>(drawn[i] - 1)];
        out.append(std::move(set));
        if ((s + 1) % 16 == 0 && PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
    return out;
}

// The sets of DrawBaseline's draw of `iterations` sets of `n` (the sets of random_sets with the
// same seed) as rows of score_many's matrix, drawn without the GIL on `workers` threads.
// `progress`, where not None, is called with the sets drawn so far about ten times a second;
// Ctrl+C (or an exception of `progress`) ends the draw within that time, with no thread left.
py::array_t<double> DrawRows(long long n, const py::sequence& alternatives, long long iterations,
                             const std::optional<std::string>& seedText, bool extended, int workers,
                             const py::object& progress) {
    const std::vector<std::string> texts = AlternativeTexts(alternatives);
    if (auto refusal = CheckAlternatives(texts)) RaiseRefusal(refusal);
    if (auto refusal = CheckRandomRequest(n, iterations)) RaiseRefusal(refusal);
    if (workers < 1) throw py::value_error("workers must be at least 1");
    BaselineDrawRequest request;
    request.sets = static_cast<int>(iterations);
    request.jobs = workers;
    if (seedText) {
        SeedReading reading = ReadSeed(*seedText);
        if (!reading.seed) throw py::value_error(reading.refusal);
        request.seed = reading.seed;
    }
    std::atomic<bool> stop{false};
    std::optional<py::error_already_set> failure;
    const auto told = [&](int done) {
        py::gil_scoped_acquire gil;
        if (failure) return;
        if (PyErr_CheckSignals() != 0) {
            failure.emplace();
        } else if (!progress.is_none()) {
            try {
                progress(done);
            } catch (py::error_already_set& error) {
                failure.emplace(std::move(error));
            }
        }
        if (failure) stop = true;
    };
    DrawnRows drawn;
    {
        py::gil_scoped_release release;
        drawn = DrawBaselineRows(texts, static_cast<int>(n), request, extended, 100, told, stop);
    }
    if (failure) throw *failure;
    if (drawn.refusal) throw py::value_error(drawn.refusal->text);
    const std::size_t columns = DoorColumnNames(extended).size();
    py::array_t<double> matrix(
        {static_cast<py::ssize_t>(drawn.setsScored), static_cast<py::ssize_t>(columns)});
    std::copy(drawn.rows.begin(), drawn.rows.end(), matrix.mutable_data());
    return matrix;
}

// Rows of score_many's matrix with the extended columns (NaN where a table has none) as the
// engine's stored sets.
std::vector<StoredSet> StoredSets(
    const py::array_t<double, py::array::c_style | py::array::forcecast>& rows, bool extended) {
    const std::size_t columns = DoorColumnNames(true).size();
    if (rows.ndim() != 2 || static_cast<std::size_t>(rows.shape(1)) != columns)
        throw py::value_error("the scores do not fit the table's columns");
    std::vector<StoredSet> sets;
    sets.reserve(static_cast<std::size_t>(rows.shape(0)));
    for (py::ssize_t r = 0; r < rows.shape(0); ++r)
        sets.push_back(StoredSetOfRow(rows.data(r, 0), extended));
    return sets;
}

class PyBaseline {
public:
    static PyBaseline Read(const std::string& path) {
        std::string error;
        FileError failure;
        std::optional<Baseline> baseline;
        {
            py::gil_scoped_release release;
            baseline = Baseline::Read(path, error, 0, &failure);  // every core: no GIL
        }
        if (!baseline) RaiseFileError(failure, path);
        std::string note = SkippedLinesText(*baseline, path);
        return PyBaseline(StoredBaseline(std::move(*baseline)), path, std::move(note));
    }

    static PyBaseline FromRows(
        const py::array_t<double, py::array::c_style | py::array::forcecast>& rows, bool extended,
        const std::string& name) {
        StoredBaseline baseline(StoredSets(rows, extended), extended);
        std::string note = SetsLeftOutText(baseline.scores(), name);
        return PyBaseline(std::move(baseline), name, std::move(note));
    }

    // The comparison columns (StoredComparisonColumnNames), a row per set, and the indices of
    // the sets without baseline sets of their N and k.
    py::tuple Compare(const py::array_t<double, py::array::c_style | py::array::forcecast>& rows,
                      bool extended) const {
        const std::vector<StoredSet> sets = StoredSets(rows, extended);
        const bool withExtended = extended && m_baseline.extended();
        const std::size_t columns = StoredComparisonColumnNames(withExtended).size();
        py::array_t<double> out(
            {static_cast<py::ssize_t>(sets.size()), static_cast<py::ssize_t>(columns)});
        double* cell = out.mutable_data();
        py::list without;
        for (std::size_t i = 0; i < sets.size(); ++i) {
            const auto table = m_baseline.compare(sets[i]);
            if (!table) without.append(i);
            const std::vector<double> row = StoredComparisonRow(table, withExtended);
            cell = std::copy(row.begin(), row.end(), cell);
        }
        return py::make_tuple(out, without);
    }

    std::string note() const { return m_note; }
    std::string name() const { return m_name; }
    bool extended() const { return m_baseline.extended(); }

private:
    PyBaseline(StoredBaseline baseline, std::string name, std::string note)
        : m_baseline(std::move(baseline)), m_name(std::move(name)), m_note(std::move(note)) {}
    StoredBaseline m_baseline;
    std::string m_name;
    std::string m_note;  // the skipped lines, or the sets left out; empty for none
};

std::vector<std::string> ComparedScoreNames() {
    std::vector<std::string> names;
    for (const ComparedScore& score : ComparedScores()) names.emplace_back(score.csvName);
    return names;
}

// The fields of the results lines of k alternatives (all of them with k = 0) as a matrix, the
// lines' k, the count of skipped lines; an unreadable file raises OSError with the system's text.
py::tuple ReadResults(const std::string& path, int k) {
    ResultsFileRecords records;
    {
        py::gil_scoped_release release;
        records = ReadResultsFile(path, k);
    }
    if (records.error) RaiseFileError(*records.error, path);
    const std::size_t columns = records.records.empty()
                                    ? static_cast<std::size_t>(40 + 3 * std::max(k, 0))
                                    : records.records.front().fields.size();
    py::array_t<double> matrix({records.records.size(), columns});
    double* cells = matrix.mutable_data();
    for (const ResultsRecord& record : records.records) {
        cells = std::copy(record.fields.begin(), record.fields.end(), cells);
    }
    py::list notes;
    for (const std::string& note :
         {SkippedResultsLinesText(path, records.skippedLines, k), UnreadFieldsText(path, records)})
        if (!note.empty()) notes.append(note);
    return py::make_tuple(matrix, notes);
}

// The items of a response set file as the program reads them, with the message of a truncated
// read; a refused read raises: OSError with the system's number, ValueError for an empty file.
py::tuple ReadResponses(const std::string& path) {
    ItemFileContents contents;
    {
        py::gil_scoped_release release;
        contents = ReadItemFile(path, kMaxSampleSize);
    }
    if (contents.error) RaiseFileError(*contents.error, path);
    if (auto refusal = ItemFileRefusal(path, contents, ItemFileKind::Responses);
        refusal && contents.outcome == ReadOutcome::Refused)
        throw py::value_error(refusal->text);
    py::object warning = contents.outcome == ReadOutcome::Truncated
                             ? py::object(py::str(FirstItemsOnlyText(kMaxSampleSize)))
                             : py::object(py::none());
    return py::make_tuple(contents.items, warning);
}

}  // namespace

}  // namespace sequora::python

PYBIND11_MODULE(_sequora, m) {
    using namespace sequora;
    using namespace sequora::python;
    m.doc() = "The Sequora engine's front door for Python (use the sequora package).";
    m.def("score", &Score, py::arg("responses"), py::arg("alternatives"), py::arg("extended"),
          py::arg("regularity"), py::arg("codes"));
    m.def("score_many", &ScoreMany, py::arg("sequences"), py::arg("alternatives"),
          py::arg("extended"), py::arg("regularity"), py::arg("workers"), py::arg("codes"));
    m.def("random_sets", &RandomAlternativeSets, py::arg("n"), py::arg("alternatives"),
          py::arg("iterations"), py::arg("seed"));
    m.def("alternative_texts", &AlternativeTexts, py::arg("alternatives"));
    m.def("results_field_names", &ResultsFieldNames, py::arg("k"));
    m.def("extended_field_names", [] {
        return std::vector<std::string>(ExtendedColumnNames().begin(), ExtendedColumnNames().end());
    });
    m.def("compared_score_names", &ComparedScoreNames);
    m.def("catalogue_tsv", &CatalogueTsv);
    m.def("missing_text", &MissingResponsesText, py::arg("sequences"), py::arg("sequence"),
          py::arg("position"));
    m.def(
        "door_columns",
        [](bool extended) {
            // (name, kind) of each column of score_many, as the score catalogue has them.
            std::vector<std::pair<std::string, std::string>> out;
            for (const std::string& name : DoorColumnNames(extended))
                out.emplace_back(name, ScoreKindText(FindScore(name)->kind));
            return out;
        },
        py::arg("extended"));
    m.def("baseline_column_names", &BaselineColumnNames);
    m.def("read_results_file", &ReadResults, py::arg("path"), py::arg("k"));
    m.def("read_response_file", &ReadResponses, py::arg("path"));
    m.def("draw_rows", &DrawRows, py::arg("n"), py::arg("alternatives"), py::arg("iterations"),
          py::arg("seed"), py::arg("extended"), py::arg("workers"), py::arg("progress"));
    m.def("comparison_columns", &StoredComparisonColumnNames, py::arg("extended"));
    m.def("no_baseline_text", &NoBaselineSetsText, py::arg("count"), py::arg("first"), py::arg("n"),
          py::arg("k"), py::arg("name"));
    py::class_<PyBaseline>(m, "Baseline")
        .def_static("read", &PyBaseline::Read, py::arg("path"))
        .def_static("from_rows", &PyBaseline::FromRows, py::arg("rows"), py::arg("extended"),
                    py::arg("name"))
        .def("compare", &PyBaseline::Compare, py::arg("rows"), py::arg("extended"))
        .def("note", &PyBaseline::note)
        .def("name", &PyBaseline::name)
        .def("extended", &PyBaseline::extended);
    m.attr("__version__") = SEQUORA_VERSION;
    m.attr("max_sample_size") = kMaxSampleSize;
    m.attr("max_alternatives") = kMaxAlternatives;
}

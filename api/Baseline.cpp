#include "api/Baseline.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <limits>
#include <thread>
#include <type_traits>

#include "api/ResultsFileLines.h"
#include "core/FloatChars.h"
#include "core/NumberText.h"
#include "core/PerThread.h"
#include "files/FileSystem.h"
#include "files/ResultsLine.h"
#include "run/OrderedWork.h"

namespace sequora {

namespace {

// A results line with k alternatives has 40 + 3k fields: the eleven fields of N and the ten
// scores lead it, and the repetition gap mean, median and mode and the six phi fields close it.
constexpr int kHeadFields = 11;
constexpr int kTailFields = 9;

// A field read as a number; nothing unless the whole field is one finite number.
std::optional<double> fieldNumber(std::string_view field) {
    const std::optional<double> value = ResultsFieldNumber(field);
    // A NaN has no place in an order, so one in the lists would upset the sort and the binary
    // search of the percentile.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The compared scores from the leading fields 1..11 and the closing nine fields of a line.
bool comparedValues(const std::array<std::string_view, kHeadFields>& head,
                    const std::array<std::string_view, kTailFields>& tail, ComparedValues& values) {
    // One running index fills the values across both loops: head fields 2 to 11 give 0 to 9, and
    // the tail without the mode gives 10 to 17. On failure the values are only partly filled and
    // must be dropped.
    int at = 0;
    auto take = [&](std::string_view field) {
        const std::optional<double> value = fieldNumber(field);
        if (!value) return false;
        values[at++] = *value;
        return true;
    };
    // Fields are numbered from 1 here and the array from 0. Field 1 is N, which addLine checks
    // itself.
    for (int field = 2; field <= 11; ++field)
        if (!take(head[field - 1])) return false;
    // tail: gap mean, gap median, mode (not compared), phi 2..7
    for (int i = 0; i < kTailFields; ++i)
        if (i != 2 && !take(tail[i])) return false;
    return true;
}

}  // namespace

// Always formats with a point, whatever mark the user's results lines have, because the fields are
// parsed back as numbers. The views point into `fields`, which lives until the return.
ComparedValues ComparedValuesOf(const SharedState& state) {
    const std::vector<std::string> fields = ResultsFields(state, '.');
    std::array<std::string_view, kHeadFields> head;
    std::array<std::string_view, kTailFields> tail;
    for (int i = 0; i < kHeadFields; ++i) head[i] = fields[i];
    // Counted from the end, since the number of fields in between grows with k: for k = 10 there
    // are 70 fields and the tail starts at index 61.
    for (int i = 0; i < kTailFields; ++i) tail[i] = fields[fields.size() - kTailFields + i];
    ComparedValues values{};
    comparedValues(head, tail, values);  // the set's own fields are always numbers
    return values;
}

ComparedValues ComparedValuesOfScores(const std::array<float, kComparedScoreCount>& stored) {
    // Through a state of those scores, so that the rounding is the results line's own.
    SEQUORA_PER_THREAD(SharedState, state);
    MeasureResults& r = state.Results;
    r.Redundancy = stored[0];
    r.RngIndex = stored[1];
    r.NullScoreQuotient = stored[2];
    r.Rng2Index = stored[3];
    r.TurningPointIndex = stored[4];
    r.RunsScore = stored[5];
    r.CouponScore = stored[6];
    r.AdjacencyAscending = stored[7];
    r.AdjacencyDescending = stored[8];
    r.RepetitionGapMean = stored[10];
    r.RepetitionGapMedian = stored[11];
    for (int order = 2; order <= kMaxPhiOrder; ++order) r.PhiIndex[order] = stored[10 + order];
    ComparedValues values = ComparedValuesOf(state);
    // A score that is no finite number has no rounded text: it stays what it is, so that a
    // baseline leaves its set out rather than comparing it as the text's 0.
    for (int s = 0; s < kComparedScoreCount; ++s)
        if (!std::isfinite(stored[static_cast<std::size_t>(s)]) && s != 9)
            values[static_cast<std::size_t>(s)] = stored[static_cast<std::size_t>(s)];
    if (!std::isfinite(stored[7] + stored[8])) values[9] = stored[7] + stored[8];
    return values;
}

namespace {

std::string fixedText(double value, int decimals) {
    char buffer[kFloatCharsRoom];
    return std::string(buffer, FixedChars(buffer, buffer + sizeof buffer, value, decimals));
}

// The caller chooses what an absent value looks like: "null" in JSON, an empty cell in CSV.
std::string optionalText(const std::optional<double>& value, const char* none) {
    return value ? ShortestDoubleText(*value) : none;
}

}  // namespace

// The position is the score index used for values, percentiles and z-scores throughout. The phi
// entries share one JSON name because they are written as a single array there, while the CSV
// names differ.
const std::array<ComparedScore, kComparedScoreCount>& ComparedScores() {
    static const std::array<ComparedScore, kComparedScoreCount> scores = {{
        {"R", "Redundancy"},
        {"RNG", "RngIndex"},
        {"NSQ", "NullScoreQuotient"},
        {"RNG2", "Rng2Index"},
        {"TPI", "TurningPointIndex"},
        {"Runs", "RunsScore"},
        {"Coupon", "CouponScore"},
        {"AdjacencyAscending", "AdjacencyAscending"},
        {"AdjacencyDescending", "AdjacencyDescending"},
        {"AdjacencyCombined", "AdjacencyCombined"},
        {"RepetitionGapMean", "RepetitionGapMean"},
        {"RepetitionGapMedian", "RepetitionGapMedian"},
        {"Phi2", "PhiIndex"},
        {"Phi3", "PhiIndex"},
        {"Phi4", "PhiIndex"},
        {"Phi5", "PhiIndex"},
        {"Phi6", "PhiIndex"},
        {"Phi7", "PhiIndex"},
    }};
    return scores;
}

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr std::int64_t kWholePowersOfTen[] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int kMostDecimals = 9;
constexpr std::int64_t kLargestWhole = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kLargestNarrow = std::numeric_limits<std::int16_t>::max();

// The value of whole x 10^-decimals: the closest double, as reading its text gives it (the
// quotient of two exact doubles is correctly rounded).
double WholeValue(std::int64_t whole, int decimals) {
    return static_cast<double>(whole) / kPowersOfTen[decimals];
}

// `value` as whole x 10^-decimals with those decimals, if that gives it back exactly (-0 and
// numbers beyond 32 bits do not); -1 otherwise.
int WholeWithDecimals(double value, int decimals, std::int32_t& whole) {
    if (decimals > kMostDecimals || (value == 0 && std::signbit(value))) return -1;
    const double scaled = value * kPowersOfTen[decimals];
    if (!(std::fabs(scaled) < static_cast<double>(kLargestWhole))) return -1;
    const std::int64_t rounded = std::llround(scaled);
    if (WholeValue(rounded, decimals) != value) return -1;
    whole = static_cast<std::int32_t>(rounded);
    return decimals;
}

// The decimals of a field's text: the digits after its decimal mark.
int TextDecimals(std::string_view field) {
    const std::size_t mark = field.find_first_of(".,");
    if (mark == std::string_view::npos) return 0;
    int digits = 0;
    for (std::size_t i = mark + 1; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        ++digits;
    return digits;
}

// A position in a column's whole numbers, kept in blocks of kBlock: sorted where they are, so
// that a column never needs a second copy of itself.
template <class Block, std::size_t kBlock>
class WholeIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = typename Block::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = value_type*;
    using reference = value_type&;

    WholeIterator() = default;
    WholeIterator(Block* blocks, difference_type at) : m_blocks(blocks), m_at(at) {}

    reference operator*() const {
        return m_blocks[static_cast<std::size_t>(m_at) >> kShift]
                       [static_cast<std::size_t>(m_at) & (kBlock - 1)];
    }
    reference operator[](difference_type n) const { return *(*this + n); }
    WholeIterator& operator++() { return ++m_at, *this; }
    WholeIterator& operator--() { return --m_at, *this; }
    WholeIterator operator++(int) { return {m_blocks, m_at++}; }
    WholeIterator operator--(int) { return {m_blocks, m_at--}; }
    WholeIterator& operator+=(difference_type n) { return m_at += n, *this; }
    WholeIterator& operator-=(difference_type n) { return m_at -= n, *this; }
    friend WholeIterator operator+(WholeIterator i, difference_type n) { return i += n; }
    friend WholeIterator operator+(difference_type n, WholeIterator i) { return i += n; }
    friend WholeIterator operator-(WholeIterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const WholeIterator& a, const WholeIterator& b) {
        return a.m_at - b.m_at;
    }
    friend bool operator==(const WholeIterator& a, const WholeIterator& b) {
        return a.m_at == b.m_at;
    }
    friend bool operator!=(const WholeIterator& a, const WholeIterator& b) {
        return a.m_at != b.m_at;
    }
    friend bool operator<(const WholeIterator& a, const WholeIterator& b) {
        return a.m_at < b.m_at;
    }
    friend bool operator>(const WholeIterator& a, const WholeIterator& b) {
        return a.m_at > b.m_at;
    }
    friend bool operator<=(const WholeIterator& a, const WholeIterator& b) {
        return a.m_at <= b.m_at;
    }
    friend bool operator>=(const WholeIterator& a, const WholeIterator& b) {
        return a.m_at >= b.m_at;
    }

private:
    static constexpr int kShift = std::countr_zero(kBlock);
    static_assert(std::has_single_bit(kBlock));
    Block* m_blocks = nullptr;
    difference_type m_at = 0;
};

// Sorts [begin, end) of whole numbers in place by their bytes from the byte at `shift` down,
// the highest first (a radix sort that needs no second copy; several times quicker than
// comparisons on a million numbers).
template <class Iterator>
void SortWholeNumbers(Iterator begin, Iterator end, int shift = 24) {
    const std::ptrdiff_t n = end - begin;
    if (n < 64) {
        std::sort(begin, end);
        return;
    }
    auto digit = [shift](std::int32_t w) {  // 16-bit numbers widened with their sign
        return ((static_cast<std::uint32_t>(w) ^ 0x80000000u) >> shift) & 0xFFu;
    };
    std::ptrdiff_t count[256] = {};
    for (Iterator i = begin; i != end; ++i) ++count[digit(*i)];
    std::ptrdiff_t first[257];
    first[0] = 0;
    for (int d = 0; d < 256; ++d) first[d + 1] = first[d] + count[d];
    if (count[digit(*begin)] == n) {  // one byte for all: on to the next
        if (shift > 0) SortWholeNumbers(begin, end, shift - 8);
        return;
    }
    std::ptrdiff_t next[256];
    std::copy(first, first + 256, next);
    for (int d = 0; d < 256; ++d) {
        while (next[d] < first[d + 1]) {
            typename std::iterator_traits<Iterator>::value_type w = begin[next[d]];
            for (unsigned to = digit(w); to != static_cast<unsigned>(d); to = digit(w))
                std::swap(w, begin[next[to]++]);
            begin[next[d]++] = w;
        }
    }
    if (shift > 0)
        for (int d = 0; d < 256; ++d)
            if (count[d] > 1) SortWholeNumbers(begin + first[d], begin + first[d + 1], shift - 8);
}

}  // namespace

// A line as the baseline takes it: passed over (blank), skipped, or the values of its N and k.
struct Baseline::ParsedLine {
    enum class Kind { Blank, Skipped, Values };
    Kind kind = Kind::Blank;
    int n = 0;
    int k = 0;
    ComparedValues values{};
    std::array<std::int32_t, kComparedScoreCount> whole{};
    std::array<std::int8_t, kComparedScoreCount> decimals{};
};

void Baseline::parseLine(std::string_view line, ParsedLine& parsed) {
    parsed.kind = ParsedLine::Kind::Blank;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (TrimmedBlanks(line).empty()) return;
    parsed.kind = ParsedLine::Kind::Skipped;
    const int k = ResultsLineAlternatives(line, CountTabs(line));
    if (k == 0) return;
    std::array<std::string_view, kHeadFields> head;
    std::size_t at = 0;
    for (int i = 0; i < kHeadFields; ++i) {
        const std::size_t tab = line.find('\t', at);
        head[i] = line.substr(at, tab - at);
        at = tab + 1;
    }
    std::array<std::string_view, kTailFields> tail;
    std::size_t end = line.size() - 1;  // the tab after the last field
    for (int i = kTailFields - 1; i >= 0; --i) {
        const std::size_t tab = line.rfind('\t', end - 1);
        tail[i] = line.substr(tab + 1, end - tab - 1);
        end = tab;
    }
    const std::optional<double> n = fieldNumber(head[0]);
    if (!n || *n < 1 || *n > kMaxSampleSize || *n != std::floor(*n) ||
        !comparedValues(head, tail, parsed.values))
        return;
    parsed.kind = ParsedLine::Kind::Values;
    parsed.n = static_cast<int>(*n);
    parsed.k = k;
    // The compared fields in the order of comparedValues.
    int s = 0;
    auto whole = [&](std::string_view field) {
        parsed.decimals[s] = static_cast<std::int8_t>(
            WholeWithDecimals(parsed.values[s], TextDecimals(field), parsed.whole[s]));
        ++s;
    };
    for (int field = 2; field <= 11; ++field) whole(head[field - 1]);
    for (int i = 0; i < kTailFields; ++i)
        if (i != 2) whole(tail[i]);
}

void Baseline::addParsed(const ParsedLine& parsed) {
    if (parsed.kind == ParsedLine::Kind::Blank) return;
    ++m_linesRead;
    if (parsed.kind == ParsedLine::Kind::Skipped) {
        ++m_skippedLines;
        return;
    }
    Group& group = m_groups[{parsed.n, parsed.k}];
    for (int s = 0; s < kComparedScoreCount; ++s)
        group.columns[s].add(parsed.values[s], parsed.whole[s], parsed.decimals[s]);
}

std::optional<Baseline> Baseline::Read(const std::string& file, std::string& error) {
    return Read(file, error, 1);
}

std::optional<Baseline> Baseline::Read(const std::string& file, std::string& error, int jobs,
                                       FileError* failed, bool stepDown) {
    const int threads = WorkerCount(jobs);
    Baseline baseline;
    baseline.m_keepLineDistances = stepDown;
    ResultsFileLines seen;
    std::optional<FileError> failure;
    if (threads <= 1) {
        ParsedLine parsed;
        failure = ReadResultsFileLines(
            file,
            [&](std::string_view line) {
                parseLine(line, parsed);
                baseline.addParsed(parsed);
            },
            seen);
    } else {
        // The lines in batches, parsed on the other threads and added here in their order; about
        // one batch per thread in flight at a time, so that the memory stays that of the values.
        struct Batch {
            std::string text;
            std::vector<std::size_t> ends;  // of each line in text
            std::vector<ParsedLine> parsed;
            bool done = false;
        };
        constexpr std::size_t kLines = 256;
        const std::size_t inFlight = static_cast<std::size_t>(threads) + 2;
        std::mutex mutex;
        std::condition_variable work;
        std::condition_variable parsedOne;
        std::deque<Batch*> waiting;                // for a worker
        std::deque<std::unique_ptr<Batch>> order;  // every batch in flight, in file order
        std::vector<std::unique_ptr<Batch>> spare;
        bool closing = false;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads - 1; ++t)
            workers.emplace_back([&] {
                const ThreadEnd end;
                std::unique_lock<std::mutex> lock(mutex);
                for (;;) {
                    work.wait(lock, [&] { return closing || !waiting.empty(); });
                    if (waiting.empty()) return;
                    Batch* batch = waiting.front();
                    waiting.pop_front();
                    lock.unlock();
                    batch->parsed.resize(batch->ends.size());
                    std::size_t from = 0;
                    for (std::size_t i = 0; i < batch->ends.size(); ++i) {
                        parseLine(std::string_view(batch->text).substr(from, batch->ends[i] - from),
                                  batch->parsed[i]);
                        from = batch->ends[i];
                    }
                    lock.lock();
                    batch->done = true;
                    parsedOne.notify_all();
                }
            });
        // Adds the parsed batches at the front; waits for the front one while `full`.
        auto addDone = [&](bool waitAll) {
            std::unique_lock<std::mutex> lock(mutex);
            while (!order.empty()) {
                if (!order.front()->done) {
                    if (!waitAll && order.size() < inFlight) return;
                    parsedOne.wait(lock, [&] { return order.front()->done; });
                }
                std::unique_ptr<Batch> batch = std::move(order.front());
                order.pop_front();
                lock.unlock();
                for (const ParsedLine& parsed : batch->parsed) baseline.addParsed(parsed);
                batch->text.clear();
                batch->ends.clear();
                batch->done = false;
                lock.lock();
                spare.push_back(std::move(batch));
            }
        };
        std::unique_ptr<Batch> filling = std::make_unique<Batch>();
        auto hand = [&] {
            if (filling->ends.empty()) return;
            Batch* batch = filling.get();
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(std::move(filling));
                waiting.push_back(batch);
                if (!spare.empty()) {
                    filling = std::move(spare.back());
                    spare.pop_back();
                }
            }
            work.notify_one();
            if (!filling) filling = std::make_unique<Batch>();
            addDone(false);
        };
        failure = ReadResultsFileLines(
            file,
            [&](std::string_view line) {
                filling->text.append(line);
                filling->ends.push_back(filling->text.size());
                if (filling->ends.size() == kLines) hand();
            },
            seen);
        hand();
        addDone(true);
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
        }
        work.notify_all();
        for (std::thread& worker : workers) worker.join();
    }
    if (failure) {
        error = failure->description + "  " + std::to_string(failure->number);
        if (failed) *failed = *failure;
        return std::nullopt;
    }
    baseline.m_overLongLines = seen.overLongLines;
    baseline.m_skippedLines += seen.overLongLines + (seen.tornLastLine ? 1 : 0);
    baseline.finish(threads);
    return baseline;
}

// The blocks of the column's whole numbers in their width, for `visit`.
template <class Visit>
decltype(auto) Baseline::Column::withBlocks(Visit&& visit) const {
    return m_wide ? visit(m_wide32) : visit(m_narrow16);
}

template <class Visit>
decltype(auto) Baseline::Column::withBlocks(Visit&& visit) {
    return m_wide ? visit(m_wide32) : visit(m_narrow16);
}

void Baseline::Column::widen() {
    for (std::vector<std::int16_t>& narrow : m_narrow16) {
        m_wide32.emplace_back(narrow.begin(), narrow.end());
        m_wide32.back().reserve(kBlock);
        narrow.clear();
        narrow.shrink_to_fit();
    }
    m_narrow16.clear();
    m_wide = true;
}

void Baseline::Column::add(double value, std::int32_t whole, int decimals) {
    ++m_count;
    if (m_decimals != kDoubles && decimals >= 0) {
        if (m_decimals < 0) m_decimals = decimals;
        std::int64_t scaled = whole;
        if (decimals > m_decimals) {
            // Every whole number so far to the new decimals (the same values: the quotients of
            // exact numbers by exact powers of ten, correctly rounded alike), if they fit.
            const std::int64_t factor = kWholePowersOfTen[decimals - m_decimals];
            if (m_largest <= kLargestWhole / factor) {
                if (m_largest * factor > kLargestNarrow && !m_wide) widen();
                withBlocks([&](auto& blocks) {
                    for (auto& block : blocks)
                        for (auto& w : block)
                            w = static_cast<std::remove_reference_t<decltype(w)>>(w * factor);
                });
                m_largest *= factor;
                m_decimals = decimals;
            } else {
                scaled = kLargestWhole + 1;  // does not fit
            }
        } else {
            scaled *= kWholePowersOfTen[m_decimals - decimals];
        }
        const std::int64_t magnitude = scaled < 0 ? -scaled : scaled;
        if (magnitude <= kLargestWhole) {
            if (magnitude > kLargestNarrow && !m_wide) widen();
            withBlocks([&](auto& blocks) {
                if (blocks.empty() || blocks.back().size() == kBlock) {
                    blocks.emplace_back();
                    blocks.back().reserve(kBlock);
                }
                using Whole =
                    typename std::remove_reference_t<decltype(blocks)>::value_type::value_type;
                blocks.back().push_back(static_cast<Whole>(scaled));
            });
            m_largest = std::max(m_largest, magnitude);
            return;
        }
    }
    asDoubles();
    m_doubles.push_back(value);
}

void Baseline::Column::asDoubles() {
    if (m_decimals == kDoubles) return;
    m_doubles.reserve(m_count);
    withBlocks([&](auto& blocks) {
        for (const auto& block : blocks)
            for (auto w : block) m_doubles.push_back(WholeValue(w, m_decimals));
        blocks.clear();
        blocks.shrink_to_fit();
    });
    m_decimals = kDoubles;
}

double Baseline::Column::valueAt(std::size_t i) const {
    if (m_decimals == kDoubles) return m_doubles[i];
    return withBlocks(
        [&](const auto& blocks) { return WholeValue(blocks[i / kBlock][i % kBlock], m_decimals); });
}

void Baseline::Column::finish() {
    if (m_count == 0) return;
    finishValues();
    if (!m_zerosCensored) return;
    // The mean and the deviation of the values reached, in their sorted order (the censored
    // zeros left out), as ScoreDistribution::Of computes them.
    std::vector<double> reached;
    reached.reserve(m_count);
    for (std::size_t i = 0; i < m_count; ++i)
        if (const double v = valueAt(i); v != 0) reached.push_back(v);
    m_zeros = m_count - reached.size();
    const ScoreDistribution distribution = ScoreDistribution::Of(std::move(reached));
    m_mean = distribution.mean;
    m_deviation = distribution.deviation;
}

void Baseline::Column::finishValues() {
    if (m_decimals == kDoubles) {
        ScoreDistribution distribution = ScoreDistribution::Of(std::move(m_doubles));
        m_doubles = std::move(distribution.sorted);
        m_mean = distribution.mean;
        m_deviation = distribution.deviation;
        return;
    }
    withBlocks([&](auto& blocks) {
        // As ScoreDistribution::Of computes them, value by value in the order read.
        const double n = static_cast<double>(m_count);
        double sum = 0;
        for (const auto& block : blocks)
            for (auto w : block) sum += WholeValue(w, m_decimals);
        const double mean = sum / n;
        double squares = 0;
        for (const auto& block : blocks)
            for (auto w : block) {
                const double v = WholeValue(w, m_decimals);
                squares += (v - mean) * (v - mean);
            }
        // Sorted as whole numbers: the same order as their values, which are all distinct.
        using Block = typename std::remove_reference_t<decltype(blocks)>::value_type;
        const WholeIterator<Block, kBlock> begin(blocks.data(), 0);
        const WholeIterator<Block, kBlock> end = begin + static_cast<std::ptrdiff_t>(m_count);
        SortWholeNumbers(begin, end);
        const bool constant = *begin == *(end - 1);
        m_mean = constant ? WholeValue(*begin, m_decimals) : mean;
        m_deviation = m_count > 1 && !constant ? std::sqrt(squares / (n - 1)) : 0.0;
    });
}

// The number of values below `value` (or, with `above`, not above it), as std::lower_bound (or
// std::upper_bound) over the values would count them.
std::size_t Baseline::Column::wholeAtLeast(double value, bool above) const {
    // Whether whole number t comes before the value; true for a leading run of whole numbers,
    // as their values ascend with them.
    auto before = [&](std::int64_t t) {
        const double v = WholeValue(t, m_decimals);
        return above ? !(value < v) : v < value;
    };
    return withBlocks([&](const auto& blocks) {
        // Only read; the iterator is that of the sort.
        using Block = typename std::remove_reference_t<decltype(blocks)>::value_type;
        const WholeIterator<Block, kBlock> begin(const_cast<Block*>(blocks.data()), 0);
        const WholeIterator<Block, kBlock> end = begin + static_cast<std::ptrdiff_t>(m_count);
        const double scaled = value * kPowersOfTen[m_decimals];
        if (!(std::fabs(scaled) < 4.0 * static_cast<double>(kLargestWhole))) {
            // Far outside the whole numbers (or not a number): value by value.
            return static_cast<std::size_t>(
                std::partition_point(begin, end, [&](std::int64_t w) { return before(w); }) -
                begin);
        }
        // The first whole number that does not come before the value, found from the nearest.
        std::int64_t first = static_cast<std::int64_t>(std::ceil(scaled));
        while (before(first)) ++first;
        while (!before(first - 1) && first - 1 >= -4 * kLargestWhole) --first;
        return static_cast<std::size_t>(
            std::lower_bound(begin, end, first,
                             [](std::int64_t w, std::int64_t t) { return w < t; }) -
            begin);
    });
}

std::pair<std::size_t, std::size_t> Baseline::Column::rank(double value) const {
    if (m_decimals == kDoubles) {
        const auto [below, notAbove] = std::equal_range(m_doubles.begin(), m_doubles.end(), value);
        return {static_cast<std::size_t>(below - m_doubles.begin()),
                static_cast<std::size_t>(notAbove - below)};
    }
    const std::size_t below = wholeAtLeast(value, false);
    return {below, wholeAtLeast(value, true) - below};
}

namespace {

// The two-sided distance from the middle of a column of `count` values of one that has `below`
// values below it and `equal` equal to it (itself among them where it is one of the column's),
// |2 x below + equal - count|, by the censored zeros' rule where `zeros` counts them: a censored
// zero (`sign` 0) ranks above every value reached, a value reached (`sign` 1) below them.
// The values below one whose sign is `sign`, by the censored zeros' rule where `censored`: a
// censored zero is below every value reached (and ties with the other zeros); a value reached
// has the zeros above it, not below.
std::size_t CensoredBelow(std::size_t below, std::size_t count, bool censored, std::size_t zeros,
                          int sign) {
    if (!censored) return below;
    if (sign == 0) return count - zeros;
    return sign > 0 ? below - zeros : below;
}

std::uint32_t Distance(std::size_t below, std::size_t equal, std::size_t count, bool censored,
                       std::size_t zeros, int sign) {
    below = CensoredBelow(below, count, censored, zeros, sign);
    const std::int64_t twice = 2 * static_cast<std::int64_t>(below) +
                               static_cast<std::int64_t>(equal) - static_cast<std::int64_t>(count);
    return static_cast<std::uint32_t>(twice < 0 ? -twice : twice);
}

// 1, 0 or -1; -1 for no number too, which the censored rule leaves as it is.
int SignOf(double value) { return value > 0 ? 1 : value == 0 ? 0 : -1; }

// `cell` raised to `distance` where that is larger, whichever thread raises it.
void RaiseTo(std::atomic<std::uint32_t>& cell, std::uint32_t distance) {
    std::uint32_t seen = cell.load(std::memory_order_relaxed);
    while (distance > seen &&
           !cell.compare_exchange_weak(seen, distance, std::memory_order_relaxed)) {
    }
}

}  // namespace

// Where the distances of a column's values go, value by value in the order added: each line's
// largest is raised, and where `each` is given the distance itself is kept in
// each[line x stride + column].
struct Baseline::DistanceSink {
    std::atomic<std::uint32_t>* largest;
    std::uint32_t* each = nullptr;
    std::size_t stride = 0;
    std::size_t column = 0;

    void note(std::size_t line, std::uint32_t distance) const {
        RaiseTo(largest[line], distance);
        if (each) each[line * stride + column] = distance;
    }
};

namespace {

// Each value's two-sided distance from the middle of its column, `values` in the order added and
// `sorted` the same values ascending (whole numbers, or doubles), noted in `sink`.
template <class Values, class Value, class Sink>
void RaiseDistances(const Values& values, std::vector<Value>& sorted, bool zerosCensored,
                    const Sink& sink) {
    const std::size_t count = sorted.size();
    if constexpr (std::is_integral_v<Value>)
        SortWholeNumbers(sorted.begin(), sorted.end());
    else
        std::sort(sorted.begin(), sorted.end());
    std::size_t zeros = 0;
    if (zerosCensored)
        zeros = static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), Value{0}) -
                                         std::lower_bound(sorted.begin(), sorted.end(), Value{0}));
    std::size_t i = 0;
    values([&](Value v) {
        const auto [low, high] = std::equal_range(sorted.begin(), sorted.end(), v);
        sink.note(i++, Distance(static_cast<std::size_t>(low - sorted.begin()),
                                static_cast<std::size_t>(high - low), count, zerosCensored, zeros,
                                SignOf(static_cast<double>(v))));
    });
}

}  // namespace

std::uint64_t Baseline::Column::distanceFromMiddle(double value) const {
    if (m_count == 0) return 0;
    const auto [below, equal] = rank(value);
    return Distance(below, equal, m_count, m_zerosCensored, m_zeros, SignOf(value));
}

void Baseline::Column::addDistances(const DistanceSink& largest) const {
    // A sorted copy of the column to rank its values in: of its whole numbers where it holds
    // them (their order is their values'; 2 or 4 bytes a line), else of its doubles.
    if (m_count == 0) return;
    if (m_decimals == kDoubles) {
        std::vector<double> sorted = m_doubles;
        RaiseDistances(
            [&](auto&& each) {
                for (const double v : m_doubles) each(v);
            },
            sorted, m_zerosCensored, largest);
        return;
    }
    withBlocks([&](const auto& blocks) {
        using Whole = typename std::remove_reference_t<decltype(blocks)>::value_type::value_type;
        auto each = [&](auto&& visit) {
            for (const auto& block : blocks)
                for (const Whole w : block) visit(w);
        };
        std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
        std::int64_t highest = std::numeric_limits<std::int64_t>::min();
        each([&](Whole w) {
            lowest = std::min<std::int64_t>(lowest, w);
            highest = std::max<std::int64_t>(highest, w);
        });
        // Whole numbers of a narrow span (most scores: a few thousand steps) are ranked by their
        // counts, a pass over the column each; others through a sorted copy.
        if (highest - lowest < (std::int64_t{1} << 20)) {
            std::vector<std::uint32_t> before(static_cast<std::size_t>(highest - lowest) + 2, 0);
            each([&](Whole w) { ++before[static_cast<std::size_t>(w - lowest) + 1]; });
            for (std::size_t v = 1; v < before.size(); ++v) before[v] += before[v - 1];
            const std::size_t zeros = m_zerosCensored && lowest <= 0 && highest >= 0
                                          ? before[static_cast<std::size_t>(-lowest) + 1] -
                                                before[static_cast<std::size_t>(-lowest)]
                                          : 0;
            std::size_t i = 0;
            each([&](Whole w) {
                const std::size_t at = static_cast<std::size_t>(w - lowest);
                largest.note(i++, Distance(before[at], before[at + 1] - before[at], m_count,
                                           m_zerosCensored, zeros, SignOf(static_cast<double>(w))));
            });
            return;
        }
        std::vector<Whole> sorted;
        sorted.reserve(m_count);
        for (const auto& block : blocks) sorted.insert(sorted.end(), block.begin(), block.end());
        RaiseDistances(each, sorted, m_zerosCensored, largest);
    });
}

double Baseline::Column::percentile(double value) const {
    if (m_count == 0) return 0;
    const auto [rawBelow, equal] = rank(value);
    const std::size_t below =
        CensoredBelow(rawBelow, m_count, m_zerosCensored, m_zeros, SignOf(value));
    return 100.0 * (static_cast<double>(below) + 0.5 * static_cast<double>(equal)) /
           static_cast<int>(m_count);
}

std::optional<double> Baseline::Column::zScore(double value) const {
    if (m_zerosCensored && value == 0) return std::nullopt;  // not reached: no distance
    if (m_deviation > 0) return (value - m_mean) / m_deviation;
    return std::nullopt;
}

ScoreDistribution Baseline::Column::distribution() const {
    ScoreDistribution distribution;
    distribution.sorted.reserve(m_count);
    for (std::size_t i = 0; i < m_count; ++i) distribution.sorted.push_back(valueAt(i));
    distribution.mean = m_mean;
    distribution.deviation = m_deviation;
    return distribution;
}

// Takes the values by copy or move because it sorts them in place. An empty list gives a
// distribution with a count of 0.
ScoreDistribution ScoreDistribution::Of(std::vector<double> values) {
    ScoreDistribution distribution;
    if (values.empty()) return distribution;
    const double n = static_cast<double>(values.size());
    // Summed in the given order, before sorting, so the last bits of mean and deviation depend on
    // the order of the values.
    double sum = 0;
    for (double v : values) sum += v;
    const double mean = sum / n;
    double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    std::sort(values.begin(), values.end());
    // Equal values are treated apart because their computed mean can miss them by a rounding
    // error: three times 0.1 gives slightly more than 0.1. The tiny deviation left by that would
    // produce huge z-scores.
    const bool constant = values.front() == values.back();
    distribution.mean = constant ? values.front() : mean;
    // Divides by n - 1: for 2, 4 and 6 the squares add up to 8 and the deviation is 2. A single
    // value has no spread and gets 0.
    distribution.deviation = values.size() > 1 && !constant ? std::sqrt(squares / (n - 1)) : 0.0;
    distribution.sorted = std::move(values);
    return distribution;
}

// Values equal to the given one count half. In 1, 2, 2, 3 the value 2 has one below and two equal,
// so (1 + 1) / 4 gives 50. The result is 0 below all values and 100 above all.
double ScoreDistribution::percentile(double value) const {
    // Avoids a division by zero. As 0 is also a genuine percentile, callers must look at the count
    // first.
    if (sorted.empty()) return 0;
    const auto [below, notAbove] = std::equal_range(sorted.begin(), sorted.end(), value);
    const double under = static_cast<double>(below - sorted.begin());
    const double equal = static_cast<double>(notAbove - below);
    return 100.0 * (under + 0.5 * equal) / count();
}

std::optional<double> ScoreDistribution::zScore(double value) const {
    // With a single value or equal values the deviation is 0 and no z-score exists, even when the
    // value equals the mean.
    if (deviation > 0) return (value - mean) / deviation;
    return std::nullopt;
}

void Baseline::finish(int threads) {
    // The reference of the overall value, from the lines in the order read, before the columns
    // are sorted in their places.
    // Columns on several threads at once, a few at most: each holds a sorted copy of its column.
    for (auto& entry : m_groups) {
        Group& group = entry.second;  // a name the lambda below can take (not a binding)
        const std::size_t lines = group.columns[0].size();
        std::vector<std::atomic<std::uint32_t>> largest(lines);
        if (m_keepLineDistances) group.lineDistances.assign(lines * kComparedScoreCount, 0);
        std::atomic<int> nextColumn{0};
        auto rankSome = [&] {
            for (int c = nextColumn++; c < kComparedScoreCount; c = nextColumn++)
                group.columns[static_cast<std::size_t>(c)].addDistances(
                    {largest.data(), m_keepLineDistances ? group.lineDistances.data() : nullptr,
                     kComparedScoreCount, static_cast<std::size_t>(c)});
        };
        const int rankers = lines < 4096 ? 1 : std::clamp(threads, 1, 4);
        std::vector<std::thread> rankingThreads;
        for (int t = 1; t < rankers; ++t)
            rankingThreads.emplace_back([&] {
                const ThreadEnd end;
                rankSome();
            });
        rankSome();
        for (std::thread& thread : rankingThreads) thread.join();
        group.largestDistances.resize(lines);
        for (std::size_t i = 0; i < lines; ++i)
            group.largestDistances[i] = largest[i].load(std::memory_order_relaxed);
        std::sort(group.largestDistances.begin(), group.largestDistances.end());
    }
    std::vector<Column*> columns;
    for (auto& [key, group] : m_groups)
        for (Column& column : group.columns) columns.push_back(&column);
    // Each column is sorted in its place: the threads take no more memory than one.
    std::atomic<std::size_t> next{0};
    auto finishSome = [&] {
        for (std::size_t c = next++; c < columns.size(); c = next++) columns[c]->finish();
    };
    const std::size_t helpers =
        std::min(columns.size(), static_cast<std::size_t>(std::max(threads, 1))) -
        (columns.empty() ? 0 : 1);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < helpers; ++t)
        workers.emplace_back([&] {
            const ThreadEnd end;
            finishSome();
        });
    finishSome();
    for (std::thread& worker : workers) worker.join();
}

Baseline Baseline::FromValues(const std::vector<BaselineEntry>& entries, bool stepDown) {
    return FromValues(
        entries.size(), [&](std::size_t i, BaselineEntry& entry) { entry = entries[i]; }, stepDown);
}

Baseline Baseline::FromValues(std::size_t count,
                              const std::function<void(std::size_t, BaselineEntry&)>& entryAt,
                              bool stepDown) {
    Baseline baseline;
    baseline.m_keepLineDistances = stepDown;
    ParsedLine parsed;
    parsed.kind = ParsedLine::Kind::Values;
    BaselineEntry entry;
    for (std::size_t i = 0; i < count; ++i) {
        entryAt(i, entry);
        if (!std::all_of(entry.values.begin(), entry.values.end(),
                         [](double v) { return std::isfinite(v); })) {
            if (baseline.m_setsLeftOut++ == 0) baseline.m_firstLeftOut = static_cast<long>(i) + 1;
            continue;
        }
        parsed.n = entry.responseCount;
        parsed.k = entry.alternativeCount;
        parsed.values = entry.values;
        for (int s = 0; s < kComparedScoreCount; ++s) {
            // The fewest decimals that give the value back.
            int decimals = -1;
            for (int d = 0; d <= kMostDecimals && decimals < 0; ++d)
                decimals = WholeWithDecimals(entry.values[s], d, parsed.whole[s]);
            parsed.decimals[s] = static_cast<std::int8_t>(decimals);
        }
        baseline.addParsed(parsed);
    }
    baseline.finish(1);
    return baseline;
}

std::optional<BaselineComparison> Baseline::compare(const SharedState& state) const {
    return compare(state.ResponseCount, state.AlternativeCount, ComparedValuesOf(state));
}

std::optional<BaselineComparison> Baseline::compare(int responseCount, int alternativeCount,
                                                    const ComparedValues& values) const {
    const auto found = m_groups.find({responseCount, alternativeCount});
    if (found == m_groups.end()) return std::nullopt;
    const Group& group = found->second;
    BaselineComparison comparison;
    comparison.count = static_cast<int>(group.columns[0].size());
    std::uint64_t largest = 0;
    for (int s = 0; s < kComparedScoreCount; ++s) {
        comparison.percentile[s] = group.columns[s].percentile(values[s]);
        comparison.zScore[s] = group.columns[s].zScore(values[s]);
        largest = std::max(largest, group.columns[s].distanceFromMiddle(values[s]));
    }
    // A line's distances were taken among the lines themselves: among the others, as the set's
    // among all of them, its percentile's distance from 50 is 50 / (count - 1) times its own
    // distance, the set's 50 / count times the set's. A line is at least as extreme as the set
    // when distance x count >= the set's distance x (count - 1): compared in whole numbers, so
    // that ties stay ties.
    const std::vector<std::uint32_t>& reference = group.largestDistances;
    const std::uint64_t count = reference.size();
    const std::size_t atLeast = static_cast<std::size_t>(
        reference.end() -
        std::partition_point(reference.begin(), reference.end(),
                             [&](std::uint32_t d) { return d * count < largest * (count - 1); }));
    comparison.overallPercent = reference.empty() ? 0
                                                  : 100.0 * static_cast<double>(atLeast) /
                                                        static_cast<double>(reference.size());
    if (!group.lineDistances.empty()) comparison.adjustedPercent = stepDown(group, values);
    return comparison;
}

std::array<double, kComparedScoreCount> Baseline::stepDown(const Group& group,
                                                           const ComparedValues& values) {
    // The set's scores from the most extreme down (the first of equals first); score j of that
    // order is tested against the lines' largest distance over it and the scores after it.
    std::array<std::uint64_t, kComparedScoreCount> distance{};
    std::array<int, kComparedScoreCount> order{};
    for (int s = 0; s < kComparedScoreCount; ++s) {
        distance[s] = group.columns[s].distanceFromMiddle(values[s]);
        order[s] = s;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return distance[a] > distance[b]; });
    // As for the overall value: a line is at least as extreme when its distance x count >= the
    // set's x (count - 1), in whole numbers.
    const std::uint64_t count = group.columns[0].size();
    std::array<std::size_t, kComparedScoreCount> atLeast{};
    for (std::size_t line = 0; line < count; ++line) {
        const std::uint32_t* own = group.lineDistances.data() + line * kComparedScoreCount;
        std::uint64_t largest = 0;
        for (int j = kComparedScoreCount - 1; j >= 0; --j) {
            largest = std::max<std::uint64_t>(largest, own[order[j]]);
            if (largest * count >= distance[order[j]] * (count - 1)) ++atLeast[j];
        }
    }
    // Each no smaller than the one before it: a less extreme score is never the more certain.
    std::array<double, kComparedScoreCount> adjusted{};
    double floor = 0;
    for (int j = 0; j < kComparedScoreCount; ++j) {
        const double share =
            count == 0 ? 0 : 100.0 * static_cast<double>(atLeast[j]) / static_cast<double>(count);
        floor = std::max(floor, share);
        adjusted[order[j]] = floor;
    }
    return adjusted;
}

const ScoreDistribution* Baseline::distribution(int responseCount, int alternativeCount,
                                                int score) const {
    const auto found = m_groups.find({responseCount, alternativeCount});
    if (found == m_groups.end() || score < 0 || score >= kComparedScoreCount) return nullptr;
    const Group& group = found->second;
    std::call_once(*group.made, [&] {
        group.scores = std::make_unique<std::array<ScoreDistribution, kComparedScoreCount>>();
        for (int s = 0; s < kComparedScoreCount; ++s)
            (*group.scores)[s] = group.columns[s].distribution();
    });
    return &(*group.scores)[static_cast<std::size_t>(score)];
}

// Starts in lower case so that it can follow other text; NoBaselineLineMessage replaces the first
// letter, so the sentence has to keep its opening word.
std::string NoBaselineLineText(int responseCount, int alternativeCount, const std::string& file) {
    return "no baseline line with N = " + std::to_string(responseCount) +
           " and k = " + std::to_string(alternativeCount) + " in " + file;
}

std::string SetsLeftOutText(const Baseline& baseline, const std::string& name) {
    const long left = baseline.setsLeftOut();
    if (left == 0) return "";
    return name + ": " + std::to_string(left) +
           (left == 1 ? " set with a score that is no finite number was left out, its row "
                      : " sets with a score that is no finite number were left out, the first "
                        "its row ") +
           std::to_string(baseline.firstSetLeftOut());
}

// With 3 skipped lines of which 1 is over-long, the text ends in "(1 of them longer than any
// results line, ...)"; if all 3 are, it ends in "(all longer than ...".
std::string SkippedLinesText(const Baseline& baseline, const std::string& file) {
    const long skipped = baseline.skippedLines();
    if (skipped == 0) return "";
    std::string text =
        file + ": skipped " + std::to_string(skipped) +
        (skipped == 1 ? " line that is not a results line" : " lines that are not results lines");
    const long overLong = baseline.overLongLines();
    // Carries the closing bracket, so each branch below must open one.
    const std::string readPast = " longer than any results line, read past without being kept)";
    // Zero has already returned, so equality here means that every skipped line was over-long.
    if (overLong == skipped) {
        text += (skipped == 1 ? std::string(" (it is") : std::string(" (all")) + readPast;
    } else if (overLong > 0) {
        text += " (" + std::to_string(overLong) + " of them" + readPast;
    }
    return text;
}

std::string BaselineJsonMembers(const BaselineComparison& comparison) {
    // The scores before phi by their own keys, then the six phi orders as one array. Texts are
    // appended piece by piece: GCC 12 warns falsely about a literal joined to a temporary.
    constexpr int kFirstPhi = kComparedScoreCount - (kMaxPhiOrder - 1);
    std::string out = "\"BaselineCount\":";
    out += std::to_string(comparison.count);
    out += ",\"OverallPercentile\":";
    out += ShortestDoubleText(comparison.overallPercent);
    auto object = [&](const char* name, auto text) {
        out += ",\"";
        out += name;
        out += "\":{";
        for (int s = 0; s < kFirstPhi; ++s) {
            out += s > 0 ? ",\"" : "\"";
            out += ComparedScores()[s].jsonName;
            out += "\":";
            out += text(s);
        }
        out += ",\"PhiIndex\":[";
        for (int s = kFirstPhi; s < kComparedScoreCount; ++s) {
            if (s > kFirstPhi) out += ',';
            out += text(s);
        }
        out += "]}";
    };
    object("Percentile", [&](int s) { return ShortestDoubleText(comparison.percentile[s]); });
    object("ZScore", [&](int s) { return optionalText(comparison.zScore[s], "null"); });
    return out;
}

std::vector<std::string> BaselineColumnNames() {
    std::vector<std::string> names = {"BaselineCount", "Overall_pct"};
    for (const ComparedScore& score : ComparedScores()) {
        names.push_back(std::string(score.csvName) + "_pct");
        names.push_back(std::string(score.csvName) + "_z");
    }
    return names;
}

std::string BaselineCsvHeader() {
    std::string columns;
    for (const std::string& name : BaselineColumnNames()) columns += "," + name;
    return columns;
}

std::string BaselineCsvColumns(const BaselineComparison& comparison) {
    std::string columns = ",";
    columns += std::to_string(comparison.count);
    columns += ',';
    columns += ShortestDoubleText(comparison.overallPercent);
    for (int s = 0; s < kComparedScoreCount; ++s) {
        columns += ',';
        columns += ShortestDoubleText(comparison.percentile[s]);
        columns += ',';
        columns += optionalText(comparison.zScore[s], "");
    }
    return columns;
}

std::string BaselineTextSummary(const SharedState& state, const std::string& file,
                                const BaselineComparison& comparison) {
    const MeasureResults& r = state.Results;
    std::string out = file + "\n";
    auto row = [&](const char* label, std::string value) {
        std::string name = label;
        name.resize(28, ' ');
        out += "  " + name + value + "\n";
    };
    // A compared score (its index in results-line order) with its percentile and z columns.
    auto compared = [&](int score, const char* label, std::string value) {
        std::string pct = fixedText(comparison.percentile[score], 1);
        std::string z = comparison.zScore[score] ? fixedText(*comparison.zScore[score], 2) : "";
        value.resize(std::max<std::size_t>(value.size(), 14), ' ');
        pct.insert(0, pct.size() < 7 ? 7 - pct.size() : 0, ' ');
        if (!z.empty()) z.insert(0, z.size() < 8 ? 8 - z.size() : 0, ' ');
        row(label, value + pct + z);
    };
    row("Responses (N)", IntegerText(state.ResponseCount));
    row("Alternatives (k)", IntegerText(state.AlternativeCount));
    row("Baseline lines", IntegerText(comparison.count));
    row("Overall", fixedText(comparison.overallPercent, 1) +
                       " % of the baseline as extreme on its most extreme score");
    row("", "score             pct       z");
    compared(0, "Redundancy R", FormatPattern(r.Redundancy, 4) + " %");
    compared(1, "RNG", FormatPattern(r.RngIndex, 4));
    compared(3, "RNG2", FormatPattern(r.Rng2Index, 4));
    compared(2, "Null score quotient NSQ", FormatPattern(r.NullScoreQuotient, 4) + " %");
    compared(6, "Coupon",
             r.CouponScore == 0 ? IntegerText(state.ResponseCount) + " +"
                                : FormatPattern(r.CouponScore, 2));
    compared(4, "Turning point index TPI", FormatPattern(r.TurningPointIndex, 4) + " %");
    compared(5, "Runs", FormatPattern(r.RunsScore, 4));
    compared(7, "Adjacency ascending", FormatPattern(r.AdjacencyAscending, 2) + " %");
    compared(8, "Adjacency descending", FormatPattern(r.AdjacencyDescending, 2) + " %");
    compared(9, "Adjacency combined",
             FormatPattern(r.AdjacencyAscending + r.AdjacencyDescending, 2) + " %");
    compared(10, "Repetition gap mean", FormatPattern(r.RepetitionGapMean, 2));
    compared(11, "Repetition gap median", FormatPattern(r.RepetitionGapMedian, 1));
    std::string modes;
    for (int i = 1; i <= r.RepetitionGapModeCount; ++i)
        modes += (i > 1 ? ", " : "") + FloatText(r.RepetitionGapModes[i]);
    row("Repetition gap mode(s)", modes.empty() ? "0" : modes);
    for (int order = 2; order <= kMaxPhiOrder; ++order) {
        const std::string label = "Phi index, order " + std::to_string(order);
        compared(10 + order, label.c_str(), FormatPattern(r.PhiIndex[order], 2));
    }
    return out;
}

}  // namespace sequora

// Phi index of the orders 2 to 7.
//
// For every alternative a the sequence is read as a 0/1 indicator sequence. Every window of m
// successive indicators has a pattern v (the first position is the most significant digit).
// C_m(v, a) counts the windows of length m with pattern v; C_1 are the indicator counts. For
// each order n the observed counts C_n and the expected counts C_(n-1)(s1) x C_(n-1)(s2) /
// C_(n-2)(s3) (s1, s2: the first and last n - 1 digits, s3: the middle n - 2) are totalled in
// a 2 x 2 table by whether the pattern's first and last digits agree.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "measures/CountScan.h"
#include "measures/Measures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace sequora {

float GetChiSquared(const PhiTable& table) {
    const float a = table.cells[0][0];
    const float b = table.cells[0][1];
    const float c = table.cells[1][0];
    const float d = table.cells[1][1];
    const float total = a + b + c + d;
    if (total <= 0) return 0;
    const float cells[4] = {a, b, c, d};
    const float expected[4] = {(a + b) * (a + c) / total, (a + b) * (b + d) / total,
                               (c + d) * (a + c) / total, (c + d) * (b + d) / total};
    float chi = 0;
    for (int i = 0; i < 4; ++i) {
        if (expected[i] > 0) {
            const float difference = cells[i] - expected[i];
            const float square = difference * difference;
            chi = chi + square / expected[i];
        }
    }
    return chi;
}

float PhiFromChiSquared(float chiSquared, int responseCount, int alternativeCount) {
    const float ratio = chiSquared / static_cast<float>(responseCount * alternativeCount);
    return static_cast<float>(std::sqrt(static_cast<double>(ratio)) * 100);
}

std::string DecToBin(int value) {
    std::string digits;
    for (int weight = 128; weight >= 1; weight /= 2) {
        if (value >= weight) {
            digits += '1';
            value -= weight;
        } else {
            digits += '0';
        }
    }
    return digits;
}

namespace {

constexpr int RowOf(int length, int pattern) { return (1 << length) - 1 + pattern; }
constexpr int kRows = RowOf(kMaxPhiOrder + 1, 0);

// The counts C_m(v, a) of every window length m = 0..7 in one table of rows, row (m, v) at
// 2^m - 1 + v, each row indexed by the alternative: m = 0 is a single row holding N (the
// divisor of order 2), m = 1 the indicator counts (pattern 0: N - f, pattern 1: f), m = 2..7
// the window patterns. Beside each row, a bit set of the alternatives whose count in it is
// above 0.
//
// Only the longest windows are counted from the sequence. A window of length m at p is the
// first m digits of the window of length m + 1 at p, for p = 1..N-m; only the last window of
// length m, at N - m + 1, has no longer window starting with it. So
//   C_m(v, a) = C_(m+1)(2v, a) + C_(m+1)(2v + 1, a) + [the last window of length m has v],
// and the shorter orders follow from order 7 by adding pairs of neighbouring rows, all
// alternatives at once. Whole counts, so the order of the additions does not matter.
//
// The counts of order 7 for alternative a come from its positions alone. A window without a
// has pattern 0, so C_7(0, a) is the number of windows less those holding a. Each window
// holding a is counted at its first occurrence q of a: with R the pattern of the window that
// starts at q, the window starting d places earlier has the pattern R >> d. An occurrence
// that stands clear by 7 places of the previous and the next one and of both ends lies alone
// in its seven windows, once in each position: it adds 1 to each of the seven one-digit
// patterns, which are added for all alternatives at once.
class PhiCounts {
public:
    // Prepares the table for a sequence of n responses and k alternatives. The rows of order 7
    // keep their cells between runs (every cell 0 after end()), so that a run does not clear
    // or allocate some hundred kilobytes; the shorter rows are written whole by every run. A
    // run that stopped before end() leaves the table to be cleared whole.
    void begin(int n, int k) {
        if (!m_clean || m_k != k) {
            // Rows padded to whole vectors of sixteen cells, the cells beyond k always 0.
            m_stride = (k + 1 + 15) / 16 * 16;
            m_words = (m_stride + 63) / 64;
            m_counts.assign(static_cast<std::size_t>(kRows) * m_stride, 0);
            m_present.assign(static_cast<std::size_t>(kRows) * m_words, 0);
            m_alone.assign(static_cast<std::size_t>(m_stride), 0);
            m_withA.assign(static_cast<std::size_t>(m_stride), 0);
            m_all.assign(static_cast<std::size_t>(m_words), 0);
            for (int a = 1; a <= k; ++a) m_all[a / 64] |= std::uint64_t{1} << (a % 64);
            m_touched[0] = m_touched[1] = 0;
        }
        m_clean = false;
        m_n = n;
        m_k = k;
    }

    // Clears the rows of order 7 that this run wrote.
    void end() {
        for (int v = 0; v < (1 << kMaxPhiOrder); ++v) {
            if (!touched(v)) continue;
            std::fill_n(row(RowOf(kMaxPhiOrder, v)), m_stride, std::int16_t{0});
            std::fill_n(&m_present[static_cast<std::size_t>(RowOf(kMaxPhiOrder, v)) * m_words],
                        m_words, 0);
        }
        m_touched[0] = m_touched[1] = 0;
        m_clean = true;
    }

    void countAlternative(int a, const int* positions, int occurrences) {
        constexpr int kLongest = kMaxPhiOrder;
        constexpr int kTop = 1 << (kLongest - 1);  // the first digit of a longest window
        const int n = m_n;
        cell(RowOf(0, 0), a) = static_cast<std::int16_t>(n);
        cell(RowOf(1, 0), a) = static_cast<std::int16_t>(n - occurrences);
        cell(RowOf(1, 1), a) = static_cast<std::int16_t>(occurrences);

        const int lastStart = n - kLongest + 1;  // start of the last longest window
        int alone = 0;
        int withA = 0;
        std::uint64_t touched[2] = {m_touched[0], m_touched[1]};  // kept in registers
        if (lastStart >= 1) {
            for (int i = 0; i < occurrences; ++i) {
                const int q = positions[i];
                int pattern = kTop;
                for (int j = i + 1; j < occurrences && positions[j] - q < kLongest; ++j)
                    pattern |= kTop >> (positions[j] - q);
                // Windows starting at q - d, after the previous occurrence, inside 1..lastStart.
                int earliest = std::min(kLongest - 1, q - 1);
                if (i > 0) earliest = std::min(earliest, q - positions[i - 1] - 1);
                const int latest = std::max(0, q - lastStart);
                if (pattern == kTop && earliest == kLongest - 1 && latest == 0) {
                    ++alone;
                    continue;
                }
                for (int d = latest; d <= earliest; ++d) {
                    const int v = pattern >> d;
                    ++cell(RowOf(kLongest, v), a);
                    touched[v / 64] |= std::uint64_t{1} << (v % 64);
                }
                withA += std::max(0, earliest - latest + 1);
            }
            withA += alone * kLongest;
        }
        m_touched[0] = touched[0];
        m_touched[1] = touched[1];
        m_alone[a] = static_cast<std::int16_t>(alone);
        m_withA[a] = static_cast<std::int16_t>(withA);
    }

    // True when a row holds one vector of sixteen cells (k up to 15): then countCrowded is the
    // faster way to the rows of order 7.
    bool crowded() const { return m_stride == 16; }

    // The counts of rows 0, 1 and 7 of every alternative at once, for few alternatives: every
    // longest window adds 1 to its pattern for each alternative, the patterns kept as shift
    // registers of the last seven indicators. Without branches on the data, which the counting
    // by occurrences has many of when every alternative occurs often. occurrences[a] is the
    // count of a. Gives the same whole counts as countAlternative for every a.
    void countCrowded(const std::int16_t* x, const int* occurrences) {
        constexpr int kLongest = kMaxPhiOrder;
        constexpr int kLanes = 16;
        const int n = m_n;
        const int k = m_k;
        for (int a = 1; a <= k; ++a) {
            cell(RowOf(0, 0), a) = static_cast<std::int16_t>(n);
            cell(RowOf(1, 0), a) = static_cast<std::int16_t>(n - occurrences[a]);
            cell(RowOf(1, 1), a) = static_cast<std::int16_t>(occurrences[a]);
            m_alone[a] = 0;
            m_withA[a] = 0;
        }
        const int windows = n - kLongest + 1;
        if (windows < 1) return;
        // cells[a]: the cell of a's current pattern in the rows of order 7, 16 x pattern + a.
        alignas(16) std::int16_t cells[kLanes];
        std::int16_t* longest = row(RowOf(kLongest, 0));
#if defined(__SSE2__)
        const __m128i low = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i high = _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i one = _mm_set1_epi16(1);
        const __m128i digits = _mm_set1_epi16((1 << kLongest) - 1);
        __m128i patternsLow = _mm_setzero_si128();
        __m128i patternsHigh = _mm_setzero_si128();
        auto shift = [&](int code) {
            const __m128i c = _mm_set1_epi16(static_cast<std::int16_t>(code));
            patternsLow = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(patternsLow, 1),
                                                     _mm_and_si128(_mm_cmpeq_epi16(low, c), one)),
                                        digits);
            patternsHigh = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(patternsHigh, 1),
                                                      _mm_and_si128(_mm_cmpeq_epi16(high, c), one)),
                                         digits);
        };
        auto place = [&] {
            _mm_store_si128(reinterpret_cast<__m128i*>(cells),
                            _mm_or_si128(_mm_slli_epi16(patternsLow, 4), low));
            _mm_store_si128(reinterpret_cast<__m128i*>(cells + 8),
                            _mm_or_si128(_mm_slli_epi16(patternsHigh, 4), high));
        };
#else
        std::int16_t patterns[kLanes] = {};
        auto shift = [&](int code) {
            for (int a = 0; a < kLanes; ++a) {
                patterns[a] = static_cast<std::int16_t>(((patterns[a] << 1) | (a == code)) &
                                                        ((1 << kLongest) - 1));
            }
        };
        auto place = [&] {
            for (int a = 0; a < kLanes; ++a)
                cells[a] = static_cast<std::int16_t>(patterns[a] * kLanes + a);
        };
#endif
        for (int p = 1; p < kLongest; ++p) shift(x[p]);
        for (int p = kLongest; p <= n; ++p) {
            shift(x[p]);
            place();
            for (int a = 1; a <= k; ++a) ++longest[cells[a]];
        }
        // The windows without a were counted in the zero row, which finish() writes from them.
        for (int a = 1; a <= k; ++a)
            m_withA[a] = static_cast<std::int16_t>(windows - longest[a]);
        m_touched[0] = m_touched[1] = ~std::uint64_t{0};
    }

    // Fills the dense rows of order 7, derives the shorter orders and fills the bit sets; call
    // once, after every alternative is counted. x is the coded sequence (x[1..N]).
    void finish(const std::int16_t* x) {
        constexpr int kLongest = kMaxPhiOrder;
        const int k = m_k;
        const int windows = m_n - kLongest + 1;
        if (windows > 0) {
            std::int16_t* zero = row(RowOf(kLongest, 0));
            for (int a = 1; a <= k; ++a) zero[a] = static_cast<std::int16_t>(windows - m_withA[a]);
            markTouched(0);
            for (int digit = 0; digit < kLongest; ++digit) {
                std::int16_t* single = row(RowOf(kLongest, 1 << digit));
                for (int a = 1; a <= k; ++a)
                    single[a] = static_cast<std::int16_t>(single[a] + m_alone[a]);
                markTouched(1 << digit);
            }
        }
        for (int r = 0; r < RowOf(2, 0); ++r) markPresent(r);
        for (int v = 0; v < (1 << kLongest); ++v)
            if (touched(v)) markPresent(RowOf(kLongest, v));
        // The counts are never negative, so a sum of rows is above 0 exactly where one of them
        // is: the bit sets of the shorter rows are the unions of those they are summed from.
        for (int m = kLongest - 1; m >= 2; --m) {
            const std::int16_t* longer = row(RowOf(m + 1, 0));
            std::int16_t* shorter = row(RowOf(m, 0));
            const std::uint64_t* longerBits = present(RowOf(m + 1, 0));
            std::uint64_t* shorterBits = presentRow(RowOf(m, 0));
            for (int v = 0; v < (1 << m); ++v) {
                const std::int16_t* first = longer + static_cast<std::size_t>(2 * v) * m_stride;
                const std::int16_t* second = first + m_stride;
                std::int16_t* out = shorter + static_cast<std::size_t>(v) * m_stride;
                AddRows(first, second, out, m_stride);
                const std::uint64_t* firstBits =
                    longerBits + static_cast<std::size_t>(2 * v) * m_words;
                const std::uint64_t* secondBits = firstBits + m_words;
                std::uint64_t* outBits = shorterBits + static_cast<std::size_t>(v) * m_words;
                for (int w = 0; w < m_words; ++w) outBits[w] = firstBits[w] | secondBits[w];
            }
            const int last = m_n - m + 1;  // the window of length m with no longer one
            if (last < 1) continue;
            std::int16_t* zero = shorter;
            for (int a = 1; a <= k; ++a) ++zero[a];
            for (int w = 0; w < m_words; ++w) shorterBits[w] |= m_all[w];
            // Its pattern for each alternative in it, counted once per alternative.
            int patterns[kMaxPhiOrder] = {};
            int codes[kMaxPhiOrder] = {};
            int distinct = 0;
            for (int t = 0; t < m; ++t) {
                const int a = x[last + t];
                int slot = 0;
                while (slot < distinct && codes[slot] != a) ++slot;
                if (slot == distinct) {
                    codes[distinct] = a;
                    patterns[distinct++] = 0;
                }
                patterns[slot] |= 1 << (m - 1 - t);
            }
            for (int slot = 0; slot < distinct; ++slot) {
                const int a = codes[slot];
                const std::uint64_t bit = std::uint64_t{1} << (a % 64);
                // The zero row of a in the last window: above 0 only through the longer rows.
                if (--zero[a] == 0) shorterBits[a / 64] &= ~bit;
                ++cell(RowOf(m, patterns[slot]), a);
                presentRow(RowOf(m, patterns[slot]))[a / 64] |= bit;
            }
        }
    }

    const std::int16_t* counts(int r) const {
        return &m_counts[static_cast<std::size_t>(r) * m_stride];
    }
    const std::uint64_t* present(int r) const {
        return &m_present[static_cast<std::size_t>(r) * m_words];
    }
    std::uint64_t* presentRow(int r) { return &m_present[static_cast<std::size_t>(r) * m_words]; }
    int words() const { return m_words; }

private:
    std::int16_t& cell(int r, int a) {
        return m_counts[static_cast<std::size_t>(r) * m_stride + a];
    }
    std::int16_t* row(int r) { return &m_counts[static_cast<std::size_t>(r) * m_stride]; }

    // Row v of order 7 written by this run.
    bool touched(int v) const { return (m_touched[v / 64] >> (v % 64)) & 1; }
    void markTouched(int v) { m_touched[v / 64] |= std::uint64_t{1} << (v % 64); }

    // out[a] = first[a] + second[a] for a = 0..cells-1, cells a multiple of sixteen.
    static void AddRows(const std::int16_t* first, const std::int16_t* second, std::int16_t* out,
                        int cells) {
        int a = 0;
#if defined(__SSE2__)
        for (; a + 8 <= cells; a += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + a));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + a));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + a), _mm_add_epi16(x, y));
        }
#endif
        for (; a < cells; ++a) out[a] = static_cast<std::int16_t>(first[a] + second[a]);
    }

    // The bit set of row r: the alternatives whose count is above 0 (cell 0 is always 0).
    void markPresent(int r) {
        const std::int16_t* cells = counts(r);
        std::uint64_t* bits = &m_present[static_cast<std::size_t>(r) * m_words];
        for (int w = 0; w < m_words; ++w) bits[w] = 0;
        int a = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; a + 16 <= m_stride; a += 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + a));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + a + 8));
            const unsigned above = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpgt_epi16(low, zero), _mm_cmpgt_epi16(high, zero))));
            bits[a / 64] |= static_cast<std::uint64_t>(above) << (a % 64);
        }
#endif
        for (; a < m_stride; ++a)
            if (cells[a] > 0) bits[a / 64] |= std::uint64_t{1} << (a % 64);
    }

    bool m_clean = false;
    int m_n = 0;
    int m_k = 0;
    int m_stride = 0;
    int m_words = 0;
    std::vector<std::int16_t> m_counts;
    std::vector<std::uint64_t> m_present;
    std::vector<std::uint64_t> m_all;     // the bits of the alternatives 1..k
    std::vector<std::int16_t> m_alone;    // a: occurrences of a alone in their longest windows
    std::vector<std::int16_t> m_withA;    // a: longest windows holding a
    std::uint64_t m_touched[2] = {0, 0};  // rows of order 7 written by this run, by pattern
};

// quotients[a] = left[a] x right[a] / middle[a] in single precision for a = 0..count-1, 0
// where middle[a] is 0. Eight alternatives at a time where the processor allows.
void AllQuotients(const std::int16_t* left, const std::int16_t* right, const std::int16_t* middle,
                  int count, float* quotients) {
    int a = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    auto quotient = [&](__m128i product, __m128i divisor) {
        const __m128 d = _mm_cvtepi32_ps(divisor);
        const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(product), _mm_max_ps(d, one));
        return _mm_and_ps(q, _mm_cmpgt_ps(d, zero));
    };
    for (; a + 8 <= count; a += 8) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + a));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + a));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(middle + a));
        const __m128i low = _mm_mullo_epi16(l, r);
        const __m128i high = _mm_mulhi_epi16(l, r);
        const __m128i middleLow = _mm_srai_epi32(_mm_unpacklo_epi16(m, m), 16);
        const __m128i middleHigh = _mm_srai_epi32(_mm_unpackhi_epi16(m, m), 16);
        _mm_storeu_ps(quotients + a, quotient(_mm_unpacklo_epi16(low, high), middleLow));
        _mm_storeu_ps(quotients + a + 4, quotient(_mm_unpackhi_epi16(low, high), middleHigh));
    }
#endif
    for (; a < count; ++a) {
        const int divisor = middle[a];
        quotients[a] = divisor > 0
                           ? static_cast<float>(left[a] * right[a]) / static_cast<float>(divisor)
                           : 0.0f;
    }
}

// The 2 x 2 tables of every order.
//
// Observed: a window adds 1 to the pattern of every alternative; its pattern's ends differ
// for exactly two alternatives (x(p) and x(p + n - 1)) when those responses differ, and for
// none when they are equal. Whole numbers below 2^24, so exact as floats.
//
// Expected: each of the twelve sums (six orders, two rows) is a chain of single-precision
// additions, pattern by pattern and, within a pattern, alternative by alternative. A term
// whose expectation is 0 (one of its counts is 0) leaves a float sum unchanged, so sparse
// patterns contribute only the alternatives present in all three rows. Each term is
// A x B / D computed in double and rounded to float; when A x B is below 2^24 (N up to 4096)
// the float quotient of the exact float operands is the same number (a double quotient
// rounded to float is correctly rounded, as 53 >= 2 x 24 + 2), which lets a dense pattern
// compute the terms of all alternatives at once. The terms of the twelve chains are laid out
// side by side and added in lockstep, one chain per lane, each lane performing exactly its
// chain's additions in order; shorter chains are padded with +0.
class ExpectedSums {
public:
    struct Pattern {
        int chain = 0;
        int rowA = 0, rowB = 0, rowD = 0;
        bool dense = false;
    };
    // Working lists kept from run to run.
    struct Scratch {
        std::vector<Pattern> patterns;
        std::vector<float> chains;
        std::vector<std::uint64_t> present;  // per listed pattern, the bits of presentInAll
    };

    ExpectedSums(const PhiCounts& counts, Scratch& scratch, const std::int16_t* x, int n, int k)
        : m_counts(counts),
          m_scratch(scratch),
          m_x(x),
          m_n(n),
          m_k(k),
          m_floatQuotients(static_cast<long long>(n) * n < (1LL << 24)) {}

    // tables[n] for n = 2..7.
    std::array<PhiTable, kMaxPhiOrder + 1> tables() {
        std::array<PhiTable, kMaxPhiOrder + 1> tables{};
        for (int order = 2; order <= kMaxPhiOrder; ++order) observe(order, tables[order]);

        // Which patterns add terms, and how many, so that the chains can be laid out.
        int lengths[kChains] = {};
        std::vector<Pattern>& patterns = m_scratch.patterns;
        patterns.clear();
        for (int order = 2; order <= kMaxPhiOrder; ++order) {
            const int lastDigits = (1 << (order - 1)) - 1;
            for (int v = 0; v < (1 << order); ++v) {
                Pattern pattern;
                pattern.chain = ChainOf(order, ((v >> (order - 1)) ^ v) & 1);
                const int s1 = v >> 1;
                pattern.rowA = RowOf(order - 1, s1);
                pattern.rowB = RowOf(order - 1, v & lastDigits);
                pattern.rowD = RowOf(order - 2, s1 & (lastDigits >> 1));
                const std::size_t slot =
                    patterns.size() * static_cast<std::size_t>(m_counts.words());
                if (m_scratch.present.size() < slot + m_counts.words())
                    m_scratch.present.resize(slot + m_counts.words());
                const int present = presentInAll(pattern, m_scratch.present.data() + slot);
                if (present == 0) continue;
                pattern.dense = m_floatQuotients && 2 * present >= m_k;
                lengths[pattern.chain] += pattern.dense ? m_k : present;
                patterns.push_back(pattern);
            }
        }
        int longest = 0;
        for (int length : lengths) longest = std::max(longest, length);

        // Chain c occupies cells c x stride .. c x stride + lengths[c] - 1, then +0 padding up
        // to a multiple of four steps.
        const int stride = (longest + 3) / 4 * 4;
        std::vector<float>& chains = m_scratch.chains;
        if (chains.size() < static_cast<std::size_t>(stride) * kChains)
            chains.resize(static_cast<std::size_t>(stride) * kChains);
        int filled[kChains] = {};
        const std::uint64_t* present = m_scratch.present.data();
        for (const Pattern& pattern : patterns) {
            float* chain = chains.data() + static_cast<std::size_t>(pattern.chain) * stride;
            int& next = filled[pattern.chain];
            const std::int16_t* left = m_counts.counts(pattern.rowA);
            const std::int16_t* right = m_counts.counts(pattern.rowB);
            const std::int16_t* middle = m_counts.counts(pattern.rowD);
            if (pattern.dense) {
                // Every alternative, absent ones adding +0.
                AllQuotients(left + 1, right + 1, middle + 1, m_k, chain + next);
                next += m_k;
                continue;
            }
            const std::uint64_t* bitsOf =
                present + static_cast<std::size_t>(&pattern - patterns.data()) * m_counts.words();
            for (int w = 0; w < m_counts.words(); ++w) {
                for (std::uint64_t bits = bitsOf[w]; bits != 0; bits &= bits - 1) {
                    const int a = w * 64 + __builtin_ctzll(bits);
                    const int product = left[a] * right[a];  // up to 10^6: beyond 16 bits
                    chain[next++] = static_cast<float>(static_cast<double>(product) / middle[a]);
                }
            }
        }
        for (int c = 0; c < kChains; ++c) {
            float* chain = chains.data() + static_cast<std::size_t>(c) * stride;
            std::fill(chain + filled[c], chain + stride, 0.0f);
        }

        float sums[kChains] = {};
        AddChains(chains.data(), stride, sums);
        for (int order = 2; order <= kMaxPhiOrder; ++order)
            for (int row = 0; row < 2; ++row)
                tables[order].cells[row][1] = sums[ChainOf(order, row)];
        return tables;
    }

private:
    static constexpr int kChains = 2 * (kMaxPhiOrder - 1);
    static constexpr int ChainOf(int order, int row) { return 2 * (order - 2) + row; }

    void observe(int order, PhiTable& table) const {
        const int windows = m_n - order + 1;
        long long endsDiffer = 0;
        int p = 1;
#if defined(__SSE2__)
        // Eight windows at a time, counting the windows whose ends are equal; a lane counts at
        // most N / 8 of them.
        __m128i lanes = _mm_setzero_si128();
        for (; p + 7 <= windows; p += 8) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_x + p));
            const __m128i last =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_x + p + order - 1));
            lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(first, last));
        }
        alignas(16) std::int16_t equal[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(equal), lanes);
        endsDiffer = p - 1;
        for (const std::int16_t lane : equal) endsDiffer -= lane;
#endif
        for (; p <= windows; ++p) endsDiffer += m_x[p] != m_x[p + order - 1];
        const long long all = windows > 0 ? static_cast<long long>(m_k) * windows : 0;
        table.cells[0][0] = static_cast<float>(all - 2 * endsDiffer);
        table.cells[1][0] = static_cast<float>(2 * endsDiffer);
    }

    // Number of alternatives present in the three rows of the pattern; their bit set is
    // written to out when it is given.
    int presentInAll(const Pattern& pattern, std::uint64_t* out) const {
        const std::uint64_t* a = m_counts.present(pattern.rowA);
        const std::uint64_t* b = m_counts.present(pattern.rowB);
        const std::uint64_t* d = m_counts.present(pattern.rowD);
        int count = 0;
        for (int w = 0; w < m_counts.words(); ++w) {
            const std::uint64_t bits = a[w] & b[w] & d[w];
            if (out != nullptr) out[w] = bits;
            count += detail::BitCount(bits);
        }
        return count;
    }

    // sums[c] = (...((0 + chain_c[0]) + chain_c[1]) + ...) + chain_c[steps - 1], each chain on
    // its own; steps is a multiple of four. The chains are independent, so they run side by
    // side: four chains per vector, four steps per 4 x 4 transpose.
    static void AddChains(const float* chains, int steps, float* sums) {
#if defined(__SSE2__)
        static_assert(kChains == 12, "three vectors of four chains");
        __m128 sum[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        for (int step = 0; step < steps; step += 4) {
            for (int group = 0; group < 3; ++group) {
                const float* c0 = chains + static_cast<std::size_t>(4 * group) * steps + step;
                __m128 r0 = _mm_loadu_ps(c0), r1 = _mm_loadu_ps(c0 + steps);
                __m128 r2 = _mm_loadu_ps(c0 + 2 * steps), r3 = _mm_loadu_ps(c0 + 3 * steps);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);  // r_i: step + i of the four chains
                sum[group] = _mm_add_ps(sum[group], r0);
                sum[group] = _mm_add_ps(sum[group], r1);
                sum[group] = _mm_add_ps(sum[group], r2);
                sum[group] = _mm_add_ps(sum[group], r3);
            }
        }
        for (int group = 0; group < 3; ++group) _mm_storeu_ps(sums + 4 * group, sum[group]);
#else
        for (int c = 0; c < kChains; ++c) {
            float sum = 0;
            for (int step = 0; step < steps; ++step)
                sum += chains[static_cast<std::size_t>(c) * steps + step];
            sums[c] = sum;
        }
#endif
    }

    const PhiCounts& m_counts;
    Scratch& m_scratch;
    const std::int16_t* m_x;
    int m_n;
    int m_k;
    bool m_floatQuotients;
};

// The working tables of the phi index, kept per thread from run to run.
struct PhiWorkspace {
    PhiCounts counts;
    ExpectedSums::Scratch sums;
    std::vector<int> start;
    std::vector<int> positions;
    std::vector<int> next;
    std::vector<int> occurrences;
};

}  // namespace

void GetPhiArray(SharedState& state, Display& display) {
    const int n = state.ResponseCount;
    const int k = state.AlternativeCount;
    MeasureResults& results = state.Results;
    const std::int16_t* x = state.CodedSequence.data();

    const int startPercent = static_cast<int>(std::nearbyint(display.progress()));
    const float step = static_cast<float>(100 - startPercent) / 12.0f;
    auto advance = [&] { display.setProgress(display.progress() + step); };

    results.PhiIndex.fill(0);

    thread_local PhiWorkspace workspace;

    // The positions of each alternative, ascending: a counting sort of 1..N by code.
    std::vector<int>& start = workspace.start;
    start.assign(static_cast<std::size_t>(k) + 2, 0);
    for (int j = 1; j <= n; ++j) ++start[x[j] + 1];
    for (int a = 1; a <= k + 1; ++a) start[a] += start[a - 1];
    std::vector<int>& positions = workspace.positions;
    positions.resize(static_cast<std::size_t>(n));
    std::vector<int>& next = workspace.next;
    next.assign(start.begin(), start.end() - 1);
    for (int j = 1; j <= n; ++j) positions[next[x[j]]++] = j;

    PhiCounts& counts = workspace.counts;
    counts.begin(n, k);
    if (counts.crowded()) {
        std::vector<int>& occurrences = workspace.occurrences;
        occurrences.resize(static_cast<std::size_t>(k) + 1);
        for (int a = 1; a <= k; ++a) occurrences[a] = start[a + 1] - start[a];
        counts.countCrowded(x, occurrences.data());
    } else {
        for (int a = 1; a <= k; ++a)
            counts.countAlternative(a, positions.data() + start[a], start[a + 1] - start[a]);
    }
    counts.finish(x);
    for (int order = 2; order <= kMaxPhiOrder; ++order) advance();  // one step per order counted

    const auto tables = ExpectedSums(counts, workspace.sums, x, n, k).tables();
    counts.end();
    for (int order = 2; order <= kMaxPhiOrder; ++order) {
        const PhiTable& table = tables[order];
        float phi = PhiFromChiSquared(GetChiSquared(table), n, k);
        // Negative when the patterns whose ends differ occur more often than expected. An
        // index of exactly 0 stays +0.
        if (table.cells[1][0] > table.cells[1][1] && phi != 0) phi = -phi;
        results.PhiIndex[order] = phi;
        advance();
    }
}

}  // namespace sequora

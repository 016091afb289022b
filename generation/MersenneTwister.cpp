/*
 * Produces the random words in two stages: a block of N state words is advanced in place, then
 * words are tempered into the caller's buffer as they are asked for. Both seeding routes leave
 * m_index at N, so the first draw regenerates before it reads anything. After that generate() and
 * discard() walk the block through m_index and call regenerate() only when it is used up. The
 * scalar, SSE2 and AVX2 helpers do the same arithmetic, and m_path picks among them at each step,
 * so the choice affects speed and not the numbers.
 */
#include "generation/MersenneTwister.h"

#include <algorithm>

#include "core/ProcessorFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The AVX2 code is compiled for that processor function by function and chosen at run time, so
// the build itself keeps targeting the baseline processor.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define SEQUORA_TWISTER_AVX2 1
#include <immintrin.h>
#endif

namespace sequora {

namespace {

using Word = MersenneTwister::result_type;
constexpr std::size_t N = MersenneTwister::StateSize;
// With N = 624 this makes Split 227: words 0 to 226 read old words 397 to 623, and words 227 to
// 623 read new words 0 to 396.
constexpr std::size_t M = 397;
// Word i of a new block takes old word i + M up to here; from here on it takes word i - (N - M),
// which is already new: lanes of up to N - M words never read a word another lane writes.
constexpr std::size_t Split = N - M;
constexpr Word UpperMask = 0x80000000u;
constexpr Word LowerMask = 0x7fffffffu;
constexpr Word MatrixA = 0x9908b0dfu;
// TemperB and TemperC must stay equal to the constants in the header's Temper(), which serves
// single draws; otherwise block draws and single draws would disagree.
constexpr Word TemperB = 0x9d2c5680u;
constexpr Word TemperC = 0xefc60000u;

// One new word from the old word a, its old successor b and the word c of the other half.
Word Twist(Word a, Word b, Word c) {
    // The top bit comes from a and the low 31 bits from b, so the low bit of y is the low bit of
    // b.
    const Word y = (a & UpperMask) | (b & LowerMask);
    // Subtracting the low bit from zero gives a mask without a branch: 0xffffffff when b is odd,
    // which lets MatrixA through, and 0 when it is even.
    return c ^ (y >> 1) ^ (MatrixA & (0u - (b & 1u)));
}

// New words begin..end-1 of the block, one at a time, in order.
void RegenerateScalar(Word* mt, std::size_t begin, std::size_t end) {
    // Ascending order matters, because word i needs its successor still old and, from Split on,
    // needs word i - Split already new.
    for (std::size_t i = begin; i < end; ++i) {
        const Word c = i < Split ? mt[i + M] : mt[i - Split];
        mt[i] = Twist(mt[i], mt[(i + 1) % N], c);
    }
}

void TemperScalar(const Word* in, Word* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        Word y = in[i];
        y ^= y >> 11;
        y ^= (y << 7) & TemperB;
        y ^= (y << 15) & TemperC;
        out[i] = y ^ (y >> 18);
    }
}

#if defined(__SSE2__)

// Four independent Twist() calls, one in each 32-bit lane.
__m128i TwistSse2(__m128i a, __m128i b, __m128i c) {
    const __m128i y = _mm_or_si128(_mm_and_si128(a, _mm_set1_epi32(static_cast<int>(UpperMask))),
                                   _mm_and_si128(b, _mm_set1_epi32(LowerMask)));
    // All ones where the low bit of b (and so of y) is set.
    const __m128i odd = _mm_srai_epi32(_mm_slli_epi32(b, 31), 31);
    const __m128i magic = _mm_and_si128(odd, _mm_set1_epi32(static_cast<int>(MatrixA)));
    return _mm_xor_si128(_mm_xor_si128(c, _mm_srli_epi32(y, 1)), magic);
}

// Each step loads its operands before it stores, so the successors at i + 1 to i + 4 are still
// old. Unaligned loads are required: i + 1 is off the 16-byte grid, and so is the second half,
// which starts at word 227.
void RegenerateSse2(Word* mt) {
    auto at = [mt](std::size_t i) { return reinterpret_cast<__m128i*>(mt + i); };
    std::size_t i = 0;
    for (; i + 4 <= Split; i += 4) {
        _mm_storeu_si128(at(i), TwistSse2(_mm_loadu_si128(at(i)), _mm_loadu_si128(at(i + 1)),
                                          _mm_loadu_si128(at(i + M))));
    }
    // The vector loop stops at 224, since 224 + 4 exceeds 227; words 224 to 226 are done singly so
    // that no lane crosses Split.
    RegenerateScalar(mt, i, Split);
    // The bound N - 1 keeps the successor load inside the array: the last step, i = 619, reads
    // words 620 to 623.
    for (i = Split; i + 4 <= N - 1; i += 4) {
        _mm_storeu_si128(at(i), TwistSse2(_mm_loadu_si128(at(i)), _mm_loadu_si128(at(i + 1)),
                                          _mm_loadu_si128(at(i - Split))));
    }
    RegenerateScalar(mt, i, N);  // the last word's successor is the new word 0
}

void TemperSse2(const Word* in, Word* out, std::size_t count) {
    const __m128i b = _mm_set1_epi32(static_cast<int>(TemperB));
    const __m128i c = _mm_set1_epi32(static_cast<int>(TemperC));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        y = _mm_xor_si128(y, _mm_srli_epi32(y, 11));
        y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 7), b));
        y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 15), c));
        y = _mm_xor_si128(y, _mm_srli_epi32(y, 18));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), y);
    }
    // Finishes the up to three words that do not fill a vector; with count 10, two vectors cover
    // eight and two are left.
    TemperScalar(in + i, out + i, count - i);
}

#endif

#if defined(SEQUORA_TWISTER_AVX2)

// The target attribute lets the compiler emit AVX2 here whatever the build targets, so this may
// run only where isSupported(Path::Avx2) holds.
__attribute__((target("avx2"))) __m256i TwistAvx2(__m256i a, __m256i b, __m256i c) {
    const __m256i y =
        _mm256_or_si256(_mm256_and_si256(a, _mm256_set1_epi32(static_cast<int>(UpperMask))),
                        _mm256_and_si256(b, _mm256_set1_epi32(LowerMask)));
    const __m256i odd = _mm256_srai_epi32(_mm256_slli_epi32(b, 31), 31);
    const __m256i magic = _mm256_and_si256(odd, _mm256_set1_epi32(static_cast<int>(MatrixA)));
    return _mm256_xor_si256(_mm256_xor_si256(c, _mm256_srli_epi32(y, 1)), magic);
}

// Same scheme as RegenerateSse2 with eight lanes, which is still far below the 227 words between a
// word and the new word it reads.
__attribute__((target("avx2"))) void RegenerateAvx2(Word* mt) {
    auto at = [mt](std::size_t i) { return reinterpret_cast<__m256i*>(mt + i); };
    std::size_t i = 0;
    for (; i + 8 <= Split; i += 8) {
        _mm256_storeu_si256(at(i),
                            TwistAvx2(_mm256_loadu_si256(at(i)), _mm256_loadu_si256(at(i + 1)),
                                      _mm256_loadu_si256(at(i + M))));
    }
    RegenerateScalar(mt, i, Split);
    for (i = Split; i + 8 <= N - 1; i += 8) {
        _mm256_storeu_si256(at(i),
                            TwistAvx2(_mm256_loadu_si256(at(i)), _mm256_loadu_si256(at(i + 1)),
                                      _mm256_loadu_si256(at(i - Split))));
    }
    // The second loop ends at 619 because another eight words would need a successor at index 627
    // - 1 + 1, past the block; words 619 to 623 are done singly.
    RegenerateScalar(mt, i, N);
}

__attribute__((target("avx2"))) void TemperAvx2(const Word* in, Word* out, std::size_t count) {
    const __m256i b = _mm256_set1_epi32(static_cast<int>(TemperB));
    const __m256i c = _mm256_set1_epi32(static_cast<int>(TemperC));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 7), b));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 15), c));
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), y);
    }
    TemperScalar(in + i, out + i, count - i);
}

#endif

}  // namespace

// Adding i keeps the state from being all zero: a zero word i - 1 gives word i the value i, so
// this route needs no finishSeeding().
void MersenneTwister::seed(result_type value) {
    m_state[0] = value;
    for (std::size_t i = 1; i < N; ++i) {
        const Word previous = m_state[i - 1];
        m_state[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<Word>(i);
    }
    m_index = N;
}

// Called once the seed sequence has filled m_state. The low 31 bits of word 0 are ignored, so a
// first word of 5 followed by zeros still counts as a zero state.
void MersenneTwister::finishSeeding() {
    // Only the top bit of word 0 takes part in the recurrence.
    bool zero = (m_state[0] & UpperMask) == 0;
    for (std::size_t i = 1; zero && i < N; ++i) zero = m_state[i] == 0;
    if (zero) m_state[0] = UpperMask;
    m_index = N;
}

// Regeneration waits until a word is needed. Right after seeding, a count of 1000 takes 624 words
// from one block and 376 from the next, leaving m_index at 376; a count of 624 leaves it at N.
void MersenneTwister::generate(result_type* out, std::size_t count) {
    while (count > 0) {
        if (m_index >= N) regenerate();
        const std::size_t n = std::min(count, N - m_index);
        temperInto(out, n);
        out += n;
        count -= n;
    }
}

// Only the tempering is saved, as each block depends on the one before and must still be computed.
// Right after seeding, 1300 numbers cost three regenerations and end at index 52.
void MersenneTwister::discard(std::size_t count) {
    while (count > 0) {
        if (m_index >= N) regenerate();
        const std::size_t n = std::min(count, N - m_index);
        m_index += n;
        count -= n;
    }
}

bool MersenneTwister::isSupported(Path path) {
    switch (path) {
        case Path::Scalar:
            return true;
        case Path::Sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case Path::Avx2:
#if defined(SEQUORA_TWISTER_AVX2)
            // The macro only says that the AVX2 code was built; whether it can run is asked of the
            // processor.
            return Processor().avx2;
#else
            return false;
#endif
    }
    return false;
}

void MersenneTwister::setPath(Path path) {
    // Switching in mid-block is sound because the paths share one state layout and m_index.
    if (isSupported(path)) m_path = path;
}

MersenneTwister::Path MersenneTwister::BestPath() {
    // Worked out once for the process and reused by each new engine through the initializer of
    // m_path.
    static const Path best = isSupported(Path::Avx2)   ? Path::Avx2
                             : isSupported(Path::Sse2) ? Path::Sse2
                                                       : Path::Scalar;
    return best;
}

// Overwrites the block in place, so it may be called only when all its words have been used; the
// callers test m_index >= N first.
void MersenneTwister::regenerate() {
    switch (m_path) {
#if defined(SEQUORA_TWISTER_AVX2)
        case Path::Avx2:
            RegenerateAvx2(m_state);
            break;
#endif
#if defined(__SSE2__)
        case Path::Sse2:
            RegenerateSse2(m_state);
            break;
#endif
        default:
            RegenerateScalar(m_state, 0, N);
            break;
    }
    m_index = 0;
}

void MersenneTwister::temperInto(result_type* out, std::size_t count) {
    const Word* in = m_state + m_index;
    switch (m_path) {
#if defined(SEQUORA_TWISTER_AVX2)
        case Path::Avx2:
            TemperAvx2(in, out, count);
            break;
#endif
#if defined(__SSE2__)
        case Path::Sse2:
            TemperSse2(in, out, count);
            break;
#endif
        default:
            TemperScalar(in, out, count);
            break;
    }
    m_index += count;
}

}  // namespace sequora

#pragma once
// The 32-bit Mersenne Twister MT19937 (624 words of state, middle word 397, the standard
// tempering), giving exactly the numbers of std::mt19937 seeded the same way, bit for bit, in
// any mix of single draws and block draws: seeded sets are reproduced from their seed, so the
// sequence may never change. What it adds is speed for many numbers at once: generate()
// regenerates the state block and tempers it several words at a time (SSE2, or AVX2 where the
// processor has it), where std::mt19937 works word by word.

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace sequora {

class MersenneTwister {
public:
    using result_type = std::uint32_t;
    static constexpr std::size_t StateSize = 624;
    static constexpr result_type DefaultSeed = 5489u;

    // The word-at-a-time code, and the vector widths it may use instead. Every path gives the
    // same numbers; a new engine takes the widest one the processor runs.
    enum class Path { Scalar, Sse2, Avx2 };

    // As std::mt19937(value).
    explicit MersenneTwister(result_type value = DefaultSeed) { seed(value); }
    // As std::mt19937(sequence).
    template <typename SeedSequence>
    requires(!std::convertible_to<SeedSequence&, result_type>) explicit MersenneTwister(
        SeedSequence& sequence) {
        seed(sequence);
    }

    // As std::mt19937::seed(value): the state from the value by the engine's own recurrence.
    void seed(result_type value = DefaultSeed);
    // As std::mt19937::seed(sequence): 624 words from sequence.generate, then, when the top bit
    // of the first word and every other word are zero (a state from which only zeros follow),
    // the first word becomes 0x80000000.
    template <typename SeedSequence>
    requires(!std::convertible_to<SeedSequence&, result_type>) void seed(SeedSequence& sequence) {
        sequence.generate(m_state, m_state + StateSize);
        finishSeeding();
    }

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xffffffffu; }

    // The next number.
    result_type operator()() {
        if (m_index >= StateSize) regenerate();
        return Temper(m_state[m_index++]);
    }
    // The next count numbers, in order, into out (which needs no alignment): the same numbers
    // count calls of operator() would return.
    void generate(result_type* out, std::size_t count);
    // Moves past the next count numbers, as generate() would, without making them.
    void discard(std::size_t count);

    // Whether this processor runs the path (Scalar always; Sse2 where the build targets it).
    static bool isSupported(Path path);
    Path path() const { return m_path; }
    // Chooses the path for this engine (for tests and the benchmark); an unsupported path is
    // ignored. The state and the position in the sequence are kept.
    void setPath(Path path);

private:
    static result_type Temper(result_type y) {
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }
    static Path BestPath();
    void finishSeeding();
    // The next 624 words of state, from the current ones; the position goes back to word 0.
    void regenerate();
    // Tempers count words of state from the current position into out and moves past them;
    // count is at most what is left of the block.
    void temperInto(result_type* out, std::size_t count);

    alignas(32) result_type m_state[StateSize];
    std::size_t m_index = StateSize;
    Path m_path = BestPath();
};

}  // namespace sequora

// Every 32-bit float through the fmt-based shortest text (core/FloatChars.h) and through
// std::to_chars: prints the count of floats checked, of those whose texts differ (with the first
// few), and the time, on every core. Exit status 1 when any text differs. NaNs are compared with
// the texts of GCC's library ("nan", "-nan"), which the stand-in writes whatever the library.
//   build/release/bench/float_chars_all [threads]

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "core/FloatChars.h"

int main(int argc, char** argv) {
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1]))
                                      : std::max(1u, std::thread::hardware_concurrency());
    constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
    std::atomic<std::uint64_t> differing{0};
    std::mutex printing;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            char a[sequora::kFloatCharsRoom], b[sequora::kFloatCharsRoom];
            for (std::uint64_t bits = t; bits < kAll; bits += threads) {
                const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
                const std::string_view library =
                    std::isnan(value)
                        ? std::string_view(std::signbit(value) ? "-nan" : "nan")
                        : std::string_view(a, static_cast<std::size_t>(
                                                  std::to_chars(a, a + sizeof a, value).ptr - a));
                const std::string_view ours(
                    b, static_cast<std::size_t>(sequora::fmtchars::Shortest(b, value) - b));
                if (library != ours && differing.fetch_add(1) < 10) {
                    std::lock_guard<std::mutex> lock(printing);
                    std::printf("differs: bits %08x to_chars %.*s fmt %.*s\n",
                                static_cast<unsigned>(bits), static_cast<int>(library.size()),
                                library.data(), static_cast<int>(ours.size()), ours.data());
                }
            }
        });
    }
    for (auto& worker : workers) worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("floats checked: %llu, texts differing: %llu, %.1f s on %u threads\n",
                static_cast<unsigned long long>(kAll),
                static_cast<unsigned long long>(differing.load()), seconds, threads);
    return differing.load() == 0 ? 0 : 1;
}

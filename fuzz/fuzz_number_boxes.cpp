// The texts of the number boxes of the generation commands: the Generate checks, the multi-random
// dialog and its checks, and a set drawn whenever the checks let it through.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "core/LeadingNumber.h"
#include "generation/MultiRandom.h"
#include "generation/RandomSet.h"

using namespace sequora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t tab = bytes.find('\t');
    const std::string_view first = bytes.substr(0, tab);
    const std::string_view second = tab == bytes.npos ? std::string_view() : bytes.substr(tab + 1);

    SharedState state;
    const int k = data[0] % 152;  // 0..151: also the refused and the impossible counts
    for (int a = 1; a <= std::min(k, 150); ++a) state.Alternatives[a] = std::to_string(a);
    state.AlternativeCount = static_cast<std::int16_t>(k);
    SilentDisplay display;
    PseudoRandomSource source(size);

    const GenerateCheck check = CheckGenerateRequest(state, first);
    FUZZ_CHECK(check.passed() != check.message.has_value());
    if (check.passed()) {
        const double s = LeadingNumber(first);
        GenerateRandomNumbers(state, s, source, display);
        const int n = GeneratedCount(s);
        FUZZ_CHECK(n >= 1 && n <= 1000);
        for (int i = 1; i <= 1000; ++i) FUZZ_CHECK(state.Responses[i].empty() == (i > n));
    }

    const std::int16_t oldSize = state.MultiRandomSampleSize = 3;
    const std::optional<Message> refused = AcceptMultiRandDialog(state, first, second);
    if (refused) {
        FUZZ_CHECK(state.MultiRandomSampleSize == oldSize);
    } else if (!CheckMultiRandomSettings(state) && state.MultiRandomIterations > 0 && k >= 2 &&
               k <= 150) {
        FUZZ_CHECK(state.MultiRandomSampleSize >= 1 && state.MultiRandomSampleSize <= 1000);
        // One set is enough to reach the whole loop; the count itself is only a loop bound.
        FUZZ_CHECK(RunRandomSets(state, 1, source, display) == 1);
        FUZZ_CHECK(state.ResponseCount == state.MultiRandomSampleSize);
    }
    return 0;
}

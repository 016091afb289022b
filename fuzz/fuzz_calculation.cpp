// A whole calculation run on arbitrary input: alternatives and responses from the bytes, the gap
// checks, the coding, every measure and the results line. Two ways of reading the bytes:
// - text (first byte even): the bytes up to the first 0x1E are an alternatives file, the rest a
//   response set file, both cut as the readers cut them;
// - coded (first byte odd): the second byte gives k (2..150), every further byte one response
//   (its value mod k picks the alternative), so most inputs reach the measures.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "files/GridChecks.h"
#include "files/ItemFile.h"
#include "files/ResultsLine.h"
#include "run/CalculationRun.h"

using namespace sequora;

namespace {

std::vector<std::string> Cut(std::string_view bytes, std::size_t capacity) {
    bool more = false;
    return SplitItemsUpTo(JoinLines(DecodeItemText(bytes)), capacity, more);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SharedState state;
    SilentDisplay display;

    if ((data[0] & 1) == 0) {
        const std::size_t split = bytes.find('\x1E', 1);
        const std::string_view alternatives =
            bytes.substr(1, split == bytes.npos ? split : split - 1);
        const std::string_view responses = split == bytes.npos ? "" : bytes.substr(split + 1);
        const std::vector<std::string> a = Cut(alternatives, 150);
        for (std::size_t i = 0; i < a.size(); ++i) state.Alternatives[i + 1] = a[i];
        const std::vector<std::string> r = Cut(responses, 1000);
        for (std::size_t i = 0; i < r.size(); ++i) state.Responses[i + 1] = r[i];
    } else {
        const int k = 2 + data[1] % 149;
        for (int a = 1; a <= k; ++a) state.Alternatives[a] = std::to_string(a);
        const std::size_t n = std::min<std::size_t>(size - 2, 1000);
        for (std::size_t i = 0; i < n; ++i) {
            state.Responses[i + 1] = std::to_string(1 + data[2 + i] % k);
        }
    }

    FUZZ_CHECK(CheckAlternativesGridEntries(state, display));  // no gaps by construction
    FUZZ_CHECK(CheckResponsesGridEntries(state, display));
    const int k = state.AlternativeCount;
    if (RunCalculationCommand(state, display) != CalculationOutcome::Calculated) return 0;

    FUZZ_CHECK(k >= 2 && state.ResponseCount >= 1);
    for (int i = 1; i <= state.ResponseCount; ++i) {
        FUZZ_CHECK(state.CodedSequence[i] >= 1 && state.CodedSequence[i] <= k);
    }
    const std::string line = BuildResultsLine(state);
    FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
    FUZZ_CHECK(std::count(line.begin(), line.end(), '\t') == 40 + 3 * k);
    FUZZ_CHECK(line.find("nan") == std::string::npos && line.find("inf") == std::string::npos);
    FUZZ_CHECK(display.progress() == 0.0f);
    return 0;
}

// Arbitrary file content through both readers: the cut must agree with SplitItems, give only
// whole items of item characters, respect the capacities, and load exactly what it read.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "files/ItemFile.h"
#include "files/SplitItems.h"

using namespace sequora;

namespace {

// The input as a file the readers can open by name: a memory file, so nothing is left on disk.
const std::string& ScratchFile(int& fd) {
    static int memory = ::memfd_create("sequora-fuzz-item", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(memory);
    fd = memory;
    return path;
}

void CheckItems(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        FUZZ_CHECK(!item.empty());
        for (unsigned char c : item) FUZZ_CHECK(IsItemCharacter(c));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string joined = JoinLines(DecodeItemText(bytes));
    FUZZ_CHECK(joined.empty() == DecodeItemText(bytes).empty());
    const std::vector<std::string> all = SplitItems(joined);
    bool more = false;
    const std::vector<std::string> first = SplitItemsUpTo(joined, 150, more);
    FUZZ_CHECK(more == (all.size() > 150));
    FUZZ_CHECK(std::equal(first.begin(), first.end(), all.begin()));
    CheckItems(all);

    int fd = -1;
    const std::string& path = ScratchFile(fd);
    FUZZ_CHECK(fd >= 0 && ::ftruncate(fd, 0) == 0);
    FUZZ_CHECK(::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    SharedState state;
    state.ResponsesChanged = state.AlternativesChanged = true;
    SilentDisplay display;
    const LoadResult responses = LoadResponses(state, path, display);
    const LoadResult alternatives = LoadSeries(state, path, display);
    FUZZ_CHECK(state.Responses.size() == 1001 && state.Alternatives.size() == 151);

    if (size == 0) {
        FUZZ_CHECK(!responses.listReplaced() && responses.message->text == "File is empty.");
        FUZZ_CHECK(state.ResponsesChanged && state.AlternativesChanged);
        return 0;
    }
    FUZZ_CHECK(responses.listReplaced() && alternatives.listReplaced());
    FUZZ_CHECK(responses.itemCount == static_cast<int>(std::min<std::size_t>(all.size(), 1000)));
    FUZZ_CHECK(alternatives.itemCount == static_cast<int>(std::min<std::size_t>(all.size(), 150)));
    FUZZ_CHECK(responses.completed() == (all.size() <= 1000));
    FUZZ_CHECK(alternatives.message.has_value() == (all.size() > 150));
    for (int i = 1; i <= 1000; ++i) {
        FUZZ_CHECK(state.Responses[i] == (i <= responses.itemCount ? all[i - 1] : ""));
    }
    FUZZ_CHECK(!state.ResponsesChanged && !state.AlternativesChanged);

    // What was read, written back, reads again the same (items are printable ASCII, so the
    // written text can never look like UTF-16).
    const std::string written = ItemFileText(first);
    FUZZ_CHECK(SplitItems(JoinLines(DecodeItemText(written))) == first);
    return 0;
}

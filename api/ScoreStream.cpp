#include "api/ScoreStream.h"

#include <atomic>

#include "core/PerThread.h"

namespace sequora {

std::uint64_t NewStreamId() {
    static std::atomic<std::uint64_t> streams{0};
    return ++streams;
}

SequenceScorer& StreamScorer(std::uint64_t stream, const std::vector<std::string>& alternatives,
                             SequenceScorer::Rule rule) {
    // Kept from set to set on the thread, so that the measures' tables and the state stay in
    // this core's caches; made anew for the next stream the thread scores.
    thread_local std::uint64_t owner = 0;
    SEQUORA_PER_THREAD(std::optional<SequenceScorer>, scorer);
    if (owner != stream || !scorer) {
        scorer.emplace(alternatives, rule);
        owner = stream;
    }
    return *scorer;
}

}  // namespace sequora

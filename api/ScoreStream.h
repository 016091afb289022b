#pragma once
// The one way every door scores a stream of sets: the scorer's files and random sets, the
// windows' comparison draw, the R and Python doors' many sequences. The sets come from the door
// one after the other on one thread (a pseudo-random draw, or the conversion of a door's own
// values, must stay in its order), are checked and scored against the alternatives on `workers`
// threads, each thread with a SequenceScorer of its own, and are handed back to the door in
// their order, each scored or refused with its Refusal: the outcome of one thread, bit for bit,
// whatever the number of threads. With one worker everything happens on the calling thread.
//
// A door keeps only its own conversions: what a set is in its slot (a file's name, codes, a
// door's values), how a scored set is kept (a line, a row) and what it does with each outcome.
//
//   struct Slot { std::vector<std::int16_t> codes; std::string line; };
//   ScoreSteps<Slot> steps;
//   steps.prepare = [&](Slot& slot) { ...; return more; };            // in order, one thread
//   steps.score = [&](SequenceScorer& scorer, Slot& slot) {          // on the workers
//       auto refusal = scorer.scoreCodes(slot.codes);
//       if (!refusal) slot.line = BuildResultsLine(scorer.state());
//       return refusal;
//   };
//   steps.finish = [&](Slot& slot, const std::optional<Refusal>& refusal) { ...; return go on; };
//   ScoreInOrder(alternatives, SequenceScorer::Rule::Door, jobs, steps);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/Requests.h"
#include "api/Scoring.h"
#include "run/OrderedWork.h"

namespace sequora {

template <class Slot>
struct ScoreSteps {
    // On the preparing thread, set after set: fills the slot with the next set, or gives false
    // when there is none (not called again then). A slot is reused: the step sets all of it.
    std::function<bool(Slot&)> prepare;
    // On a worker: checks and scores the slot's set with this thread's scorer (made with the
    // stream's alternatives, kept from set to set), keeps what the door wants of it in the
    // slot, and gives the set's refusal, or nothing for a scored set.
    std::function<std::optional<Refusal>(SequenceScorer&, Slot&)> score;
    // On the calling thread, set after set in their order: the outcome. False ends the stream
    // after this set; the sets prepared after it are dropped unfinished.
    std::function<bool(Slot&, const std::optional<Refusal>&)> finish;
    // Optional, as RunOrdered's (run/OrderedWork.h): the calling thread is about to wait for a
    // worker (true) or has stopped waiting (false); the threads are about to be started (true)
    // or have been (false).
    std::function<void(bool waiting)> waiting;
    std::function<void(bool starting)> startingThreads;
    // Slots per worker, in batches of kOrderedBatch sets: more for small slots, to ride out a
    // worker's pause, fewer for large ones (WindowFor).
    int batchesPerWorker = 3;
};

// The scorer of the calling thread for stream `stream` (from NewStreamId), made with the
// stream's alternatives at the thread's first set of it: one scorer per thread, and no thread
// scores with another stream's alternatives.
SequenceScorer& StreamScorer(std::uint64_t stream, const std::vector<std::string>& alternatives,
                             SequenceScorer::Rule rule);
std::uint64_t NewStreamId();

// Runs the steps over every set with `workers` threads (at least 1; see WorkerCount for a
// --jobs value); returns the number of sets finished.
template <class Slot>
long ScoreInOrder(const std::vector<std::string>& alternatives, SequenceScorer::Rule rule,
                  int workers, const ScoreSteps<Slot>& steps) {
    const std::uint64_t stream = NewStreamId();
    if (workers <= 1) {
        Slot slot{};
        SequenceScorer& scorer = StreamScorer(stream, alternatives, rule);
        long finished = 0;
        while (steps.prepare(slot)) {
            const std::optional<Refusal> refusal = steps.score(scorer, slot);
            ++finished;
            if (!steps.finish(slot, refusal)) break;
        }
        return finished;
    }
    const int window = WindowFor(workers, steps.batchesPerWorker);
    struct Held {
        Slot slot{};
        std::optional<Refusal> refusal;
    };
    // Slots on the heap, each once: a Slot may be large (a door's buffers) and is never moved.
    std::vector<std::unique_ptr<Held>> slots(static_cast<std::size_t>(SlotCount(window)));
    for (auto& held : slots) held = std::make_unique<Held>();
    OrderedSteps ordered;
    ordered.prepare = [&](int at) {
        return steps.prepare(slots[static_cast<std::size_t>(at)]->slot);
    };
    ordered.work = [&](int at) {
        Held& held = *slots[static_cast<std::size_t>(at)];
        held.refusal = steps.score(StreamScorer(stream, alternatives, rule), held.slot);
    };
    ordered.finish = [&](int at) {
        Held& held = *slots[static_cast<std::size_t>(at)];
        return steps.finish(held.slot, held.refusal);
    };
    ordered.waiting = steps.waiting;
    ordered.startingThreads = steps.startingThreads;
    return RunOrdered(workers, static_cast<int>(slots.size()), ordered);
}

}  // namespace sequora

#pragma once
// Many items worked on by several threads and handed back in their own order: the sets of a
// long run scored on every core, with the output one thread would give. One thread prepares the
// items one after the other (a pseudo-random draw must stay in its order to stay
// reproducible), worker threads do the work, and the calling thread finishes the items in
// order (writes them). At most `window` items are between prepare and finish, so that memory
// stays bounded however long the run: the caller keeps `window` slots of its own, and item i
// uses slot i mod window throughout.
//
// A step may use its slot and whatever the others only read. The measures keep their working
// tables per thread, so a worker can run the calculation on its slot's own state.

#include <functional>

namespace sequora {

// Items a batch holds by default: enough that waking a thread costs little beside scoring them.
inline constexpr int kOrderedBatch = 16;

struct OrderedSteps {
    // Item after item, on the preparing thread: fills `slot` with the next item, or gives false
    // when there is none (the slot is left alone). Not called again after a false.
    std::function<bool(int slot)> prepare;
    // On a worker thread, for a prepared slot; items are worked on at the same time.
    std::function<void(int slot)> work;
    // On the calling thread, item after item in their order, once an item's work is done. False
    // ends the run after this item: the items prepared after it are dropped unfinished.
    std::function<bool(int slot)> finish;
    // Optional, on the calling thread: true before it waits for an item's work, false when the
    // wait is over.
    std::function<void(bool waiting)> waiting;
    // Optional, on the calling thread: true just before the preparing and worker threads are
    // started, false once they all are. What it sets on the calling thread in between, a signal
    // mask, is what each of them starts with, from its first instruction on: the scorer blocks
    // its interrupt requests there, so that a request is always handled by the thread that
    // writes, and the calling thread has its own mask back afterwards.
    std::function<void(bool starting)> startingThreads;
};

// Runs every item through the steps with `workers` worker threads (at least 1); returns when the
// last item is finished, or after a finish gave false and every thread has ended. Returns the
// number of items finished. The items go from thread to thread in batches of `batchSize`
// consecutive items (a thread waits and wakes once a batch), and the slots are `window` rounded
// up to whole batches, at least two: the caller keeps SlotCount(window, batchSize) slots. A
// batch's items are worked on by one worker, one after the other in their order, and a batch
// begins at a slot that is a multiple of batchSize: a step may carry state from one item of a
// batch to the next on its thread.
long RunOrdered(int workers, int window, const OrderedSteps& steps, int batchSize = kOrderedBatch);

// The number of threads that `jobs` asks for: jobs itself, or for 0 the cores this process may
// run on (on Linux its affinity, so a batch system's allocation; elsewhere the processor's
// cores; 1 where the system does not tell).
int WorkerCount(int jobs);

// The slots RunOrdered uses for a window.
inline int SlotCount(int window, int batchSize = kOrderedBatch) {
    const int size = batchSize < 1 ? 1 : batchSize;
    const int batches = ((window < 1 ? 1 : window) + size - 1) / size;
    return (batches < 2 ? 2 : batches) * size;
}

// A window that keeps every worker busy while the items are finished in order: by default three
// batches per worker, so that one slow item does not stall the others. Items are finished in
// order, so a worker held up (a thread the system set aside for a few milliseconds) stops the
// finishing of everything after its batch: the others go on only as far as the window reaches.
// A caller whose slots are small gives more batches per worker, to ride such pauses out.
inline int WindowFor(int workers, int batchesPerWorker = 3, int batchSize = kOrderedBatch) {
    return SlotCount(batchesPerWorker * workers * batchSize, batchSize);
}

}  // namespace sequora

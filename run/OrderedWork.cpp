#include "run/OrderedWork.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace sequora {

namespace {

// The state the threads share, under one lock. Items are counted from 0 and go from the
// preparing thread to the workers in batches of consecutive items (batch b: items b x size ..
// b x size + size - 1), so that a worker waits and wakes once for a batch rather than for each
// of thousands of short items; the calling thread finishes each item as soon as its work is
// done. `prepared` items have been prepared, `finished` finished; done[slot] tells whether the
// work of the item in that slot is done.
struct Shared {
    std::mutex mutex;
    std::condition_variable preparable;  // a batch of slots became free, or the run ends
    std::condition_variable workable;    // a batch was prepared, or the run ends
    std::condition_variable finishable;  // an item's work is done, or nothing more comes
    std::deque<long> queue;              // prepared batches not yet taken by a worker
    std::vector<char> done;
    long prepared = 0;
    long finished = 0;
    bool preparedAll = false;
    bool ending = false;
};

}  // namespace

long RunOrdered(int workers, int window, const OrderedSteps& steps, int batchSize) {
    workers = std::max(workers, 1);
    const long size = std::max(batchSize, 1);
    // Whole batches, at least two so that one is prepared while another is worked on.
    const long batches = std::max<long>((std::max(window, 1) + size - 1) / size, 2);
    // The preparing thread waits for a whole batch of free slots.
    const long slots = batches * size;
    Shared shared;
    shared.done.assign(static_cast<std::size_t>(slots), 0);
    auto slotOf = [&](long item) { return static_cast<int>(item % slots); };
    auto doneAt = [&](long item) -> char& {
        return shared.done[static_cast<std::size_t>(item % slots)];
    };

    std::thread preparer([&] {
        for (long batch = 0;; ++batch) {
            const long first = batch * size;
            {
                std::unique_lock lock(shared.mutex);
                shared.preparable.wait(
                    lock, [&] { return shared.ending || first + size - shared.finished <= slots; });
                if (shared.ending) return;
            }
            long item = first;
            while (item < first + size && steps.prepare(slotOf(item))) ++item;
            const bool more = item == first + size;
            {
                std::lock_guard lock(shared.mutex);
                if (item > first) {
                    shared.queue.push_back(batch);
                    shared.prepared = item;
                }
                shared.preparedAll = !more;
            }
            if (item > first) shared.workable.notify_one();
            if (!more) {
                shared.finishable.notify_one();
                return;
            }
        }
    });

    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (;;) {
                long batch = 0;
                long end = 0;
                {
                    std::unique_lock lock(shared.mutex);
                    shared.workable.wait(lock,
                                         [&] { return shared.ending || !shared.queue.empty(); });
                    if (shared.ending) return;
                    batch = shared.queue.front();
                    shared.queue.pop_front();
                    end = std::min((batch + 1) * size, shared.prepared);
                }
                for (long item = batch * size; item < end; ++item) {
                    steps.work(slotOf(item));
                    {
                        std::lock_guard lock(shared.mutex);
                        doneAt(item) = 1;
                    }
                    shared.finishable.notify_one();
                }
            }
        });
    }

    long count = 0;
    for (;;) {
        int slot = 0;
        {
            std::unique_lock lock(shared.mutex);
            auto ready = [&] {
                const long next = shared.finished;
                return (next < shared.prepared && doneAt(next) != 0) ||
                       (shared.preparedAll && next == shared.prepared);
            };
            if (!ready() && steps.waiting) {
                lock.unlock();
                steps.waiting(true);
                lock.lock();
                shared.finishable.wait(lock, ready);
                lock.unlock();
                steps.waiting(false);
                lock.lock();
            }
            shared.finishable.wait(lock, ready);
            if (shared.finished == shared.prepared) break;  // everything prepared is finished
            slot = slotOf(shared.finished);
        }
        const bool go = steps.finish(slot);
        ++count;
        bool batchFree = false;
        {
            std::lock_guard lock(shared.mutex);
            shared.done[static_cast<std::size_t>(slot)] = 0;
            ++shared.finished;
            batchFree = shared.finished % size == 0;
        }
        if (batchFree) shared.preparable.notify_one();
        if (!go) break;
    }
    {
        std::lock_guard lock(shared.mutex);
        shared.ending = true;
    }
    shared.preparable.notify_all();
    shared.workable.notify_all();
    preparer.join();
    for (std::thread& thread : threads) thread.join();
    return count;
}

int WorkerCount(int jobs) {
    if (jobs > 0) return jobs;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace sequora

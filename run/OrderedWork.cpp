#include "run/OrderedWork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/PerThread.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace sequora {

namespace {

// The state the threads share. Items are counted from 0 and go from the preparing thread to
// the workers in batches of consecutive items (batch b: items b x size .. b x size + size - 1).
// Waking a sleeping thread costs a system call and, on a virtual machine, far more than
// scoring a short set, so the threads wake one another once a batch: a worker takes a batch
// at a time, and wakes the calling thread when it ends one, not for each item. The calling
// thread finishes each item as soon as it sees its work done (done[slot], set without the
// lock), and when it has waited a while without a wake-up it looks again, so that the items
// done in a batch held up by a slow one (a FIFO nobody writes to) are still finished.
struct Shared {
    std::mutex mutex;
    std::condition_variable preparable;  // a batch of slots became free, or the run ends
    std::condition_variable workable;    // a batch was prepared, or the run ends
    std::condition_variable finishable;  // a batch's work is done, or nothing more comes
    std::deque<long> queue;              // prepared batches not yet taken by a worker
    std::unique_ptr<std::atomic<bool>[]> done;
    long prepared = 0;  // under the lock
    long finished = 0;  // under the lock
    bool preparedAll = false;
    bool ending = false;
    bool finisherWaits = false;  // the calling thread sleeps on `finishable`
    long awaited = 0;            // while it sleeps: the item whose batch's end wakes it
    // While the preparing thread sleeps on `preparable`: the count of finished items it waits
    // for (0 when it does not sleep).
    long preparerWaitsFor = 0;
};

// How long the calling thread sleeps before it looks at the items again by itself.
constexpr auto kLookAgain = std::chrono::milliseconds(20);

}  // namespace

long RunOrdered(int workers, int window, const OrderedSteps& steps, int batchSize) {
    workers = std::max(workers, 1);
    const long size = std::max(batchSize, 1);
    // Whole batches, at least two so that one is prepared while another is worked on.
    const long batches = std::max<long>((std::max(window, 1) + size - 1) / size, 2);
    const long slots = batches * size;
    Shared shared;
    shared.done = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(slots));
    auto slotOf = [&](long item) { return static_cast<int>(item % slots); };
    auto doneAt = [&](long item) -> std::atomic<bool>& {
        return shared.done[static_cast<std::size_t>(item % slots)];
    };

    // The preparing thread goes on while a whole batch of slots is free. Once the window is
    // full it sleeps until a quarter of it is free again, and then prepares that many batches
    // in one go: one wake-up for several batches, and the workers find a queue that lasts.
    const long quarter = std::max<long>(batches / 4, 1) * size;
    if (steps.startingThreads) steps.startingThreads(true);
    std::thread preparer([&] {
        const ThreadEnd end;
        for (long batch = 0;; ++batch) {
            const long first = batch * size;
            {
                std::unique_lock lock(shared.mutex);
                if (first + size - shared.finished > slots) {
                    shared.preparerWaitsFor = first + quarter - slots;
                    shared.preparable.wait(lock, [&] {
                        return shared.ending || shared.finished >= shared.preparerWaitsFor;
                    });
                    shared.preparerWaitsFor = 0;
                }
                if (shared.ending) return;
            }
            long item = first;
            while (item < first + size && steps.prepare(slotOf(item))) ++item;
            const bool more = item == first + size;
            bool wakeFinisher = false;
            {
                std::lock_guard lock(shared.mutex);
                if (item > first) {
                    shared.queue.push_back(batch);
                    shared.prepared = item;
                }
                shared.preparedAll = !more;
                wakeFinisher = !more && shared.finisherWaits;
            }
            if (item > first) shared.workable.notify_one();
            if (wakeFinisher) shared.finishable.notify_one();
            if (!more) return;
        }
    });

    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            const ThreadEnd end;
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
                    doneAt(item).store(true, std::memory_order_release);
                }
                bool wake = false;
                {
                    std::lock_guard lock(shared.mutex);
                    wake = shared.finisherWaits && shared.awaited >= batch * size &&
                           shared.awaited < end;
                }
                if (wake) shared.finishable.notify_one();
            }
        });
    }
    if (steps.startingThreads) steps.startingThreads(false);

    long count = 0;
    long next = 0;  // the item to finish next
    for (;;) {
        long prepared = 0;
        bool preparedAll = false;
        auto look = [&] {
            prepared = shared.prepared;
            preparedAll = shared.preparedAll;
            return (next < prepared && doneAt(next).load(std::memory_order_acquire)) ||
                   (preparedAll && next == prepared);
        };
        {
            std::unique_lock lock(shared.mutex);
            if (!look()) {
                if (steps.waiting) {
                    lock.unlock();
                    steps.waiting(true);
                    lock.lock();
                }
                // Woken first by the end of the batch of the item a quarter of the window
                // ahead: one wake-up for many items, rather than one a batch. Once that item is
                // done (or nothing more comes) and the first one still is not, the wake-up is
                // the end of the first one's batch; and after kLookAgain without a wake-up the
                // thread takes whatever is done.
                shared.finisherWaits = true;
                shared.awaited = next + quarter - 1;
                for (bool timedOut = false;;) {
                    const bool ready = look();
                    const bool awaitedDone = shared.awaited < prepared &&
                                             doneAt(shared.awaited).load(std::memory_order_acquire);
                    if (ready && (awaitedDone || timedOut || preparedAll)) break;
                    if (awaitedDone || preparedAll) shared.awaited = next;
                    timedOut =
                        shared.finishable.wait_for(lock, kLookAgain) == std::cv_status::timeout;
                }
                shared.finisherWaits = false;
                if (steps.waiting) {
                    lock.unlock();
                    steps.waiting(false);
                    lock.lock();
                    look();
                }
            }
        }
        if (next == prepared && preparedAll) break;  // everything prepared is finished
        // Every item done from here on, without the lock.
        bool go = true;
        for (; go && next < prepared && doneAt(next).load(std::memory_order_acquire); ++next) {
            const int slot = slotOf(next);
            go = steps.finish(slot);
            ++count;
            doneAt(next).store(false, std::memory_order_relaxed);
            if ((next + 1) % size == 0 || !go) {
                bool wake = false;
                {
                    std::lock_guard lock(shared.mutex);
                    shared.finished = next + 1;
                    wake =
                        shared.preparerWaitsFor > 0 && shared.finished >= shared.preparerWaitsFor;
                }
                if (wake) shared.preparable.notify_one();
            }
        }
        if (!go) break;
        {
            std::lock_guard lock(shared.mutex);
            shared.finished = next;
        }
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
#if defined(__linux__)
    // The cores this process may run on (a batch system's allocation, taskset), rather than
    // every core of the machine: workers beyond them would only take turns.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return count;
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace sequora

// Items worked on by several threads and finished in their order: the order, the bound on the
// items in flight, the end of the items and an end asked for by a finish.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "run/OrderedWork.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace sequora {
namespace {

struct OrderCase {
    const char* name;
    int workers;
    int window;
    int batch;
    long items;
    long stopAfter;  // the finish of this item (from 1) gives false; 0: never
};

class OrderedWorkTest : public ::testing::TestWithParam<OrderCase> {};

// Each item carries its number through its slot; work takes a varying time, so that items
// complete out of order; finish sees them in order, and never more than the slots ahead.
TEST_P(OrderedWorkTest, FinishesEveryItemInItsOrder) {
    const OrderCase& c = GetParam();
    const int slots = SlotCount(c.window, c.batch);
    std::vector<long> item(static_cast<std::size_t>(slots), -1);
    std::vector<long> worked(static_cast<std::size_t>(slots), -1);
    std::atomic<long> prepared{0};
    std::atomic<int> working{0};
    std::atomic<int> mostAtOnce{0};
    std::mutex threadsLock;
    std::set<std::thread::id> threads;
    // Per item: the thread that worked on it and when it began, among all items.
    std::vector<std::thread::id> workedBy(static_cast<std::size_t>(c.items));
    std::vector<long> workOrder(static_cast<std::size_t>(c.items), 0);
    long begun = 0;
    std::vector<long> finished;
    std::atomic<long> finishedCount{0};
    const bool overlapExpected = c.workers > 1 && c.items >= 200 && c.stopAfter == 0;
    OrderedSteps steps;
    steps.prepare = [&](int slot) {
        if (prepared == c.items) return false;
        EXPECT_LT(prepared - finishedCount, slots) << "a slot still in use";
        item[static_cast<std::size_t>(slot)] = prepared++;
        return true;
    };
    steps.work = [&](int slot) {
        const int now = ++working;
        for (int most = mostAtOnce; now > most && !mostAtOnce.compare_exchange_weak(most, now);) {
        }
        const long number = item[static_cast<std::size_t>(slot)];
        // The first item waits (a while at most) for a second worker to begin another: on a
        // loaded machine, or under an emulator, the threads would otherwise seldom overlap.
        if (number == 0 && overlapExpected)
            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                 mostAtOnce < 2 && std::chrono::steady_clock::now() < end;)
                std::this_thread::yield();
        {
            std::lock_guard lock(threadsLock);
            threads.insert(std::this_thread::get_id());
            workedBy[static_cast<std::size_t>(number)] = std::this_thread::get_id();
            workOrder[static_cast<std::size_t>(number)] = ++begun;
        }
        const auto pause = std::chrono::microseconds((number * 7919) % 300);
#ifdef _WIN32
        // Windows sleeps in whole timer ticks: a pause below a millisecond only yields, so that
        // the items would hardly ever overlap. Spin for it instead.
        for (const auto end = std::chrono::steady_clock::now() + pause;
             std::chrono::steady_clock::now() < end;) {
        }
#else
        std::this_thread::sleep_for(pause);
#endif
        worked[static_cast<std::size_t>(slot)] = number;
        --working;
    };
    steps.finish = [&](int slot) {
        EXPECT_EQ(worked[static_cast<std::size_t>(slot)], item[static_cast<std::size_t>(slot)]);
        finished.push_back(item[static_cast<std::size_t>(slot)]);
        ++finishedCount;
        return static_cast<long>(finished.size()) != c.stopAfter;
    };
    const long count = RunOrdered(c.workers, c.window, steps, c.batch);

    const long expected = c.stopAfter != 0 ? c.stopAfter : c.items;
    EXPECT_EQ(count, expected);
    ASSERT_EQ(static_cast<long>(finished.size()), expected);
    for (long i = 0; i < expected; ++i) ASSERT_EQ(finished[static_cast<std::size_t>(i)], i);
    EXPECT_LE(prepared.load(), expected + slots) << "prepared far beyond the finished items";
    // The scorer's draws rely on this: a batch's items are worked on by one thread, in order.
    for (long i = 1; i < expected; ++i) {
        if (i % c.batch == 0) continue;
        const auto at = static_cast<std::size_t>(i);
        ASSERT_EQ(workedBy[at], workedBy[at - 1]) << "item " << i << " left its batch's thread";
        ASSERT_GT(workOrder[at], workOrder[at - 1]) << "item " << i << " before the one before";
    }
    EXPECT_LE(mostAtOnce.load(), c.workers);
    EXPECT_LE(static_cast<int>(threads.size()), c.workers);
    if (overlapExpected)
        EXPECT_GT(mostAtOnce.load(), 1) << "the items are worked on at the same time";
}

INSTANTIATE_TEST_SUITE_P(Items, OrderedWorkTest,
                         ::testing::Values(OrderCase{"OneWorker", 1, 4, 2, 100, 0},
                                           OrderCase{"FourWorkers", 4, 64, 8, 1000, 0},
                                           OrderCase{"BatchesOfOne", 3, 5, 1, 300, 0},
                                           OrderCase{"ItemsFewerThanABatch", 4, 64, 8, 5, 0},
                                           OrderCase{"NoItems", 4, 64, 8, 0, 0},
                                           OrderCase{"StoppedInABatch", 4, 64, 8, 1000, 203},
                                           OrderCase{"StoppedAtTheFirst", 4, 64, 8, 1000, 1},
                                           OrderCase{"MoreWorkersThanSlots", 8, 4, 2, 500, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The hook runs on the calling thread around the threads' start, and what it sets there (on
// POSIX systems a signal mask) is what every thread has from its first step on; the calling
// thread finishes with its own again.
TEST(OrderedWork, ThreadsStartWithWhatTheHookSetOnTheCaller) {
    std::mutex lock;
    std::vector<bool> calls;
    std::set<std::thread::id> stepThreads;
    bool everyStepHeld = true;
#ifndef _WIN32
    auto held = [] {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        return sigismember(&mask, SIGUSR1) == 1;
    };
#else
    auto held = [] { return true; };
#endif
    auto step = [&] {
        std::lock_guard guard(lock);
        stepThreads.insert(std::this_thread::get_id());
        everyStepHeld = everyStepHeld && held();
    };
    long next = 0;
    OrderedSteps steps;
    steps.startingThreads = [&](bool starting) {
        EXPECT_EQ(calls.size(), starting ? 0u : 1u);
        calls.push_back(starting);
#ifndef _WIN32
        static sigset_t before;
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        if (starting)
            pthread_sigmask(SIG_BLOCK, &usr1, &before);
        else
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
    };
    steps.prepare = [&](int) {
        step();
        return next++ < 200;
    };
    // A worker that is quick to its batches may take all of them; so each worker, at its first
    // step, waits (for ten seconds at most) until the three are all at work.
    std::condition_variable allAtWork;
    std::set<std::thread::id> workers;
    steps.work = [&](int) {
        step();
        std::unique_lock guard(lock);
        if (workers.insert(std::this_thread::get_id()).second) {
            allAtWork.notify_all();
            allAtWork.wait_for(guard, std::chrono::seconds(10),
                               [&] { return workers.size() == 3; });
        }
    };
    steps.finish = [](int) { return true; };
    EXPECT_EQ(RunOrdered(3, 64, steps, 8), 200);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(stepThreads.size(), 4u) << "the preparing thread and three workers";
    EXPECT_EQ(stepThreads.count(std::this_thread::get_id()), 0u);
    EXPECT_TRUE(everyStepHeld) << "a thread started without the caller's mask";
#ifndef _WIN32
    EXPECT_FALSE(held()) << "the calling thread has its own mask back";
#endif
}

TEST(WorkerCount, ZeroAsksForTheCores) {
    EXPECT_EQ(WorkerCount(3), 3);
    EXPECT_GE(WorkerCount(0), 1);
#if defined(__linux__)
    // The cores the process may run on: here this thread, held to one of its cores.
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(WorkerCount(0), CPU_COUNT(&allowed));
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const int held = WorkerCount(0);
    ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(held, 1);
#else
    EXPECT_EQ(WorkerCount(0), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
#endif
}

}  // namespace
}  // namespace sequora

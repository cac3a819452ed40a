#include "foundation/realtime/AudioWorkerPool.h"
#include "foundation/realtime/ShortSlice.h"
#include "tests/AllocationGuard.h"
#include "tests/ScopedCoreAffinity.h"
#include "tests/ThreadJoiner.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using realtime::AudioWorkerPool;

// Counts what the workers allocate during their share of a block.
struct WorkerPoolAllocationCount : AudioWorkerPool::BlockObserver
{
    void workerBegins() noexcept override { scope = new (storage.data()) tarvelion::test::NoAllocationScope(); }
    void workerEnds() noexcept override
    {
        allocations += scope->getAllocations() + scope->getFrees();
        scope->~NoAllocationScope();
    }
    static thread_local tarvelion::test::NoAllocationScope* scope;
    static thread_local std::array<std::byte, sizeof(tarvelion::test::NoAllocationScope)> storage;
    std::atomic<int64_t> allocations { 0 };
};
thread_local tarvelion::test::NoAllocationScope* WorkerPoolAllocationCount::scope = nullptr;
alignas(tarvelion::test::NoAllocationScope) thread_local std::array<
    std::byte, sizeof(tarvelion::test::NoAllocationScope)> WorkerPoolAllocationCount::storage {};

TEST(AudioWorkerPool, EveryJobRunsOnceAndHasFinishedWhenRunReturns)
{
    WorkerPoolAllocationCount observer;
    AudioWorkerPool::setBlockObserver(&observer);
    for (const int workers : { 0, 1, 3 })
    {
        AudioWorkerPool pool(workers, "PoolTest");
        EXPECT_EQ(pool.getNumWorkers(), workers);
        std::vector<int> runs(40), lastBlock(40, -1); // plain ints: the join orders them
        std::vector<int> participants(40);
        int block = 0;
        auto job = [&](int j, int participant) {
            ++runs[(size_t) j];
            lastBlock[(size_t) j] = block;
            participants[(size_t) j] = participant;
        };
        int expectedRuns = 0;
        {
            tarvelion::test::ScopedAudioThreadCheck check("worker pool caller");
            for (block = 0; block < 2000; ++block)
            {
                const int count = 1 + block % 40; // from one job (the caller alone) to more than threads
                pool.run(count, job);
                for (int j = 0; j < count; ++j)
                    ASSERT_EQ(lastBlock[(size_t) j], block) << "job " << j << " of block " << block;
                for (int j = 0; j < count; ++j)
                    ASSERT_TRUE(participants[(size_t) j] >= 0 && participants[(size_t) j] <= workers);
            }
        }
        for (int b = 0; b < 2000; ++b)
            expectedRuns += 1 + b % 40;
        int total = 0;
        for (int r : runs)
            total += r;
        EXPECT_EQ(total, expectedRuns) << workers << " workers";
    }
    AudioWorkerPool::setBlockObserver(nullptr);
    EXPECT_EQ(observer.allocations.load(), 0) << "a worker allocated or freed during a block";
}

TEST(AudioWorkerPool, WorkersRunJobsBesideTheCallerAndTakeItsFloatingPointMode)
{
    AudioWorkerPool pool(2, "PoolTest");
    // Each job waits (bounded) until another has started, which only threads beside the caller
    // allow: run returns with both started, on different participants.
    std::atomic<int> started { 0 };
    std::array<int, 2> participant {};
    std::array<float, 2> tiny {};
    std::array<std::thread::id, 2> thread {};
    auto job = [&](int j, int who) {
        started.fetch_add(1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started.load() < 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        participant[(size_t) j] = who;
        thread[(size_t) j] = std::this_thread::get_id();
        volatile float small = 1e-38f;
        tiny[(size_t) j] = small * 1e-3f; // a denormal, or 0 with flush-to-zero
    };
    juce::ScopedNoDenormals flushToZero;
    pool.run(2, job);
    EXPECT_EQ(started.load(), 2);
    EXPECT_NE(thread[0], thread[1]);
    EXPECT_NE(participant[0], participant[1]);
    EXPECT_EQ(tiny[0], 0.0f);
    EXPECT_EQ(tiny[1], 0.0f) << "the worker's job ran without the caller's flush-to-zero";
}

// More threads than cores (a small or busy machine): four workers and the caller on two cores. A
// worker preempted with a job taken holds up the join, so the others must give way to it; every
// block still runs every job once with its own result.
TEST(AudioWorkerPool, FourWorkersOnTwoCoresRunEveryJobOfEveryBlock)
{
    const tarvelion::test::ScopedCoreAffinity twoCores(2);
    AudioWorkerPool pool(4, "PoolTest");
    constexpr int jobs = 12;
    std::array<uint64_t, jobs> results {};
    std::array<int, jobs> lastBlock {};
    int block = 0;
    auto job = [&](int j, int) {
        // A little work per job (a column's share of a small block), its result the job's own.
        uint64_t x = (uint64_t) (block * jobs + j) + 1;
        for (int i = 0; i < 2000; ++i)
            x = x * 6364136223846793005ull + 1442695040888963407ull;
        results[(size_t) j] = x;
        lastBlock[(size_t) j] = block;
    };
    for (block = 0; block < 1500; ++block)
    {
        pool.run(jobs, job);
        for (int j = 0; j < jobs; ++j)
        {
            uint64_t x = (uint64_t) (block * jobs + j) + 1;
            for (int i = 0; i < 2000; ++i)
                x = x * 6364136223846793005ull + 1442695040888963407ull;
            ASSERT_EQ(lastBlock[(size_t) j], block) << "job " << j << " of block " << block;
            ASSERT_EQ(results[(size_t) j], x) << "job " << j << " of block " << block;
        }
    }
}

TEST(AudioWorkerPool, ThePoolEndsWhileItsWorkersSpinOrSleep)
{
    for (int i = 0; i < 20; ++i)
    {
        AudioWorkerPool pool(3, "PoolTest");
        std::atomic<int> jobs { 0 };
        auto job = [&](int, int) { jobs.fetch_add(1); };
        if (i % 2 == 0)
            pool.run(8, job); // ends while the workers still spin after the block
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // asleep, never used
        EXPECT_EQ(jobs.load(), i % 2 == 0 ? 8 : 0);
    }
}
// Each participant takes one of the block's jobs (each job waits, bounded, until all have started)
// and records what it runs at.
std::vector<AudioWorkerPool::Scheduling> schedulingPerParticipant(AudioWorkerPool& pool)
{
    const int threads = pool.getNumWorkers() + 1;
    std::vector<AudioWorkerPool::Scheduling> seen((size_t) threads, { -1, -1 });
    std::atomic<int> started { 0 };
    auto job = [&](int, int participant) {
        started.fetch_add(1);
        // Sleeps, not yields: a real-time thread that yields keeps a normal one from its core.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started.load() < threads && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        sched_param param {};
        int policy = -1;
        pthread_getschedparam(pthread_self(), &policy, &param);
        int priority = param.sched_priority;
        if (policy == SCHED_OTHER)
            priority = getpriority(PRIO_PROCESS, 0 /* this thread on Linux */);
        seen[(size_t) participant] = { policy, priority };
    };
    pool.run(threads, job);
    return seen;
}

// The workers never outrank the thread that hands them work and waits for them: one real-time
// priority below a real-time caller, the normal policy beside a normal one (and below the lowest
// real-time priority), read again after the device restarts.
TEST(AudioWorkerPool, WorkersRunOneStepBelowTheCallersOwnScheduling)
{
    using S = AudioWorkerPool::Scheduling;
    // What the caller runs at, what its workers then run at.
    const std::vector<std::tuple<S, S>> cases {
        { { SCHED_OTHER, 0 }, { SCHED_OTHER, 0 } }, { { SCHED_FIFO, 20 }, { SCHED_FIFO, 19 } },
        { { SCHED_RR, 10 }, { SCHED_RR, 9 } },      { { SCHED_FIFO, 1 }, { SCHED_OTHER, 0 } },
        { { SCHED_OTHER, 5 }, { SCHED_OTHER, 5 } }, { { SCHED_OTHER, 0 }, { SCHED_OTHER, 0 } },
    };
    EXPECT_EQ(AudioWorkerPool::belowCaller({ SCHED_FIFO, 70 }), (S { SCHED_FIFO, 69 }));
    EXPECT_EQ(AudioWorkerPool::belowCaller({ SCHED_IDLE, 0 }), (S { SCHED_OTHER, 0 }));

    AudioWorkerPool pool(2, "PoolTest");
    bool realtimeGranted = true;
    std::thread caller([&] {
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const auto [callerScheduling, expected] = cases[i];
            sched_param param {};
            param.sched_priority = callerScheduling.policy == SCHED_OTHER ? 0 : callerScheduling.priority;
            if (pthread_setschedparam(pthread_self(), callerScheduling.policy, &param) != 0)
            {
                realtimeGranted = false; // real-time refused: only the normal cases
                continue;
            }
            // (Linux: the calling thread's nice value; a lower one needs a right the process may lack.)
            if (callerScheduling.policy == SCHED_OTHER && setpriority(PRIO_PROCESS, 0, callerScheduling.priority) != 0)
                continue;
            if (i > 0)
                pool.followCallerAgain(); // as a device's restart does
            const auto seen = schedulingPerParticipant(pool);
            for (size_t p = 1; p < seen.size(); ++p)
                EXPECT_EQ(seen[p], expected) << "case " << i << ", worker " << p << " runs at policy " << seen[p].policy
                                             << " priority " << seen[p].priority;
            // Without a restart the workers keep what they took.
            EXPECT_EQ(schedulingPerParticipant(pool)[1], expected) << "case " << i;
        }
    });
    tarvelion::test::ThreadJoiner joiner(caller);
    caller.join();
    if (!realtimeGranted)
        GTEST_SKIP() << "the system refused real-time priority: only the normal-policy cases ran";
}

double threadCpuMilliseconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1e3 + (double) t.tv_nsec / 1e6;
}

// At the normal policy the workers take the short slice (made by a thread of the default slice,
// they take it themselves).
TEST(AudioWorkerPool, WorkersAtTheNormalPolicyTakeTheShortSlice)
{
    AudioWorkerPool pool(2, "SliceTest");
    std::array<std::atomic<uint64_t>, 3> slices {};
    bool sliced = true;
    std::thread caller([&] {
        sliced = realtime::takeShortSlice();
        if (!sliced)
            return;
        auto job = [&](int, int participant) {
            slices[(size_t) participant].store(realtime::sliceOfThisThread());
            const double end = threadCpuMilliseconds() + 0.05;
            while (threadCpuMilliseconds() < end) {}
        };
        // Each worker's share comes when it wakes in time: blocks until both have had one.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((slices[1].load() == 0 || slices[2].load() == 0) && std::chrono::steady_clock::now() < limit)
            pool.run(16, job);
    });
    tarvelion::test::ThreadJoiner joiner(caller);
    caller.join();
    if (!sliced)
        GTEST_SKIP() << "the kernel keeps no slice of a thread's own (before Linux 6.12)";
    EXPECT_EQ(slices[1].load(), realtime::shortSliceNanoseconds);
    EXPECT_EQ(slices[2].load(), realtime::shortSliceNanoseconds);
}

// A worker that takes long (preempted, or a heavy column): the caller sleeps in the join rather than
// spin against it, and wakes when the last job ends. The join allocates nothing.
TEST(AudioWorkerPool, TheCallerSleepsUntilTheLastWorkerFinishes)
{
    AudioWorkerPool pool(2, "PoolTest");
    std::atomic<int> started { 0 };
    std::array<int, 3> finished {};
    int block = 0;
    auto job = [&](int j, int participant) {
        started.fetch_add(1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started.load() < 3 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        if (participant != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        finished[(size_t) j] = block;
    };
    double callerCpu = 0, wall = 0;
    {
        tarvelion::test::ScopedAudioThreadCheck check("worker pool join");
        for (block = 1; block <= 10; ++block)
        {
            started = 0;
            const auto t0 = std::chrono::steady_clock::now();
            const double cpu0 = threadCpuMilliseconds();
            pool.run(3, job);
            callerCpu += threadCpuMilliseconds() - cpu0;
            wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            for (int j = 0; j < 3; ++j)
                ASSERT_EQ(finished[(size_t) j], block) << "run returned before job " << j << " ended";
        }
    }
    EXPECT_GE(wall, 100.0);
    EXPECT_LT(callerCpu, wall / 4) << "the caller spun through the join (" << callerCpu << " ms on a core of " << wall
                                   << " ms)";
}

// The caller's job: until the worker has the other job (bounded: a late worker leaves it to the
// caller).
void poolTestAwaitWorker(const std::atomic<bool>& workerRan)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!workerRan && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
}

// A real-time caller whose worker has a core of its own waits out the worker's last job of a few
// hundred microseconds without sleeping: the wake that ends a sleep costs the block more than the
// spin costs a core nobody else of the pool wants.
TEST(AudioWorkerPool, ARealtimeCallerWithCoresForItsWorkersSpinsThroughAShortJoin)
{
    const tarvelion::test::ScopedCoreAffinity twoCores(2);
    if (twoCores.getCores() < 2)
        GTEST_SKIP() << "one core: the worker shares the caller's";
    bool realtimeGranted = true;
    int workerBlocks = 0, sleptBlocks = 0;
    std::thread caller([&] {
        sched_param param {};
        param.sched_priority = 20;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0)
        {
            realtimeGranted = false;
            return;
        }
        AudioWorkerPool pool(1, "PoolTest");
        std::atomic<bool> workerRan { false };
        auto job = [&](int, int participant) {
            if (participant == 0)
            {
                poolTestAwaitWorker(workerRan);
                return;
            }
            workerRan = true;
            const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
            while (std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
        };
        for (int block = 0; block < 60; ++block)
        {
            workerRan = false;
            rusage before {}, after {};
            getrusage(RUSAGE_THREAD, &before);
            pool.run(2, job);
            getrusage(RUSAGE_THREAD, &after);
            if (!workerRan)
                continue; // the worker came late and the caller took both jobs
            ++workerBlocks;
            if (after.ru_nvcsw != before.ru_nvcsw)
                ++sleptBlocks;
        }
    });
    tarvelion::test::ThreadJoiner joiner(caller);
    caller.join();
    if (!realtimeGranted)
        GTEST_SKIP() << "the system refused real-time priority";
    ASSERT_GE(workerBlocks, 10) << "the worker ran a job in too few blocks to tell";
    EXPECT_LT(sleptBlocks * 2, workerBlocks)
        << "the caller slept in the join of " << sleptBlocks << " of " << workerBlocks << " blocks";
}

// Where the worker has a core of its own, wakeAhead wakes it from its sleep between blocks before the
// block's run, and it spins into the run that follows: it takes a job of it without sleeping again.
struct WorkerPoolWakeWatch : AudioWorkerPool::BlockObserver
{
    static long voluntarySwitches()
    {
        rusage usage {};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    }
    void workerBegins() noexcept override
    {
        switchesAtWake.store(voluntarySwitches());
        wakes.fetch_add(1);
    }
    void workerEnds() noexcept override {}
    std::atomic<int> wakes { 0 };
    std::atomic<long> switchesAtWake { 0 };
};

TEST(AudioWorkerPool, AWorkerWokenAheadSpinsIntoTheRunThatFollows)
{
    const tarvelion::test::ScopedCoreAffinity twoCores(2);
    if (twoCores.getCores() < 2)
        GTEST_SKIP() << "one core: the worker shares the caller's";
    WorkerPoolWakeWatch watch;
    AudioWorkerPool::setBlockObserver(&watch);
    int blocks = 0, wokenAhead = 0, spunInto = 0;
    {
        AudioWorkerPool pool(1, "PoolTest");
        std::atomic<bool> workerRan { false };
        std::atomic<long> sleptSince { 0 };
        auto job = [&](int, int participant) {
            if (participant == 0)
            {
                poolTestAwaitWorker(workerRan);
                return;
            }
            sleptSince = WorkerPoolWakeWatch::voluntarySwitches() - watch.switchesAtWake.load();
            workerRan = true;
        };
        for (; blocks < 30; ++blocks)
        {
            // A period between blocks: the worker has spun out and sleeps.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            const int wakes = watch.wakes.load();
            pool.wakeAhead();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (watch.wakes.load() == wakes && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
            if (watch.wakes.load() == wakes)
                break;
            ++wokenAhead;
            workerRan = false;
            pool.run(2, job);
            if (workerRan && sleptSince.load() == 0)
                ++spunInto;
        }
    }
    AudioWorkerPool::setBlockObserver(nullptr);
    EXPECT_EQ(wokenAhead, blocks) << "wakeAhead left the worker asleep";
    EXPECT_GT(spunInto * 2, wokenAhead) << "the worker slept again before the run in " << wokenAhead - spunInto
                                        << " of " << wokenAhead << " blocks";
}

// Jobs of random length on the workers, a fast caller: the join's sleep and the last worker's wake
// meet in every order (ThreadSanitizer's run shows their ordering).
TEST(AudioWorkerPool, EveryJoinEndsWhicheverThreadFinishesLast)
{
    AudioWorkerPool pool(3, "PoolTest");
    std::array<int, 6> lastBlock {};
    int block = 0;
    auto job = [&](int j, int participant) {
        if (participant != 0 && (block + j) % 3 == 0)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds((block * 7 + j) % 40);
            while (std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
        }
        lastBlock[(size_t) j] = block;
    };
    tarvelion::test::ScopedAudioThreadCheck check("worker pool join");
    for (block = 1; block <= 3000; ++block)
    {
        pool.run(6, job);
        for (int j = 0; j < 6; ++j)
            ASSERT_EQ(lastBlock[(size_t) j], block) << "job " << j << " of block " << block;
    }
}
} // namespace

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace realtime
{
/** A fixed set of threads that help the audio thread through one block's independent jobs (the
    session's columns). The threads are made in the constructor and end in the destructor, both off
    the audio thread; in between they wait for work.

    run hands out jobs 0..count-1 through one lock-free counter: the workers and the calling thread
    each take the next job until none is left, so where workers are late the caller does their share.
    The caller then spins a few microseconds for jobs still running on workers and, if they take
    longer, sleeps on a futex that the worker finishing the last job wakes: a caller that a worker
    can preempt does not spin against it. A real-time caller whose workers have cores of their own
    (fewer workers than usable cores) spins up to a millisecond first and spares the wake. Neither
    the hand-out nor the join locks or allocates; the only system calls on the caller are that wait
    and the wake of workers that sleep between blocks (none while they still spin). Workers spin only
    briefly after a block where the threads outnumber the cores they may use, so that a thread with a
    job taken is not kept from its core by idle ones. Which thread runs which job is not fixed, so a
    job may only touch what is its own. The workers take the caller's floating-point mode
    (flush-to-zero) for the block.

    The workers never outrank the thread they serve: they start at the normal policy, and at the
    caller's first block (and again at the first block after followCallerAgain, a device's restart)
    the pool reads the caller's own scheduling on the caller's thread; each worker then takes the
    same real-time policy one priority below it where the caller runs real-time, else the normal
    policy at the caller's nice value. Where the process may not take a real-time policy itself, a
    worker refused one hands its thread id to the scheduling broker, when one is set, which asks the
    desktop on its behalf; the worker meanwhile keeps its scheduling. */
class AudioWorkerPool
{
public:
    /** A job: context is run's, job the job's index, participant 0 for the calling thread and
        1..getNumWorkers() for the workers (an index for per-thread scratch state). */
    using JobFunction = void (*)(void* context, int job, int participant) noexcept;

    /** workers threads (0 is allowed: run then does every job on the caller). name is their name
        (within Linux's 15 bytes with the number added). */
    explicit AudioWorkerPool(int workers, const juce::String& name = "AudioWorker");
    ~AudioWorkerPool();

    int getNumWorkers() const noexcept { return (int) threads.size(); }

    /** Any thread (the device's restart): the next block reads the caller's scheduling again. */
    void followCallerAgain() noexcept { followPending.store(true, std::memory_order_release); }
    /** Any thread: every pool's next block reads its caller's scheduling again (a caller's was
        changed from outside, by the desktop's real-time service). */
    static void followCallersAgain() noexcept;
    /** On the caller (the audio thread), at the top of a block: reads its scheduling when the pool
        has not yet or followCallerAgain asked for it (two system calls then, none otherwise). run
        does it too. */
    void followCaller() noexcept;
    /** True once a worker could not take the scheduling asked of it (it then runs at the normal
        policy); for the owner's log. */
    bool wasRefused() const noexcept { return refused.load(std::memory_order_relaxed); }

    /** What a worker runs at (Linux's policy and priority, or nice value for the normal policy). */
    struct Scheduling
    {
        int policy = 0;
        int priority = 0;
        bool operator==(const Scheduling&) const = default;
    };
    /** The scheduling the workers are to take for the caller's: one real-time priority below a
        real-time caller's, else the normal policy at the caller's nice value. */
    static Scheduling belowCaller(Scheduling caller) noexcept;

    /** On the caller, ahead of a run in the same block: wakes workers that sleep between blocks
        now, so that their wake-up overlaps the caller's own work before run; they spin for the run
        then (and sleep again after their spin where it comes later). One wake system call where
        workers sleep, none where they spin; nothing where the threads outnumber the cores. */
    void wakeAhead() noexcept;

    /** One caller at a time (the audio thread): runs jobs 0..count-1 (count at most maxJobs) on the
        workers and the calling thread, and returns when all have finished. */
    void run(int count, JobFunction function, void* context) noexcept;

    /** The same for a callable taking (int job, int participant), kept by reference. */
    template <typename Callable>
    void run(int count, Callable& callable) noexcept
    {
        run(
            count,
            [](void* context, int job, int participant) noexcept {
                (*static_cast<Callable*>(context))(job, participant);
            },
            &callable);
    }

    /** Told on each worker when it starts and ends its share of a block (tests: an allocation
        guard's scope on the workers), and on the caller when it hands the workers a block. A worker
        woken late begins its share after the caller has gone on, even after later blocks that handed
        nothing. Process-wide; set while no pool runs a block. */
    struct BlockObserver
    {
        virtual ~BlockObserver() = default;
        virtual void workerBegins() noexcept = 0;
        virtual void workerEnds() noexcept = 0;
        virtual void blockHanded() noexcept {}
    };
    static void setBlockObserver(BlockObserver* observer) noexcept;

    /** Asks for a real-time policy on a worker's behalf where the worker's own change was refused.
        ask runs on the worker, inside a block: it must not block, lock or allocate, only hand the
        thread id (Linux's) and the scheduling on. Process-wide; set while no pool runs a block. */
    struct SchedulingBroker
    {
        virtual ~SchedulingBroker() = default;
        virtual void ask(int threadId, Scheduling wanted) noexcept = 0;
    };
    static void setSchedulingBroker(SchedulingBroker* broker) noexcept;

    static constexpr int maxJobs = (1 << 20) - 1;
    /** The default count of threads rendering a block, the caller's included: the cores the process
        may run on less one, within 1..8. */
    static int defaultThreadCount() noexcept;
    /** The cores the process may run on (its affinity, as taskset sets it), at least 1. */
    static int usableCores() noexcept;

private:
    class Worker;

    /** The ticket: generation (upper 24 bits), job count (20 bits), next job (20 bits). One atomic
        word, so a worker that wakes late reads a consistent generation, count and next job. */
    static constexpr uint64_t fieldBits = 20, fieldMask = (uint64_t(1) << fieldBits) - 1;
    static uint64_t makeTicket(uint64_t generation, uint64_t count, uint64_t next) noexcept
    {
        return (generation << (2 * fieldBits)) | (count << fieldBits) | next;
    }

    /** Takes and runs jobs of the current generation until none is left. */
    void work(int participant, Worker* worker) noexcept;

    std::atomic<uint64_t> ticket { 0 };
    std::atomic<int> completed { 0 }; // also the futex word the caller's join sleeps on
    std::atomic<int> joinSleeps { 0 };
    // The workers' scheduling: the version rises with each reading of the caller's.
    std::atomic<uint32_t> schedulingVersion { 0 };
    std::atomic<int> workerPolicy { 0 }, workerPriority { 0 };
    std::atomic<bool> followPending { true };
    uint32_t followedEpoch = 0; // the caller's: followCallersAgain's count it last followed
    std::atomic<bool> refused { false };
    std::atomic<int> wake { 0 };
    std::atomic<bool> exiting { false };
    std::atomic<int> started { 0 };
    // Written by run before it publishes the ticket; read by a worker only after it has taken a job
    // of that ticket, which the caller's join outlasts.
    JobFunction function = nullptr;
    void* context = nullptr;
    std::atomic<uint64_t> fpMode { 0 };
    int spinBudget = 0;          // pauses a worker spins for the next block before it sleeps
    bool ownCores = false;       // fewer workers than usable cores: each thread may have a core
    bool callerRealtime = false; // the caller's: its scheduling as last read was real-time
    uint64_t generation = 0;     // the caller's

    std::vector<std::unique_ptr<Worker>> threads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioWorkerPool)
};
} // namespace realtime

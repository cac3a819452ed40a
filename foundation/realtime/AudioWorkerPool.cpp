#include "foundation/realtime/AudioWorkerPool.h"

#include <algorithm>

#if JUCE_LINUX
#include <sched.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace realtime
{
namespace
{
inline void workerPoolPause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The floating-point control word (flush-to-zero and denormals-are-zero live there).
inline uint64_t workerPoolFpMode() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    return _mm_getcsr();
#elif defined(__aarch64__)
    uint64_t mode = 0;
    asm volatile("mrs %0, fpcr" : "=r"(mode));
    return mode;
#else
    return 0;
#endif
}

inline void workerPoolSetFpMode([[maybe_unused]] uint64_t mode) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr((unsigned int) mode);
#elif defined(__aarch64__)
    asm volatile("msr fpcr, %0" : : "r"(mode));
#endif
}

// How many pauses a worker spins after its last job before it sleeps (a few tens of microseconds):
// a block's columns come in one burst, and the next block is a period away. Where the threads
// outnumber the cores they may run on (a small or busy machine), a spinning worker takes the core of
// a thread that still renders a job, which the join waits for: there a worker spins only briefly.
constexpr int workerPoolSpins = 4000;
constexpr int workerPoolSpinsOversubscribed = 100;

// The cores the process may run on (taskset), which is what a block can use.
int workerPoolUsableCores() noexcept
{
    int cores = juce::SystemStats::getNumCpus();
#if JUCE_LINUX
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        cores = CPU_COUNT(&set);
#endif
    return cores;
}

std::atomic<AudioWorkerPool::BlockObserver*> workerPoolObserver { nullptr };
} // namespace

void AudioWorkerPool::setBlockObserver(BlockObserver* observer) noexcept { workerPoolObserver.store(observer); }

class AudioWorkerPool::Worker : public juce::Thread
{
public:
    Worker(AudioWorkerPool& owner, const juce::String& name, int participantIndex)
        : juce::Thread(name), pool(owner), participant(participantIndex)
    {
    }
    ~Worker() override { stopThread(-1); }

    void run() override
    {
        int seen = pool.wake.load(std::memory_order_acquire);
        pool.started.fetch_add(1, std::memory_order_release);
        for (;;)
        {
            int now = seen, spins = 0;
            while ((now = pool.wake.load(std::memory_order_acquire)) == seen)
            {
                // A thread that starts late may have read the wake count the destructor raised.
                if (pool.exiting.load(std::memory_order_acquire))
                    return;
                if (++spins < pool.spinBudget)
                    workerPoolPause();
                else
                    pool.wake.wait(seen, std::memory_order_acquire);
            }
            seen = now;
            if (pool.exiting.load(std::memory_order_acquire))
                return;
            auto* observer = workerPoolObserver.load(std::memory_order_acquire);
            if (observer != nullptr)
                observer->workerBegins();
            pool.work(participant);
            if (observer != nullptr)
                observer->workerEnds();
        }
    }

private:
    AudioWorkerPool& pool;
    const int participant;
};

AudioWorkerPool::AudioWorkerPool(int workers, const juce::String& name, int realtimePriority)
{
    workers = std::clamp(workers, 0, 64);
    spinBudget = workerPoolUsableCores() > workers ? workerPoolSpins : workerPoolSpinsOversubscribed;
    threads.reserve((size_t) workers);
    for (int i = 1; i <= workers; ++i)
    {
        auto worker = std::make_unique<Worker>(*this, name + juce::String(i), i);
        juce::Thread::RealtimeOptions options;
        options.priority = std::clamp(realtimePriority, 0, 10);
        if (!worker->startRealtimeThread(options))
        {
            realtime = false;
            worker->startThread(juce::Thread::Priority::highest);
        }
        threads.push_back(std::move(worker));
    }
    if (workers == 0)
        realtime = false;
    // Every worker waits for the first block before the pool is handed out (one that started later
    // would sit that block out).
    while (started.load(std::memory_order_acquire) < workers)
        juce::Thread::sleep(1);
}

AudioWorkerPool::~AudioWorkerPool()
{
    for (auto& worker : threads)
        worker->signalThreadShouldExit();
    exiting.store(true, std::memory_order_release);
    wake.fetch_add(1, std::memory_order_release);
    wake.notify_all();
    threads.clear(); // each waits for its thread
}

int AudioWorkerPool::defaultThreadCount() noexcept { return std::clamp(workerPoolUsableCores() - 1, 1, 8); }

void AudioWorkerPool::run(int count, JobFunction jobFunction, void* jobContext) noexcept
{
    count = std::min(count, maxJobs);
    if (count <= 0)
        return;
    if (threads.empty() || count == 1)
    {
        for (int job = 0; job < count; ++job)
            jobFunction(jobContext, job, 0);
        return;
    }
    function = jobFunction;
    context = jobContext;
    fpMode.store(workerPoolFpMode(), std::memory_order_relaxed);
    completed.store(0, std::memory_order_relaxed);
    generation = (generation + 1) & ((uint64_t(1) << (64 - 2 * fieldBits)) - 1);
    ticket.store(makeTicket(generation, (uint64_t) count, 0), std::memory_order_release);
    wake.fetch_add(1, std::memory_order_release);
    wake.notify_all(); // a system call only while some worker sleeps

    work(0);
    // The join: every job taken is running on some thread; wait for the last one.
    while (completed.load(std::memory_order_acquire) < count)
        workerPoolPause();
}

void AudioWorkerPool::work(int participant) noexcept
{
    uint64_t t = ticket.load(std::memory_order_acquire);
    for (;;)
    {
        const uint64_t count = (t >> fieldBits) & fieldMask, next = t & fieldMask;
        if (next >= count)
            return;
        if (!ticket.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        // The job is taken: the caller's join outlasts it, so the function and context stay those
        // of the ticket's generation.
        if (participant != 0)
        {
            const auto mode = fpMode.load(std::memory_order_relaxed);
            if (workerPoolFpMode() != mode)
                workerPoolSetFpMode(mode);
        }
        function(context, (int) next, participant);
        completed.fetch_add(1, std::memory_order_release);
    }
}
} // namespace realtime

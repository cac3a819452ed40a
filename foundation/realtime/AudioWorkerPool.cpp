#include "foundation/realtime/AudioWorkerPool.h"

#include "foundation/realtime/ShortSlice.h"

#include <algorithm>

#include <chrono>

#if JUCE_LINUX
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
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

// How long the caller spins for jobs still running on workers before it sleeps: a job finishing
// within a few microseconds is not worth a sleep and a wake, a longer one is. A real-time caller
// whose workers have cores of their own spins longer: no worker wants its core (each runs one
// priority below it, and the scheduler moves a waiting one to a core running less), while the wake
// that ends a sleep took 20 microseconds of the block, 200 in one block of a thousand on a busy
// machine, in every block whose last job ended on a worker (half of them).
constexpr auto joinSpinTime = std::chrono::microseconds(5);
constexpr auto joinSpinTimeOwnCores = std::chrono::microseconds(1000);

// The join's sleep and wake on a 32-bit word (a futex where the system has one, else a short
// pause: the caller's loop reads the word again).
inline void joinWait([[maybe_unused]] std::atomic<int>& word, [[maybe_unused]] int expected) noexcept
{
#if JUCE_LINUX
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
#else
    workerPoolPause();
#endif
}

inline void joinWake([[maybe_unused]] std::atomic<int>& word) noexcept
{
#if JUCE_LINUX
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#endif
}

std::atomic<AudioWorkerPool::BlockObserver*> workerPoolObserver { nullptr };
std::atomic<AudioWorkerPool::SchedulingBroker*> workerPoolBroker { nullptr };
std::atomic<uint32_t> workerPoolCallerEpoch { 0 };
} // namespace

void AudioWorkerPool::setBlockObserver(BlockObserver* observer) noexcept { workerPoolObserver.store(observer); }

void AudioWorkerPool::setSchedulingBroker(SchedulingBroker* broker) noexcept { workerPoolBroker.store(broker); }

void AudioWorkerPool::followCallersAgain() noexcept { workerPoolCallerEpoch.fetch_add(1, std::memory_order_release); }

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
        leaveRealtime();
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
            pool.work(participant, this);
            if (observer != nullptr)
                observer->workerEnds();
        }
    }

    /** Before each job: takes the scheduling the caller's last reading asked for, once. A worker
        may go on from one block's jobs to the next block's without sleeping between them. */
    void followScheduling() noexcept
    {
        const auto version = pool.schedulingVersion.load(std::memory_order_acquire);
        if (version == schedulingVersion)
            return;
        schedulingVersion = version;
        setScheduling(
            { pool.workerPolicy.load(std::memory_order_relaxed), pool.workerPriority.load(std::memory_order_relaxed) });
    }

private:
    // Until the caller's scheduling is known, a worker runs at the normal policy (a thread may start
    // with its maker's).
    static void leaveRealtime() noexcept
    {
#if JUCE_LINUX
        sched_param param {};
        int policy = SCHED_OTHER;
        if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy != SCHED_OTHER)
        {
            param.sched_priority = 0;
            pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
        }
#endif
    }

    // This thread's policy (real-time priority or nice value); where refused, the broker asks on the
    // thread's behalf when there is one, else the normal policy. A change keeps the reset-on-fork
    // flag a real-time service sets (a thread may not clear it without the right to real-time).
    void setScheduling([[maybe_unused]] Scheduling wanted) noexcept
    {
#if JUCE_LINUX
        const auto tid = (pid_t) syscall(SYS_gettid);
        const int current = sched_getscheduler(tid);
        const int flags = current >= 0 ? (current & SCHED_RESET_ON_FORK) : 0;
        sched_param param {};
        if (wanted.policy != normalPolicy)
        {
            param.sched_priority = wanted.priority;
            if (pthread_setschedparam(pthread_self(), wanted.policy | flags, &param) == 0)
                return;
            if (auto* broker = workerPoolBroker.load(std::memory_order_acquire))
            {
                broker->ask((int) tid, wanted);
                return;
            }
            pool.refused.store(true, std::memory_order_relaxed);
            wanted = { normalPolicy, 0 };
        }
        param.sched_priority = 0;
        if (pthread_setschedparam(pthread_self(), SCHED_OTHER | flags, &param) != 0)
            pool.refused.store(true, std::memory_order_relaxed);
        // A nice value below the current one needs a right the process may lack: then it stays.
        setpriority(PRIO_PROCESS, (id_t) tid, wanted.priority);
        // Policy changes put the default slice back: the short one goes on after them.
        takeShortSlice();
#endif
    }

#if JUCE_LINUX
    static constexpr int normalPolicy = SCHED_OTHER;
#else
    static constexpr int normalPolicy = 0;
#endif
    AudioWorkerPool& pool;
    const int participant;
    uint32_t schedulingVersion = 0;
};

AudioWorkerPool::AudioWorkerPool(int workers, const juce::String& name)
{
    workers = std::clamp(workers, 0, 64);
    ownCores = usableCores() > workers;
    spinBudget = ownCores ? workerPoolSpins : workerPoolSpinsOversubscribed;
    threads.reserve((size_t) workers);
    for (int i = 1; i <= workers; ++i)
    {
        auto worker = std::make_unique<Worker>(*this, name + juce::String(i), i);
        worker->startThread(juce::Thread::Priority::normal);
        threads.push_back(std::move(worker));
    }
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

AudioWorkerPool::Scheduling AudioWorkerPool::belowCaller(Scheduling caller) noexcept
{
#if JUCE_LINUX
    if ((caller.policy == SCHED_FIFO || caller.policy == SCHED_RR)
        && caller.priority - 1 >= sched_get_priority_min(caller.policy))
        return { caller.policy, caller.priority - 1 };
    // The normal policy (also below the lowest real-time priority), at the caller's nice value
    // where it has one.
    const bool normal = caller.policy == SCHED_OTHER || caller.policy == SCHED_BATCH;
    return { SCHED_OTHER, normal ? caller.priority : 0 };
#else
    return { 0, 0 };
#endif
}

void AudioWorkerPool::followCaller() noexcept
{
    const auto epoch = workerPoolCallerEpoch.load(std::memory_order_acquire);
    if ((!followPending.load(std::memory_order_acquire) && epoch == followedEpoch) || threads.empty())
        return;
    followPending.store(false, std::memory_order_relaxed);
    followedEpoch = epoch;
    Scheduling caller;
#if JUCE_LINUX
    // The kernel's answer, not the thread library's: that keeps what it last set, and the desktop's
    // real-time service changes a thread from outside.
    sched_param param {};
    const int policy = sched_getscheduler(0);
    if (policy >= 0 && sched_getparam(0, &param) == 0)
        caller = { policy & ~SCHED_RESET_ON_FORK, param.sched_priority };
    if (caller.policy == SCHED_OTHER || caller.policy == SCHED_BATCH)
    {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, (id_t) syscall(SYS_gettid));
        caller.priority = errno == 0 ? nice : 0;
    }
    callerRealtime = caller.policy == SCHED_FIFO || caller.policy == SCHED_RR;
#endif
    const auto wanted = belowCaller(caller);
    workerPolicy.store(wanted.policy, std::memory_order_relaxed);
    workerPriority.store(wanted.priority, std::memory_order_relaxed);
    // Each worker takes it when it is next woken, before it takes a job.
    schedulingVersion.fetch_add(1, std::memory_order_release);
}

// What a block can use: the cores the process may run on.
int AudioWorkerPool::usableCores() noexcept
{
    int cores = juce::SystemStats::getNumCpus();
#if JUCE_LINUX
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        cores = CPU_COUNT(&set);
#endif
    return std::max(cores, 1);
}

int AudioWorkerPool::defaultThreadCount() noexcept { return std::clamp(usableCores() - 1, 1, 8); }

void AudioWorkerPool::wakeAhead() noexcept
{
    // A worker woken so finds no job in the last ticket and spins for the next.
    if (threads.empty() || !ownCores)
        return;
    wake.fetch_add(1, std::memory_order_release);
    wake.notify_all();
}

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
    followCaller();
    function = jobFunction;
    context = jobContext;
    fpMode.store(workerPoolFpMode(), std::memory_order_relaxed);
    completed.store(0, std::memory_order_relaxed);
    generation = (generation + 1) & ((uint64_t(1) << (64 - 2 * fieldBits)) - 1);
    ticket.store(makeTicket(generation, (uint64_t) count, 0), std::memory_order_release);
    wake.fetch_add(1, std::memory_order_release);
    wake.notify_all(); // a system call only while some worker sleeps
    if (auto* observer = workerPoolObserver.load(std::memory_order_acquire))
        observer->blockHanded();

    work(0, nullptr);
    // The join: every job is taken and runs on some thread. Spin a few microseconds for the last
    // one, then sleep until the worker that finishes it wakes this thread.
    if (completed.load(std::memory_order_acquire) >= count)
        return;
    const auto spinEnd =
        std::chrono::steady_clock::now() + (callerRealtime && ownCores ? joinSpinTimeOwnCores : joinSpinTime);
    for (int spins = 1; completed.load(std::memory_order_acquire) < count; ++spins)
    {
        workerPoolPause();
        if (spins % 16 == 0 && std::chrono::steady_clock::now() >= spinEnd)
            break;
    }
    for (int done; (done = completed.load(std::memory_order_seq_cst)) < count;)
    {
        // Told before the count is read again: either the last worker sees this and wakes it, or
        // this thread sees the last count and does not sleep.
        joinSleeps.store(1, std::memory_order_seq_cst);
        done = completed.load(std::memory_order_seq_cst);
        if (done >= count)
            break;
        joinWait(completed, done);
    }
    joinSleeps.store(0, std::memory_order_relaxed);
}

void AudioWorkerPool::work(int participant, Worker* worker) noexcept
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
        if (worker != nullptr)
        {
            worker->followScheduling();
            const auto mode = fpMode.load(std::memory_order_relaxed);
            if (workerPoolFpMode() != mode)
                workerPoolSetFpMode(mode);
        }
        function(context, (int) next, participant);
        if (completed.fetch_add(1, std::memory_order_seq_cst) + 1 == (int) count
            && joinSleeps.load(std::memory_order_seq_cst) != 0)
            joinWake(completed);
    }
}
} // namespace realtime

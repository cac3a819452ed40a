#include "platform/realtime/RealtimeBroker.h"

#include "platform/realtime/RealtimeKit.h"

#include "foundation/realtime/ShortSlice.h"

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#if JUCE_LINUX
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform
{
namespace
{
// A request in one word: present, the audio thread's or a worker's, the priority, the thread id.
constexpr uint64_t brokerPresent = uint64_t(1) << 63, brokerAudioThread = uint64_t(1) << 62;

uint64_t brokerRequest(bool audioThread, int priority, int threadId) noexcept
{
    return brokerPresent | (audioThread ? brokerAudioThread : 0) | (uint64_t(priority & 0xff) << 32)
           | (uint64_t) (uint32_t) threadId;
}

// How long a round stays open after its last request: the column threads ask at their first block
// after the audio thread's grant, a few milliseconds later; the round's line waits for them.
constexpr auto brokerRoundSettle = std::chrono::milliseconds(300);

juce::String brokerThreadName(int threadId)
{
    const auto name = juce::File("/proc/self/task/" + juce::String(threadId) + "/comm").loadFileAsString().trim();
    return (name.isNotEmpty() ? name : juce::String("thread")) + " (" + juce::String(threadId) + ")";
}

juce::String brokerPolicyName(int policy)
{
#if JUCE_LINUX
    if (policy == SCHED_FIFO)
        return "SCHED_FIFO";
    if (policy == SCHED_RR)
        return "SCHED_RR";
#endif
    return "the normal policy";
}
} // namespace

RealtimeBroker::RealtimeBroker(std::function<void(const juce::String&)> reportLine, int timeout)
    : report(std::move(reportLine)), timeoutMs(timeout)
{
    thread = std::thread([this] { run(); });
    realtime::AudioWorkerPool::setSchedulingBroker(this);
}

RealtimeBroker::~RealtimeBroker()
{
    realtime::AudioWorkerPool::setSchedulingBroker(nullptr);
    exiting.store(true, std::memory_order_release);
    post(0);
    thread.join();
}

bool RealtimeBroker::askForAudioThread(int priority) noexcept
{
#if JUCE_LINUX
    const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    // At the normal policy (until the service grants more, or for good) the audio thread runs with
    // the short slice, as its column threads do.
    if (policy == SCHED_OTHER)
        realtime::takeShortSlice();
    // A thread the sound server made real-time keeps what it was given; a process with the right to
    // real-time leaves the choice to the server.
    if (policy == SCHED_FIFO || policy == SCHED_RR || RealtimeKit::mayTakeRealtimeItself())
        return false;
    post(brokerRequest(true, priority, (int) syscall(SYS_gettid)));
    return true;
#else
    juce::ignoreUnused(priority);
    return false;
#endif
}

void RealtimeBroker::ask(int threadId, realtime::AudioWorkerPool::Scheduling wanted) noexcept
{
    post(brokerRequest(false, wanted.priority, threadId));
}

void RealtimeBroker::post(uint64_t request) noexcept
{
    if (request != 0)
        for (auto& slot : requests)
        {
            uint64_t empty = 0;
            if (slot.compare_exchange_strong(empty, request, std::memory_order_release, std::memory_order_relaxed))
                break;
        }
    posted.fetch_add(1, std::memory_order_release);
#if JUCE_LINUX
    syscall(SYS_futex, reinterpret_cast<int*>(&posted), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#endif
}

void RealtimeBroker::run()
{
    struct Granted
    {
        juce::String names;
        int count = 0;
    };
    std::unique_ptr<RealtimeKit> service;           // one connection for a round
    std::map<std::pair<int, int>, Granted> granted; // by policy and priority
    juce::StringArray refused;
    juce::String problem;
    bool audioRefused = false, roundOpen = false;
    auto roundEnd = std::chrono::steady_clock::now();

    const auto endRound = [&] {
        juce::StringArray parts;
        for (const auto& [scheduling, threads] : granted)
            parts.add(threads.names + " " + brokerPolicyName(scheduling.first) + " " + juce::String(scheduling.second));
        juce::String line = "Real-time scheduling from the desktop's service: ";
        line << (parts.isEmpty() ? juce::String("none granted") : parts.joinIntoString(", "));
        if (!refused.isEmpty())
            line << "; " << refused.joinIntoString(", ") << (audioRefused ? " and the column threads" : "")
                 << " run at the normal policy: " << problem;
        if (report)
            report(line);
        service.reset();
        granted.clear();
        refused.clear();
        problem = {};
        audioRefused = roundOpen = false;
    };

    while (!exiting.load(std::memory_order_acquire))
    {
        const int seen = posted.load(std::memory_order_acquire);
        bool handled = false;
        for (auto& slot : requests)
        {
            const uint64_t request = slot.exchange(0, std::memory_order_acquire);
            if (request == 0)
                continue;
            handled = true;
            const bool audioThread = (request & brokerAudioThread) != 0;
            const int priority = (int) ((request >> 32) & 0xff), threadId = (int) (uint32_t) request;
            if (service == nullptr)
                service = std::make_unique<RealtimeKit>(timeoutMs);
            const auto outcome = service->makeThreadRealtime(threadId, priority);
            const auto name =
                audioThread ? "the audio thread (" + juce::String(threadId) + ")" : brokerThreadName(threadId);
            if (outcome.granted)
            {
                auto& entry = granted[{ outcome.policy, outcome.priority }];
                entry.names << (entry.count++ > 0 ? ", " : "") << name;
                // The pools' next blocks read the audio thread's new scheduling: their workers follow.
                if (audioThread)
                    realtime::AudioWorkerPool::followCallersAgain();
            }
            else
            {
                refused.add(name);
                problem = outcome.problem;
                audioRefused = audioRefused || audioThread;
            }
        }
        if (handled)
        {
            roundOpen = true;
            roundEnd = std::chrono::steady_clock::now() + brokerRoundSettle;
        }
        const auto now = std::chrono::steady_clock::now();
        if (roundOpen && now >= roundEnd)
        {
            endRound();
            continue;
        }
        if (handled)
            continue;
#if JUCE_LINUX
        timespec wait {};
        if (roundOpen)
        {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(roundEnd - now).count();
            wait.tv_sec = (time_t) (left / 1'000'000'000);
            wait.tv_nsec = (long) (left % 1'000'000'000);
        }
        syscall(SYS_futex, reinterpret_cast<int*>(&posted), FUTEX_WAIT_PRIVATE, seen, roundOpen ? &wait : nullptr,
                nullptr, 0);
#else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
#endif
    }
    if (roundOpen)
        endRound();
}
} // namespace platform

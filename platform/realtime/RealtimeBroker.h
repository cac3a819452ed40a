#pragma once

#include "foundation/realtime/AudioWorkerPool.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace platform
{
/** Asks the desktop's real-time service (RealtimeKit) for real-time scheduling on behalf of the audio
    thread and the column threads, where the process may not take it itself. The threads hand their
    ids over without blocking, locking or allocating; the broker's own thread makes the requests
    (D-Bus round trips, each bounded by the timeout) and, once the audio thread runs real-time, has
    every worker pool read its caller's scheduling again, so the column threads follow one priority
    below it (asking here too when they may not take it themselves). After each round of requests
    it reports one line: which threads run at which policy and priority, or why they stay at the
    normal policy. While it exists it is the worker pools' scheduling broker. */
class RealtimeBroker : private realtime::AudioWorkerPool::SchedulingBroker
{
public:
    /** report runs on the broker's thread with the round's line. */
    explicit RealtimeBroker(std::function<void(const juce::String&)> report, int timeoutMs = 500);
    /** Ends the broker's thread (a request under way ends within its timeout). */
    ~RealtimeBroker() override;

    /** On the audio thread, at the device's first block: where the thread runs at the normal policy
        it takes the short slice (realtime::takeShortSlice), and where the process may not take a
        real-time policy itself, asks the service for priority (at most the service's maximum) on
        the thread's behalf. Returns whether it asked. Never blocks, locks or allocates. */
    bool askForAudioThread(int priority) noexcept;
    /** Any thread, when a device starts: its first askForAudioThreadOnce asks. */
    void deviceStarts() noexcept { audioThreadPending.store(true, std::memory_order_relaxed); }
    /** On the audio thread, at every block: askForAudioThread at the first after deviceStarts. */
    void askForAudioThreadOnce(int priority) noexcept
    {
        if (audioThreadPending.load(std::memory_order_relaxed)
            && audioThreadPending.exchange(false, std::memory_order_relaxed))
            askForAudioThread(priority);
    }

private:
    void ask(int threadId, realtime::AudioWorkerPool::Scheduling wanted) noexcept override;
    void post(uint64_t request) noexcept;
    void run();

    static constexpr size_t slots = 32;
    std::array<std::atomic<uint64_t>, slots> requests {};
    std::atomic<int> posted { 0 }; // raised by each request; the broker's thread sleeps on it
    std::atomic<bool> exiting { false };
    std::atomic<bool> audioThreadPending { false };
    const std::function<void(const juce::String&)> report;
    const int timeoutMs;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RealtimeBroker)
};
} // namespace platform

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace platform
{
/** Real-time scheduling from the desktop's real-time service (RealtimeKit, on the system bus), for
    a process that may not take it itself: a desktop user has neither the right to change its
    scheduling nor a real-time priority limit. One connection to the service; every round trip
    (connecting, reading the service's limits, each request) waits at most the timeout given, so a
    bus or service that does not answer costs that long and no more. Blocking: never on the audio
    thread. Linux; elsewhere it never connects. */
class RealtimeKit
{
public:
    static constexpr int defaultTimeoutMs = 500;

    /** Connects to the system bus (DBUS_SYSTEM_BUS_ADDRESS where set) and reads the service's
        limits. */
    explicit RealtimeKit(int timeoutMs = defaultTimeoutMs);
    ~RealtimeKit();

    /** True when the bus and the service answered. */
    bool isAvailable() const noexcept { return available; }
    /** Why not, when it is not: no bus, no service, no answer in time. */
    juce::String getProblem() const { return problem; }

    /** The service's limits (0 while it is not available). */
    int getMaxRealtimePriority() const noexcept { return maxRealtimePriority; }
    juce::int64 getRealtimeTimeLimitMicroseconds() const noexcept { return rttimeUsecMax; }
    int getMinNiceLevel() const noexcept { return minNiceLevel; }

    struct Outcome
    {
        bool granted = false;
        /** The thread's scheduling read back after the request (Linux's policy without flags). */
        int policy = 0;
        int priority = 0;
        /** Why not, when not granted. */
        juce::String problem;
    };
    /** Asks the service to make thread (a kernel thread id of this process) real-time at priority,
        lowered to the service's maximum. First sets this process's real-time CPU time limit
        (RLIMIT_RTTIME, soft and hard) to at most the service's, as the service requires of its
        clients. */
    Outcome makeThreadRealtime(int threadId, int priority);

    /** True when the calling thread may take a real-time policy itself (the right to change
        scheduling, or a real-time priority limit above 0). */
    static bool mayTakeRealtimeItself() noexcept;

private:
    class Connection;
    std::unique_ptr<Connection> connection;
    const int timeoutMs;
    bool available = false;
    juce::String problem;
    int maxRealtimePriority = 0, minNiceLevel = 0;
    juce::int64 rttimeUsecMax = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RealtimeKit)
};
} // namespace platform

#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace realtime
{
/** Delivers on the message thread what code on any thread, the audio thread included, flagged:
    change messages, listener calls, polls. The flagging side only sets an atomic flag (no lock, no
    allocation, no message posted); one process-wide message-thread timer runs every intervalMs
    and calls each flagged client's delivery (a tick with no request looks at the polls alone, so
    that a message-thread poll of a few milliseconds costs no timer of its own). While a Pace is
    held, the ticks are its frames instead (a window's display frames: the relay's pass and the
    window's paint then share one wake-up). */
class AudioToMessageRelay
{
public:
    static constexpr int intervalMs = 10;

    /** How a client is delivered. */
    enum class Mode
    {
        onRequest, // once per request, however many came since the last tick
        everyTick  // on every tick while the client exists (a message-thread poll: made and ended
                   // there, and run after the requests, outside their pass)
    };

    /** One client: registers on construction and withdraws on destruction (both off the audio
        thread). After the destructor returns its delivery is never called again; a client may be
        destroyed inside a delivery, its own included. */
    class Client
    {
    public:
        explicit Client(std::function<void()> deliver, Mode mode = Mode::onRequest);
        ~Client();

        /** Any thread, lock-free: asks for one delivery on the message thread. */
        void request() noexcept
        {
            pendingWord->fetch_or(pendingBit, std::memory_order_release);
            anyRequested.store(true, std::memory_order_release);
        }
        /** True while a request waits for delivery. */
        bool isPending() const noexcept { return (pendingWord->load(std::memory_order_acquire) & pendingBit) != 0; }

    private:
        friend class AudioToMessageRelay;
        std::function<void()> deliver;
        Mode mode;
        // The client's flag is a bit of a word the relay keeps beside the other clients' flags, so
        // that a tick reads a few words instead of every client. Set before the client is shared.
        std::atomic<std::uint64_t>* pendingWord = nullptr;
        std::uint64_t pendingBit = 0;
        std::uint32_t slot = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Client)
    };

    /** Message thread: delivers every flagged client now (what the timer does). */
    static void deliverPending();
    /** Message thread, inside a delivery: how many ticks of intervalMs the pass under way stands
        for (1 but from a Pace, whose frames may be further apart). Clients that count ticks to
        run every so many milliseconds count these. */
    static int ticksOfThisPass() noexcept;

    /** The ticks of a client that runs every so many of them (message thread): each pass adds the
        ticks it stands for, and a period taken keeps what a pass of several brought past it. */
    class TickCount
    {
    public:
        /** Adds the ticks of the pass under way. */
        void count() noexcept { ticks += ticksOfThisPass(); }
        /** Whether a period's ticks came; it is then taken off. */
        bool takePeriod(int ticksPerPeriod) noexcept
        {
            if (ticks < ticksPerPeriod)
                return false;
            ticks = (ticks - ticksPerPeriod) % ticksPerPeriod;
            return true;
        }
        void reset() noexcept { ticks = 0; }

    private:
        int ticks = 0;
    };

    /** Hands the ticks to a caller's frames for as long as it lives (message thread): the relay's
        timer then only checks, every watchIntervalMs, that frames still come, and ticks itself
        when none came for longer than that. The holder ends its Pace when it sees its frames end;
        the watch is for frames that ended unseen, and wakes the program once a second at rest. A
        frame less than half a tick after the last delivered one delivers nothing (a display
        faster than the ticks). */
    class Pace
    {
    public:
        static constexpr int watchIntervalMs = 1000;

        Pace();
        ~Pace();
        /** Message thread: one frame; a pass standing for the ticks since the last one. */
        void frame();

        Pace(const Pace&) = delete;
        Pace& operator=(const Pace&) = delete;
    };
    /** Number of registered clients (any thread). */
    static int getNumClients();

private:
    class Dispatcher;
    // Raised after a client's own flag: a tick that finds it down has no request to look for.
    static constinit inline std::atomic<bool> anyRequested { false };
};
} // namespace realtime

#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

namespace qorv
{
/** Delivers change messages requested from any thread, the audio thread included, without a lock
    or an allocation on the requesting side: a request only raises the broadcaster's flag, and one
    process-wide timer on the message thread turns raised flags into sendChangeMessage calls. */
class ChangeMessageRelay : private juce::Timer
{
public:
    /** One broadcaster's request flag; registers on construction and withdraws on destruction
        (both off the audio thread). */
    class Client
    {
    public:
        explicit Client(juce::ChangeBroadcaster& target);
        ~Client();

        /** Any thread, lock-free: asks for one change message on the message thread. */
        void request() noexcept { pending.store(true, std::memory_order_release); }
        /** True while a request waits for delivery. */
        bool isPending() const noexcept { return pending.load(std::memory_order_acquire); }

    private:
        friend class ChangeMessageRelay;
        juce::ChangeBroadcaster& broadcaster;
        std::atomic<bool> pending { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Client)
    };

    static constexpr int intervalMs = 10;

private:
    ChangeMessageRelay() = default;
    ~ChangeMessageRelay() override = default;

    static ChangeMessageRelay& getInstance();
    void add(Client* client);
    void remove(Client* client);
    void timerCallback() override;

    juce::CriticalSection lock; // never taken on the audio thread
    std::vector<Client*> clients;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChangeMessageRelay)
};
} // namespace qorv

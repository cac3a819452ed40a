#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"

#include <juce_events/juce_events.h>

namespace qorv
{
/** Delivers change messages requested from any thread, the audio thread included, without a lock
    or an allocation on the requesting side: a request only raises the broadcaster's flag, and the
    shared message-thread relay (realtime::AudioToMessageRelay) turns raised flags into
    sendChangeMessage calls. */
class ChangeMessageRelay
{
public:
    /** One broadcaster's request flag; registers on construction and withdraws on destruction
        (both off the audio thread). */
    class Client
    {
    public:
        explicit Client(juce::ChangeBroadcaster& target);

        /** Any thread, lock-free: asks for one change message on the message thread. */
        void request() noexcept { relay.request(); }
        /** True while a request waits for delivery. */
        bool isPending() const noexcept { return relay.isPending(); }

    private:
        realtime::AudioToMessageRelay::Client relay;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Client)
    };

    static constexpr int intervalMs = realtime::AudioToMessageRelay::intervalMs;

    ChangeMessageRelay() = delete;
};
} // namespace qorv

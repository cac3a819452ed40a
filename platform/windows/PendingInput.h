#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"

#include <juce_events/juce_events.h>

namespace platform
{
/** Hands the framework's event loop the X events its display connection has already read in but not
    handled. The loop handles X events when the connection's socket has data; a request that waits
    for the server's reply (a pointer query, a sync after painting) reads every event that came
    before it into the client's queue, and those then wait for the next thing the server sends: a
    click with the hand still could take effect only when the mouse moved again. While it lives,
    the queue is looked at, without a server round trip, on every tick of the message thread's
    relay (AudioToMessageRelay, a poll of its own), which runs anyway: the look costs no wake-up.
    Does nothing without an X display. Create and destroy it on the message thread. */
class PendingInputWatch
{
public:
    PendingInputWatch();
    ~PendingInputWatch();

    /** Events read in and not yet handled, now (0 without a display); message thread. */
    static int queuedEvents();

private:
    static void handleQueued();

    realtime::AudioToMessageRelay::Client tick;
};
} // namespace platform

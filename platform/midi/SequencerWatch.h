#pragma once

#include "platform/midi/MidiDevices.h"

#include <functional>
#include <memory>

namespace platform::midi
{
/** Follows the ALSA sequencer's devices without listing them again and again: a thread of its own
    ("MidiWatch") sleeps in poll on a port subscribed to the sequencer's System:Announce port and
    wakes when a client or port starts, ends or changes; changed then runs on the message thread
    (through the relay, so a burst of announcements of one plug gives about one call). Without a
    sequencer (no /dev/snd/seq, as in a container without sound) there is nothing to list, and the
    thread sleeps on inotify until the device file appears, then opens the sequencer and calls
    changed once (without inotify either, it waits for its end alone: nothing can be listed); a
    file there that does not open is tried again every 2 s. A
    sequencer that fails later (its file gone) gives a call too, and the watch waits for it again.
    At most 64 announcements are read at a wake; more wait for the next.

    Null only when the thread's wake-up cannot be made (no eventfd): the caller then looks again now
    and then. Message thread; deleting the watch ends its thread. */
std::unique_ptr<DeviceWatch> watchSequencer(std::function<void()> changed);
/** The sequencer's device file, which decides whether there is a sequencer at all. */
constexpr const char* sequencerDevicePath = "/dev/snd/seq";
} // namespace platform::midi

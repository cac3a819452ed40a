#pragma once

#include "control/ControlCenter.h"

#include "foundation/realtime/AudioToMessageRelay.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace control::centre
{
/** The take-over of controller faders. Per address it keeps the value the controller last asked
    for and the tag it moved the fader with (read and written on the command threads), and it tells
    the take-over listeners, on the message thread, while a controller's position and the fader's
    value disagree. A notice posted on any thread waits in a queue that keeps one per address; the
    poster raises the relay's flag and the relay's message-thread timer delivers the queue. A hint
    ends when the two values meet, or after takeOverHintMs without a notice (a message-thread timer
    per address, which then reads the value and posts it as both). */
class TakeOver : private juce::MultiTimer
{
public:
    explicit TakeOver(ControlCenter& centre);

    /** Any thread: queues the notice, replacing one still queued for the address. */
    void post(const ControlAddress& address, const ControlValue& controllerValue, const ControlValue& controlValue);

    void enable() noexcept { bypassed.store(false); }
    bool isBypassed() const noexcept { return bypassed.load(); }
    void ensureState(const ControlAddress& address);
    /** The address's tag back to 0 (the record created when missing). */
    void resetState(const ControlAddress& address);
    /** See ControlCenter::performWithTakeOver. */
    void perform(NormalValueControl& control, const ControlCommand& command, ControlValue& value);

    /** Message thread. */
    void addListener(ControlCenter::TakeOverListener& listener);
    void removeListener(ControlCenter::TakeOverListener& listener);

private:
    struct Notice
    {
        ControlAddress address;
        ControlValue controllerValue;
        ControlValue controlValue;
    };
    struct HintTimer
    {
        ControlAddress address;
        int id;
    };
    /** One address's records. */
    struct Record
    {
        ControlValue lastControllerValue;
        int32_t tag = 0;
    };

    /** Message thread: tells the listeners every queued notice, oldest first. */
    void deliver();
    void tell(const Notice& notice);
    void timerCallback(int timerID) override;

    ControlCenter& centre;
    std::atomic<bool> bypassed { true };

    std::mutex lock; // the records and the queue, only for copies
    std::map<ControlAddress, Record> records;
    std::vector<Notice> queue;

    // Message thread only.
    std::vector<HintTimer> timers; // sorted by id, one per address
    std::vector<ControlCenter::TakeOverListener*> listeners;

    realtime::AudioToMessageRelay::Client relay { [this] { deliver(); } };
};
} // namespace control::centre

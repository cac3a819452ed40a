#pragma once

#include "foundation/core/RefCounted.h"
#include "foundation/realtime/RealtimeSpinLock.h"
#include "foundation/realtime/SpscQueue.h"
#include "midi/MidiInputs.h"
#include "midi/MidiMessageInvoker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <semaphore>

namespace tarvelion_engine
{
/** The MIDI of the plug-in build, under the name "VST MIDI": the host hands MIDI in with every audio
    block and takes MIDI back in the same buffer.

    - Host MIDI is copied on the audio thread into a queue of fixed size and handed, message by
      message, to the MIDI input "VST MIDI" on this object's thread "VST MIDI", so that the mapping
      work never runs on the audio thread. Messages that do not fit (a full queue, a system-exclusive
      message longer than a queue slot) are dropped and counted.
    - MIDI sent to the output "VST MIDI" (registered as a virtual output) is queued and returned to
      the host in the next block, at the sample positions it was queued with. The queue holds at most
      outputCapacity events: beyond it the oldest go, and are counted.

    Threads: sendBlock on the thread that sends MIDI; processBlockMidi on the audio thread, where it
    neither allocates nor waits (it only tries the output queue's lock for the swap of the two
    queues: a block that finds it taken returns nothing and the queued events go out with the next);
    open, construction and destruction on the message thread. */
class VstMidi : public juce::Thread, public midi::VirtualMidiOut
{
public:
    static constexpr const char* name = "VST MIDI";
    static constexpr int inputCapacity = 1024;
    static constexpr int outputCapacity = 1024;
    /** The longest host message taken (longer system-exclusive messages are dropped). */
    static constexpr int maxInputMessageBytes = 64;

    VstMidi();
    ~VstMidi() override;

    juce::String getName() const override { return name; }
    /** Appends the events of buffer at sample positions 0 to its event count - 1 to the queue,
        keeping their positions. Not the audio thread. */
    void sendBlock(const juce::MidiBuffer& buffer) override;
    /** Audio thread, once per block: the host's events in blockMidi are queued for the input, and
        blockMidi then holds what was queued for the host since the last block. */
    void processBlockMidi(juce::MidiBuffer& blockMidi);

    /** Finds the input "VST MIDI" (declared to the MIDI inputs beforehand), lets it take messages
        without a device and starts the thread that feeds it. Without that input host MIDI is
        dropped; output works in any case. Message thread, before the blocks run. */
    void open();
    bool isOpen() const noexcept { return inputDevice != nullptr; }

    /** Host messages dropped (queue full, or too long). Any thread. */
    int64_t getDroppedInputCount() const noexcept { return droppedInput.load(); }
    /** Queued output events dropped past the capacity. Any thread. */
    int64_t getDroppedOutputCount() const noexcept { return droppedOutput.load(); }

private:
    struct HostMessage
    {
        std::array<juce::uint8, maxInputMessageBytes> bytes {};
        int size = 0;
        double timeStamp = 0.0;
    };

    void run() override;
    /** Drops the oldest events of filling past the capacity; under the queue lock. */
    void trimFilling();

    core::Ref<midi::MidiIn> inputDevice; // set by open before the blocks run

    realtime::SpscQueue<HostMessage> hostQueue { inputCapacity };
    // The audio thread wakes the thread once per batch: the flag says a wake-up is on its way, so
    // the count stays small.
    std::counting_semaphore<> hostWake { 0 };
    std::atomic<bool> wakePending { false };
    std::atomic<int64_t> droppedInput { 0 };

    realtime::RealtimeSpinLock queueLock;
    juce::MidiBuffer outA, outB;
    juce::MidiBuffer* filling = &outB;  // sendBlock's, under the lock
    juce::MidiBuffer* draining = &outA; // the audio thread's
    int fillingCount = 0;               // events in filling, under the lock
    std::atomic<int64_t> droppedOutput { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VstMidi)
};
} // namespace tarvelion_engine

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvelion_engine
{
/** The MIDI of the plug-in build: the host hands MIDI in with every audio block and takes MIDI
    back in the same buffer. The host's events are consumed (the program's MIDI device layer,
    which would map them as the input "VST MIDI", is not part of this build, so they are dropped);
    what is sent to the output "VST MIDI" is queued and returned to the host in the next block, at
    the sample positions it was queued with.

    Threads: sendBuffer on the thread that sends MIDI; processBlockMidi on the audio thread, which
    only tries the queue's lock for the swap of the two queues (a block that finds it taken returns
    nothing and the queued events go out with the next one). */
class VstMidi
{
public:
    VstMidi() = default;

    /** The name under which the output is found. */
    static juce::String getName() { return "VST MIDI"; }

    /** Appends the events of buffer at sample positions 0 to its event count - 1 to the queue,
        keeping their positions. Not the audio thread. */
    void sendBuffer(const juce::MidiBuffer& buffer);
    /** Audio thread, once per block: the host's events in blockMidi are consumed, and blockMidi then
        holds what was queued since the last block. Allocates nothing. */
    void processBlockMidi(juce::MidiBuffer& blockMidi);

    /** The session opens the output once the plug-in's audio is attached. Message thread. */
    void open() { opened = true; }
    bool isOpen() const noexcept { return opened; }

private:
    bool opened = false;
    juce::SpinLock queueLock;
    juce::MidiBuffer outA, outB;
    juce::MidiBuffer* filling = &outB;  // sendBuffer's, under the lock
    juce::MidiBuffer* draining = &outA; // the audio thread's

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VstMidi)
};
} // namespace tarvelion_engine

#include "engine/session/VstMidi.h"

#include <utility>

namespace tarvelion_engine
{
void VstMidi::sendBuffer(const juce::MidiBuffer& buffer)
{
    const juce::SpinLock::ScopedLockType guard(queueLock);
    filling->addEvents(buffer, 0, buffer.getNumEvents(), 0);
}

void VstMidi::processBlockMidi(juce::MidiBuffer& blockMidi)
{
    {
        const juce::SpinLock::ScopedTryLockType guard(queueLock);
        if (guard.isLocked())
            std::swap(filling, draining);
    }
    // The queued events take the block's place; the host's, now in the drained queue, are cleared
    // with it. Swapping the buffers' storage keeps the audio thread from allocating.
    blockMidi.swapWith(*draining);
    draining->clear();
}
} // namespace tarvelion_engine

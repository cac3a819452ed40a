#include "engine/session/VstMidi.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

namespace tarvelion_engine
{
namespace
{
constexpr int vstMidiStopTimeoutMs = 5000;
// A lost wake-up cannot strand messages for longer than this.
constexpr int vstMidiIdleWaitMs = 100;
} // namespace

VstMidi::VstMidi() : juce::Thread(name)
{
    // Room for a full queue in both buffers, so that the storage that cycles between the two and the
    // host rarely grows.
    outA.ensureSize((size_t) outputCapacity * 8);
    outB.ensureSize((size_t) outputCapacity * 8);
    midi::registerVirtualOutput(this);
}

VstMidi::~VstMidi()
{
    midi::unregisterVirtualOutput(this);
    signalThreadShouldExit();
    hostWake.release();
    stopThread(vstMidiStopTimeoutMs);
    inputDevice = nullptr;
}

void VstMidi::open()
{
    inputDevice = midi::MidiInputs::getInstance().getInput(name);
    if (inputDevice == nullptr)
        return;
    inputDevice->setExternallyFed(true);
    if (!isThreadRunning())
        startThread();
}

void VstMidi::sendBlock(const juce::MidiBuffer& buffer)
{
    const std::lock_guard<realtime::RealtimeSpinLock> guard(queueLock);
    for (const auto metadata : buffer)
    {
        // The positions the buffer's own events can take: 0 to its event count - 1.
        if (metadata.samplePosition < 0 || metadata.samplePosition >= buffer.getNumEvents())
            continue;
        filling->addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
        ++fillingCount;
    }
    if (fillingCount > outputCapacity)
        trimFilling();
}

void VstMidi::trimFilling()
{
    const int excess = fillingCount - outputCapacity;
    juce::MidiBuffer kept;
    kept.ensureSize((size_t) outputCapacity * 8);
    int index = 0;
    for (const auto metadata : *filling)
        if (index++ >= excess)
            kept.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
    filling->swapWith(kept);
    fillingCount = outputCapacity;
    droppedOutput += excess;
}

void VstMidi::processBlockMidi(juce::MidiBuffer& blockMidi)
{
    if (inputDevice != nullptr)
    {
        bool queued = false;
        for (const auto metadata : blockMidi)
        {
            HostMessage message;
            if (metadata.numBytes <= 0 || metadata.numBytes > maxInputMessageBytes)
            {
                ++droppedInput;
                continue;
            }
            std::memcpy(message.bytes.data(), metadata.data, (size_t) metadata.numBytes);
            message.size = metadata.numBytes;
            message.timeStamp = (double) metadata.samplePosition;
            if (hostQueue.push(message))
                queued = true;
            else
                ++droppedInput;
        }
        if (queued && !wakePending.exchange(true))
            hostWake.release();
    }

    {
        const std::unique_lock<realtime::RealtimeSpinLock> guard(queueLock, std::try_to_lock);
        if (guard.owns_lock())
        {
            std::swap(filling, draining);
            fillingCount = 0;
        }
    }
    // The queued events take the block's place; the host's go with the storage swapped out, which
    // is cleared. Swapping the buffers' storage keeps the audio thread from allocating.
    blockMidi.swapWith(*draining);
    draining->clear();
}

void VstMidi::run()
{
    while (!threadShouldExit())
    {
        // Only a wake-up taken clears the flag: one that timed out may be followed by a release
        // already under way.
        if (hostWake.try_acquire_for(std::chrono::milliseconds(vstMidiIdleWaitMs)))
            wakePending = false;
        hostQueue.popAll([this](const HostMessage& message) {
            if (threadShouldExit())
                return;
            const juce::MidiMessage midiMessage(message.bytes.data(), message.size, message.timeStamp);
            inputDevice->handleIncomingMidiMessage(nullptr, midiMessage);
        });
    }
}
} // namespace tarvelion_engine

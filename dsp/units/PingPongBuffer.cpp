/*
 * Keeps two readers' counters and a table of per-channel pointers in step with the ring storage
 * inherited from SampleRing.
 */
#include "dsp/units/PingPongBuffer.h"

namespace audio
{
bool PingPongBuffer::setSize(int32_t numChannels, int32_t numSamples)
{
    release();
    if (!SampleRing::setSize(numChannels, numSamples))
        return false;
    halfPointers.reset(numChannels > 0 ? new float*[static_cast<size_t>(numChannels)]() : nullptr);
    return true;
}

void PingPongBuffer::reset()
{
    available[0] = available[1] = storage.getNumSamples();
    length[0] = length[1] = capacity;
    // In a full ring the slot to be overwritten next holds the oldest sample.
    position[0] = position[1] = writePosition;
}

void PingPongBuffer::clearCounters()
{
    writePosition = 0;
    position[0] = position[1] = 0;
    available[0] = available[1] = 0;
}

void PingPongBuffer::release()
{
    halfPointers.reset();
    currentHalf = 0;
    SampleRing::release();
}
} // namespace audio

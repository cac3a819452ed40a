#pragma once

#include "dsp/units/ChannelsBuffer.h"
#include "dsp/units/ProcessBuffer.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace audio
{
/** A linear (not circular) recording buffer: the loop roll records its input here from the
    start of a roll and plays from it. Audio thread, except setSize and release. */
class CaptureBuffer
{
public:
    CaptureBuffer() = default;

    /** Positions and count to 0; storage reallocated (allocates). False when it cannot be had. */
    bool setSize(int32_t numChannels, int32_t size);
    void release();
    /** Forgets what was recorded. */
    void clear() { writePosition = readPosition = available = 0; }
    void setReadPosition(int32_t p)
    {
        readPosition = p;
        available = writePosition - p;
    }

    /** Copies up to n samples of every channel (from offset in source) at the write position;
        returns the number copied (fewer once the buffer is full). */
    int32_t record(float* const* source, int32_t offset, int32_t n);
    /** Points view at the storage from the read position for n samples and moves the read
        position on (held at the end of the storage). */
    void read(ProcessBuffer<float>& view, int32_t n);
    /** Points view at the whole storage, advanced by offset samples when it fits. */
    void viewFrom(ProcessBuffer<float>& view, int32_t offset) const;

    int32_t getNumChannels() const { return storage.getNumChannels(); }
    int32_t getLength() const { return length; }
    int32_t getWritePosition() const { return writePosition; }
    int32_t getReadPosition() const { return readPosition; }
    int32_t getAvailable() const { return available; }

private:
    ChannelsBuffer<float> storage;
    int32_t length = 0;
    int32_t writePosition = 0;
    int32_t readLimit = 0;
    int32_t readPosition = 0;
    int32_t available = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CaptureBuffer)
};
} // namespace audio

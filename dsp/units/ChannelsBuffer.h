#pragma once

#include "dsp/qdp/VectorOps.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace audio
{
/** An owning planar buffer: one block of numChannels x stride samples from the vector-operation
    allocator, stride being numSamples rounded up to a multiple of 8. Sized off the audio thread. */
template <typename T>
class ChannelsBuffer
{
public:
    ChannelsBuffer() = default;
    ~ChannelsBuffer() { release(); }

    /** Frees the old storage and allocates the new (contents undefined). With numSamples below 1
        no sample block is allocated and every channel pointer is null. False when the sample
        block cannot be had (the buffer is then empty). */
    bool setSize(int32_t channelCount, int32_t sampleCount)
    {
        release();
        if (channelCount < 1)
            return true;
        channels.reset(new T*[static_cast<size_t>(channelCount)]());
        numChannels = channelCount;
        numSamples = sampleCount;
        if (sampleCount < 1)
            return true;
        stride = (sampleCount + 7) & ~7;
        data = qdp::allocate<T>(static_cast<uint64_t>(channelCount) * static_cast<uint64_t>(stride));
        if (data == nullptr)
        {
            release();
            return false;
        }
        for (int32_t c = 0; c < channelCount; ++c)
            channels[static_cast<size_t>(c)] = data + static_cast<size_t>(c) * static_cast<size_t>(stride);
        return true;
    }

    /** Frees both blocks and zeroes the counts. */
    void release()
    {
        if (data != nullptr)
            qdp::free(data);
        data = nullptr;
        channels.reset();
        numChannels = numSamples = stride = 0;
    }

    int32_t getNumChannels() const { return numChannels; }
    int32_t getNumSamples() const { return numSamples; }
    int32_t getStride() const { return stride; }
    T* getChannel(int c) const { return channels[static_cast<size_t>(c)]; }
    T* const* getChannels() const { return channels.get(); }

private:
    int32_t numChannels = 0;
    int32_t numSamples = 0;
    std::unique_ptr<T*[]> channels;
    T* data = nullptr;
    int32_t stride = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChannelsBuffer)
};
} // namespace audio

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace audio
{
/** A non-owning view of someone else's channels. The owner gives it room for its channel count
    in prepare; setting and advancing the view on the audio thread then allocate nothing. */
template <typename T>
class ProcessBuffer
{
public:
    ProcessBuffer() = default;

    /** Room for channelCount pointers (all null); numChannels becomes channelCount. */
    void allocate(int32_t channelCount)
    {
        capacity = channelCount > 0 ? channelCount : 0;
        channels.reset(capacity > 0 ? new T*[static_cast<size_t>(capacity)]() : nullptr);
        numChannels = capacity;
        numSamples = 0;
    }

    void free()
    {
        channels.reset();
        capacity = numChannels = numSamples = 0;
    }

    /** Points the view at count channels of length samples; the entries behind them are nulled.
        False (the view unchanged) when the view has no room for count channels. */
    bool set(T* const* pointers, int32_t count, int32_t length)
    {
        if (count > capacity || count < 0)
            return false;
        for (int32_t c = 0; c < count; ++c)
            channels[static_cast<size_t>(c)] = pointers[c];
        for (int32_t c = count; c < numChannels; ++c)
            channels[static_cast<size_t>(c)] = nullptr;
        numChannels = count;
        numSamples = length;
        return true;
    }

    /** Moves every channel pointer forward by n samples; false (unchanged) when fewer remain. */
    bool advance(int32_t n)
    {
        if (n < 0 || numSamples < n)
            return false;
        for (int32_t c = 0; c < numChannels; ++c)
            if (channels[static_cast<size_t>(c)] != nullptr)
                channels[static_cast<size_t>(c)] += n;
        numSamples -= n;
        return true;
    }

    int32_t getNumChannels() const { return numChannels; }
    int32_t getNumSamples() const { return numSamples; }
    T* getChannel(int c) const { return channels[static_cast<size_t>(c)]; }
    T* const* getChannels() const { return channels.get(); }

private:
    int32_t numChannels = 0;
    int32_t numSamples = 0;
    int32_t capacity = 0;
    std::unique_ptr<T*[]> channels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProcessBuffer)
};
} // namespace audio

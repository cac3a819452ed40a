#pragma once

#include "dsp/qdp/VectorOps.h"
#include "dsp/units/ChannelsBuffer.h"
#include "dsp/units/ProcessBuffer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>

namespace audio
{
/** An operation on a whole buffer, built on the stack for one call. These are built on the audio
    thread, so they carry no leak detector: its counter is a static whose first use registers an
    exit handler, and that may allocate in the middle of a block. */
template <typename B, typename T>
class BufferProcessor
{
public:
    BufferProcessor() = default;
    virtual ~BufferProcessor() = default;
    virtual bool process(B& destination) = 0;

private:
    JUCE_DECLARE_NON_COPYABLE(BufferProcessor)
};

/** Copies length samples (-1: the destination's length) of source channel i to destination
    channel i, for every destination channel the source has. */
template <typename B, typename T>
class CopyFromBufferProcessor : public BufferProcessor<B, T>
{
public:
    CopyFromBufferProcessor(const ProcessBuffer<T>& from, int32_t samples = -1) : source(&from), length(samples) {}

    bool process(B& destination) override
    {
        if (length < 0)
            length = destination.getNumSamples();
        const int channels = std::min(destination.getNumChannels(), source->getNumChannels());
        for (int c = 0; c < channels; ++c)
            qdp::copy<T>(destination.getChannel(c), source->getChannel(c), static_cast<uint64_t>(length));
        return true;
    }

private:
    const ProcessBuffer<T>* source;
    int32_t length;
};

/** Zeroes every channel of the destination over its length. */
template <typename B, typename T>
class ClearBufferProcessor : public BufferProcessor<B, T>
{
public:
    bool process(B& destination) override
    {
        if (destination.getNumSamples() > 0)
            for (int c = 0; c < destination.getNumChannels(); ++c)
                qdp::zero<T>(destination.getChannel(c), static_cast<uint64_t>(destination.getNumSamples()));
        return true;
    }
};
} // namespace audio

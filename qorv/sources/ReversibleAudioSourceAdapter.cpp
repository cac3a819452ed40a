/*
 * Plays a forward-only source in either direction by keeping its own play position and moving the
 * source to match before each block. The source's position cannot serve as the play position,
 * because after a backward block it stands at the upper end of the span just read. setReversed
 * only flips a flag, and the next block seeks if the source is elsewhere.
 */
#include "qorv/sources/ReversibleAudioSourceAdapter.h"

#include "dsp/qdp/VectorOps.h"

namespace qorv
{
ReversibleAudioSourceAdapter::ReversibleAudioSourceAdapter(juce::PositionableAudioSource* s, bool deleteWhenDeleted)
    : deleteSourceWhenDeleted(deleteWhenDeleted), source(s)
{
}

ReversibleAudioSourceAdapter::~ReversibleAudioSourceAdapter()
{
    if (deleteSourceWhenDeleted)
        delete source;
}

void ReversibleAudioSourceAdapter::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    if (source != nullptr)
        source->prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void ReversibleAudioSourceAdapter::releaseResources()
{
    if (source != nullptr)
        source->releaseResources();
}

void ReversibleAudioSourceAdapter::setNextReadPosition(juce::int64 p)
{
    position = p;
    if (source != nullptr)
        source->setNextReadPosition(p);
}

juce::int64 ReversibleAudioSourceAdapter::getTotalLength() const
{
    return source != nullptr ? source->getTotalLength() : 0;
}

bool ReversibleAudioSourceAdapter::isLooping() const { return source != nullptr && source->isLooping(); }

void ReversibleAudioSourceAdapter::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // audio thread: no locks, no allocation
    const int n = info.numSamples;
    if (source == nullptr)
    {
        // Without a source the block is silent and position stays where it is.
        info.clearActiveBufferRegion();
        return;
    }
    const juce::int64 q = source->getNextReadPosition();
    if (reversed)
    {
        // At position 1000 with n = 256 the source reads 744 to 999 and ends at 1000; flipped,
        // that plays 999 down to 744 and position becomes 744. The next backward block needs 488,
        // so it seeks again.
        if (q != position - n)
            source->setNextReadPosition(position - n);
        source->getNextAudioBlock(info);
        // A block of 0 or 1 samples reads the same both ways.
        if (n >= 2)
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                qdp::reverse<float>(info.buffer->getWritePointer(c, info.startSample), (uint64_t) n);
        position -= n;
    }
    else
    {
        if (q != position)
            source->setNextReadPosition(position);
        source->getNextAudioBlock(info);
        position += n;
    }
}
} // namespace qorv

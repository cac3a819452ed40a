/*
 * Plays one of two inputs through a ScratchMethod and writes the stereo result to channels 0 and
 * 1. Each block hands the chosen input to the method, renders interleaved frames into a work
 * buffer and splits them by channel. prepareToPlay allocates that buffer, so blocks are silent
 * until it has run.
 */
#include "qorv/sources/ScratchAudioSource.h"

#include "dsp/qdp/VectorOps.h"

#include <algorithm>

namespace qorv
{
ScratchAudioSource::ScratchAudioSource() : method(std::make_unique<ScratchMethod>(2)) {}

ScratchAudioSource::~ScratchAudioSource()
{
    // The method goes first, so it holds no pointer to an input that is about to be deleted.
    method->setInput(nullptr, false);
    method.reset();
    if (deleteSource)
        delete source;
    // One object may be set as both inputs; the comparison keeps it from being deleted twice.
    if (deleteDirectSource && directSource != source)
        delete directSource;
    qdp::free(work);
}

void ScratchAudioSource::setSource(juce::AudioSource* newSource, bool owned)
{
    if (newSource != source && deleteSource)
        delete source;
    source = newSource;
    deleteSource = owned;
    method->setInput(source, false);
    method->reset();
}

void ScratchAudioSource::setDirectSource(juce::AudioSource* newSource, bool owned)
{
    if (newSource != directSource && deleteDirectSource)
        delete directSource;
    directSource = newSource;
    deleteDirectSource = owned;
    method->setInput(directSource, false);
    method->reset();
}

void ScratchAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    method->setSampleRate(static_cast<std::uint64_t>(sampleRate));
    method->reset();
    // Floats, not frames: a block of 512 gives 2048 floats, or 1024 stereo frames. The buffer only
    // grows; a failed allocation leaves the capacity at 0, so the next call tries again.
    const int needed = 4 * std::max(samplesPerBlockExpected, 1);
    if (workCapacity < needed)
    {
        qdp::free(work);
        work = qdp::allocate<float>(static_cast<std::uint64_t>(needed));
        workCapacity = work != nullptr ? needed : 0;
        if (work != nullptr)
            qdp::zero<float>(work, static_cast<std::uint64_t>(needed));
    }
    if (directSource != nullptr)
        directSource->prepareToPlay(needed, sampleRate);
    if (source != nullptr)
        source->prepareToPlay(needed, sampleRate);
}

void ScratchAudioSource::releaseResources()
{
    if (source != nullptr)
        source->releaseResources();
}

void ScratchAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // Chosen afresh for each block without a reset, so switching inputs keeps the read position
    // and the frames already read ahead from the other one.
    method->setInput(useDirectSource ? directSource : source, false);
    if (info.numSamples <= 0)
        return;
    if (!method->hasInput() || work == nullptr || info.buffer->getNumChannels() < 2)
    {
        info.clearActiveBufferRegion();
        return;
    }
    // The work buffer holds 2 x the prepared block of stereo frames; longer blocks go in pieces.
    const int piece = workCapacity / 2;
    // With a capacity of 2048 floats, 2500 frames are rendered as 1024, 1024 and 452.
    for (int done = 0; done < info.numSamples;)
    {
        const int frames = std::min(piece, info.numSamples - done);
        if (method->render(work, frames) == 0)
        {
            juce::AudioSourceChannelInfo(info.buffer, info.startSample + done, frames).clearActiveBufferRegion();
        }
        else
        {
            float* const dest[2] { info.buffer->getWritePointer(0, info.startSample + done),
                                   info.buffer->getWritePointer(1, info.startSample + done) };
            qdp::deinterleave<float>(dest, work, 2, static_cast<std::uint64_t>(frames));
        }
        done += frames;
    }
}
} // namespace qorv

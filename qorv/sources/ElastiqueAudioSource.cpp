#include "qorv/sources/ElastiqueAudioSource.h"

#include <algorithm>

namespace qorv
{
ElastiqueAudioSource::ElastiqueAudioSource(int kitMode) : ElastiqueAudioSource(nullptr, false, kitMode) {}

ElastiqueAudioSource::ElastiqueAudioSource(juce::AudioSource* s, bool owned, int kitMode)
    : deleteSource(owned), source(s), stretcher(std::make_unique<ElastiqueStretcher>(2, kitMode)),
      inputBuffer(std::make_unique<juce::AudioBuffer<float>>(2, 2048))
{
    inputBuffer->clear();
    stretcher->setTempo(getTempo());
    stretcher->setPitchFactor(getPitch());
}

ElastiqueAudioSource::~ElastiqueAudioSource()
{
    stretcher.reset();
    if (deleteSource)
        delete source;
}

void ElastiqueAudioSource::setSource(juce::AudioSource* newSource, bool owned)
{
    if (newSource != source)
    {
        if (deleteSource)
            delete source;
        source = newSource;
        stretcher->reset();
    }
    deleteSource = owned;
}

void ElastiqueAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    // The stretcher meets the current factors while it is prepared (not in the first block). Its
    // setters belong to the processing thread, which may be playing: it takes the factors up at
    // its next block.
    stretcher->prepare(samplesPerBlockExpected, sampleRate, getTempo(), getPitch());
    const int frames = stretcher->getMaxInputFrames();
    if (inputBuffer->getNumSamples() != frames)
    {
        // Allocated here; the processing thread only sees it after the swap under the lock.
        auto fresh = std::make_unique<juce::AudioBuffer<float>>(2, std::max(frames, 1));
        fresh->clear();
        stretcher->exchangeUnderLock([&] { std::swap(inputBuffer, fresh); });
    }
    if (source != nullptr)
        source->prepareToPlay(frames, sampleRate);
    prepared.store(true, std::memory_order_release);
}

void ElastiqueAudioSource::releaseResources()
{
    prepared.store(false, std::memory_order_release);
    if (source != nullptr)
        source->releaseResources();
}

void ElastiqueAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // Without the block's lock (owner skipped beginBlock, or prepare is swapping) the input buffer
    // may be changing hands: silence.
    if (!prepared.load(std::memory_order_acquire) || source == nullptr || !stretcher->holdsBlockLock())
    {
        info.clearActiveBufferRegion();
        return;
    }
    stretcher->setTempo(getTempo());
    stretcher->setPitchFactor(getPitch());

    // A block longer than the kit was made for goes through in pieces, so the input never exceeds
    // the buffer sized for the largest request.
    const int piece = std::max(stretcher->getMaxOutputFrames(), 1);
    for (int done = 0; done < info.numSamples;)
    {
        const int frames = std::min(piece, info.numSamples - done);
        const juce::AudioSourceChannelInfo out(info.buffer, info.startSample + done, frames);
        // More than the buffer holds only right after another thread re-prepared the stretcher and
        // before it swapped in the larger buffer: the kit gets what fits and catches up.
        const int needed = std::min(stretcher->inputFramesNeeded(frames), inputBuffer->getNumSamples());
        if (needed < 0)
            out.clearActiveBufferRegion();
        else
        {
            const juce::AudioSourceChannelInfo in(inputBuffer.get(), 0, needed);
            if (needed > 0)
                source->getNextAudioBlock(in);
            stretcher->process(in, out);
        }
        done += frames;
    }
}

bool ElastiqueAudioSource::runAhead(bool restart)
{
    if (!prepared.load(std::memory_order_acquire) || source == nullptr || !stretcher->holdsBlockLock())
        return false;
    stretcher->setTempo(getTempo());
    stretcher->setPitchFactor(getPitch());
    if (restart)
        stretcher->restartAhead();
    const int needed = std::min(stretcher->aheadInputWanted(), inputBuffer->getNumSamples());
    const juce::AudioSourceChannelInfo in(inputBuffer.get(), 0, std::max(needed, 0));
    if (needed > 0)
        source->getNextAudioBlock(in);
    stretcher->runAhead(in);
    return stretcher->isAheadReady();
}
} // namespace qorv

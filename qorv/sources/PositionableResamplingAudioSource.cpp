/*
 * Wraps a positionable input in a JUCE resampler and translates between the input's sample
 * positions and the output's. The audio path is input, resampler, caller; positions are not stored
 * here but worked out from the input's own position. setSource builds a new resampler at ratio 1,
 * and prepareToPlay then derives the real ratio from the two rates, so it has to run again after
 * each change of input.
 */
#include "qorv/sources/PositionableResamplingAudioSource.h"

#include "dsp/SampleTime.h"

#include <cmath>

namespace qorv
{
PositionableResamplingAudioSource::PositionableResamplingAudioSource(juce::PositionableAudioSource* input,
                                                                     bool deleteWhenDeleted, double inputRate)
    : deleteSourceWhenDeleted(deleteWhenDeleted)
{
    setSource(input, inputRate);
}

PositionableResamplingAudioSource::~PositionableResamplingAudioSource()
{
    // The resampler passes the release on to source and holds a plain pointer to it, so it must be
    // gone before source is deleted.
    if (resampler != nullptr)
        resampler->releaseResources();
    resampler.reset();
    deleteOwnedSource();
}

void PositionableResamplingAudioSource::deleteOwnedSource()
{
    if (deleteSourceWhenDeleted)
        delete source;
    source = nullptr;
}

void PositionableResamplingAudioSource::setSource(juce::PositionableAudioSource* newSource, double newRate)
{
    if (resampler != nullptr)
        resampler->releaseResources();
    resampler.reset();
    // Passing the current input again, for example with a new rate, must not delete it, since the
    // new resampler is about to read from it.
    if (newSource != source)
        deleteOwnedSource();
    source = newSource;
    sourceSampleRate = newRate;
    ratio = 1.0;
    resamplerRatio = 1.0;
    // The false leaves ownership of the input with this class, so the resampler never deletes it;
    // 2 is the channel count.
    resampler = std::make_unique<juce::ResamplingAudioSource>(source, false, 2);
    if (source != nullptr)
        source->setNextReadPosition(0);
}

void PositionableResamplingAudioSource::prepareToPlay(int samplesPerBlockExpected, double rate)
{
    // Input at 44100 Hz played at 48000 Hz gives 0.91875, so 44100 input samples are reported as
    // 48000 output samples. If either rate is unknown (0) the input passes at ratio 1.
    ratio = (sourceSampleRate > 0.0 && rate > 0.0) ? sourceSampleRate / rate : 1.0;
    // Set before the resampler is prepared, because JUCE scales the block size and rate it passes
    // to the input by this ratio: 512 output samples become about 470. It also replaces a ratio
    // set earlier through setResamplingRatio.
    setResamplingRatio(ratio);
    resampler->prepareToPlay(samplesPerBlockExpected, rate);
    outputSampleRate = rate;
}

void PositionableResamplingAudioSource::releaseResources() { resampler->releaseResources(); }

void PositionableResamplingAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    resampler->getNextAudioBlock(info);
}

void PositionableResamplingAudioSource::setNextReadPosition(juce::int64 p)
{
    if (source != nullptr)
        source->setNextReadPosition(audio::rescaleSamples(p, resamplerRatio));
    // The resampler reads ahead of its output: what it holds belongs to the old position.
    resampler->flushBuffers();
}

juce::int64 PositionableResamplingAudioSource::getNextReadPosition() const
{
    // This follows the input, which the resampler reads ahead of its output, so the result can be
    // slightly ahead of the last sample delivered.
    return source != nullptr ? audio::roundToSample((double) source->getNextReadPosition() / ratio) : 0;
}

juce::int64 PositionableResamplingAudioSource::getTotalLength() const
{
    return source != nullptr ? audio::roundToSample((double) source->getTotalLength() / ratio) : 0;
}

bool PositionableResamplingAudioSource::isLooping() const { return source != nullptr && source->isLooping(); }

void PositionableResamplingAudioSource::setPositionSeconds(double seconds)
{
    // Before the first prepareToPlay there is no output rate to convert with, so the seek is
    // dropped, not remembered.
    if (outputSampleRate > 0.0)
        setNextReadPosition(audio::secondsToSamples(seconds, outputSampleRate));
}

double PositionableResamplingAudioSource::getPositionSeconds() const
{
    return audio::samplesToSeconds(getNextReadPosition(), outputSampleRate);
}

double PositionableResamplingAudioSource::getResamplingRatio() const { return resamplerRatio; }

void PositionableResamplingAudioSource::setResamplingRatio(double newRatio)
{
    resamplerRatio = newRatio;
    resampler->setResamplingRatio(newRatio);
}

int PositionableResamplingAudioSource::sourceToOutputSamples(int n) const
{
    return (int) audio::roundToSample((double) n / ratio);
}

int PositionableResamplingAudioSource::outputToSourceSamples(int n) const
{
    return (int) audio::rescaleSamples(n, ratio);
}
} // namespace qorv

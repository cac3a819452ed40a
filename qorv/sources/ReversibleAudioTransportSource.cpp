#include "qorv/sources/ReversibleAudioTransportSource.h"

#include "dsp/SampleTime.h"
#include "dsp/qdp/VectorOps.h"

#include <algorithm>

namespace qorv
{
namespace
{
// Multiplies n samples by a running float sum from g0 in steps of step.
void applyRunningGain(float* data, int n, float g0, float step)
{
    float g = g0;
    for (int k = 0; k < n; ++k)
    {
        data[k] *= g;
        g += step;
    }
}
} // namespace

ReversibleAudioTransportSource::ReversibleAudioTransportSource(ReversibleAudioSource* s, double rate)
{
    active.store(makeStage(s, rate).release());
    if (s != nullptr)
        s->setNextReadPosition(0);
    startTimer(changeMessageIntervalMs);
}

ReversibleAudioTransportSource::~ReversibleAudioTransportSource()
{
    stopTimer();
    // Playback has stopped: nothing reads the stages any more.
    if (auto* stage = active.exchange(nullptr))
    {
        if (auto* out = stage->output())
            out->releaseResources();
        delete stage;
    }
    delete pending.exchange(nullptr);
    delete retired.exchange(nullptr);
}

std::unique_ptr<ReversibleAudioTransportSource::Stage>
ReversibleAudioTransportSource::makeStage(ReversibleAudioSource* s, double rate) const
{
    auto stage = std::make_unique<Stage>();
    stage->source = s;
    stage->sourceSampleRate = rate;
    if (s != nullptr && rate != 0.0)
        stage->resampler = std::make_unique<juce::ResamplingAudioSource>(s, false, 2);
    return stage;
}

void ReversibleAudioTransportSource::prepareStage(Stage& stage, int samplesPerBlockExpected, double rate)
{
    if (stage.resampler != nullptr && stage.sourceSampleRate != 0.0)
    {
        stage.resampler->setResamplingRatio(stage.sourceSampleRate / rate);
        stage.resampler->prepareToPlay(samplesPerBlockExpected, rate);
    }
    else if (stage.source != nullptr)
        stage.source->prepareToPlay(samplesPerBlockExpected, rate);
}

void ReversibleAudioTransportSource::deleteRetiredStage()
{
    if (auto* old = retired.exchange(nullptr))
    {
        if (old->resampler != nullptr)
            old->resampler->releaseResources();
        delete old;
    }
}

void ReversibleAudioTransportSource::setSource(ReversibleAudioSource* s, double rate)
{
    deleteRetiredStage();
    auto stage = makeStage(s, rate);
    if (s != nullptr)
        s->setNextReadPosition(0);
    if (outputSampleRate > 0.0)
        prepareStage(*stage, samplesPerBlock, outputSampleRate);
    // A stage that was never picked up was never read by the audio thread.
    delete pending.exchange(stage.release());
}

void ReversibleAudioTransportSource::pickUpPendingStage() noexcept
{
    // audio thread: only swaps pointers. The replaced stage waits in retired until the message thread
    // deletes it; while retired is occupied the new stage waits one more block.
    if (pending.load() == nullptr || retired.load() != nullptr)
        return;
    if (auto* next = pending.exchange(nullptr))
        retired.store(active.exchange(next));
}

const ReversibleAudioTransportSource::Stage* ReversibleAudioTransportSource::currentStage() const noexcept
{
    return active.load();
}

ReversibleAudioSource* ReversibleAudioTransportSource::getSource() const noexcept
{
    auto* stage = currentStage();
    return stage != nullptr ? stage->source : nullptr;
}

double ReversibleAudioTransportSource::toOutputFactor(const Stage& stage) const noexcept
{
    return (stage.sourceSampleRate > 0.0 && outputSampleRate > 0.0) ? outputSampleRate / stage.sourceSampleRate : 1.0;
}

void ReversibleAudioTransportSource::setPosition(double ms)
{
    if (outputSampleRate > 0.0)
        setNextReadPosition(audio::msToSamples(ms, outputSampleRate));
}

double ReversibleAudioTransportSource::getCurrentPosition() const
{
    return audio::samplesToMs(getNextReadPosition(), outputSampleRate);
}

void ReversibleAudioTransportSource::prepareToPlay(int samplesPerBlockExpected, double rate)
{
    samplesPerBlock = samplesPerBlockExpected;
    if (auto* stage = active.load())
        prepareStage(*stage, samplesPerBlockExpected, rate);
    if (auto* stage = pending.load())
        prepareStage(*stage, samplesPerBlockExpected, rate);
    outputSampleRate = rate;
}

void ReversibleAudioTransportSource::releaseResources()
{
    if (auto* stage = active.load())
        if (auto* out = stage->output())
            out->releaseResources();
}

void ReversibleAudioTransportSource::setNextReadPosition(juce::int64 p)
{
    auto* stage = currentStage();
    if (stage == nullptr || stage->source == nullptr)
        return;
    if (stage->sourceSampleRate > 0.0 && outputSampleRate > 0.0)
        p = audio::roundToSample((double) p * stage->sourceSampleRate / outputSampleRate);
    stage->source->setNextReadPosition(p);
}

juce::int64 ReversibleAudioTransportSource::getNextReadPosition() const
{
    auto* stage = currentStage();
    if (stage == nullptr || stage->source == nullptr)
        return 0;
    return audio::rescaleSamples(stage->source->getNextReadPosition(), toOutputFactor(*stage));
}

juce::int64 ReversibleAudioTransportSource::getTotalLength() const
{
    auto* stage = currentStage();
    if (stage == nullptr || stage->source == nullptr)
        return 0;
    return audio::rescaleSamples(stage->source->getTotalLength(), toOutputFactor(*stage));
}

bool ReversibleAudioTransportSource::isLooping() const
{
    auto* stage = currentStage();
    return stage != nullptr && stage->source != nullptr && stage->source->isLooping();
}

bool ReversibleAudioTransportSource::isReversed() const
{
    auto* stage = currentStage();
    return (stage != nullptr && stage->source != nullptr) ? stage->source->isReversed() : reversed;
}

void ReversibleAudioTransportSource::setReversed(bool shouldBeReversed)
{
    auto* stage = currentStage();
    if (stage != nullptr && stage->source != nullptr)
        stage->source->setReversed(shouldBeReversed);
    reversed = shouldBeReversed;
}

void ReversibleAudioTransportSource::setStopped(bool nowStopped)
{
    stopped = nowStopped;
    pendingChangeMessages.fetch_add(1);
}

void ReversibleAudioTransportSource::timerCallback()
{
    // message thread
    for (int n = pendingChangeMessages.exchange(0); n > 0; --n)
        sendChangeMessage();
}

void ReversibleAudioTransportSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // audio thread: no locks, no allocation
    pickUpPendingStage();
    auto* stage = active.load();
    auto* out = stage != nullptr ? stage->output() : nullptr;
    auto& buffer = *info.buffer;
    const int n = info.numSamples;
    const int channels = buffer.getNumChannels();
    const int m = std::min(n, fadeLength);

    if (out == nullptr)
    {
        info.clearActiveBufferRegion();
        if (!stopped)
            setStopped(true);
        lastGain = gain;
        return;
    }

    if (stopped && !playing)
    {
        info.clearActiveBufferRegion();
        lastGain = gain;
        return;
    }

    if (stopped) // starting
    {
        out->getNextAudioBlock(info);
        if (fadeInOnStart && m > 0 && !buffer.hasBeenCleared())
            for (int c = 0; c < channels; ++c)
                applyRunningGain(buffer.getWritePointer(c, info.startSample), m, 0.0f, 1.0f / (float) m);
        setStopped(false);
    }
    else if (playing)
        out->getNextAudioBlock(info);
    else // stopping
    {
        info.clearActiveBufferRegion();
        if (fadeOutOnStop && m > 0)
        {
            const juce::int64 q = stage->source->getNextReadPosition();
            out->getNextAudioBlock(juce::AudioSourceChannelInfo(&buffer, info.startSample, m));
            stage->source->setNextReadPosition(q); // the faded samples do not advance the position
            if (!buffer.hasBeenCleared())
                for (int c = 0; c < channels; ++c)
                    applyRunningGain(buffer.getWritePointer(c, info.startSample), m, 1.0f, -1.0f / (float) m);
        }
        setStopped(true);
    }

    if (!(gain == lastGain && gain == 1.0f) && !buffer.hasBeenCleared() && n > 0)
    {
        for (int c = channels; --c >= 0;)
        {
            float* data = buffer.getWritePointer(c, info.startSample);
            if (gain == lastGain)
            {
                if (gain == 0.0f)
                    qdp::zero<float>(data, (uint64_t) n);
                else
                    qdp::multiplyConstant<float>(data, gain, (uint64_t) n);
            }
            else
                applyRunningGain(data, n, lastGain, (gain - lastGain) / (float) n);
        }
    }
    lastGain = gain;
}
} // namespace qorv

#include "qorv/sources/ReversibleAudioTransportSource.h"

#include "dsp/SampleTime.h"
#include "dsp/qdp/VectorOps.h"

#include <algorithm>
#include <thread>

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
}

ReversibleAudioTransportSource::~ReversibleAudioTransportSource()
{
    // Playback has stopped: nothing reads the stages any more. The hand-off deletes a waiting
    // stage and a returned one.
    if (auto* stage = active.exchange(nullptr))
    {
        if (auto* out = stage->output())
            out->releaseResources();
        delete stage;
    }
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

void ReversibleAudioTransportSource::setSource(ReversibleAudioSource* s, double rate)
{
    auto stage = makeStage(s, rate);
    if (s != nullptr)
        s->setNextReadPosition(0);
    if (outputSampleRate > 0.0)
        prepareStage(*stage, samplesPerBlock, outputSampleRate);
    // Collects the stage the audio thread gave back; a stage never picked up is deleted with it
    // (the audio thread never read it). The replaced stage's resampler is not released: that
    // would release the source too, which the new stage may be playing.
    stages.publish(stage.release());
}

void ReversibleAudioTransportSource::pickUpPendingStage() noexcept
{
    // Audio thread (or prepareToPlay, while no block runs): only swaps pointers. While a replaced
    // stage still waits for deletion the new one waits one more block.
    if (!stages.hasPending() || stages.hasRetired())
        return;
    // From here the exchange cannot fail: only this thread takes the offer or fills the return
    // slot. The getters see no stage until the new one is in place, so none reads the replaced
    // one after the message thread may have deleted it.
    Stage* current = active.exchange(nullptr, std::memory_order_acq_rel);
    Stage* next = stages.exchange(current);
    active.store(next != nullptr ? next : current, std::memory_order_release);
}

const ReversibleAudioTransportSource::Stage* ReversibleAudioTransportSource::currentStage() const noexcept
{
    // Null only between the two steps of pickUpPendingStage on the audio thread, so only another
    // thread can find it so, and that thread waits the few instructions it takes.
    for (;;)
    {
        if (auto* stage = active.load(std::memory_order_acquire))
            return stage;
        std::this_thread::yield();
    }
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
    // No block runs now: a waiting stage becomes the active one, and only that needs preparing.
    stages.collect();
    pickUpPendingStage();
    if (auto* stage = active.load())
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
    // Changes between two deliveries give one change message, as the broadcaster merges them anyway.
    stopped = nowStopped;
    changeRelay.request();
}

void ReversibleAudioTransportSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // audio thread: no locks, no allocation
    pickUpPendingStage();
    auto* stage = active.load(std::memory_order_relaxed);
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

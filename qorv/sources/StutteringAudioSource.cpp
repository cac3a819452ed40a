#include "qorv/sources/StutteringAudioSource.h"

#include "dsp/qdp/VectorOps.h"
#include "qorv/sources/LoopEdgeFader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qorv
{
StutteringAudioSource::StutteringAudioSource(ReversibleAudioSource* source, bool deleteWhenDeleted)
    : deleteSourceWhenDeleted(deleteWhenDeleted)
{
    const int length = roundToEven(defaultLengthSeconds * sampleRate);
    stutterLength.store(length);
    activeStage = makeStage(source, length);
}

StutteringAudioSource::~StutteringAudioSource()
{
    settle();
    for (auto* retired : retiredSources)
        delete retired;
    if (deleteSourceWhenDeleted)
        delete newest->source;
    delete activeStage; // the newest once settled; the hand-off deletes what it still holds
}

int StutteringAudioSource::roundToEven(double value) noexcept
{
    const double rounded = std::nearbyint(value); // the default rounding mode: ties to even
    return (int) juce::jlimit(0.0, (double) std::numeric_limits<int>::max(), rounded);
}

StutteringAudioSource::Stage* StutteringAudioSource::makeStage(ReversibleAudioSource* source, int capacity)
{
    auto* stage = new Stage();
    stage->source = source;
    stage->buffer.setSize(2, juce::jmax(0, capacity));
    stage->buffer.clear();
    newest = stage;
    newestSource.store(source, std::memory_order_release);
    return stage;
}

void StutteringAudioSource::handOver(Stage* stage)
{
    // An older stage still waiting was never played; the hand-off deletes it here.
    stages.publish(stage);
    if (!prepared)
        settle();
}

void StutteringAudioSource::takePendingStage() noexcept
{
    if (auto* next = stages.exchange(activeStage))
    {
        activeStage = next;
        capturedStage = nullptr; // a new stage is captured afresh, whatever its address
    }
}

void StutteringAudioSource::settle()
{
    // Only while no block can run: the waiting stage becomes the active one at once.
    stages.collect();
    takePendingStage();
    collect();
}

void StutteringAudioSource::collect()
{
    stages.collect();
    // Nothing waiting: the audio thread has started a block with the newest stage, so it no
    // longer reads any source replaced before it (its controls see the newest source from then on).
    if (stages.hasPending())
        return;
    for (auto* retired : retiredSources)
        delete retired;
    retiredSources.clear();
}

ReversibleAudioSource* StutteringAudioSource::currentSource() const noexcept
{
    return newestSource.load(std::memory_order_acquire);
}

ReversibleAudioSource* StutteringAudioSource::getSource() const noexcept { return currentSource(); }

void StutteringAudioSource::setSource(ReversibleAudioSource* newSource, bool deleteWhenDeleted)
{
    collect();
    if (newSource != nullptr && prepared)
        newSource->prepareToPlay(samplesPerBlock, sampleRate);

    auto* oldSource = newest->source;
    const bool oldOwned = deleteSourceWhenDeleted;
    auto* stage = makeStage(newSource, newest->buffer.getNumSamples());
    if (oldOwned && oldSource != nullptr && oldSource != newSource)
        retiredSources.push_back(oldSource);
    deleteSourceWhenDeleted = deleteWhenDeleted;
    stutterStart.store(0);
    needsCapture.store(true);
    restartSlice.store(true);
    handOver(stage);
}

void StutteringAudioSource::applyLength(int numSamples)
{
    collect();
    numSamples = juce::jmax(0, numSamples);
    // Memory is reused when it is large enough; a longer slice gets a new buffer, handed over.
    if (numSamples > newest->buffer.getNumSamples())
        handOver(makeStage(newest->source, numSamples));
    stutterLength.store(numSamples);
    needsCapture.store(true);
    restartSlice.store(true);
}

void StutteringAudioSource::resetStutterLength() { applyLength(roundToEven(defaultLengthSeconds * sampleRate)); }

void StutteringAudioSource::setStutterLengthSamples(int numSamples) { applyLength(numSamples); }

void StutteringAudioSource::setStutterLengthMs(double ms) { applyLength(roundToEven(ms * sampleRate / 1000.0)); }

double StutteringAudioSource::getStutterLengthMs() const noexcept
{
    return sampleRate > 0.0 ? (double) stutterLength.load() * 1000.0 / sampleRate : 0.0;
}

void StutteringAudioSource::startStuttering()
{
    stuttering.store(true);
    needsCapture.store(true);
    const juce::int64 start = getNextReadPosition();
    stutterStart.store(start);
    restartSlice.store(start != captureStart.load());
}

void StutteringAudioSource::stopStuttering() { stuttering.store(false); }

void StutteringAudioSource::prepareToPlay(int samplesPerBlockExpected, double rate)
{
    settle();
    auto* stage = activeStage;
    if (stage->source != nullptr)
        stage->source->prepareToPlay(samplesPerBlockExpected, rate);
    samplesPerBlock = samplesPerBlockExpected;
    if (rate > 0.0)
    {
        const int length = (int) ((double) stutterLength.load() * rate / sampleRate);
        stage->buffer.setSize(2, length, true, true, true);
        stutterLength.store(length);
        sampleRate = rate;
    }
    needsCapture.store(true);
    restartSlice.store(true);
    prepared = true;
}

void StutteringAudioSource::releaseResources()
{
    settle();
    if (auto* source = activeStage->source)
        source->releaseResources();
    prepared = false;
}

void StutteringAudioSource::setNextReadPosition(juce::int64 newPosition)
{
    if (auto* source = currentSource())
    {
        source->setNextReadPosition(newPosition);
        stutterStart.store(newPosition);
        needsCapture.store(true);
    }
}

juce::int64 StutteringAudioSource::getNextReadPosition() const
{
    auto* source = currentSource();
    if (source == nullptr)
        return 0;
    return stuttering.load() ? stutterStart.load() : source->getNextReadPosition();
}

juce::int64 StutteringAudioSource::getTotalLength() const
{
    auto* source = currentSource();
    return source != nullptr ? source->getTotalLength() : 0;
}

bool StutteringAudioSource::isLooping() const
{
    if (stuttering.load())
        return true;
    auto* source = currentSource();
    return source != nullptr && source->isLooping();
}

bool StutteringAudioSource::isReversed() const
{
    auto* source = currentSource();
    return source != nullptr && source->isReversed();
}

void StutteringAudioSource::setReversed(bool shouldBeReversed)
{
    if (auto* source = currentSource())
        source->setReversed(shouldBeReversed);
}

void StutteringAudioSource::capture(Stage& stage, int length)
{
    auto& source = *stage.source;
    const juce::int64 start = stutterStart.load();
    captureStart.store(start);
    const juce::int64 resumeAt = source.getNextReadPosition();
    if (length > 0)
    {
        source.setNextReadPosition(start);
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(&stage.buffer, 0, length));
        const int fade = juce::jmin(length / 20, 256);
        if (length >= 20 && !stage.buffer.hasBeenCleared())
            for (int ch = 0; ch < stage.buffer.getNumChannels(); ++ch)
            {
                float* data = stage.buffer.getWritePointer(ch);
                LoopEdgeFader::applyRamp(data, { 0.0f, 1.0f, fade, 0 });
                LoopEdgeFader::applyRamp(data, { 1.0f, 0.0f, fade, length - fade });
            }
    }
    // While stuttering the source stays parked at the slice, so playback resumes at its start.
    source.setNextReadPosition(stuttering.load() ? start : resumeAt);
    capturedStage = &stage;
    capturedLength = length;
}

void StutteringAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    takePendingStage();
    auto* stage = activeStage;
    if (stage == nullptr || stage->source == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    if (restartSlice.exchange(false))
        readOffset = 0;

    // A slice never outgrows its buffer, even for the one block in which a longer length is seen
    // before the stage that carries the larger buffer.
    // Outside stuttering the slice is only marked stale: a capture reads 70 ms through the chain
    // below, which would also use up what that chain keeps for its next block (the unfaded first
    // block after a loop start).
    if (!stuttering.load())
    {
        stage->source->getNextAudioBlock(info);
        return;
    }
    const int length = juce::jmin(stutterLength.load(), stage->buffer.getNumSamples());
    if (needsCapture.exchange(false) || capturedStage != stage || capturedLength != length)
        capture(*stage, length);

    if (length <= 0)
    {
        info.clearActiveBufferRegion();
        return;
    }

    auto& block = *info.buffer;
    const int n = info.numSamples;
    const int copied = juce::jmin(block.getNumChannels(), stage->buffer.getNumChannels());
    const bool sliceClear = stage->buffer.hasBeenCleared();
    for (int done = 0; done < n;)
    {
        readOffset %= length;
        const int k = juce::jmin(length - readOffset, n - done);
        const int at = info.startSample + done;
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
        {
            if (ch < copied && !sliceClear)
                qdp::copy<float>(block.getWritePointer(ch, at), stage->buffer.getReadPointer(ch, readOffset),
                                 (uint64_t) k);
            else if (!block.hasBeenCleared())
                qdp::zero<float>(block.getWritePointer(ch, at), (uint64_t) k);
        }
        done += k;
        readOffset += k;
    }
}
} // namespace qorv

// ElastiqueAudioSource time-stretches its input with Rubber Band; the name is fixed by its callers.
#pragma once

#include "qorv/sources/ElastiqueStretcher.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace qorv
{
/** Pulls its input from a source and changes its tempo (and optionally pitch) through an
    ElastiqueStretcher with two channels. The owner wraps every getNextAudioBlock in beginBlock
    and endBlock; between them the stretcher's lock is held, or the block is silent. */
class ElastiqueAudioSource : public juce::AudioSource
{
public:
    explicit ElastiqueAudioSource(int kitMode = platform::stretch::TimeStretchKit::finer);
    ElastiqueAudioSource(juce::AudioSource* source, bool deleteSourceWhenDeleted,
                         int kitMode = platform::stretch::TimeStretchKit::finer);
    ~ElastiqueAudioSource() override;

    /** Replaces the input (the previous one is deleted when owned and different); a new input
        resets the stretcher. */
    void setSource(juce::AudioSource* newSource, bool deleteSourceWhenDeleted);
    juce::AudioSource* getSource() const noexcept { return source; }

    /** Any thread: stored, and taken up by the processing thread at the start of its next block. */
    void setTempo(float newTempo) noexcept { tempo.store(newTempo, std::memory_order_relaxed); }
    void setPitch(float newPitch) noexcept { pitch.store(newPitch, std::memory_order_relaxed); }
    float getTempo() const noexcept { return tempo.load(std::memory_order_relaxed); }
    float getPitch() const noexcept { return pitch.load(std::memory_order_relaxed); }

    void reset() { stretcher->reset(); }
    int takeConsumedFrames() { return stretcher->takeConsumedFrames(); }
    void beginBlock() { stretcher->beginBlock(); }
    void endBlock() { stretcher->endBlock(); }

    /** One step of running the stretcher ahead of a start from where the source reads now (see
        ElastiqueStretcher::restartAhead): restart resets it first. Wrapped by the owner in
        beginBlock and endBlock instead of a getNextAudioBlock. True once the kit has run ahead to
        completion. */
    bool runAhead(bool restart);
    bool isAheadReady() { return stretcher->isAheadReady(); }
    bool isAheadValid() const noexcept { return stretcher->isAheadValid(); }

    ElastiqueStretcher& getStretcher() noexcept { return *stretcher; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

private:
    std::atomic<float> pitch { 1.0f };
    std::atomic<float> tempo { 1.0f };
    bool deleteSource = false;
    std::atomic<bool> prepared { false };
    juce::AudioSource* source = nullptr;
    std::unique_ptr<ElastiqueStretcher> stretcher;
    std::unique_ptr<juce::AudioBuffer<float>> inputBuffer; // swapped under the stretcher's lock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ElastiqueAudioSource)
};
} // namespace qorv

#pragma once

#include "foundation/realtime/ObjectHandOff.h"
#include "qorv/sources/ReversibleAudioSource.h"

#include <atomic>
#include <vector>

namespace qorv
{
/** Replaces its source, while stuttering, by a short slice (70 ms by default) captured at the
    position the chain was last moved to, with short fades at both ends, and played in a circle.

    Threads: getNextAudioBlock and the block-level controls (startStuttering, stopStuttering,
    setNextReadPosition, the queries) run on the audio thread or on one control thread, as plain
    atomic flags. setSource and the length setters run on one control thread: they may allocate a
    new slice buffer or take a new source, which they hand to the audio thread through an object
    hand-off that it picks up at the start of its next block; what it has left behind is deleted by
    later control calls (or the hand-off's collection), never on the audio thread. prepareToPlay
    and releaseResources never run concurrently with getNextAudioBlock. */
class StutteringAudioSource : public ReversibleAudioSource
{
public:
    /** The default slice length, in seconds. */
    static constexpr double defaultLengthSeconds = 0.07;

    StutteringAudioSource(ReversibleAudioSource* source, bool deleteSourceWhenDeleted);
    ~StutteringAudioSource() override;

    /** Replaces the source (prepared first when this stage is prepared); the old one is deleted,
        when it was owned, once the audio thread has moved on. The slice is recaptured from 0. */
    void setSource(ReversibleAudioSource* newSource, bool deleteSourceWhenDeleted);
    /** The newest source given (null for none). */
    ReversibleAudioSource* getSource() const noexcept;

    /** 70 ms at the current sample rate, to the nearest sample (ties to even). */
    void resetStutterLength();
    void setStutterLengthSamples(int numSamples);
    /** ms at the current sample rate, to the nearest sample (ties to even). */
    void setStutterLengthMs(double ms);
    double getStutterLengthMs() const noexcept;
    int getStutterLengthSamples() const noexcept { return stutterLength.load(std::memory_order_relaxed); }

    /** Recaptures the slice at the current position and plays it in a circle. */
    void startStuttering();
    void stopStuttering();
    bool isStuttering() const noexcept { return stuttering.load(std::memory_order_relaxed); }
    /** Where the slice is taken from (the last position the stage was moved to). */
    juce::int64 getStutterStart() const noexcept { return stutterStart.load(std::memory_order_relaxed); }
    /** The stutter start of the last capture. */
    juce::int64 getCaptureStart() const noexcept { return captureStart.load(std::memory_order_relaxed); }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition(juce::int64 newPosition) override;
    /** The slice start while stuttering, else the source's position (0 without a source). */
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    /** True while stuttering, else the source's. */
    bool isLooping() const override;
    bool isReversed() const override;
    void setReversed(bool shouldBeReversed) override;

    double getSampleRate() const noexcept { return sampleRate; }

private:
    /** What the audio thread plays from: the source and the slice buffer, handed over as one. */
    struct Stage
    {
        ReversibleAudioSource* source = nullptr;
        juce::AudioBuffer<float> buffer;

        JUCE_LEAK_DETECTOR(Stage)
    };

    static int roundToEven(double value) noexcept;
    void applyLength(int numSamples);
    Stage* makeStage(ReversibleAudioSource* source, int capacity);
    void handOver(Stage* stage);
    void settle();
    void collect();
    void takePendingStage() noexcept;
    void capture(Stage& stage, int length);
    ReversibleAudioSource* currentSource() const noexcept;

    // Control-side bookkeeping.
    Stage* newest = nullptr; // the stage last made (active or waiting)
    // Owned sources replaced since the audio thread last took a stage.
    std::vector<ReversibleAudioSource*> retiredSources;
    bool deleteSourceWhenDeleted = false;
    bool prepared = false;
    double sampleRate = 44100.0;
    int samplesPerBlock = 512;

    // Hand-over to the audio thread and back for deletion, and what it plays now (its own; the
    // control thread touches it only while no block can run).
    realtime::ObjectHandOff<Stage> stages;
    Stage* activeStage = nullptr;
    // The newest source, for the block-level controls on either thread; the sources it may name
    // stay alive until the audio thread has taken the stage of the one after them.
    std::atomic<ReversibleAudioSource*> newestSource { nullptr };

    std::atomic<bool> stuttering { false };
    std::atomic<int> stutterLength { 0 };
    std::atomic<juce::int64> stutterStart { 0 };
    std::atomic<juce::int64> captureStart { 0 };
    std::atomic<bool> needsCapture { true };
    std::atomic<bool> restartSlice { false };
    // Audio thread only.
    int readOffset = 0;
    const Stage* capturedStage = nullptr;
    int capturedLength = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StutteringAudioSource)
};
} // namespace qorv

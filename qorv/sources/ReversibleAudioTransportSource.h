#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"
#include "foundation/realtime/ObjectHandOff.h"
#include "qorv/sources/ReversibleAudioSource.h"

#include <atomic>
#include <memory>

namespace qorv
{
/** Start/stop transport over a reversible source, with optional 256-sample fades on start and stop,
    a gain ramped over one block and, when the source has a rate of its own, a conversion to the
    output rate. Positions are in output samples.

    Threading: blocks, start, stop, setGain and setPosition run on the audio thread. setSource may
    be called from the message thread while blocks play: the new source (with its resampler) is
    published through an object hand-off and picked up at the start of the next block; the stage
    it replaces is deleted on the message thread (by the hand-off, at the next setSource or with
    the transport), never on the audio thread. The getters may also run on the message thread.
    Change messages (one per change of the stopped state) are raised by the audio thread as a flag
    and sent from the message thread by the shared relay, since posting a message takes the
    message queue's lock. */
class ReversibleAudioTransportSource : public ReversibleAudioSource, public juce::ChangeBroadcaster
{
public:
    /** Samples faded at a start or stop (fewer when the block is shorter). */
    static constexpr int fadeLength = 256;

    /** source is not owned; sourceSampleRate 0 plays it at the output rate without resampling. */
    ReversibleAudioTransportSource(ReversibleAudioSource* source, double sourceSampleRate);
    ~ReversibleAudioTransportSource() override;

    /** Replaces the source (message or audio thread). When the transport is prepared the new stage is
        prepared here, so the audio thread never allocates for it. The old source is no longer read
        once hasPendingSource() returns false. */
    void setSource(ReversibleAudioSource* source, double sourceSampleRate);
    /** True while a source given to setSource has not yet been picked up by the audio thread. */
    bool hasPendingSource() const noexcept { return stages.hasPending(); }
    /** The source being played (the one given last, once picked up). */
    ReversibleAudioSource* getSource() const noexcept;

    void start(bool fadeIn) noexcept
    {
        playing = true;
        fadeInOnStart = fadeIn;
    }
    void stop(bool fadeOut) noexcept
    {
        playing = false;
        fadeOutOnStop = fadeOut;
    }
    bool isPlaying() const noexcept { return playing; }
    /** True once a block has completed a stop (and before the first start). */
    bool isStopped() const noexcept { return stopped; }

    /** Ramped over the next block. */
    void setGain(float newGain) noexcept { gain = newGain; }
    float getGain() const noexcept { return gain; }

    /** Seeks to ms at the output rate; nothing before prepareToPlay. */
    void setPosition(double ms);
    /** How often raised change messages are sent, in ms. */
    static constexpr int changeMessageIntervalMs = realtime::AudioToMessageRelay::intervalMs;

    /** The play position in ms at the output rate; 0 before prepareToPlay. */
    double getCurrentPosition() const;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    void setNextReadPosition(juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    bool isReversed() const override;
    void setReversed(bool shouldBeReversed) override;

private:
    /** One played source with its optional resampler; handed over as a whole. */
    struct Stage
    {

        ReversibleAudioSource* source = nullptr;
        std::unique_ptr<juce::ResamplingAudioSource> resampler;
        double sourceSampleRate = 0.0;
        juce::AudioSource* output() const noexcept
        {
            return resampler != nullptr ? static_cast<juce::AudioSource*>(resampler.get()) : source;
        }

        JUCE_LEAK_DETECTOR(Stage)
    };

    std::unique_ptr<Stage> makeStage(ReversibleAudioSource* s, double rate) const;
    void prepareStage(Stage& stage, int samplesPerBlockExpected, double sampleRate);
    void pickUpPendingStage() noexcept;
    const Stage* currentStage() const noexcept;
    double toOutputFactor(const Stage& stage) const noexcept;
    void setStopped(bool nowStopped);

    // The stage the audio thread plays, written by it (or before playback) and read by the
    // getters on either thread. Null only for the few steps of a hand-over (see pickUpPendingStage).
    std::atomic<Stage*> active { nullptr };
    realtime::ObjectHandOff<Stage> stages; // message thread -> audio thread, and back for deletion

    float gain = 1.0f, lastGain = 1.0f;
    bool playing = false;
    bool stopped = true;
    double outputSampleRate = 0.0;
    int samplesPerBlock = 0;
    bool fadeInOnStart = false, fadeOutOnStop = false;
    bool reversed = false;
    realtime::AudioToMessageRelay::Client changeRelay { [this] { sendChangeMessage(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReversibleAudioTransportSource)
};
} // namespace qorv

#pragma once

#include "qorv/sources/AudioCursor.h"
#include "qorv/sources/ElastiqueAudioSource.h"
#include "qorv/sources/ReversibleAudioSourceConnector.h"
#include "qorv/sources/ScratchAudioSource.h"
#include "qorv/sources/WarpingFunction.h"

#include <memory>

namespace qorv
{
/** Plays a reversible source at a signed speed, split by the warping mode between time-stretching
    and variable-speed resampling; follows seeks, play starts and direction changes, and reports
    the media position its output belongs to through the pad's audio cursor.
    Threading: every operation on the audio thread (the pad's processor calls them in its block). */
class WarpingAudioSource : public ReversibleAudioSource
{
public:
    /** With time-stretching the stretcher reads the connector and the resampler reads the
        stretcher (or, in mode 0, the connector directly). */
    explicit WarpingAudioSource(bool withTimeStretching, int kitMode = platform::stretch::TimeStretchKit::finer);
    ~WarpingAudioSource() override;

    /** Connects the source to warp and resets the stages. */
    void setSource(ReversibleAudioSource* newSource, bool prepare);
    ReversibleAudioSource* getSource() const noexcept { return source; }

    /** 0 resample, 1 stretch, 2 (and above) hybrid. */
    void setWarpingMode(int mode) noexcept { warpingMode = mode; }
    int getWarpingMode() const noexcept { return warpingMode; }
    /** The signed target speed; negative plays backwards. */
    void setSpeed(double newSpeed) noexcept { speed = newSpeed; }
    double getSpeed() const noexcept { return speed; }
    void setPlaying(bool shouldPlay) noexcept { playing = shouldPlay; }
    /** The stretcher's pitch ratio (1 keeps the pitch). A change makes the stretcher allocate in its
        next block: change it before prepareToPlay, which settles the stretcher at it (seeks and
        starts at that pitch then allocate nothing), not while playing. */
    void setPitchRatio(float ratio) noexcept
    {
        pitchRatio = ratio;
        if (stretcher != nullptr)
            stretcher->setPitch(ratio);
    }
    float getPitchRatio() const noexcept { return pitchRatio; }
    /** Attached for the duration of each of the pad's blocks; null detaches. */
    void setCursor(AudioCursor* c) noexcept { cursor = c; }
    /** The resampler's transition time in ms, quantised to whole samples once the rate is known. */
    void setTransitionTime(double ms);
    double getEffectiveTransitionTime() const noexcept { return effectiveTransitionMs; }
    void setPositionMs(double ms);

    const WarpingFunction::Result& getResult() const noexcept { return result; }
    ScratchAudioSource& getResampler() noexcept { return *resampler; }
    ElastiqueAudioSource* getStretcher() noexcept { return stretcher.get(); }
    ReversibleAudioSourceConnector& getConnector() noexcept { return connector; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition(juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping(bool) override {}
    bool isReversed() const override;
    void setReversed(bool shouldBeReversed) override;

private:
    void updateWarping(float newSpeed, int mode);
    void reposition(juce::int64 p);
    void applyTransitionTime();

    AudioCursor* cursor = nullptr;
    int lastMode = 2;
    float lastSpeed = 1.0f;
    double effectiveTransitionMs = 0.0;
    ReversibleAudioSourceConnector connector;
    std::unique_ptr<ScratchAudioSource> resampler;
    std::unique_ptr<ElastiqueAudioSource> stretcher;
    juce::AudioSource* output = nullptr;
    double transitionTimeMs = 50.0;
    ReversibleAudioSource* source = nullptr;
    WarpingFunction::Result result;
    bool reversedFlag = false;
    double speed = 1.0;
    float pitchRatio = 1.0f;
    int warpingMode = 2;
    double sampleRate = 0.0;
    bool wasPlaying = false, playing = false;
    juce::int64 requestedPosition = 0, lastPosition = 0;
    bool seekPending = false;
    MultiWarpingFunction warping;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WarpingAudioSource)
};
} // namespace qorv

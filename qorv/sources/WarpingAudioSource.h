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

    /** What a start's audio depends on besides its position, speed and pitch, as the owner sees it
        (its media's loop, say): a prime made under other values is not used. */
    struct LaunchContext
    {
        juce::int64 values[4] {};
        bool operator==(const LaunchContext&) const = default;
    };

    /** Priming, on the audio thread between blocks while the source is not playing: the stretcher
        runs ahead of the next start, from position at the current speed and pitch, one step (about
        one hop of its engine) per call, so that the start's first block costs what a playing one
        does. launchPrimeFits: the prime so far was made for these and is intact; when it is not,
        primeLaunch starts it again, reading the source from position (the owner sets the source up
        for a fresh start first, as for a start). primeLaunch returns true when nothing is left to
        do: the prime is complete, or the start needs none (a start at position would not reset the
        stretcher, or the warping has no stretcher or speed). The cursor must be attached. */
    bool launchPrimeFits(juce::int64 position, const LaunchContext& context) const;
    /** False when primeLaunch has nothing to do for these (as its true). */
    bool launchPrimeNeeded(juce::int64 position, const LaunchContext& context) const;
    bool primeLaunch(juce::int64 position, const LaunchContext& context);
    /** At a start, with playing set, before its first block: true when a complete prime fits the
        start's position, speed, pitch and context and is intact (the source's read position and the
        cursor's list as it left them); the block then continues from it instead of resetting the
        stretcher. Otherwise the prime is dropped, and the block starts afresh. */
    bool takeLaunchPrime(const LaunchContext& context);
    /** A prime, complete or not, is under way: the source's read position and the cursor's list are
        the prime's (a start that does not take it resets both). */
    bool holdsLaunchPrime() const noexcept { return primeState != PrimeState::none; }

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
    void dropLaunchPrime() noexcept;
    /** Whether this source can prime a start at all: stretching, stopped, with a source and a cursor. */
    bool canPrimeLaunch() const;
    /** Whether a start at position carries on from the stretcher as playback left it, with no prime. */
    bool carriesOnAt(juce::int64 position) const;
    /** The warp of the current speed, which a prime is made for. */
    WarpingFunction::Result primeWarp() const;

    enum class PrimeState
    {
        none,
        running,
        ready
    };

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

    // The prime of the next start: what it was made for, and where the source's reading stood when
    // it completed.
    PrimeState primeState = PrimeState::none;
    bool launchFromPrime = false; // the next block continues from the prime
    bool forceReposition = false; // a prime left the stretcher and the reading: the next start resets
    juce::int64 primePosition = 0, primeReadEnd = 0;
    float primeStretch = 1.0f, primePitch = 1.0f;
    bool primeReversed = false;
    LaunchContext primeContext;
    const ReversibleAudioSource* primeSource = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WarpingAudioSource)
};
} // namespace qorv

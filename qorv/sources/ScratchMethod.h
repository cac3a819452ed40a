#pragma once

#include "qorv/sources/ScratchGain.h"
#include "qorv/sources/SincInterpolator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace qorv
{
/** The speed model of a variable-speed player: a target speed reached from the current one over a
    transition time along a curve (linear by default). Speeds above 20 are cut to 20. */
class Scratch
{
public:
    static constexpr float maxSpeed = 20.0f;

    Scratch() = default;
    virtual ~Scratch() = default;

    /** New target, reached over the pending transition time (at once when that is 0). */
    void setTargetSpeed(float speed);
    /** New target, reached over timeMs milliseconds (at once when 0). */
    void setTargetSpeed(float speed, float timeMs);
    /** Moves the transition on by frames frames; called once per chunk before it is rendered. */
    void advance(int frames);

    float getCurrentSpeed() const noexcept { return currentSpeed; }
    float getTargetSpeed() const noexcept { return targetSpeed; }
    /** The transition time, in milliseconds, of the next speed change. */
    void setTransitionTime(float ms) noexcept { pendingTransitionTime = ms; }
    float getTransitionTime() const noexcept { return pendingTransitionTime; }
    void setSampleRate(std::uint64_t rate) noexcept { sampleRate = rate; }

    /** The transition's shape over progress 0..1 (a plain function: no allocation). */
    using Curve = double (*)(double);
    void setCurve(Curve c) noexcept { curve = c; }

protected:
    float startSpeed = 1.0f, targetSpeed = 1.0f, currentSpeed = 1.0f, previousSpeed = 1.0f;
    std::uint64_t sampleRate = 44100;
    std::int64_t elapsed = 0;
    Curve curve = &linear;
    float transitionTime = 0.0f;
    float pendingTransitionTime = 0.0f;

private:
    static double linear(double p) { return p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p); }

    JUCE_LEAK_DETECTOR(Scratch)
};

/** Stereo band-limited variable-speed resampling of an input source, in chunks of 8 frames, with
    the speed-to-gain curve applied after it. All buffers are sized at construction. */
class ScratchMethod : public Scratch
{
public:
    static constexpr int chunkFrames = 8;
    static constexpr int historyFrontFrames = 101;
    static constexpr int bufferFrames = 2 * historyFrontFrames + 160;

    explicit ScratchMethod(int channels = 2);
    ~ScratchMethod() override;

    /** Fills frames interleaved frames; returns the frames written. */
    virtual int render(float* interleaved, int frames);
    /** Interleaved input samples needed for samples interleaved output samples at the current speed. */
    virtual int inputFramesNeeded(int samples) const;
    /** Empties the history; the next chunk reads afresh. */
    virtual void reset();

    /** The input read from (not owned); resets when asked and the input changed. */
    void setInput(juce::AudioSource* newInput, bool resetIfChanged);
    bool hasInput() const noexcept { return input != nullptr; }

    void setGainSpeed(float speed) noexcept
    {
        gainSpeedOverride = speed;
        useGainSpeedOverride = true;
    }
    void clearGainSpeed() noexcept { useGainSpeedOverride = false; }
    void setGainFunction(int index) { gain.setFunction(index); }
    const ScratchGain& getGain() const noexcept { return gain; }

    /** Whole input frames consumed since the last call; the fraction is kept for the next one. */
    int takeConsumedFrames() noexcept;
    /** Input frames consumed since the last take, fraction included. */
    double getConsumed() const noexcept { return consumed; }
    double getReadPosition() const noexcept { return readPosition; }
    int getHistoryFrames() const noexcept { return historyFrames; }

private:
    void renderChunk(float* out, int frames);

    float* work = nullptr;
    int workSize = 0;
    float* history = nullptr;
    int historySize = 0;
    SincInterpolator interpolator;
    double readPosition = historyFrontFrames;
    int historyFrames = 0;
    const int channels;
    juce::AudioSource* input = nullptr;
    juce::AudioBuffer<float> readBuffer;
    float gainSpeedOverride = 1.0f;
    bool useGainSpeedOverride = false;
    double consumed = 0.0;
    ScratchGain gain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScratchMethod)
};
} // namespace qorv

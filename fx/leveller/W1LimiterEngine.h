#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/** The per-sample state of the stereo look-ahead peak limiter: a 64-sample maximum of the
    input's level relative to the threshold, an instant-attack/exponential-release detector, the
    detector gain smoothed over 38 and then 27 samples (1026 = 38 x 27), and a 64-sample delay so
    that a peak's full reduction is reached exactly when the peak leaves the delay.

    Threading: configure may run on any thread while process runs on the audio thread; it only
    stores three atomic targets that process reads once per block and slides towards. reset and
    process belong to the audio thread (or to a time when it is stopped). */
class W1LimiterEngine
{
public:
    static constexpr int lookAhead = 64;      // samples of delay, also the length of every ring
    static constexpr double gainScale = 1026; // 38 x 27: sum27 of a unity gain

    /** Starts in the reset state, configured for threshold 1, ceiling 1, 0.2 s at 44100 Hz. */
    W1LimiterEngine();

    /** Amplitudes are linear; release in seconds, rate in Hz. Lock-free; callable at any time. */
    void configure(double threshold, double ceiling, double releaseSeconds, double sampleRate) noexcept;
    /** Empties the delay (the next 64 output samples are silent) and restarts the gain history
        at unity. */
    void reset() noexcept;
    /** Audio thread: the smoothed threshold and output factor take their targets at once
        instead of sliding there; the delay and the gain history are kept. */
    void jumpToTargets() noexcept;
    /** Limits count samples of two channels, stride samples apart; input and output may be the
        same memory. Returns the smallest smoothed gain of the block (1 = no limiting; 1 also for
        an empty block, which changes nothing). Once silence has brought the state to where a
        block of silence leaves it, such blocks only write their zeros. */
    float process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count,
                  int stride) noexcept;
    /** True while blocks of silence are skipped (the last block of silence left the state as it was). */
    bool isResting() const noexcept { return resting; }
    /** True when a block of count zeros now would only write its zeros (and return the last
        block's smallest gain): the caller whose block is known to hold zeros may leave it out. */
    bool restsOnSilence(int count) const noexcept
    {
        return resting && count == restingCount && releaseCoefficient.load(std::memory_order_relaxed) == restingRelease
               && inverseThreshold == static_cast<float>(inverseThresholdTarget.load(std::memory_order_relaxed))
               && outputFactor == static_cast<float>(outputFactorTarget.load(std::memory_order_relaxed));
    }

private:
    static constexpr int numTreeRings = 5; // rings of 2, 4, 8, 16 and 32 slots

    float processSamples(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count,
                         int stride) noexcept;

    double previousPeak = 1.0;
    double maxTree[numTreeRings][32] {};
    double gainRing[lookAhead] {};
    double averageRing[lookAhead] {};
    double delayLeft[lookAhead] {};
    double delayRight[lookAhead] {};
    double sum38 = 0.0;
    double sum27 = 0.0;
    double gain = 1.0;
    std::atomic<double> releaseCoefficient { 1.0 };
    std::atomic<double> inverseThresholdTarget { 1.0 };
    std::atomic<double> outputFactorTarget { 1.0 / gainScale };
    double cycleSum38 = 0.0;
    double cycleSum27 = 0.0;
    int32_t position = 0;
    float inverseThreshold = 1.0f;
    float outputFactor = 1.0f / 1026.0f;

    // At rest: a block of exact zeros left every value above as it found it and wrote zeros. Each
    // step depends only on those values, the input, the count and the release, so a next such
    // block of as many zeros with the same release does the same: it is skipped.
    bool resting = false;
    int restingCount = 0;
    double restingRelease = 0.0;
    float restingMin = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(W1LimiterEngine)
};

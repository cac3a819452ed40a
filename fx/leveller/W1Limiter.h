#pragma once

#include "fx/leveller/W1LimiterEngine.h"

#include <atomic>
#include <memory>

/** The limiter's three parameters around its engine: threshold and ceiling (linear amplitudes)
    and release (seconds), each with its range, plus the gain reduction of the last block.

    Threading: the parameters are set on the tweaking thread and reach the engine through its
    lock-free configure; prepare and process run on the audio thread. */
class W1Limiter
{
public:
    enum Parameter
    {
        threshold = 0,
        ceiling,
        release,
        numParameters
    };

    struct Range
    {
        double minimum;
        double maximum;
    };

    W1Limiter();

    /** The parameter's range. */
    const Range& getRange(int index) const { return ranges[index]; }
    /** The parameter's current value (linear amplitude or seconds). */
    double getValue(int index) const { return values[index].load(std::memory_order_relaxed); }
    /** Sets a parameter from its normalised form (0..1 over its range, clamped into it) and
        reconfigures the engine at the current rate. */
    void setNormalised(int index, double x);
    /** The normalised form of the current value. */
    double getNormalised(int index) const;

    /** Stores the rate, reconfigures, and lets the engine take the parameters set so far at
        once (a stream starts with them rather than sliding to them). Keeps the look-ahead and the
        gain history, so that a prepare in the middle of a stream (a new block size) does not cut
        64 samples out. */
    void prepare(double newSampleRate);
    /** Empties the look-ahead: the next 64 samples come out silent. */
    void reset();
    /** Limits two channels of count samples in place; stores the block's smallest gain. */
    void process(float* left, float* right, int count);
    /** True when process on count zeros now would leave everything as it is, its zeros and the
        smallest gain included. */
    bool restsOnSilence(int count) const noexcept { return engine->restsOnSilence(count); }

    /** The smallest gain of the last processed block (1 = no limiting, 0 before any block). */
    float getLastMinGain() const { return lastMinGain.load(std::memory_order_relaxed); }
    double getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }

private:
    void configure();

    std::unique_ptr<W1LimiterEngine> engine;
    Range ranges[numParameters];
    std::atomic<double> values[numParameters]; // read by a prepare on the audio thread
    std::atomic<float> lastMinGain { 0.0f };
    std::atomic<double> sampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(W1Limiter)
};

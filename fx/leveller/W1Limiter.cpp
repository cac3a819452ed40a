/*
 * Keeps the limiter's parameters in linear amplitudes and seconds and feeds them to the engine. A
 * change of a parameter or of the rate ends in configure, which sends the whole set, because the
 * engine combines threshold with ceiling and release with rate.
 */
#include "fx/leveller/W1Limiter.h"

#include <algorithm>

W1Limiter::W1Limiter()
    : engine(std::make_unique<W1LimiterEngine>()), ranges { { 0.0316227766, 1.0 }, // threshold: -30 dB .. 0 dB
                                                            { 0.0316227766, 2.0 }, // ceiling: -30 dB .. +6 dB
                                                            { 0.001, 5.0 } },      // release, seconds
      values { 1.0, 1.0, 0.2 }
{
    configure();
}

void W1Limiter::setNormalised(int index, double x)
{
    if (index < 0 || index >= numParameters)
        return;
    // The mapping is linear in amplitude, not in dB: a threshold x of 0.5 gives about 0.516, or
    // -5.75 dB, rather than -15 dB.
    const Range& r = ranges[index];
    // Out of range would give a zero or negative threshold, an inverted output or no release.
    values[index].store(std::clamp(r.minimum + x * (r.maximum - r.minimum), r.minimum, r.maximum),
                        std::memory_order_relaxed);
    configure();
}

double W1Limiter::getNormalised(int index) const
{
    if (index < 0 || index >= numParameters)
        return 0.0;
    const Range& r = ranges[index];
    return (getValue(index) - r.minimum) / (r.maximum - r.minimum);
}

void W1Limiter::prepare(double newSampleRate)
{
    // A rate of 0 or less keeps the previous one, since the release coefficient divides by it.
    if (newSampleRate > 0.0)
        sampleRate.store(newSampleRate, std::memory_order_relaxed);
    configure();
    // Must follow configure, whose freshly stored targets it copies.
    engine->jumpToTargets();
}

void W1Limiter::reset() { engine->reset(); }

void W1Limiter::process(float* left, float* right, int count)
{
    // A count of 0 or less stores 1, the engine's result for an empty block.
    lastMinGain.store(engine->process(left, right, left, right, count, 1), std::memory_order_relaxed);
}

void W1Limiter::configure()
{
    engine->configure(getValue(threshold), getValue(ceiling), getValue(release),
                      sampleRate.load(std::memory_order_relaxed));
}

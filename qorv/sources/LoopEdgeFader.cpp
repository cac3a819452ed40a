#include "qorv/sources/LoopEdgeFader.h"

#include "dsp/qdp/VectorOps.h"

#include <algorithm>

namespace qorv
{
LoopEdgeFader::LoopEdgeFader(SampleCount maxFade) : fadeLength(maxFade), maxFadeLength(maxFade) {}

void LoopEdgeFader::applyRamp(float* channel, const GainRamp& ramp)
{
    const int64_t count = ramp.count.get();
    if (count <= 0)
        return;
    float* data = channel + ramp.offset.get();
    if (ramp.startGain != ramp.endGain)
    {
        // A running sum, as the fades have always been computed; the last sample stops one step short of endGain.
        const float step = (ramp.endGain - ramp.startGain) / (float) count;
        float gain = ramp.startGain;
        for (int64_t k = 0; k < count; ++k)
        {
            data[k] *= gain;
            gain += step;
        }
    }
    else if (ramp.startGain == 0.0f)
        qdp::zero<float>(data, (uint64_t) count);
    else if (ramp.startGain != 1.0f)
        qdp::multiplyConstant<float>(data, ramp.startGain, (uint64_t) count);
}

void LoopEdgeFader::process(float* const* channels, SampleCount count, SamplePosition p)
{
    // Distances and the loop length stay 64-bit: loops of long files pass 2^31 samples.
    const int64_t loopLength = end.get() - start.get();
    fadeLength = (2 * maxFadeLength.get() > loopLength) ? SampleCount(loopLength / 2) : maxFadeLength;

    const int64_t dir = reversed ? -1 : 1;
    const int64_t n = count.get();
    const SamplePosition a = reversed ? end : start; // where the loop is entered
    const SamplePosition b = reversed ? start : end; // where it is left
    const SamplePosition af = a.get() + dir * fadeLength.get();
    const SamplePosition bf = b.get() - dir * fadeLength.get();
    SamplePosition segmentEnd = p.get() + dir * n;
    auto distance = [dir](SamplePosition from, SamplePosition to) { return (to.get() - from.get()) * dir; };

    const bool outside = p.isBefore(a, false, reversed) || p.isAfter(b, true, reversed);
    const bool untouched = p.isAfter(af, true, reversed) && segmentEnd.isBefore(bf, false, reversed);
    if (outside || untouched || fadeLength <= 0)
    {
        justStarted = false;
        return;
    }

    // A segment that runs past the far edge is not the loop's audio beyond it: the fade-out ends at
    // the edge rather than ramping on into negative gains.
    if (segmentEnd.isAfter(b, false, reversed))
        segmentEnd = b;
    const int64_t inLoop = distance(p, segmentEnd);
    const float fade = (float) fadeLength.get();

    GainRamp fadeIn { 1.0f, 1.0f, 0, 0 };
    if (p.isBefore(af, false, reversed))
    {
        fadeIn.startGain = (float) distance(a, p) / fade;
        if (segmentEnd.isAfter(af, false, reversed))
        {
            fadeIn.count = distance(p, af);
            fadeIn.endGain = 1.0f;
        }
        else
        {
            fadeIn.count = inLoop;
            fadeIn.endGain = (float) distance(a, segmentEnd) / fade;
        }
    }

    GainRamp fadeOut { 1.0f, 1.0f, 0, 0 };
    if (segmentEnd.isAfter(bf, false, reversed))
    {
        if (p.isBefore(bf, false, reversed))
        {
            fadeOut.count = distance(bf, segmentEnd);
            fadeOut.offset = inLoop - fadeOut.count.get();
            fadeOut.startGain = 1.0f;
            fadeOut.endGain = 1.0f - (float) fadeOut.count.get() / fade;
        }
        else
        {
            fadeOut.count = inLoop;
            fadeOut.startGain = 1.0f - (float) distance(bf, p) / fade;
            fadeOut.endGain = 1.0f - (float) distance(bf, segmentEnd) / fade;
        }
    }

    for (int c = 0; channels[c] != nullptr; ++c)
    {
        if (!justStarted)
            applyRamp(channels[c], fadeIn);
        applyRamp(channels[c], fadeOut);
    }
    justStarted = false;
}
} // namespace qorv

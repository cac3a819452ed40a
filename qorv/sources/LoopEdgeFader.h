#pragma once

#include "qorv/sources/SamplePosition.h"

namespace qorv
{
/** Fades audio out just before the edge at which a loop is left and in again just after the edge at
    which it is re-entered. Audio thread; allocates nothing. */
class LoopEdgeFader
{
public:
    /** A gain ramp over part of one segment. */
    struct GainRamp
    {
        float startGain = 1.0f;
        float endGain = 1.0f;
        SampleCount count = 0;
        SamplePosition offset = 0; // of the ramp's first sample inside the segment
    };

    /** maxFade: the longest fade in samples; loops shorter than two of them get half the loop each. */
    explicit LoopEdgeFader(SampleCount maxFade);

    void setLoopStart(int64_t newStart) noexcept { start = newStart; }
    /** The sample just past the loop. */
    void setLoopEnd(int64_t newEnd) noexcept { end = newEnd; }
    void setReversed(bool shouldBeReversed) noexcept { reversed = shouldBeReversed; }
    /** The next process call leaves out the fade-in (playback starts at the loop's edge). */
    void setJustStarted() noexcept { justStarted = true; }

    /** Applies the edge gains in place. channels: null-terminated list, each pointing at the
        segment's first sample; count: the segment's length; position: the source read position at
        which it was read (a backward segment of n at p holds p - 1 down to p - n). */
    void process(float* const* channels, SampleCount count, SamplePosition position);

    /** The fade length used by the last process call. */
    SampleCount getFadeLength() const noexcept { return fadeLength; }
    SampleCount getMaxFadeLength() const noexcept { return maxFadeLength; }

    /** Multiplies count samples at offset by a running gain from startGain towards endGain. */
    static void applyRamp(float* channel, const GainRamp& ramp);

private:
    SamplePosition start = 0;
    SamplePosition end = 0;
    bool reversed = false;
    SampleCount fadeLength;
    SampleCount maxFadeLength;
    bool justStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoopEdgeFader)
};
} // namespace qorv

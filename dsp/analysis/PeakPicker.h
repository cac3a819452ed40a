#pragma once

#include <juce_core/juce_core.h>

/** Finds peaks in a novelty curve: a zero-phase low-pass over the last 7 values, then a peak of
    (value - median - mean x threshold) above both neighbours and above zero. */
class PeakPicker
{
public:
    /** threshold must lie in (0, 10); otherwise 0.1 is used. */
    explicit PeakPicker(float threshold = 0.1f);

    /** One novelty value in; true when the frame before it is a peak, with its strength. */
    bool process(float novelty, float& strength);

    float getThreshold() const { return threshold; }

private:
    static constexpr int windowSize = 7;
    static constexpr int preWindow = 5;
    static constexpr int postWindow = 1;

    void filterPass(float* values);

    float threshold;
    float keep[windowSize] = {};
    float filtered[windowSize] = {};
    float scratch[windowSize] = {};
    float peek[3] = {};
    // The biquad's output history, carried from pass to pass and call to call.
    double y1 = 0.0, y2 = 0.0;

    JUCE_LEAK_DETECTOR(PeakPicker)
};

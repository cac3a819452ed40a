/*
 * Smooths the last seven novelty values, subtracts their median and scaled mean, and tests the
 * result for a local maximum. The window, the three peek values and the filter outputs carry over
 * between calls, so each object serves one stream, fed in time order.
 */
#include "dsp/analysis/PeakPicker.h"

#include <algorithm>

namespace
{
// Gain at zero frequency is 0.64 / 0.6399, so a steady novelty keeps its level.
constexpr double b0 = 0.16, b1 = 0.32, b2 = 0.16, a1 = -0.5949, a2 = 0.2348;
} // namespace

PeakPicker::PeakPicker(float value) : threshold(value > 0.0f && value < 10.0f ? value : 0.1f) {}

void PeakPicker::filterPass(float* v)
{
    // The input history is extrapolated from the window's start.
    double xm1 = 2.0 * v[0] - v[2];
    double xm2 = 2.0 * v[0] - v[1];
    for (int i = 0; i < windowSize; ++i)
    {
        const double x = v[i];
        const double y = b0 * x + b1 * xm1 + b2 * xm2 - a1 * y1 - a2 * y2;
        xm2 = xm1;
        xm1 = x;
        y2 = y1;
        y1 = y;
        v[i] = static_cast<float>(y);
    }
}

bool PeakPicker::process(float novelty, float& strength)
{
    std::copy(keep + 1, keep + windowSize, keep);
    keep[windowSize - 1] = novelty;
    std::copy(keep, keep + windowSize, filtered);

    filterPass(filtered);
    // The second pass runs backwards in time to cancel the delay of the first.
    std::reverse_copy(filtered, filtered + windowSize, scratch);
    filterPass(scratch);
    std::reverse_copy(scratch, scratch + windowSize, filtered);

    double total = 0.0;
    for (float f : filtered)
        total += f;
    const float mean = static_cast<float>(total / windowSize);
    float sorted[windowSize];
    std::copy(filtered, filtered + windowSize, sorted);
    std::nth_element(sorted, sorted + 3, sorted + windowSize);
    const float median = sorted[3];

    peek[0] = peek[1];
    peek[1] = peek[2];
    // Index 5 is the second newest value and the test below looks one further back, so a peak is
    // reported two calls after its novelty arrived.
    peek[2] = filtered[preWindow] - median - mean * threshold;

    strength = peek[1];
    return peek[1] > peek[0] && peek[1] > peek[2] && peek[1] > 0.0f;
}

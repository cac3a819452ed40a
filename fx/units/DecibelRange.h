#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace fx
{
/** A gain control's range in dB: minimum m, width w and factor k map a linear gain g to
    (k log10 g - m) / w and x back to 10^((x w + m) / k); a gain of exactly 0 reads as the
    minimum. */
struct DecibelRange
{
    double minimum;
    double width;
    double factor = 20.0;

    double toGain(double x) const { return std::pow(10.0, (x * width + minimum) / factor); }
    double toNormalised(double gain) const { return gain == 0.0 ? 0.0 : (factor * std::log10(gain) - minimum) / width; }
    /** The gain in dB for texts; the minimum for a gain of 0. */
    double toDecibels(double gain) const { return gain == 0.0 ? minimum : factor * std::log10(gain); }
};
} // namespace fx

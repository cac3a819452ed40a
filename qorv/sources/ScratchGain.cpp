/*
 * Turns the playing speed into a gain and applies it to interleaved audio without jumps between
 * pieces. A stateless curve maps the speed to a target, and apply ramps to it from the gain the
 * last piece ended on, so a change of curve is also ramped over the next piece.
 */
#include "qorv/sources/ScratchGain.h"

#include <cmath>

namespace qorv
{
class ScratchGain::PhonoSpeedGainFunction final : public SpeedGainFunction
{
public:
    // The two lines meet at speed 1 (0.3238 + 0.6762 = 1); speed 2 gives 1.3238.
    float getGain(double x) const override { return static_cast<float>(x <= 1.0 ? x : 0.3238 * x + 0.6762); }
};

class ScratchGain::QuickSpeedGainFunction final : public SpeedGainFunction
{
public:
    float getGain(double x) const override { return static_cast<float>(x > 0.1 ? 1.0 : x / 0.1); }
};

class ScratchGain::LogSpeedGainFunction final : public SpeedGainFunction
{
public:
    float getGain(double x) const override { return static_cast<float>(std::log(9.0 * x + 1.0) / std::log(10.0)); }
};

class ScratchGain::LowSpeedDownGainFunction final : public SpeedGainFunction
{
public:
    // Cubic up to 0.1, where it reaches 1: speed 0.05 gives 0.000125 / 0.001 = 0.125, against 0.5
    // from the quick curve.
    float getGain(double x) const override { return static_cast<float>(x > 0.1 ? 1.0 : x * x * x / 0.001); }
};

class ScratchGain::HiSqrtLogLowLinSpeedGainFunction final : public SpeedGainFunction
{
public:
    // Linear up to 1.5, then a square root of a logarithm that meets the line at 1.5.
    float getGain(double x) const override
    {
        static const double c1 = 1.218281828459045; // e - 1.5
        static const double c2 = 0.47000362924573563;
        // At 1.5 the logarithm is ln(e) = 1, so c3 is 1.5 - sqrt(1 / c2), about 0.0414, the offset
        // that closes the gap to the line.
        static const double c3 = 1.5 - std::sqrt(std::log(c1 + 1.5) / c2);
        return static_cast<float>(x <= 1.5 ? x : std::sqrt(std::log(x + c1) / c2) + c3);
    }
};

const ScratchGain::SpeedGainFunction* ScratchGain::getFunction(int index)
{
    static const PhonoSpeedGainFunction phono;
    static const QuickSpeedGainFunction quick;
    static const LogSpeedGainFunction log;
    static const LowSpeedDownGainFunction lowSpeedDown;
    static const HiSqrtLogLowLinSpeedGainFunction hiSqrtLogLowLin;
    static const SpeedGainFunction* const table[numFunctions] { &phono, &quick, &log, &lowSpeedDown, &hiSqrtLogLowLin };
    return index >= 0 && index < numFunctions ? table[index] : nullptr;
}

ScratchGain::ScratchGain() : function(getFunction(0)) {}

void ScratchGain::setFunction(int index)
{
    if (const auto* f = getFunction(index))
        function = f;
}

void ScratchGain::apply(float* interleaved, int frames, int channels, double v) noexcept
{
    previousSpeed = speed;
    speed = v;
    const float target = function->getGain(v);
    // Only a steady gain of 1 can skip the loop; any other steady gain still has to be multiplied
    // in.
    if (target == gain && gain == 1.0f)
        return;
    if (frames > 0)
    {
        // Going from 1 to 0.5 over 4 frames scales them by 1, 0.875, 0.75 and 0.625; the next
        // piece starts at 0.5.
        const float step = (target - gain) / static_cast<float>(frames);
        for (int f = 0; f < frames; ++f)
        {
            for (int c = 0; c < channels; ++c)
                interleaved[f * channels + c] *= gain;
            gain += step;
        }
    }
    // Keeps denormal gains (and with them denormal samples) out of the filters downstream.
    if (gain < 1e-24f && gain > -1e-24f)
        gain = 0.0f;
}
} // namespace qorv

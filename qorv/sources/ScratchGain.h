#pragma once

#include <juce_core/juce_core.h>

namespace qorv
{
/** Scales interleaved audio with a gain that follows the playing speed, ramped over each piece. */
class ScratchGain
{
public:
    /** A speed-to-gain curve; stateless, one shared instance each. */
    class SpeedGainFunction
    {
    public:
        virtual ~SpeedGainFunction() = default;
        virtual float getGain(double speed) const = 0;
    };

    class PhonoSpeedGainFunction;
    class QuickSpeedGainFunction;
    class LogSpeedGainFunction;
    class LowSpeedDownGainFunction;
    class HiSqrtLogLowLinSpeedGainFunction;

    static constexpr int numFunctions = 5;
    /** The shared curve at index 0..4 (Phono, Quick, Log, LowSpeedDown, HiSqrtLogLowLin); null outside. */
    static const SpeedGainFunction* getFunction(int index);

    ScratchGain();

    /** Picks the curve by index; an index outside 0..4 keeps the current one. */
    void setFunction(int index);
    const SpeedGainFunction& getCurrentFunction() const noexcept { return *function; }

    /** Ramps frames interleaved frames of channels channels from the current gain to the gain for
        speed; nothing when both are 1. */
    void apply(float* interleaved, int frames, int channels, double speed) noexcept;

    float getGain() const noexcept { return gain; }
    double getSpeed() const noexcept { return speed; }

private:
    const SpeedGainFunction* function;
    double previousSpeed = 1.0, speed = 1.0;
    float gain = 1.0f;

    JUCE_LEAK_DETECTOR(ScratchGain)
};
} // namespace qorv

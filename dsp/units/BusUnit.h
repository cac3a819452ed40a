#pragma once

#include "dsp/units/Unit.h"

#include <cmath>
#include <cstdint>

namespace audio
{
/** Base of every concrete unit: a fixed channel count and the per-channel port description. */
class BusUnit : public Unit
{
public:
    explicit BusUnit(int32_t channels) : numChannels(channels) {}

    /** Input0, Output0, Input1, Output1, ... (one pair per channel, in that order) and no tail. */
    void describe(UnitDescription& description) override;

    int32_t getNumChannels() const { return numChannels; }

protected:
    /** The channels process works on: the unit's own, or fewer when the buffer holds fewer. */
    int channelsIn(const juce::AudioBuffer<float>& buffer) const
    {
        return juce::jmin(numChannels, buffer.getNumChannels());
    }

    const int32_t numChannels;

    /** True when two parameter values count as the same (no redesign for such a change). */
    static bool unchanged(double a, double b) { return std::abs(a - b) <= 2.220446049250313e-16; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BusUnit)
};
} // namespace audio

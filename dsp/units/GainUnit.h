#pragma once

#include "dsp/units/BusUnit.h"

namespace audio
{
/** A gain stage that moves a quarter of the remaining way to its target each block, ramping
    within the block over a length that grows with the jump. Starts at unity. */
class GainUnit : public BusUnit
{
public:
    explicit GainUnit(int32_t numChannels) : BusUnit(numChannels) {}

    /** The target gain (linear); set from the effect's thread. */
    void setGain(double value) { gain = value; }
    double getGain() const { return gain; }
    /** While bypassed the gain returns to unity and processing stops once it is there. */
    void setBypassed(bool shouldBypass) { bypassed = shouldBypass; }
    bool isBypassed() const { return bypassed; }
    double getCurrentGain() const { return currentGain; }

    void prepare(const ProcessSetup& setup) override;
    void process(ProcessContext& context) override;
    void release() override {}

private:
    double gain = 1.0;
    double rampFactor = 1.0;
    double currentGain = 1.0;
    bool bypassed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GainUnit)
};
} // namespace audio

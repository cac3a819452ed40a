/*
 * Describes a unit's ports in pairs from its channel count alone, so two channels give four ports,
 * and reports no tail.
 */
#include "dsp/units/BusUnit.h"

#include "dsp/units/UnitDescription.h"

namespace audio
{
void BusUnit::describe(UnitDescription& description)
{
    for (int i = 0; i < numChannels; ++i)
    {
        description.addInput("Input" + juce::String(i));
        description.addOutput("Output" + juce::String(i));
    }
    description.setTail(0);
}
} // namespace audio

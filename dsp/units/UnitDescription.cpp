/*
 * Fills two fixed-size port lists, one for inputs and one for outputs, through a shared append
 * that refuses when a list is full.
 */
#include "dsp/units/UnitDescription.h"

namespace audio
{
// The count is taken by reference and doubles as the index of the next free slot.
bool UnitDescription::add(Port* ports, int32_t& count, const juce::String& name, bool stereoStart)
{
    if (count >= maxPorts)
        return false;
    ports[count].name = name;
    ports[count].stereoStart = stereoStart;
    ++count;
    return true;
}

bool UnitDescription::addInput(const juce::String& name) { return add(inputs, numInputs, name, false); }

bool UnitDescription::addOutput(const juce::String& name) { return add(outputs, numOutputs, name, false); }

bool UnitDescription::addStereoInputs(const juce::String& first, const juce::String& second)
{
    // Checking room for both ports first prevents half a pair: 30 ports still accept one, 31 do
    // not.
    if (numInputs > maxPorts - 2)
        return false;
    add(inputs, numInputs, first, true);
    return add(inputs, numInputs, second, false);
}

bool UnitDescription::addStereoOutputs(const juce::String& first, const juce::String& second)
{
    if (numOutputs > maxPorts - 2)
        return false;
    add(outputs, numOutputs, first, true);
    return add(outputs, numOutputs, second, false);
}
} // namespace audio

/*
 * Passes parameter changes on to a ReverbModel and runs it over the context's buffer. Each setter
 * goes through store, which remembers the value for the getters and stops repeats, so an unchanged
 * parameter triggers no recalculation in the model.
 */
#include "dsp/units/ReverbUnit.h"

#include "dsp/units/UnitDescription.h"

namespace audio
{
ReverbUnit::ReverbUnit(int32_t channels) : BusUnit(channels) {}

bool ReverbUnit::store(Index index, double value)
{
    if (unchanged(value, last[index]))
        return false;
    last[index] = value;
    return true;
}

void ReverbUnit::setDryLevel(double value)
{
    if (store(dryLevel, value))
        model.setDry(static_cast<float>(value));
}

void ReverbUnit::setWetLevel(double value)
{
    if (store(wetLevel, value))
        model.setWet(static_cast<float>(value));
}

void ReverbUnit::setDuration(double value)
{
    if (!store(duration, value))
        return;
    // The model takes duration, damping and freeze as one struct, so the member copy carries the
    // other two along at their last values.
    parameters.duration = static_cast<float>(value);
    model.setParameters(parameters);
}

void ReverbUnit::setDamping(double value)
{
    if (!store(damping, value))
        return;
    parameters.damping = static_cast<float>(value);
    model.setParameters(parameters);
}

void ReverbUnit::setFreeze(double value)
{
    if (!store(freeze, value))
        return;
    parameters.freeze = static_cast<float>(value);
    model.setParameters(parameters);
}

void ReverbUnit::setStereoSpread(double value)
{
    if (store(stereoSpread, value))
        model.setWidth(static_cast<float>(value));
}

void ReverbUnit::setRoomSize(double value)
{
    // The getter reports the value as given, even where the model holds it to 0..1.
    if (store(roomSize, value))
        model.setRoomSize(static_cast<float>(value));
}

void ReverbUnit::setLowPassCutoff(double value)
{
    // This only marks the filters for redesign, which the next stereo block carries out.
    if (store(lowPassCutoff, value))
        model.setLowPassCutoff(value);
}

void ReverbUnit::setHighPassCutoff(double value)
{
    if (store(highPassCutoff, value))
        model.setHighPassCutoff(value);
}

void ReverbUnit::describe(UnitDescription& description)
{
    BusUnit::describe(description);
    description.setTail(100);
}

void ReverbUnit::prepare(const ProcessSetup& setup)
{
    // Both calls can allocate. Until the second has supplied the mono buffer, stereo blocks pass
    // through unchanged.
    model.setSampleRate(setup.sampleRate);
    model.setMaximumBlockSize(setup.maximumBlockSize);
}

void ReverbUnit::process(ProcessContext& context)
{
    juce::AudioBuffer<float>& buffer = *context.buffer;
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() == 1)
        model.processMono(buffer.getWritePointer(0), n);
    else if (buffer.getNumChannels() == 2)
        model.processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), n);
}
} // namespace audio

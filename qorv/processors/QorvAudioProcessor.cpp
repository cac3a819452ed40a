/*
 * Implements the shared base of the processors: channel naming, parameter access and change
 * notification. A parameter write stores the value first and then requests a change message;
 * telling the host is a separate, optional step.
 */
#include "qorv/processors/QorvAudioProcessor.h"

namespace qorv
{
QorvAudioProcessor::ChannelNames::ChannelNames(const juce::String& namePrefix, int numChannels)
    : prefix(namePrefix), stereoPairs(static_cast<size_t>(juce::jmax(0, numChannels) / 2), false)
{
    // One empty slot per channel, because StringArray::set appends when the index lies past the
    // end.
    for (int i = 0; i < numChannels; ++i)
        customNames.add({});
}

juce::String QorvAudioProcessor::ChannelNames::getChannelName(int index) const
{
    if (customNames[index].isNotEmpty())
        return customNames[index];
    // Pair names count from 1 and single names from 0: channels 2 and 3 as a pair are both
    // "IN3/4", while channel 2 alone is "IN2".
    const int pair = index / 2;
    if (pair >= 0 && pair < static_cast<int>(stereoPairs.size()) && stereoPairs[static_cast<size_t>(pair)])
        return prefix + juce::String(2 * pair + 1) + "/" + juce::String(2 * pair + 2);
    return prefix + juce::String(index);
}

QorvAudioProcessor::QorvAudioProcessor(const juce::String& processorName, int numInputs, int numOutputs)
    : inputChannelNames("IN", numInputs), outputChannelNames("OUT", numOutputs), name(processorName)
{
    setPlayConfigDetails(numInputs, numOutputs, 0.0, 0);
}

QorvAudioProcessor::~QorvAudioProcessor() = default;

const juce::String QorvAudioProcessor::getParameterText(int index)
{
    return juce::String(parameters[index].value.load(std::memory_order_relaxed));
}

void QorvAudioProcessor::setParameter(int index, float newValue)
{
    auto& value = parameters[index].value;
    if (value.load(std::memory_order_relaxed) == newValue)
        return;
    value.store(newValue, std::memory_order_relaxed);
    sendChangeMessage();
}

void QorvAudioProcessor::setParameterAndNotifyHost(int index, float newValue, bool notifyHost)
{
    setParameter(index, newValue);
    if (!notifyHost)
        return;
    // Reached even when setParameter found the value unchanged, so the host is told either way.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    sendParamChangeMessageToListeners(index, newValue);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
} // namespace qorv

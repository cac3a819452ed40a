#pragma once

#include "qorv/processors/QorvAudioProcessor.h"

namespace qorv
{
/** "Gain": one gain within [minGain, maxGain] on every channel; a change ramps in a straight line
    over the next block, from the gain the previous block ended with. */
class GainStageAudioProcessor : public QorvAudioProcessor
{
public:
    /** The top of the range comes before the bottom. */
    GainStageAudioProcessor(int numChannels, float maxGain, float minGain);

    /** Any thread (the pad processor calls it on the audio thread); notifies on a change. */
    void setGain(float newGain);
    /** Back to unity; notifies when that is a change. */
    void resetGain();
    float getGain() const noexcept { return gain.load(std::memory_order_relaxed); }
    /** gain = minGain + (maxGain - minGain) * x. */
    void setNormalisedGain(float x);
    /** Requires maxGain != minGain. */
    float getNormalisedGain() const noexcept { return (getGain() - minGain) / (maxGain - minGain); }
    void getGainRange(float& minimum, float& maximum) const noexcept
    {
        minimum = minGain;
        maximum = maxGain;
    }

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    /** Audio thread: applies the gain to the processor's input channels. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    std::atomic<float> gain { 1.0f }; // target, written by the setters
    float lastGain = 1.0f;            // audio thread only
    const float minGain, maxGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GainStageAudioProcessor)
};
} // namespace qorv

/*
 * Applies one gain to the input channels, ramping over a block when it changes. The setters write
 * an atomic target from other threads, while lastGain, used by processBlock alone, remembers where
 * the last ramp was heading.
 */
#include "qorv/processors/GainStageAudioProcessor.h"

#include "qorv/processors/GainRamp.h"

namespace qorv
{
GainStageAudioProcessor::GainStageAudioProcessor(int numChannels, float maximum, float minimum)
    : QorvAudioProcessor("Gain", numChannels, numChannels), minGain(minimum), maxGain(maximum)
{
}

void GainStageAudioProcessor::setGain(float newGain)
{
    if (newGain == gain.load(std::memory_order_relaxed))
        return;
    gain.store(newGain, std::memory_order_relaxed);
    sendChangeMessage();
}

void GainStageAudioProcessor::resetGain() { setGain(1.0f); }

// With a range of 0 to 2, x = 0.25 gives 0.5. Nothing is clamped, so callers keep x within 0..1.
void GainStageAudioProcessor::setNormalisedGain(float x) { setGain(minGain + (maxGain - minGain) * x); }

void GainStageAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin(getTotalNumInputChannels(), buffer.getNumChannels());
    const float target = gain.load(std::memory_order_relaxed);
    const bool clear = buffer.hasBeenCleared();

    // Both must be zero: with lastGain still at 1, the fade down to 0 has yet to be played.
    if (target <= 0.0f && lastGain <= 0.0f)
    {
        if (!clear)
            for (int c = 0; c < channels; ++c)
                buffer.clear(c, 0, n);
        return;
    }
    if (!(target == 1.0f && lastGain == 1.0f) && !clear)
    {
        for (int c = 0; c < channels; ++c)
        {
            if (lastGain != target)
                applyGainRamp(buffer.getWritePointer(c), n, lastGain, target);
            else
                buffer.applyGain(c, 0, n, target); // a gain of 0 clears the channel
        }
    }
    // Also updated when the buffer was silent, so the next audible block starts at the target
    // without a late ramp.
    lastGain = target;
}
} // namespace qorv

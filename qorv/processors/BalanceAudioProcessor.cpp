/*
 * Turns one balance position into a gain for each of two channels and applies them block by block.
 * setBalance computes the gains and publishes them through relaxed atomics. processBlock loads
 * them once per block and ramps from the gains it remembers from the block before.
 */
#include "qorv/processors/BalanceAudioProcessor.h"

#include "qorv/processors/GainRamp.h"

#include <cmath>

namespace qorv
{
BalanceAudioProcessor::BalanceAudioProcessor() : QorvAudioProcessor("Balance", 2, 2) {}

void BalanceAudioProcessor::setBalance(float position)
{
    if (position == balance.load(std::memory_order_relaxed))
        return;
    float left = 1.0f, right = 1.0f;
    // Needs its own branch: both comparisons below are false for NaN and would leave the channels
    // at unity. Position 0.25 gives left 1, right 0.5.
    if (std::isnan(position))
        left = right = 0.0f;
    else if (position < 0.5f)
        right = 2.0f * position;
    else if (position > 0.5f)
        left = 1.0f - 2.0f * (position - 0.5f);
    leftGain.store(left, std::memory_order_relaxed);
    rightGain.store(right, std::memory_order_relaxed);
    balance.store(position, std::memory_order_relaxed);
    sendChangeMessage();
}

float BalanceAudioProcessor::getBalanceForGainRatio(bool leftIsScaled, float ratio)
{
    if (ratio == 1.0f)
        return 0.5f;
    if (!leftIsScaled)
    {
        if (ratio == 0.0f)
            return 0.0f;
        // Inverts setBalance: ratio 2 gives 0.75, where left is 0.5 and right 1.
        return ratio < 1.0f ? ratio * 0.5f : 1.0f - 0.5f / ratio;
    }
    if (ratio == 0.0f)
        return 1.0f;
    return ratio < 1.0f ? 1.0f - ratio * 0.5f : 0.5f / ratio;
}

void BalanceAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const float targets[2] = { leftGain.load(std::memory_order_relaxed), rightGain.load(std::memory_order_relaxed) };
    float* lasts[2] = { &lastLeftGain, &lastRightGain };
    const int channels = juce::jmin(2, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        const float last = *lasts[c], target = targets[c];
        // A cleared buffer is skipped, yet its targets are still remembered below, so later audio
        // starts without a ramp.
        if ((last == 1.0f && target == 1.0f) || buffer.hasBeenCleared())
            continue;
        if (last == target)
            buffer.applyGain(c, 0, n, target); // a gain of 0 clears the channel
        else
            applyGainRamp(buffer.getWritePointer(c), n, last, target);
    }
    lastLeftGain = targets[0];
    lastRightGain = targets[1];
}
} // namespace qorv

#pragma once

#include "qorv/processors/QorvAudioProcessor.h"

namespace qorv
{
/** "Balance": weights the left and right channels by a linear law (the louder side stays at
    unity); a change ramps over the next block. Two inputs, two outputs. */
class BalanceAudioProcessor : public QorvAudioProcessor
{
public:
    BalanceAudioProcessor();

    /** 0 = left only, 0.5 = both at unity, 1 = right only; NaN silences both. Any thread. */
    void setBalance(float position);
    float getBalance() const noexcept { return balance.load(std::memory_order_relaxed); }
    /** The position at which the scaled channel's gain relative to the other is ratio
        (leftIsScaled false: ratio = right / left). */
    static float getBalanceForGainRatio(bool leftIsScaled, float ratio);

    float getLeftGain() const noexcept { return leftGain.load(std::memory_order_relaxed); }
    float getRightGain() const noexcept { return rightGain.load(std::memory_order_relaxed); }

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    /** Audio thread: ramps channel 0 and 1 from the last block's gains to the targets. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    std::atomic<float> leftGain { 1.0f }, rightGain { 1.0f }; // targets, written by the setter
    float lastLeftGain = 1.0f, lastRightGain = 1.0f;          // audio thread only
    std::atomic<float> balance { 0.5f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BalanceAudioProcessor)
};
} // namespace qorv

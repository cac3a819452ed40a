#pragma once

#include "dsp/units/BusUnit.h"

#include <memory>

namespace audio
{
/** Six first-order allpass stages per channel whose common coefficient a sine oscillator sweeps
    between two frequencies, with feedback from the last stage and a depth mixing the phased
    signal with the dry one. Bypassed until enabled; parameter changes reach the audio at the
    next 32-sample boundary. */
class PhaserUnit : public BusUnit
{
public:
    explicit PhaserUnit(int32_t numChannels);

    void setFeedback(double value);
    double getFeedback() const { return feedback; }
    void setDepth(double value);
    double getDepth() const { return depth; }
    void setMinFrequency(double hertz);
    double getMinFrequency() const { return minFrequency; }
    void setMaxFrequency(double hertz);
    double getMaxFrequency() const { return maxFrequency; }
    void setRate(double hertz);
    double getRate() const { return rate; }
    /** At its next block the unit clears the feedback memory, restarts the sweep and runs. */
    void enable() { enabled = 1; }
    /** Bypassed from the next block. */
    void disable() { enabled = 0; }
    bool isRunning() const { return state == 1; }

    void prepare(const ProcessSetup& setup) override;
    void process(ProcessContext& context) override;
    void release() override {}

private:
    struct ChannelState
    {
        float minimum = 80.0f / 22050.0f;
        float maximum = 12000.0f / 22050.0f;
        float range = 12000.0f / 22050.0f - 80.0f / 22050.0f;
        float feedback = 0.5f;
        float depth = 0.5f;
        float lastOutput = 0.0f;
        float phaseIncrement = static_cast<float>(0.5 / 44100.0 * 6.2831855);
        float phase = 0.0f;       // radians
        float stageState[6] = {}; // stage 6 first, stage 1 last
    };

    void applyChanges();

    double sampleRate = 0.0;
    double feedback = 0.5;
    double depth = 0.5;
    double minFrequency = 80.0;
    double maxFrequency = 12000.0;
    double rate = 0.5;
    std::unique_ptr<ChannelState[]> channelStates;
    bool depthDirty = true;
    bool feedbackDirty = true;
    bool rangeDirty = true;
    bool rateDirty = true;
    int32_t state = 0;
    int32_t enabled = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PhaserUnit)
};
} // namespace audio

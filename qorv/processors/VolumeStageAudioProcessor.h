#pragma once

#include "qorv/processors/GainStageAudioProcessor.h"

namespace qorv
{
/** "Volume": a plain linear volume through an inner gain stage of range 0 to 2 (no range is
    enforced on the volume itself). */
class VolumeStageAudioProcessor : public QorvAudioProcessor
{
public:
    explicit VolumeStageAudioProcessor(int numChannels);

    /** Any thread; a change notifies the inner stage's listeners, then this stage's. */
    void setVolume(float volume);
    float getVolume() const noexcept { return gainStage.getGain(); }
    GainStageAudioProcessor& getGainStage() noexcept { return gainStage; }

    void prepareToPlay(double sampleRate, int blockSize) override { gainStage.prepareToPlay(sampleRate, blockSize); }
    void releaseResources() override { gainStage.releaseResources(); }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        gainStage.processBlock(buffer, midi);
    }

private:
    GainStageAudioProcessor gainStage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VolumeStageAudioProcessor)
};
} // namespace qorv

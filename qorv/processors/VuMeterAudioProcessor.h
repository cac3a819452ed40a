#pragma once

#include "qorv/processors/QorvAudioProcessor.h"

#include <vector>

namespace qorv
{
/** "VuMeter": measures the level, held peak and clipping of each metered channel in chunks of
    256 samples without changing the audio. Two inputs, no outputs. Levels are written on the audio
    thread and read elsewhere without a lock (a reader may see a level one block old). */
class VuMeterAudioProcessor : public QorvAudioProcessor
{
public:
    static constexpr int chunkSize = 256;
    static constexpr float silenceThreshold = 0.00001f;

    /** Times in seconds; releaseTime is the time in which a falling level halves. */
    VuMeterAudioProcessor(int numMeters, float releaseTime, float peakHoldTime, float clipHoldTime);

    /** Linear level of a meter (1 = full scale); -1 gives the mean over all meters. */
    float getLevel(int channel) const;
    /** The mean level and the levels of meters 0 and 1 (needs two meters). */
    void getLevels(float& mean, float& first, float& second) const;
    /** The clip indication of a meter; -1 gives true when any meter clips. */
    bool isClipping(int channel) const;
    /** The held peak of a meter. */
    float getPeak(int channel) const;
    int getNumMeters() const noexcept { return static_cast<int>(meters.size()); }

    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** What processBlock does with a block of silence of that size, without reading samples
        (nothing at all on a meter that reads silence and holds nothing). False once every meter
        reads silence and holds nothing: more silence changes nothing then. */
    bool processSilence(int numChannels, int numSamples);

    float getDecay() const noexcept { return decay; }
    int getPeakHoldSamples() const noexcept { return peakHoldSamples; }
    int getClipHoldSamples() const noexcept { return clipHoldSamples; }

private:
    struct ChannelMeter
    {
        std::atomic<float> level { 0.0f };
        std::atomic<float> peak { 0.0f };
        int peakHoldRemaining = 0;
        std::atomic<bool> clipping { false };
        int clipHoldRemaining = 0;
    };

    /** data null: n samples of silence. */
    void measure(ChannelMeter& meter, const float* data, int n);

    float peakHoldTime;
    int peakHoldSamples = 0;
    float clipHoldTime;
    int clipHoldSamples = 0;
    float releaseTime;
    float decay = 1.0f;
    double sampleRate = 0.0;
    std::vector<ChannelMeter> meters;
    float scratch[chunkSize] = {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VuMeterAudioProcessor)
};
} // namespace qorv

/*
 * Answers the audio device interface with fixed values: the rate and block size given at
 * construction are both the current ones and the sole ones on offer. Opening, starting, stopping
 * and closing have no effect. Since start drops the callback it is handed, no block arrives unless
 * a test calls the callback itself.
 */
#pragma once

// A device that reports a sample rate and a block size and is never opened: offline tests drive
// the callbacks themselves with it.

#include <juce_audio_devices/juce_audio_devices.h>

namespace tarvelion_engine::test
{
class TestAudioIODevice : public juce::AudioIODevice
{
public:
    TestAudioIODevice(double sampleRate, int blockSize)
        : juce::AudioIODevice("Test", "Test"), rate(sampleRate), block(blockSize)
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    // The empty string means success in JUCE; the channels, rate and block size asked for are
    // ignored.
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    // Binary 11: bits 0 and 1 are set, matching the two channel names.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int block;
};
} // namespace tarvelion_engine::test

#pragma once

#include "foundation/realtime/AudioToMessageRelay.h"
#include "tests/AllocationGuard.h"
#include "tests/SlowWait.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <functional>

#include <vector>

namespace tarvelion_engine::test
{
/** A sound card that renders on demand: start hands it a callback, render runs the callback for a
    number of blocks on the calling thread and keeps what it wrote to the outputs. */
class OfflineAudioDevice : public juce::AudioIODevice
{
public:
    OfflineAudioDevice(double rate, int blockSize, int inputs = 2, int outputs = 2)
        : juce::AudioIODevice("Offline", "Offline"), sampleRate(rate), bufferSize(blockSize), numInputs(inputs),
          numOutputs(outputs), in((size_t) inputs, std::vector<float>((size_t) blockSize)),
          out((size_t) outputs, std::vector<float>((size_t) blockSize))
    {
    }
    ~OfflineAudioDevice() override { stop(); }

    /** Runs numBlocks blocks, each under the audio-thread check; appends each output channel's
        samples to rendered. */
    void render(int numBlocks)
    {
        std::vector<const float*> inputs;
        std::vector<float*> outputs;
        for (auto& c : in)
            inputs.push_back(c.data());
        for (auto& c : out)
            outputs.push_back(c.data());
        rendered.resize(out.size());
        for (int b = 0; b < numBlocks && callback != nullptr; ++b)
        {
            {
                tarvelion::test::ScopedAudioThreadCheck check("offline device callback");
                callback->audioDeviceIOCallbackWithContext(inputs.data(), numInputs, outputs.data(), numOutputs,
                                                           bufferSize, {});
            }
            for (size_t c = 0; c < out.size(); ++c)
                rendered[c].insert(rendered[c].end(), out[c].begin(), out[c].end());
        }
    }

    /** Renders numBlocks blocks one at a time; after each the message loop runs for messageMs and
        what the audio thread left for the message thread is delivered. */
    void renderWithMessages(int numBlocks, int messageMs = 0)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            render(1);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(messageMs);
            realtime::AudioToMessageRelay::deliverPending();
        }
    }
    /** renderWithMessages a block at a time until done holds; false once timeoutMs have passed. */
    bool renderUntil(const std::function<bool()>& done, int timeoutMs = 20000, int messageMs = 0, WAIT_SITE_ARGUMENTS)
    {
        const tarvelion::test::WaitClock clock(timeoutMs, file, line);
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (!done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            renderWithMessages(1, messageMs);
        }
        return true;
    }

    std::vector<std::vector<float>> rendered;

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "in 1", "in 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        callback = newCallback;
        if (callback != nullptr)
            callback->audioDeviceAboutToStart(this);
    }
    void stop() override
    {
        if (callback != nullptr)
            callback->audioDeviceStopped();
        callback = nullptr;
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return (1 << numOutputs) - 1; }
    juce::BigInteger getActiveInputChannels() const override { return (1 << numInputs) - 1; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double sampleRate;
    int bufferSize, numInputs, numOutputs;
    std::vector<std::vector<float>> in, out;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = true;
};
} // namespace tarvelion_engine::test

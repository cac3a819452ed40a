#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace tarvelion_engine
{
/** Runs the root of the audio graph in sub-blocks whose length follows the sample rate, not the
    sound card's buffer size: the device's input goes to a work buffer, the processor runs over it
    in pieces of 256 samples at 44.1 and 48 kHz (512 at 88.2 and 96, 1024 at 192; a block shorter
    than twice that runs whole), and the result goes to the outputs. The processor may be replaced
    from the message thread at any time; the audio thread takes it at the start of its next block. */
class VirtualAudioIO : public juce::AudioIODeviceCallback
{
public:
    VirtualAudioIO(int numInputs, int numOutputs);
    ~VirtualAudioIO() override;

    /** Message thread: prepares processor first when the device runs, then publishes it (null
        removes it). The previous one stays the caller's: keep it alive until the audio thread is
        done with it (remove this driver from the device first). */
    void setProcessor(juce::AudioProcessor* processor);

    /** The block size a processor is prepared for on a device of this rate and block size (the
        sub-blocks it is run in, or the device's block when that is smaller). */
    static int preparedBlockSizeFor(double sampleRate, int deviceBlockSize);

    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;

private:
    int preparedBlockSize() const { return preparedBlockSizeFor(sampleRate, deviceBlockSize); }
    void prepare(juce::AudioProcessor& processor);

    const int numInputs, numOutputs, numChannels;
    juce::AudioBuffer<float> work;
    std::vector<float*> channelPointers; // the sub-block view's channels, made once
    juce::MidiBuffer midi;
    bool running = false;
    int deviceBlockSize = 0;
    double sampleRate = 0.0;
    int subBlockSize = 0, threshold = 0;
    juce::AudioProcessor* current = nullptr; // audio thread's
    std::atomic<juce::AudioProcessor*> pending { nullptr };
    juce::AudioIODevice* device = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VirtualAudioIO)
};
} // namespace tarvelion_engine

/*
 * Copies each device block into a work buffer, lets the processor run over it there piece by
 * piece, and copies the result out. A new processor travels through one atomic pointer, pending,
 * which the audio thread takes over as current when a block begins. While the device runs,
 * setProcessor prepares it; otherwise audioDeviceAboutToStart does, so it is prepared before its
 * first block either way.
 */
#include "engine/audio/VirtualAudioIO.h"

namespace tarvelion_engine
{
VirtualAudioIO::VirtualAudioIO(int inputs, int outputs)
    : numInputs(inputs), numOutputs(outputs), numChannels(std::max(inputs, outputs)),
      work(std::max(inputs, outputs), 0), channelPointers((size_t) std::max(inputs, outputs), nullptr)
{
}

VirtualAudioIO::~VirtualAudioIO() = default;

void VirtualAudioIO::prepare(juce::AudioProcessor& processor)
{
    // As a host does: the processor's own rate and block size are what its users read.
    processor.setRateAndBufferSizeDetails(sampleRate, preparedBlockSize());
    processor.prepareToPlay(sampleRate, preparedBlockSize());
}

void VirtualAudioIO::setProcessor(juce::AudioProcessor* processor)
{
    // Preparing comes before the release store, so the audio thread's acquire load sees a
    // processor that is fully prepared.
    if (processor != nullptr && running)
        prepare(*processor);
    pending.store(processor, std::memory_order_release);
}

namespace
{
int subBlockSizeFor(double rate, int deviceBlockSize)
{
    switch ((int) rate)
    {
        case 44100:
        case 48000: return 256;
        case 88200:
        case 96000: return 512;
        case 192000: return 1024;
        default: return deviceBlockSize;
    }
}
} // namespace

int VirtualAudioIO::preparedBlockSizeFor(double rate, int deviceBlockSize)
{
    // Twice the sub-block, because the last piece can be nearly that long: at 48 kHz a block of
    // 700 runs as 256 and then 444.
    return std::min(deviceBlockSize, 2 * subBlockSizeFor(rate, deviceBlockSize));
}

void VirtualAudioIO::audioDeviceAboutToStart(juce::AudioIODevice* newDevice)
{
    device = newDevice;
    if (device == nullptr)
        return;
    deviceBlockSize = device->getCurrentBufferSizeSamples();
    sampleRate = device->getCurrentSampleRate();
    subBlockSize = subBlockSizeFor(sampleRate, deviceBlockSize);
    threshold = 2 * subBlockSize;
    // Room for two device blocks, so that setSize in the callback need not allocate on the audio
    // thread for blocks up to that length.
    work.setSize(numChannels, 2 * deviceBlockSize, false, true, false);
    work.clear();
    // The same processor may be both: prepare it once.
    auto* next = pending.load(std::memory_order_acquire);
    if (current != nullptr)
        prepare(*current);
    if (next != nullptr && next != current)
        prepare(*next);
    running = true;
}

void VirtualAudioIO::audioDeviceIOCallbackWithContext(const float* const* inputs, int numDeviceInputs,
                                                      float* const* outputs, int numDeviceOutputs, int numSamples,
                                                      const juce::AudioIODeviceCallbackContext&)
{
    juce::ScopedNoDenormals noDenormals;
    current = pending.load(std::memory_order_acquire);
    if (current == nullptr)
    {
        for (int i = 0; i < numDeviceOutputs; ++i)
            if (outputs[i] != nullptr)
                juce::FloatVectorOperations::clear(outputs[i], numSamples);
        return;
    }

    // Keeps the allocation while it is large enough.
    work.setSize(numChannels, numSamples, false, false, true);
    int channel = 0;
    // Null device channels are skipped and the others packed: inputs null, A, B land in work
    // channels 0 and 1. Channels left over are silenced, as work still holds the previous block.
    for (int i = 0; i < numDeviceInputs && channel < numInputs; ++i)
        if (inputs[i] != nullptr)
            work.copyFrom(channel++, 0, inputs[i], numSamples);
    for (; channel < numChannels; ++channel)
        work.clear(channel, 0, numSamples);

    midi.clear();
    int remaining = numSamples, offset = 0;
    const auto run = [this, &offset](int length) {
        for (int c = 0; c < numChannels; ++c)
            channelPointers[(size_t) c] = work.getWritePointer(c, offset);
        juce::AudioBuffer<float> view(channelPointers.data(), numChannels, length);
        current->processBlock(view, midi);
        offset += length;
    };
    // Splitting stops below two sub-blocks, so no tiny tail is left: at 48 kHz, 1024 samples run
    // as four times 256, and 511 run whole.
    while (remaining >= threshold)
    {
        run(subBlockSize);
        remaining -= subBlockSize;
    }
    if (remaining > 0)
        run(remaining);

    channel = 0;
    for (int i = 0; i < numDeviceOutputs; ++i)
    {
        if (outputs[i] == nullptr)
            continue;
        if (channel < numOutputs)
            juce::FloatVectorOperations::copy(outputs[i], work.getReadPointer(channel++), numSamples);
        else
            juce::FloatVectorOperations::clear(outputs[i], numSamples);
    }
}

void VirtualAudioIO::audioDeviceStopped()
{
    // A processor set since the last block is prepared but not yet current, so both are released,
    // or one if they are the same.
    auto* next = pending.load(std::memory_order_acquire);
    if (current != nullptr)
        current->releaseResources();
    if (next != nullptr && next != current)
        next->releaseResources();
    device = nullptr;
    running = false;
}
} // namespace tarvelion_engine

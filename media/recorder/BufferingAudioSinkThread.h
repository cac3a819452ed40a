#pragma once

#include "foundation/realtime/ObjectHandOff.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace rec
{
/** An audio device callback that hands the input channels of every block to pushBlock. */
class AudioSink : public juce::AudioIODeviceCallback
{
public:
    ~AudioSink() override = default;

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError(const juce::String&) override {}

    /** Sets active; the arguments are for sinks that care. */
    virtual void prepare(int blockSize, double sampleRate);
    /** Audio thread: one block of incoming audio (read-only). */
    virtual void pushBlock(const juce::AudioBuffer<float>& buffer) = 0;

    bool isActive() const noexcept { return active.load(std::memory_order_acquire); }

protected:
    std::atomic<bool> active { false };
};

/** A multichannel ring of frames from one producer thread to one consumer thread: JUCE's
    AbstractFifo keeps the indices, this class the storage. Holds size + 1 frames; write and read
    never lock, allocate or wait. */
class AudioFifo
{
public:
    AudioFifo(int numChannels, int size);

    /** Producer: n frames of channels (null entries are silence, channels past numChannels are
        dropped); false and nothing written when they do not all fit. */
    bool write(const float* const* channels, int numChannels, int n) noexcept;
    /** Consumer: the oldest n frames of the first numChannels storage channels into buffer, which
        becomes numChannels x n (room for it must have been reserved); false when fewer wait. */
    bool read(juce::AudioBuffer<float>& buffer, int numChannels, int n) noexcept;
    /** Consumer: drops the oldest n frames (at most what waits). */
    void discard(int n) noexcept;
    /** Neither side running: empties the ring. */
    void reset() noexcept { fifo.reset(); }

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    bool isEmpty() const noexcept { return getNumReady() == 0; }
    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }
    /** Frames waiting as a share of the capacity. */
    float getFillRatio() const noexcept { return (float) getNumReady() / (float) getCapacity(); }
    int getNumChannels() const noexcept { return storage.getNumChannels(); }

private:
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> storage;

    JUCE_DECLARE_NON_COPYABLE(AudioFifo)
};

/** The incoming channels a sink takes, in ascending order, and the pointers into the block being
    taken from (room for maxChannels, so pointing at a block never allocates). */
class ChannelSelection
{
public:
    static constexpr int maxChannels = 32;

    explicit ChannelSelection(const juce::BigInteger& bits);

    /** Points at source's selected channels; a channel the source lacks reads as silence. */
    void setSource(const juce::AudioBuffer<float>& source) noexcept;
    void clearSource() noexcept;
    int size() const noexcept { return count; }
    const juce::BigInteger& getBits() const noexcept { return bits; }
    const float* const* getPointers() const noexcept { return pointers.data(); }

private:
    juce::BigInteger bits;
    std::array<int, maxChannels> channels {};
    std::array<const float*, maxChannels> pointers {};
    int count = 0;
};

/** Takes the selected channels of every block the audio thread pushes into a FIFO and, on a thread
    of its own, hands the subclass blocks of blockSize frames. The audio side never locks, allocates
    or waits: a new channel selection reaches it through a hand-off (the old one is freed on the
    message thread), and the sink thread polls the FIFO instead of being signalled. Stopping the
    thread first hands over everything pushed so far, the last partial block included. */
class BufferingAudioSinkThread : public juce::Thread, public AudioSink
{
public:
    /** How often the thread looks for a block when none was waiting. */
    static constexpr int pollMs = 10;

    /** numChannels: the most channels a selection may take. */
    BufferingAudioSinkThread(const juce::String& name, int priority, int blockSize, int fifoSize, int numChannels);
    ~BufferingAudioSinkThread() override;

    /** Message thread: the channels to take from incoming blocks. The FIFO's content is dropped
        when the audio side takes the new selection. */
    void setChannels(const juce::BigInteger& bits);
    /** Channels of the latest selection (any thread). */
    int getNumSelectedChannels() const noexcept { return selectedCount.load(std::memory_order_acquire); }

    /** Starts the thread at the priority given at construction. */
    void start();
    /** Stops the thread after it has handed over every frame pushed so far; false when it did not
        stop within timeoutMs. */
    bool stopAndDrain(int timeoutMs);

    /** Audio thread. */
    void pushBlock(const juce::AudioBuffer<float>& buffer) override;
    /** Sets active, clears the subclass flag; the FIFO's content is dropped before the next push. */
    void prepare(int blockSize, double sampleRate) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    int getBlockSize() const noexcept { return blockSize; }
    const AudioFifo& getFifo() const noexcept { return fifo; }

protected:
    /** Sink thread: a block of the selected channels; shorter than blockSize only when draining. */
    virtual void processBlock(juce::AudioBuffer<float>& block) = 0;
    /** Audio thread: a pushed block did not fit and was dropped. Must not lock or allocate. */
    virtual void handleOverflow() = 0;

    void run() override;

    /** Cleared by prepare; the subclass's own meaning. */
    std::atomic<bool> subclassFlag { false };

private:
    // The frame count before which the FIFO's frames are dropped and the channel count of the
    // frames after it, in one word so that the sink thread reads both at once.
    static uint64_t packLayout(uint64_t boundary, int numChannels) noexcept
    {
        return (boundary << 8) | (uint64_t) numChannels;
    }
    bool takeBlock(bool partialAllowed);

    const int blockSize;
    const int priority;
    AudioFifo fifo;
    juce::AudioBuffer<float> block;

    realtime::ObjectHandOff<ChannelSelection> selectionHandOff;
    std::atomic<int> selectedCount { 0 };
    std::atomic<bool> resetRequested { false };
    std::atomic<uint64_t> layout { 0 };

    ChannelSelection* selection; // audio side's own
    uint64_t framesWritten = 0;  // audio side's own
    uint64_t framesRead = 0;     // sink thread's own

    JUCE_DECLARE_NON_COPYABLE(BufferingAudioSinkThread)
};
} // namespace rec

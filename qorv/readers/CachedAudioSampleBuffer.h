#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace qorv
{
class PositionableResamplingAudioSource;

/** A multichannel sample store: filled from a reader, read out as float audio. */
class IBuffer
{
public:
    struct ReadRequest
    {
        int64_t readerStart = 0; // first sample to read from the reader
        bool useLeft = true;
        bool useRight = true;
        int64_t bufferStart = 0; // first sample written in this buffer
        int64_t numSamples = 0;
    };

    struct CopyRequest
    {
        int64_t sourceChannel = 0;
        int64_t sourceStart = 0;
        int64_t destinationChannel = 0;
        int64_t destinationStart = 0;
        int64_t numSamples = 0;
    };

    virtual int getNumChannels() const = 0;
    virtual int64_t getNumSamples() const = 0;
    /** Fills part of the buffer from a reader; returns the reader's success. */
    virtual bool readFromReader(juce::AudioFormatReader& reader, const ReadRequest& request) = 0;
    /** Copies part of one channel out as floats. */
    virtual void copyToBuffer(const CopyRequest& request, juce::AudioBuffer<float>& destination) const = 0;

protected:
    ~IBuffer() = default;
};

/** Storage of numChannels rows of samples, each row a multiple of 32 bytes and 32-byte aligned,
    taken from the memory pool when asked (poolSlot >= 0) or from qdp::allocate. Sized once. */
template <typename T>
class AudioBuffer : public IBuffer
{
public:
    static constexpr int maxChannels = 32;

    /** Owning: an empty buffer (0 channels, 0 samples) when no storage could be found. */
    AudioBuffer(int numChannels, int64_t numSamples, int poolSlot);
    /** Refers to external channels; owns nothing. */
    AudioBuffer(T* const* channelPointers, int numChannels, int64_t numSamples);
    virtual ~AudioBuffer();

    int getNumChannels() const override { return (int) numChannels; }
    int64_t getNumSamples() const override { return (int64_t) numSamples; }
    uint64_t getChannelStride() const noexcept { return channelStride; }
    uint64_t getTotalBytes() const noexcept { return totalBytes; }
    int getPoolSlot() const noexcept { return poolSlot; }
    T* getChannel(int index) const noexcept
    {
        return juce::isPositiveAndBelow(index, maxChannels) ? channels[index] : nullptr;
    }

protected:
    uint64_t numChannels = 0;
    uint64_t numSamples = 0;
    uint64_t channelStride = 0; // bytes
    uint64_t totalBytes = 0;
    void* data = nullptr;
    T* channels[maxChannels] = {};
    int poolSlot = -1;
    bool ownsData = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioBuffer)
};

/** The 16-bit store of whole media files held in memory. One thread fills a region while others
    read regions filled before; the owner publishes how far it is filled. */
class CachedAudioSampleBuffer : public AudioBuffer<short>
{
public:
    CachedAudioSampleBuffer(int numChannels, int64_t numSamples, int poolSlot = -1)
        : AudioBuffer<short>(numChannels, numSamples, poolSlot)
    {
    }

    bool readFromReader(juce::AudioFormatReader& reader, const ReadRequest& request) override;
    void copyToBuffer(const CopyRequest& request, juce::AudioBuffer<float>& destination) const override;

    /** Channel sourceChannel [sourceStart, +numSamples) as value / 32768 into destination. */
    void copyChannelToBuffer(int destinationChannel, int destinationStart, juce::AudioBuffer<float>& destination,
                             int sourceChannel, int64_t sourceStart, int numSamples) const;
    /** The same into a raw float row. */
    void copyChannelToPointer(float* destination, int sourceChannel, int64_t sourceStart, int numSamples) const;

    /** Positions the source at sourcePosition and renders numSamples of it into [bufferStart,
        +numSamples). For one-off renders: consecutive blocks of one stream must be rendered without
        positioning again, since JUCE's resampler replays the input it buffered ahead after a seek. */
    void fillFromSource(PositionableResamplingAudioSource& source, int64_t bufferStart, int numSamples,
                        int64_t sourcePosition);
    /** Converts channels 0 and 1 of a float buffer from sourceStart into [bufferStart, +numSamples). */
    void fillFromBuffer(const juce::AudioBuffer<float>& source, int64_t bufferStart, int numSamples, int sourceStart);

    /** The inline float to 16-bit rule: above 1 -> 32767, [0,1] -> x*32767, below -1 -> -32768,
        [-1,0) -> x*32768, truncated toward zero. */
    static short toInt16(float value) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CachedAudioSampleBuffer)
};
} // namespace qorv

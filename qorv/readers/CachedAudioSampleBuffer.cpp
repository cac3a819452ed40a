/*
 * Stores audio as rows of 16-bit samples and converts between them and float audio. The
 * constructor takes one block, from the memory pool or from qdp::allocate, and cuts it into
 * aligned rows; the destructor returns it to where it came from. Rows are filled through
 * readFromReader, fillFromSource or fillFromBuffer and read through the copy methods. Nothing here
 * locks or records which samples are filled, so callers must keep reads away from a region being
 * written.
 */
#include "qorv/readers/CachedAudioSampleBuffer.h"

#include "dsp/qdp/VectorOps.h"
#include "qorv/readers/CachedMemoryPool.h"
#include "qorv/sources/PositionableResamplingAudioSource.h"

namespace qorv
{
template <typename T>
AudioBuffer<T>::AudioBuffer(int channelCount, int64_t sampleCount, int slot)
{
    // Unusable sizes leave the buffer empty, with the member defaults and no storage.
    if (channelCount <= 0 || channelCount > maxChannels || sampleCount <= 0)
        return;

    const uint64_t rowBytes = (uint64_t) sampleCount * sizeof(T);
    // Rounds each row up to a multiple of 32 bytes so that the next row starts aligned: 1001
    // shorts take 2002 bytes and get a stride of 2016.
    const uint64_t stride = (rowBytes + 31) / 32 * 32;
    const uint64_t total = stride * (uint64_t) channelCount;

    void* storage = nullptr;
    if (slot >= 0)
        if (auto* pool = CachedMemoryPool::getInstance())
            storage = pool->allocate(total);
    if (storage == nullptr)
    {
        // The pool may have nothing to lend. Setting the slot to -1 records that the storage came
        // from qdp::allocate, so the destructor frees it the matching way.
        slot = -1;
        storage = qdp::allocate(total);
    }
    if (storage == nullptr)
        return; // empty: the owner compares the sample count with what it asked for

    data = storage;
    ownsData = true;
    poolSlot = slot;
    numChannels = (uint64_t) channelCount;
    numSamples = (uint64_t) sampleCount;
    channelStride = stride;
    totalBytes = total;
    for (int i = 0; i < channelCount; ++i)
        channels[i] = reinterpret_cast<T*>(static_cast<char*>(data) + (uint64_t) i * stride);
}

template <typename T>
AudioBuffer<T>::AudioBuffer(T* const* channelPointers, int channelCount, int64_t sampleCount)
{
    // Only the row pointers are copied, so the caller must keep the rows alive. Stride and total
    // bytes stay 0 for such a buffer.
    channelCount = juce::jlimit(0, maxChannels, channelCount);
    numChannels = (uint64_t) channelCount;
    numSamples = (uint64_t) juce::jmax<int64_t>(0, sampleCount);
    for (int i = 0; i < channelCount; ++i)
        channels[i] = channelPointers[i];
}

template <typename T>
AudioBuffer<T>::~AudioBuffer()
{
    if (!ownsData)
        return;
    if (poolSlot >= 0)
    {
        // The storage belongs to a pool block, so without a pool nothing is freed here.
        if (auto* pool = CachedMemoryPool::getInstance())
            pool->release(data);
    }
    else
    {
        qdp::free(data);
    }
}

// The member templates are defined in this source file, so a sample type used elsewhere needs its
// own instantiation here.
template class AudioBuffer<short>;

short CachedAudioSampleBuffer::toInt16(float v) noexcept
{
    if (v > 1.0f)
        return 32767;
    // The two signs scale differently so that each reaches its own limit: 0.5 gives 16383 and -0.5
    // gives -16384.
    if (v >= 0.0f)
        return (short) (v * 32767.0f);
    if (v < -1.0f)
        return -32768;
    return (short) (v * 32768.0f);
}

bool CachedAudioSampleBuffer::readFromReader(juce::AudioFormatReader& reader, const ReadRequest& request)
{
    const int64_t n = request.numSamples;
    if (n <= 0)
        return true;
    // The region must fit the rows, and the count must fit the int that the reader takes.
    if (numChannels == 0 || request.bufferStart < 0 || request.bufferStart + n > (int64_t) numSamples
        || n > std::numeric_limits<int>::max())
        return false;

    const bool stereoReader = reader.numChannels >= 2;
    // Equal flags, both set or both clear, mean stereo. A single flag picks one side to be stored
    // in every row written here.
    const bool both = request.useLeft == request.useRight;
    auto* first = qdp::allocate<int32_t>((uint64_t) n);
    auto* second = qdp::allocate<int32_t>((uint64_t) n);
    if (first == nullptr || second == nullptr)
    {
        qdp::free(first);
        qdp::free(second);
        return false;
    }

    int* dest[2] = { first, second };
    int32_t* toChannel0 = first;
    int32_t* toChannel1 = nullptr;
    if (both)
        toChannel1 = (stereoReader && numChannels >= 2) ? second : nullptr;
    else if (request.useRight && stereoReader)
        toChannel0 = second;

    // The conversion below runs even when this read fails. CachedAudioReader does not count such a
    // chunk as loaded, and a retry writes over it.
    const bool ok = reader.read(dest, 2, request.readerStart, (int) n, true);

    auto convert = [&](short* out, const int32_t* in) {
        // JUCE readers of floating-point data put float bits in the int rows; the others deliver
        // integers scaled to the full 32 bits.
        if (reader.usesFloatingPointData)
            qdp::convertFloatToInt16(out, reinterpret_cast<const float*>(in), (uint64_t) n);
        else
            qdp::convertInt32ToInt16(out, in, (uint64_t) n);
    };
    convert(channels[0] + request.bufferStart, toChannel0);
    if (toChannel1 != nullptr)
        convert(channels[1] + request.bufferStart, toChannel1);
    else if (numChannels >= 2)
        qdp::copy<short>(channels[1] + request.bufferStart, channels[0] + request.bufferStart, (uint64_t) n);

    qdp::free(first);
    qdp::free(second);
    return ok;
}

void CachedAudioSampleBuffer::copyToBuffer(const CopyRequest& r, juce::AudioBuffer<float>& destination) const
{
    copyChannelToBuffer((int) r.destinationChannel, (int) r.destinationStart, destination, (int) r.sourceChannel,
                        r.sourceStart, (int) r.numSamples);
}

void CachedAudioSampleBuffer::copyChannelToBuffer(int destinationChannel, int destinationStart,
                                                  juce::AudioBuffer<float>& destination, int sourceChannel,
                                                  int64_t sourceStart, int count) const
{
    if (count <= 0)
        return;
    // getWritePointer also drops JUCE's cleared flag, so a later clear() of the destination is not
    // skipped.
    copyChannelToPointer(destination.getWritePointer(destinationChannel, destinationStart), sourceChannel, sourceStart,
                         count);
}

void CachedAudioSampleBuffer::copyChannelToPointer(float* destination, int sourceChannel, int64_t sourceStart,
                                                   int count) const
{
    // A channel out of range leaves the destination untouched. sourceStart and count are not
    // checked, so the caller must stay within the stored samples.
    if (count > 0 && destination != nullptr && juce::isPositiveAndBelow(sourceChannel, (int) numChannels))
        qdp::convertInt16ToFloat(destination, channels[sourceChannel] + sourceStart, (uint64_t) count);
}

void CachedAudioSampleBuffer::fillFromSource(PositionableResamplingAudioSource& source, int64_t bufferStart, int count,
                                             int64_t sourcePosition)
{
    if (count <= 0 || numChannels == 0)
        return;
    juce::AudioBuffer<float> block(numChannels >= 2 ? 2 : 1, count);
    block.clear();
    // The position must be set before the block is pulled, as getNextAudioBlock carries on from
    // wherever the source stands.
    source.setNextReadPosition(sourcePosition);
    juce::AudioSourceChannelInfo info(&block, 0, count);
    source.getNextAudioBlock(info);
    fillFromBuffer(block, bufferStart, count, 0);
}

void CachedAudioSampleBuffer::fillFromBuffer(const juce::AudioBuffer<float>& source, int64_t bufferStart, int count,
                                             int sourceStart)
{
    if (numChannels == 0 || count <= 0)
        return;
    // Rows without a matching source channel keep their contents: a mono source fills channel 0
    // only.
    const int chans = juce::jmin(2, (int) numChannels, source.getNumChannels());
    for (int c = 0; c < chans; ++c)
    {
        const float* in = source.getReadPointer(c, sourceStart);
        short* out = channels[c] + bufferStart;
        for (int i = 0; i < count; ++i)
            out[i] = toInt16(in[i]);
    }
}
} // namespace qorv

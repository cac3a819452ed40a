/*
 * Serves float reads from whole blocks of a source reader, held in a fixed pool of buffers so that
 * repeated reads of an area can skip the source. readSamples splits a request at block borders; a
 * block without a buffer goes through acquireBlock, which takes a free buffer or the least
 * recently used one, and is then filled from the source. Even a read of cached audio changes the
 * order of use, so it is not a plain lookup.
 */
#include "qorv/readers/SparseAudioFormatReader.h"

#include "qorv/readers/ReaderSupport.h"

#include <algorithm>

namespace qorv
{
namespace
{
// std heaps are max-heaps; this order puts the least recently used slot on top.
auto laterUse = [](const auto* a, const auto* b) { return a->lastUse > b->lastUse; };
} // namespace

juce::int64 SparseAudioFormatReader::blockSizeForGranularity(int g)
{
    if (g <= 0)
        return defaultBlockSize;
    // Rounds the default down to a multiple of g, so a block border never splits a granule: a
    // default of 1000 with g = 300 would give 3 * 300 = 900. A g above the default makes the
    // quotient 0, raised to 1, hence blocks of g samples.
    return (juce::int64) g * juce::jmax(1, defaultBlockSize / g);
}

SparseAudioFormatReader::BlockCache::BlockCache(int channels, juce::int64 length, juce::int64 size, int maximum)
    : numChannels(channels), lengthInSamples(length), blockSize(size), maxBlocks(maximum)
{
    // Rounded up so a partial last block gets a slot: 10 samples in blocks of 4 give 13 / 4 = 3
    // slots, 0 samples give none. The size must not change later, as lruHeap points into this
    // vector.
    slots.resize((size_t) ((length + size - 1) / size));
    for (int i = 0; i < maximum; ++i)
        freeBuffers.push_back(new juce::AudioBuffer<float>(juce::jmax(1, channels), (int) size));
    lruHeap.reserve((size_t) maximum);
}

SparseAudioFormatReader::BlockCache::~BlockCache()
{
    // A buffer belongs either to a slot or to freeBuffers, never to both, so each is deleted once.
    for (auto& s : slots)
        delete s.buffer;
    for (auto* b : freeBuffers)
        delete b;
}

// Changes the key that orders lruHeap, so a slot already in the heap needs the heap rebuilt
// afterwards.
void SparseAudioFormatReader::BlockCache::touch(Slot& slot) { slot.lastUse = ++useCounter; }

juce::AudioBuffer<float>* SparseAudioFormatReader::BlockCache::acquireBlock(juce::int64 position,
                                                                            juce::int64& blockStart)
{
    auto& slot = slots[(size_t) (position / blockSize)];
    if (freeBuffers.empty())
    {
        std::pop_heap(lruHeap.begin(), lruHeap.end(), laterUse);
        Slot* oldest = lruHeap.back();
        lruHeap.pop_back();
        // The null left in the old slot marks its block as not cached, so its next read goes to
        // the source.
        slot.buffer = oldest->buffer;
        oldest->buffer = nullptr;
    }
    else
    {
        slot.buffer = freeBuffers.back();
        freeBuffers.pop_back();
    }
    blockStart = position - position % blockSize;
    touch(slot);
    lruHeap.push_back(&slot);
    std::push_heap(lruHeap.begin(), lruHeap.end(), laterUse);
    ++blocksInUse;
    return slot.buffer;
}

void SparseAudioFormatReader::BlockCache::discardBlock(juce::int64 position)
{
    auto& slot = slots[(size_t) (position / blockSize)];
    if (slot.buffer == nullptr)
        return;
    lruHeap.erase(std::remove(lruHeap.begin(), lruHeap.end(), &slot), lruHeap.end());
    std::make_heap(lruHeap.begin(), lruHeap.end(), laterUse);
    freeBuffers.push_back(slot.buffer);
    slot.buffer = nullptr;
}

SparseAudioFormatReader::SparseAudioFormatReader(juce::AudioFormatReader* sourceReader, bool deleteIt)
    : AudioFormatReaderDecorator<juce::AudioFormatReader>(sourceReader, deleteIt)
{
    usesFloatingPointData = true;
    bitsPerSample = 32;
    const auto size = blockSizeForGranularity(getReadGranularity(sourceReader));
    cache =
        std::make_unique<BlockCache>((int) numChannels, juce::jmax<juce::int64>(0, lengthInSamples), size, maxBlocks);
}

SparseAudioFormatReader::~SparseAudioFormatReader() = default;

juce::int64 SparseAudioFormatReader::getBlockSize() const noexcept { return cache->blockSize; }

bool SparseAudioFormatReader::isBlockCached(juce::int64 blockIndex) const noexcept
{
    return juce::isPositiveAndBelow(blockIndex, (juce::int64) cache->slots.size())
           && cache->slots[(size_t) blockIndex].buffer != nullptr;
}

bool SparseAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels, int offset, juce::int64 start,
                                          int numSamples)
{
    auto& c = *cache;
    int done = 0;
    bool ok = true;
    if (start < 0 && numSamples > 0)
    {
        // The part before sample 0 is silence: 10 samples from -3 give 3 zeros, then 7 samples
        // from 0.
        const int z = (int) juce::jmin<juce::int64>(numSamples, -start);
        clearChannels(destChannels, numDestChannels, offset, z);
        done = z;
        numSamples -= z;
        start = 0;
    }

    while (numSamples > 0 && start < c.lengthInSamples)
    {
        auto& slot = c.slots[(size_t) (start / c.blockSize)];
        juce::int64 blockStart = start - start % c.blockSize;
        juce::AudioBuffer<float>* buffer = slot.buffer;
        if (buffer != nullptr)
        {
            c.touch(slot);
            std::make_heap(c.lruHeap.begin(), c.lruHeap.end(), laterUse);
        }
        else
        {
            buffer = c.acquireBlock(start, blockStart);
            ++sourceReads;
            if (source == nullptr || !source->read(buffer, 0, (int) c.blockSize, blockStart, true, true))
            {
                // A failed block is not kept: the next read tries the source again.
                c.discardBlock(start);
                // Silences only the part inside this block; later blocks are still tried. In
                // blocks of 4, a read at 6 has blockStart 4 and clears at most 4 - 2 = 2 samples.
                const int n = (int) juce::jmin<juce::int64>(numSamples, c.blockSize - (start - blockStart));
                clearChannels(destChannels, numDestChannels, offset + done, n);
                ok = false;
                done += n;
                start += n;
                numSamples -= n;
                continue;
            }
        }

        const int o = (int) (start - blockStart);
        const int n = juce::jmin(numSamples, buffer->getNumSamples() - o);
        for (int i = 0; i < numDestChannels; ++i)
            if (destChannels[i] != nullptr)
            {
                auto* out = reinterpret_cast<float*>(destChannels[i]) + offset + done;
                if (i < buffer->getNumChannels() && i < (int) numChannels)
                    juce::FloatVectorOperations::copy(out, buffer->getReadPointer(i, o), n);
                else
                    juce::FloatVectorOperations::clear(out, n);
            }
        done += n;
        start += n;
        numSamples -= n;
    }

    // What remains here lies past the end of the audio; it is silence and does not count as a
    // failure.
    clearChannels(destChannels, numDestChannels, offset + done, numSamples);
    return ok;
}
} // namespace qorv

#pragma once

#include "qorv/readers/AudioFormatReaderDecorator.h"

#include <memory>
#include <vector>

namespace qorv
{
/** Reads its source in whole blocks and keeps the last 64 used blocks in memory (least recently
    used dropped first). No lock of its own: used behind an asynchronous reader's read lock. */
class SparseAudioFormatReader : public AudioFormatReaderDecorator<juce::AudioFormatReader>
{
public:
    static constexpr int defaultBlockSize = 32768;
    static constexpr int maxBlocks = 64;

    /** blockSize for a source read granularity g: g x max(1, 32768 / g), or 32768 for g = 0. */
    static juce::int64 blockSizeForGranularity(int granularity);

    SparseAudioFormatReader(juce::AudioFormatReader* source, bool deleteSource);
    ~SparseAudioFormatReader() override;

    /** Positions outside the source read as zeros. False only when a block the read needed could
        not be read from the source (that block is not kept). */
    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    juce::int64 getBlockSize() const noexcept;
    /** Reads of the source since construction (one per missed block). */
    int getNumSourceReads() const noexcept { return sourceReads; }
    bool isBlockCached(juce::int64 blockIndex) const noexcept;

private:
    class BlockCache
    {
    public:
        struct Slot
        {
            juce::int64 lastUse = 0;
            juce::AudioBuffer<float>* buffer = nullptr;
        };

        BlockCache(int numChannels, juce::int64 lengthInSamples, juce::int64 blockSize, int maxBlocks);
        ~BlockCache();

        /** Gives the block containing position a buffer (evicting the least recently used). */
        juce::AudioBuffer<float>* acquireBlock(juce::int64 position, juce::int64& blockStart);
        /** Takes the buffer back from the block of position (after a failed fill). */
        void discardBlock(juce::int64 position);
        void touch(Slot& slot);

        int numChannels;
        juce::int64 lengthInSamples;
        juce::int64 blockSize;
        juce::int64 useCounter = 0;
        juce::int64 maxBlocks;
        std::vector<Slot> slots;
        std::vector<juce::AudioBuffer<float>*> freeBuffers;
        std::vector<Slot*> lruHeap; // min-heap on lastUse
        int blocksInUse = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BlockCache)
    };

    std::unique_ptr<BlockCache> cache;
    int sourceReads = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SparseAudioFormatReader)
};
} // namespace qorv

#pragma once

#include "qorv/readers/Cachable.h"
#include "qorv/readers/CachedAudioSampleBuffer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace qorv
{
/** Holds a whole media file in memory as 16-bit samples, copied in the background chunk by chunk.
    Safe to read from several threads at once: reads touch only the part below loadedSamples. */
class CachedAudioReader : public juce::AudioFormatReader, public Cachable
{
public:
    static constexpr int chunkSize = 65536; // samples per loading step

    /** Takes ownership of source. poolSlot >= 0 takes storage from the memory pool, -1 allocates.
        Without storage the reader stays empty (length 0) and does not load. */
    /** Who runs the loading steps: the shared loading thread, or the owner through loadNextChunk. */
    enum class Loading
    {
        sharedThread,
        byOwner
    };

    CachedAudioReader(juce::AudioFormatReader* source, int poolSlot, Loading loading = Loading::sharedThread);
    ~CachedAudioReader() override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    bool loadNextChunk() override;

    bool isRangeLoaded(juce::int64 start, juce::int64 numSamples) const;
    juce::int64 getAvailableSamples(juce::int64 start, juce::int64 numSamples) const;
    double getLoadedFraction() const;
    juce::int64 getLoadedSamples() const noexcept { return loadedSamples.load(); }
    bool isFullyLoaded() const noexcept { return lengthInSamples > 0 && loadedSamples.load() >= lengthInSamples; }
    /** True when loading stopped because the source kept failing. */
    bool hasLoadingFailed() const noexcept { return loadingFailed.load(); }
    /** Any thread: false once loading has finished or failed and the source has been let go. */
    bool hasSource() const noexcept { return source.load() != nullptr; }

private:
    static constexpr int maxFailedAttempts = 3;

    void releaseSource();

    // Owned; the loading thread lets it go while other threads ask hasSource.
    std::atomic<juce::AudioFormatReader*> source { nullptr };
    CachedAudioSampleBuffer cache;
    std::atomic<juce::int64> loadedSamples { 0 };
    std::atomic<bool> loadingFailed { false };
    int failedAttempts = 0; // loading thread only
    bool registered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CachedAudioReader)
};
} // namespace qorv

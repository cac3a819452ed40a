#pragma once

#include "qorv/readers/AsynchronousAudioFormatReader.h"
#include "qorv/readers/AudioFormatReaderDecorator.h"

#include <atomic>
#include <cstdint>

namespace qorv
{
/** The engine's reader of one media item: reads through an owned asynchronous reader (with a
    sparse block cache in front of the source when asked) and carries a use count for the
    reader registry. */
class ExtendedAudioFormatReader : public AudioFormatReaderDecorator<AsynchronousAudioFormatReader>
{
public:
    /** source: the media's reader; ownsSource: delete it with this reader; inMemory: the media is
        held in memory; sparse: put a sparse block cache (owning the source) in front of it. */
    ExtendedAudioFormatReader(juce::AudioFormatReader* source, bool ownsSource, bool inMemory, bool sparse);
    ~ExtendedAudioFormatReader() override;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    /** (start, length) as fractions of the media; complete once everything is in memory. */
    virtual juce::Range<double> getLoadingState(bool& complete) const;
    virtual juce::Range<juce::int64> getAvailableRange() const;
    /** Samples held in memory (0 for plain readers). */
    virtual juce::int64 getCache() const;

    bool isInMemory() const noexcept { return inMemory; }
    juce::AudioFormatReader* getOriginalSource() const noexcept { return originalSource; }
    AsynchronousAudioFormatReader* getAsynchronousReader() const noexcept { return source; }

    /** Use count of the reader registry; 1 at construction. */
    int32_t getUseCount() const noexcept { return useCount.load(); }
    int32_t incrementUseCount() noexcept { return ++useCount; }
    int32_t decrementUseCount() noexcept { return --useCount; }

private:
    bool inMemory;
    std::atomic<int32_t> useCount { 1 };
    juce::AudioFormatReader* originalSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ExtendedAudioFormatReader)
};

/** The extended reader of media streamed from a file (not in memory). */
class ExtendedStreamedAudioFormatReader : public ExtendedAudioFormatReader
{
public:
    ExtendedStreamedAudioFormatReader(juce::AudioFormatReader* source, bool ownsSource, bool sparse)
        : ExtendedAudioFormatReader(source, ownsSource, false, sparse)
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ExtendedStreamedAudioFormatReader)
};

/** The extended reader of silent media: always complete, no cache. */
class ExtendedSilentAudioFormatReader : public ExtendedAudioFormatReader
{
public:
    ExtendedSilentAudioFormatReader(juce::AudioFormatReader* source, bool ownsSource)
        : ExtendedAudioFormatReader(source, ownsSource, true, false)
    {
    }

    juce::Range<double> getLoadingState(bool& complete) const override
    {
        complete = true;
        return { 0.0, 1.0 };
    }
    juce::int64 getCache() const override { return 0; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ExtendedSilentAudioFormatReader)
};
} // namespace qorv

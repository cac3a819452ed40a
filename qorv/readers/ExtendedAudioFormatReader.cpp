/*
 * Puts an asynchronous reader around a source, with a sparse reader between them on request, and
 * passes reads straight to it. The loading queries look for a cached reader behind the
 * asynchronous one: if there is one they report its progress, otherwise they treat the whole file
 * as available.
 */
#include "qorv/readers/ExtendedAudioFormatReader.h"

#include "qorv/readers/CachedAudioReader.h"
#include "qorv/readers/SparseAudioFormatReader.h"

namespace qorv
{
namespace
{
AsynchronousAudioFormatReader* makeAsynchronousReader(juce::AudioFormatReader* source, bool ownsSource, bool sparse)
{
    if (sparse)
        return new AsynchronousAudioFormatReader(new SparseAudioFormatReader(source, ownsSource), true);
    return new AsynchronousAudioFormatReader(source, ownsSource);
}
} // namespace

ExtendedAudioFormatReader::ExtendedAudioFormatReader(juce::AudioFormatReader* src, bool ownsSource, bool memory,
                                                     bool sparse)
    : AudioFormatReaderDecorator<AsynchronousAudioFormatReader>(makeAsynchronousReader(src, ownsSource, sparse), true),
      inMemory(memory), originalSource(src)
{
}

ExtendedAudioFormatReader::~ExtendedAudioFormatReader() = default;

bool ExtendedAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels, int offset,
                                            juce::int64 start, int numSamples)
{
    return source->readSamples(destChannels, numDestChannels, offset, start, numSamples);
}

juce::Range<double> ExtendedAudioFormatReader::getLoadingState(bool& complete) const
{
    if (auto* cached = source->getCachedReader())
    {
        complete = cached->isFullyLoaded();
        // After one step of a 100000-sample file this is 0 to 0.65536, and complete is false.
        return { 0.0, cached->getLoadedFraction() };
    }
    complete = true;
    return { 0.0, 1.0 };
}

juce::Range<juce::int64> ExtendedAudioFormatReader::getAvailableRange() const
{
    if (auto* cached = source->getCachedReader())
        return { 0, cached->getLoadedSamples() };
    return { 0, lengthInSamples };
}

juce::int64 ExtendedAudioFormatReader::getCache() const
{
    if (auto* cached = source->getCachedReader())
        return cached->getLoadedSamples();
    // Without a cache this is 0, although getAvailableRange then gives the full length.
    return 0;
}
} // namespace qorv

/*
 * Copies a source reader into a 16-bit cache step by step and serves float reads from the part
 * already copied. loadNextChunk writes a chunk and then raises loadedSamples; that counter alone
 * separates the writer from the readers, which load it before touching the cache. When loading
 * completes or keeps failing, the source is let go and the cached samples stay readable.
 */
#include "qorv/readers/CachedAudioReader.h"

#include "dsp/qdp/VectorOps.h"
#include "qorv/readers/SharedCachableLoadingThread.h"

namespace qorv
{
CachedAudioReader::CachedAudioReader(juce::AudioFormatReader* sourceReader, int poolSlot, Loading loading)
    : juce::AudioFormatReader(nullptr, "Cached"), source(sourceReader),
      cache(sourceReader != nullptr ? (int) sourceReader->numChannels : 0,
            sourceReader != nullptr ? sourceReader->lengthInSamples : 0, poolSlot)
{
    bitsPerSample = 32;
    usesFloatingPointData = true;
    // A cache that found no storage reports 0 samples, which the last test catches. registered
    // then stays false, so the destructor takes no bytes off the count.
    if (sourceReader == nullptr || sourceReader->lengthInSamples <= 0
        || cache.getNumSamples() < sourceReader->lengthInSamples)
    {
        lengthInSamples = 0;
        numChannels = 0;
        return;
    }
    numChannels = sourceReader->numChannels;
    lengthInSamples = sourceReader->lengthInSamples;
    sampleRate = sourceReader->sampleRate;
    metadataValues = sourceReader->metadataValues;
    addCachedBytes((double) numChannels * (double) lengthInSamples * 2.0);
    registered = true;
    // Has to come last: once added, the loading thread may call loadNextChunk, which needs the
    // length set above.
    if (loading == Loading::sharedThread)
        SharedCachableLoadingThread::add(this);
}

CachedAudioReader::~CachedAudioReader()
{
    if (registered)
    {
        // Comes before the source and the cache are destroyed, since a loading step uses both.
        SharedCachableLoadingThread::remove(this);
        addCachedBytes(-(double) numChannels * (double) lengthInSamples * 2.0);
    }
    releaseSource();
}

// The pointer becomes null before the delete, so a second call deletes null and does nothing.
void CachedAudioReader::releaseSource() { delete source.exchange(nullptr); }

bool CachedAudioReader::loadNextChunk()
{
    const auto loaded = loadedSamples.load();
    const auto remaining = lengthInSamples - loaded;
    // The source is let go on the call after the last chunk. For 100000 samples the steps copy
    // 65536 and 34464, and the third call releases it and returns false.
    if (remaining <= 0 || loadingFailed.load())
    {
        releaseSource();
        return false;
    }
    const auto n = juce::jmin<juce::int64>(remaining, chunkSize);
    IBuffer::ReadRequest request { loaded, true, true, loaded, n };
    if (!cache.readFromReader(*source.load(), request))
    {
        // A failed chunk is not counted as loaded: retry a few times, then stop loading.
        if (++failedAttempts >= maxFailedAttempts)
        {
            loadingFailed = true;
            releaseSource();
            return false;
        }
        return true;
    }
    // Only failures in a row count towards the limit.
    failedAttempts = 0;
    loadedSamples = loaded + n; // published after the chunk below it has been written
    return true;
}

bool CachedAudioReader::readSamples(int* const* destChannels, int numDestChannels, int offset, juce::int64 start, int n)
{
    const auto loaded = loadedSamples.load();
    // The int rows carry float bits, as usesFloatingPointData announces.
    float* dest[32] = {};
    const int chans = juce::jmin(numDestChannels, 32);
    for (int i = 0; i < chans; ++i)
        dest[i] = destChannels[i] != nullptr ? reinterpret_cast<float*>(destChannels[i]) + offset : nullptr;

    auto clear = [&](int from, int count) {
        if (count > 0)
            for (int i = 0; i < chans; ++i)
                if (dest[i] != nullptr)
                    qdp::zero<float>(dest[i] + from, (uint64_t) count);
    };

    if (loaded < start)
    {
        clear(0, n);
        return false;
    }

    int front = 0;
    if (start < 0)
    {
        // Positions before the file are silence: for start -50 and n 200, 50 zeros are written and
        // 150 samples are then read from 0.
        front = (int) juce::jmin<juce::int64>(-start, n);
        clear(0, front);
        n -= front;
        start = 0;
    }

    // k is the part of the request already loaded; the rest is zeroed, so unloaded cache memory is
    // never read.
    const int k = (int) juce::jmax<juce::int64>(0, juce::jmin<juce::int64>(loaded - start, n));
    clear(front + k, n - k);
    if (k > 0)
        for (int i = 0; i < chans; ++i)
            if (dest[i] != nullptr)
            {
                if (i < cache.getNumChannels())
                    cache.copyChannelToPointer(dest[i] + front, i, start, k);
                else
                    qdp::zero<float>(dest[i] + front, (uint64_t) k);
            }

    if (k <= 0)
        return false;
    if (k == n)
        return true;
    // A short read succeeds only if it reached the end of the file. With 100000 samples all
    // loaded, 200 from 99900 give 100 samples, 100 zeros and true.
    return start + k >= lengthInSamples;
}

bool CachedAudioReader::isRangeLoaded(juce::int64 start, juce::int64 numSamples) const
{
    const auto loaded = loadedSamples.load();
    auto n = numSamples;
    // The part past the end of the file needs no loading, so only the samples up to the end are
    // asked for.
    if (start + numSamples >= lengthInSamples)
        n = lengthInSamples - start;
    if (loaded < start)
        return false;
    return juce::jmin(n, loaded - start) >= n;
}

juce::int64 CachedAudioReader::getAvailableSamples(juce::int64 start, juce::int64 numSamples) const
{
    // Negative when start lies beyond the loaded part: 1000 loaded and start 1500 give -500.
    return juce::jmin(numSamples, loadedSamples.load() - start);
}

double CachedAudioReader::getLoadedFraction() const
{
    return lengthInSamples > 0 ? (double) loadedSamples.load() / (double) lengthInSamples : 0.0;
}
} // namespace qorv

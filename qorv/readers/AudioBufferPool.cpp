/*
 * Lends float buffers of one shape and takes them back for reuse. acquire moves a buffer from the
 * free list to the in-use list, making one when none is free, and release moves it back. Both
 * lists are kept in address order so that release can find a buffer by binary search, and one lock
 * guards them both.
 */
#include "qorv/readers/AudioBufferPool.h"

#include <algorithm>

namespace qorv
{
AudioBufferPool::AudioBufferPool(int channels, int samples, int count) : numChannels(channels), numSamples(samples)
{
    reserve(count);
}

AudioBufferPool::~AudioBufferPool() { clear(); }

void AudioBufferPool::insertSorted(std::vector<juce::AudioBuffer<float>*>& v, juce::AudioBuffer<float>* b)
{
    // std::less gives a total order over unrelated pointers, which the built-in < does not
    // promise.
    v.insert(std::lower_bound(v.begin(), v.end(), b, std::less<>()), b);
}

void AudioBufferPool::reserve(int count)
{
    const juce::ScopedLock sl(lock);
    buffersInUse.reserve((size_t) juce::jmax(0, count));
    freeBuffers.reserve((size_t) juce::jmax(0, count));
    // The target counts lent buffers too: with 3 lent and 2 free, reserve(8) makes 3. A count
    // already met makes none, and nothing is deleted.
    const int toMake = count - (int) (buffersInUse.size() + freeBuffers.size());
    for (int i = 0; i < toMake; ++i)
        insertSorted(freeBuffers, new juce::AudioBuffer<float>(numChannels, numSamples));
}

juce::AudioBuffer<float>* AudioBufferPool::acquire()
{
    juce::AudioBuffer<float>* b = nullptr;
    {
        const juce::ScopedLock sl(lock);
        if (!freeBuffers.empty())
        {
            b = freeBuffers.back();
            freeBuffers.pop_back();
        }
    }
    // A new buffer is allocated with the lock let go, so other threads need not wait for it.
    if (b == nullptr)
        b = new juce::AudioBuffer<float>(numChannels, numSamples);
    const juce::ScopedLock sl(lock);
    insertSorted(buffersInUse, b);
    return b;
}

void AudioBufferPool::release(juce::AudioBuffer<float>* buffer)
{
    if (buffer == nullptr)
        return;
    const juce::ScopedLock sl(lock);
    // lower_bound gives the first address not below the wanted one, so equality is checked too. A
    // buffer that is not lent, such as one released twice, is ignored.
    auto it = std::lower_bound(buffersInUse.begin(), buffersInUse.end(), buffer, std::less<>());
    if (it == buffersInUse.end() || *it != buffer)
        return;
    buffersInUse.erase(it);
    insertSorted(freeBuffers, buffer);
}

void AudioBufferPool::clear()
{
    const juce::ScopedLock sl(lock);
    for (auto* b : buffersInUse)
        delete b;
    for (auto* b : freeBuffers)
        delete b;
    buffersInUse.clear();
    freeBuffers.clear();
}

int AudioBufferPool::getNumFree() const
{
    const juce::ScopedLock sl(lock);
    return (int) freeBuffers.size();
}

int AudioBufferPool::getNumInUse() const
{
    const juce::ScopedLock sl(lock);
    return (int) buffersInUse.size();
}
} // namespace qorv

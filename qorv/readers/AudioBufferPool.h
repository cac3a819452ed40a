#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qorv
{
/** Float buffers of one fixed shape, kept for reuse. Owns every buffer it ever made. Any thread. */
class AudioBufferPool
{
public:
    AudioBufferPool(int numChannels, int numSamples, int count);
    ~AudioBufferPool();

    /** Makes buffers until count are held. */
    void reserve(int count);
    /** A free buffer (the highest address), or a new one when none is free. */
    juce::AudioBuffer<float>* acquire();
    void release(juce::AudioBuffer<float>* buffer);
    /** Deletes every buffer, lent or free. */
    void clear();

    int getNumFree() const;
    int getNumInUse() const;
    int getNumSamples() const noexcept { return numSamples; }

private:
    static void insertSorted(std::vector<juce::AudioBuffer<float>*>& v, juce::AudioBuffer<float>* b);

    int numChannels;
    int numSamples;
    std::vector<juce::AudioBuffer<float>*> buffersInUse; // sorted by address
    std::vector<juce::AudioBuffer<float>*> freeBuffers;  // sorted by address
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioBufferPool)
};
} // namespace qorv

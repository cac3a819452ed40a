#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace qorv
{
/** The per-band copies of a band-splitting processor's input. Allocated in prepare; on the audio
    thread a block is worked in parts no longer than the buffers, each part copied into every band
    and cleared in the block, for the filtered bands to be summed back in. */
class BandBuffers
{
public:
    BandBuffers() = default;

    /** numBands cleared buffers of channels x blockSize samples (at least one). Not while processing. */
    void allocate(int numBands, int channels, int blockSize)
    {
        bands.clear();
        for (int b = 0; b < numBands; ++b)
        {
            bands.push_back(std::make_unique<juce::AudioBuffer<float>>(channels, juce::jmax(1, blockSize)));
            bands.back()->clear();
        }
    }

    void release() { bands.clear(); }

    /** True when prepared with at least numBands buffers. */
    bool holds(int numBands) const { return static_cast<int>(bands.size()) >= numBands && numBands > 0; }

    juce::AudioBuffer<float>& operator[](int band) const { return *bands[static_cast<size_t>(band)]; }

    /** Calls work (start, n) for successive parts of an n-sample block, each no longer than the
        buffers (at least one call); each part counts as one block. */
    template <typename Work>
    void forEachPart(int n, Work&& work) const
    {
        const int capacity = bands.front()->getNumSamples();
        int start = 0;
        do
        {
            const int part = juce::jmin(capacity, n - start);
            work(start, part);
            start += part;
        } while (start < n);
    }

    /** Copies channels [0, channels) of buffer[start, start + n) into every band and clears them
        in buffer. */
    void spread(juce::AudioBuffer<float>& buffer, int channels, int start, int n)
    {
        for (int c = 0; c < channels; ++c)
        {
            if (n >= 1)
                for (auto& band : bands)
                    band->copyFrom(c, 0, buffer, c, start, n);
            if (!buffer.hasBeenCleared())
                buffer.clear(c, start, n);
        }
    }

private:
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> bands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BandBuffers)
};
} // namespace qorv

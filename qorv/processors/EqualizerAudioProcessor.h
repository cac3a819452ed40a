#pragma once

#include "dsp/qdp/IIRFilter.h"
#include "qorv/processors/BandBuffers.h"
#include "qorv/processors/EQAudioProcessorPreset.h"
#include "qorv/processors/QorvAudioProcessor.h"

#include <memory>
#include <vector>

namespace qorv
{
/** "Equalizer": applies a preset's band filters, in series on every channel, or for an isolator
    preset by splitting each channel into filtered bands that are scaled by their gains and summed,
    with one-block fades when a band's gain or kill changes. The preset is not owned. Everything
    but construction, setPreset and rebuildFilters runs on the audio thread (or while it is idle). */
class EqualizerAudioProcessor : public QorvAudioProcessor
{
public:
    EqualizerAudioProcessor(int numChannels, int numBands, EQAudioProcessorPreset* preset);
    ~EqualizerAudioProcessor() override;

    /** Any thread: the preset used from the next block on. The caller keeps it alive meanwhile. */
    void setPreset(EQAudioProcessorPreset* newPreset) noexcept { preset.store(newPreset, std::memory_order_release); }
    EQAudioProcessorPreset* getPreset() const noexcept { return preset.load(std::memory_order_acquire); }
    /** Any thread: the filters start afresh (memory cleared) at the next block, with the taps of
        the last descriptor each band was given. Nothing is reallocated. */
    void rebuildFilters() noexcept { rebuildRequested.store(true, std::memory_order_release); }

    /** Initialises the band's filters on every channel from a designed descriptor and ramps the
        band's mixing gain to gain over the next block. */
    void updateBand(const qdp::IIRFilterDesc& descriptor, int band, float gain);
    /** The first half of updateBand. */
    void applyDescriptor(const qdp::IIRFilterDesc& descriptor, int band);
    /** The second half of updateBand. */
    void setBandGain(int band, float gain);
    /** Bypasses every filter (they keep their memory). */
    void suspendFilters();

    float getBandGain(int band) const { return gains[static_cast<size_t>(band)]; }
    int getNumBands() const noexcept { return numBands; }

    /** Clears the filters and allocates one band buffer per band of blockSize samples. */
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    qdp::IIRFilter* filterAt(int band, int channel) const
    {
        return filters[static_cast<size_t>(band) + static_cast<size_t>(channel) * static_cast<size_t>(numBands)];
    }
    void freshenFilters();
    void processSplit(EQAudioProcessorPreset& p, juce::AudioBuffer<float>& buffer, int start, int n);

    std::atomic<EQAudioProcessorPreset*> preset;
    std::vector<qdp::IIRFilter*> filters; // band b of channel c at b + c * numBands
    const int numBands;
    std::vector<float> gains, previousGains;
    std::vector<char> gainChanged;
    std::vector<qdp::IIRFilterDesc> lastDescriptors; // what each band's filters were given
    std::vector<char> hasDescriptor;
    BandBuffers bandBuffers;
    std::atomic<bool> rebuildRequested { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EqualizerAudioProcessor)
};
} // namespace qorv

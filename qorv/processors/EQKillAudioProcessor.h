#pragma once

#include "dsp/qdp/IIRFilter.h"
#include "qorv/processors/BandBuffers.h"
#include "qorv/processors/EQAudioProcessorPreset.h"
#include "qorv/processors/QorvAudioProcessor.h"

#include <memory>
#include <vector>

namespace qorv
{
/** Kills of the isolator kind after a series equaliser: splits the signal with fixed filters
    (low-pass 250 Hz, band-pass 1.2 kHz, high-pass 4.8 kHz) and sums only the bands the preset does
    not report killed, fading a band over one block when its kill changes. The filters follow the
    rate given to prepareToPlay. The preset is not owned. */
class EQKillAudioProcessor : public QorvAudioProcessor
{
public:
    EQKillAudioProcessor(int numChannels, int numBands, EQAudioProcessorPreset* preset);
    ~EQKillAudioProcessor() override;

    /** Any thread: the preset used from the next block on. The caller keeps it alive meanwhile. */
    void setPreset(EQAudioProcessorPreset* newPreset) noexcept { preset.store(newPreset, std::memory_order_release); }
    /** Bypasses every filter (audio thread or idle). */
    void suspendFilters();
    /** The rate the fixed filters are designed for (Hz). */
    double getFilterSampleRate() const noexcept { return filterRate; }

    /** Designs the fixed filters for sampleRate, clears them and allocates the band buffers. */
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    qdp::IIRFilter* filterAt(int band, int channel) const
    {
        return filters[static_cast<size_t>(band) + static_cast<size_t>(channel) * static_cast<size_t>(numBands)];
    }
    void designFilters(double sampleRate);
    void processPart(EQAudioProcessorPreset& p, juce::AudioBuffer<float>& buffer, int start, int n);

    std::atomic<EQAudioProcessorPreset*> preset;
    std::vector<qdp::IIRFilter*> filters; // band b of channel c at b + c * numBands
    const int numBands;
    double filterRate = 0.0;
    BandBuffers bandBuffers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EQKillAudioProcessor)
};
} // namespace qorv

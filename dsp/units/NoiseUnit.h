#pragma once

#include "dsp/qdp/IIRFilter.h"
#include "dsp/qdp/IIRFilterDesc.h"
#include "dsp/qdp/NoiseGenerator.h"
#include "dsp/units/BusUnit.h"
#include "dsp/units/ChannelsBuffer.h"

#include <cstdint>
#include <vector>

namespace audio
{
/** Adds band-passed white noise to the signal: one uniform generator and one band-pass per
    channel; the input is scaled by the dry level (or silenced), the filtered noise added at
    filter gain times mix level. */
class NoiseUnit : public BusUnit
{
public:
    explicit NoiseUnit(int32_t numChannels);
    ~NoiseUnit() override;

    void setDryLevel(double level) { dryLevel = level; }
    double getDryLevel() const { return dryLevel; }
    /** Band-pass centre, Hz. */
    void setFilterFrequency(double hertz);
    double getFilterFrequency() const { return filterFrequency; }
    /** Band-pass Q. */
    void setFilterResonance(double q);
    double getFilterResonance() const { return filterResonance; }
    /** Scales the filtered noise linearly, like the mix level. */
    void setFilterGain(double gain);
    double getFilterGain() const { return filterGain; }
    void setMixLevel(double level) { mixLevel = level; }
    double getMixLevel() const { return mixLevel; }
    /** Restarts the noise from seed (channel c from seed + c), for reproducible output. Each unit
        is otherwise seeded on its own, each channel differently. Not on the audio thread. */
    void setSeed(uint64_t seed);
    void resetFilters();

    void prepare(const ProcessSetup& setup) override;
    void process(ProcessContext& context) override;
    void release() override;

private:
    struct BandPass
    {
        qdp::IIRBandPassDesc desc;
        qdp::IIRFilter* filter = nullptr; // owned
    };

    std::vector<qdp::NoiseGenerator*> generators; // one per channel, owned
    std::vector<BandPass> bandPass;
    ChannelsBuffer<float> noiseBuffer;
    double sampleRate = 0.0;
    double dryLevel = 0.0;
    double filterFrequency = 50.0;
    double filterResonance = 0.5;
    double filterGain = 1.0;
    double mixLevel = 1.0;
    bool dirty = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NoiseUnit)
};
} // namespace audio

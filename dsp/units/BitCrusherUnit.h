#pragma once

#include "dsp/qdp/IIRFilter.h"
#include "dsp/qdp/IIRFilterDesc.h"
#include "dsp/units/BitCrusher.h"
#include "dsp/units/BusUnit.h"
#include "dsp/units/ChannelsBuffer.h"
#include "dsp/units/ProcessBuffer.h"

#include <vector>

namespace audio
{
/** A high shelf whose corner follows the down-sampling frequency, then a sample-and-hold with
    quantisation, mixed with the input by the wet/dry amount. */
class BitCrusherUnit : public BusUnit
{
public:
    explicit BitCrusherUnit(int32_t numChannels);
    ~BitCrusherUnit() override;

    void setWetDry(double value) { wetDry = value; }
    double getWetDry() const { return wetDry; }
    void setFilterResonance(double q);
    double getFilterResonance() const { return filterResonance; }
    /** Linear gain of the shelf. */
    void setFilterGain(double gain);
    double getFilterGain() const { return filterGain; }
    /** Hz; the shelf follows it from the next block. */
    void setDownsamplingFrequency(double hertz);
    double getDownsamplingFrequency() const { return crusher.downsamplingFrequency; }
    void setBitResolution(int32_t bits) { crusher.bits = bits; }
    int32_t getBitResolution() const { return crusher.bits; }
    void resetFilters();

    void prepare(const ProcessSetup& setup) override;
    void process(ProcessContext& context) override;
    void release() override;

private:
    double wetDry = 0.5;
    double filterResonance = 0.5;
    double filterGain = 1.0;
    ChannelsBuffer<float> dryBuffer;
    ProcessBuffer<float> crushView;
    qdp::IIRShelfDesc shelf;
    std::vector<qdp::IIRFilter*> filters; // one per channel, owned
    BitCrusher crusher;
    double sampleRate = 0.0;
    bool dirty = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BitCrusherUnit)
};
} // namespace audio

#pragma once

#include "dsp/qdp/IIRFilter.h"
#include "dsp/qdp/IIRFilterDesc.h"
#include "dsp/units/BusUnit.h"

#include <memory>
#include <vector>

namespace audio
{
/** A resonant low-pass and a resonant high-pass of which at most one is active, with a one-block
    fade whenever the active filter changes and a two-step glide of the cutoff. */
class BiFilterUnit : public BusUnit
{
public:
    enum : int32_t
    {
        noFilter = 0,
        lowPassFilter = 1,
        highPassFilter = 2
    };

    explicit BiFilterUnit(int32_t numChannels);
    ~BiFilterUnit() override;

    /** 0 none, 1 low-pass, 2 high-pass; the change fades over the next block. */
    void setActiveFilter(int32_t filter);
    int32_t getActiveFilter() const { return activeFilter; }
    void setLowCutoff(double hertz) { setCutoff(lowPass, hertz); }
    void setHighCutoff(double hertz) { setCutoff(highPass, hertz); }
    double getLowCutoff() const { return lowPass.cutoff; }
    double getHighCutoff() const { return highPass.cutoff; }
    void setLowResonance(double q) { setResonance(lowPass, q); }
    void setHighResonance(double q) { setResonance(highPass, q); }
    double getLowResonance() const { return lowPass.resonance; }
    double getHighResonance() const { return highPass.resonance; }
    /** Stored for the effect; processing does not read it. */
    void setWetDry(double value) { wetDry = value; }
    double getWetDry() const { return wetDry; }
    /** Clears the memory of every filter. */
    void resetFilters();

    void prepare(const ProcessSetup& setup) override;
    void process(ProcessContext& context) override;
    void release() override;

private:
    enum : int32_t
    {
        off = 0,
        on = 1,
        fadingIn = 2,
        fadingOut = 3
    };

    struct FilterSlot
    {
        qdp::IIRResoFilterDesc desc;
        std::vector<qdp::IIRFilter*> filters; // one per channel, owned
        int32_t state = off;
        double cutoff = 50.0;         // Hz
        double previousCutoff = 50.0; // Hz
        double resonance = static_cast<double>(3.1623f);
        bool dirty = true;
        // What the filters were last designed for: the same again leaves them as they are.
        double designedFrequency = -1.0, designedQ = -1.0, designedRate = -1.0;
    };

    void setCutoff(FilterSlot& slot, double hertz);
    void setResonance(FilterSlot& slot, double q);
    void design(FilterSlot& slot);
    static void startFadeOut(FilterSlot& slot);
    static void applyFades(const FilterSlot& slot, float* input, float* filtered, int n, bool clear);

    FilterSlot lowPass;
    FilterSlot highPass;
    std::unique_ptr<juce::AudioBuffer<float>> lowBuffer;
    std::unique_ptr<juce::AudioBuffer<float>> highBuffer;
    double sampleRate = 44100.0;
    int32_t activeFilter = noFilter;
    bool activeFilterChanged = true;
    double wetDry = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BiFilterUnit)
};
} // namespace audio

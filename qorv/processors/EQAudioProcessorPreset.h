#pragma once

#include "dsp/qdp/IIRFilterDesc.h"
#include "qorv/processors/ParameterMapping.h"

namespace qorv
{
/** The character of a three-band equaliser: each band's filter kind, frequency and Q, how a knob
    maps to a gain, how the gain shapes the filter, what a kill does, and whether the bands run in
    series or split the signal (an isolator). Bands: 0 low, 1 mid, 2 high. The gain laws and the
    band state are used on the audio thread only; the mappings are constant and may be read from
    any thread. */
class EQAudioProcessorPreset
{
public:
    virtual ~EQAudioProcessorPreset() = default;

    /** Audio thread: shapes the band's descriptor from a kill request and a linear gain. */
    virtual void setLowGain(bool kill, float gain) = 0;
    virtual void setMidGain(bool kill, float gain) = 0;
    virtual void setHighGain(bool kill, float gain) = 0;
    /** Knob position (0..1) to linear gain; 0.5 is unity in every preset. */
    virtual float mapLowGain(float normalised) const = 0;
    virtual float mapMidGain(float normalised) const = 0;
    virtual float mapHighGain(float normalised) const = 0;
    virtual float unmapLowGain(float gain) const = 0;
    virtual float unmapMidGain(float gain) const = 0;
    virtual float unmapHighGain(float gain) const = 0;

    /** True when the bands split the signal and are summed again. */
    virtual bool isIsolator() const { return isolator; }
    /** True when the kill processor runs after the equaliser. */
    virtual bool hasIsoKills() const { return isoKills; }
    /** True when the band sits at its floor; false outside 0..2. */
    virtual bool isBandKilled(int band) const;
    /** The band's descriptor, null outside 0..2. */
    virtual qdp::IIRPeakingDesc* getBandDescriptor(int band);
    /** True when the band's kill state changed with the last gain update. */
    virtual bool hasBandChanged(int band) const;
    virtual void clearBandChanged(int band);

    /** Sets the rate the band descriptors are designed for (Hz). Not while the audio thread uses
        the preset. */
    void setSampleRate(double sampleRate);
    float getFloor(int band) const;

protected:
    EQAudioProcessorPreset(bool isIsolatorPreset, bool hasIsoKillsPreset, double lowFrequencyHz, double midFrequencyHz,
                           double highFrequencyHz, float lowQValue, float midQValue, float highQValue,
                           float lowCutQValue, float midCutQValue, float highCutQValue, float lowFloorGain,
                           float midFloorGain, float highFloorGain, float lowMin, float lowCentre, float lowMax,
                           float midMin, float midCentre, float midMax, float highMin, float highCentre, float highMax);

    /** Type, order, biquad cascade and q of one band; rate 44100, the band frequency, gain 1. */
    void setUpBand(int band, int32_t type, int32_t order, bool biquads, double q);
    /** The band's descriptor, null outside 0..2. */
    const qdp::IIRPeakingDesc* descriptorOf(int band) const;
    /** Stores the kill request and raises or lowers the band's changed flag. */
    void noteKill(int band, bool kill);

    qdp::IIRPeakingDesc low, mid, high;
    double lowFrequency, midFrequency, highFrequency;
    float lowQ, midQ, highQ, lowCutQ, midCutQ, highCutQ;
    float lowFloor, midFloor, highFloor;
    bool changed[3] = { false, false, false };
    bool killed[3] = { false, false, false };
    bool isolator, isoKills;
    AsymmetricParameterMapping<float> lowMapping, midMapping, highMapping;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EQAudioProcessorPreset)
};

/** "VA zududir": low shelf 200 Hz, peak 2 kHz, high shelf 5 kHz in series; the shelf and peak gain
    is the square of the knob's gain. */
class ClassicEQPreset : public EQAudioProcessorPreset
{
public:
    ClassicEQPreset();
    void setLowGain(bool kill, float gain) override { applyGain(low, lowFloor, kill, gain); }
    void setMidGain(bool kill, float gain) override { applyGain(mid, midFloor, kill, gain); }
    void setHighGain(bool kill, float gain) override { applyGain(high, highFloor, kill, gain); }
    float mapLowGain(float x) const override { return lowMapping.map(x); }
    float mapMidGain(float x) const override { return x * 2.0f; }
    float mapHighGain(float x) const override { return x * 2.0f; }
    float unmapLowGain(float v) const override { return lowMapping.unmap(v); }
    float unmapMidGain(float v) const override { return v * 0.5f; }
    float unmapHighGain(float v) const override { return v * 0.5f; }

private:
    static void applyGain(qdp::IIRPeakingDesc& desc, float floor, bool kill, float gain);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ClassicEQPreset)
};

/** "DJM": three peaking bands (70 Hz, 1 kHz, 12 kHz) in series whose bandwidth narrows with boost
    and widens with cut. */
class DJM2000EQPreset : public EQAudioProcessorPreset
{
public:
    DJM2000EQPreset();
    void setLowGain(bool kill, float gain) override { applyGain(low, lowFloor, lowQ, lowCutQ, kill, gain); }
    void setMidGain(bool kill, float gain) override { applyGain(mid, midFloor, midQ, midCutQ, kill, gain); }
    void setHighGain(bool kill, float gain) override { applyGain(high, highFloor, highQ, highCutQ, kill, gain); }
    float mapLowGain(float x) const override { return lowMapping.map(x); }
    float mapMidGain(float x) const override { return midMapping.map(x); }
    float mapHighGain(float x) const override { return highMapping.map(x); }
    float unmapLowGain(float v) const override { return lowMapping.unmap(v); }
    float unmapMidGain(float v) const override { return midMapping.unmap(v); }
    float unmapHighGain(float v) const override { return highMapping.unmap(v); }

protected:
    explicit DJM2000EQPreset(bool withIsoKills);
    static void applyGain(qdp::IIRPeakingDesc& desc, float floor, float boostQ, float cutQ, bool kill, float gain);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DJM2000EQPreset)
};

/** "DJM EQ + ISO KILLS": the club equaliser followed by the isolator kills. */
class DJM2000EQISOPreset : public DJM2000EQPreset
{
public:
    DJM2000EQISOPreset();
    void setLowGain(bool kill, float gain) override;
    void setMidGain(bool kill, float gain) override;
    void setHighGain(bool kill, float gain) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DJM2000EQISOPreset)
};

/** "ISOLATOR": the signal split by a 250 Hz low-pass, a 1.2 kHz band-pass and a 4.8 kHz high-pass,
    each band scaled and summed; below its floor a band fades out cubically, a kill silences it. */
class DJM2000ISOPreset : public EQAudioProcessorPreset
{
public:
    DJM2000ISOPreset();
    void setLowGain(bool kill, float gain) override;
    void setMidGain(bool kill, float gain) override;
    void setHighGain(bool kill, float gain) override;
    float mapLowGain(float x) const override { return lowMapping.map(x); }
    float mapMidGain(float x) const override { return midMapping.map(x); }
    float mapHighGain(float x) const override { return highMapping.map(x); }
    float unmapLowGain(float v) const override { return lowMapping.unmap(v); }
    float unmapMidGain(float v) const override { return midMapping.unmap(v); }
    float unmapHighGain(float v) const override { return highMapping.unmap(v); }
    /** Killed means silent. */
    bool isBandKilled(int band) const override;

private:
    void applyGain(int band, qdp::IIRPeakingDesc& desc, float floor, bool kill, float gain);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DJM2000ISOPreset)
};
} // namespace qorv

/*
 * Holds the filter descriptors of three bands and the laws that turn a kill request and a linear
 * gain into descriptor values. A derived constructor passes its constants to the base and then
 * calls setUpBand for each band; after that, the gain setters rewrite gain, and in some presets q.
 * Nothing here designs a filter: the owner reads the descriptors after a gain update and designs
 * from them.
 */
#include "qorv/processors/EQAudioProcessorPreset.h"

#include <cmath>

namespace qorv
{
// Arguments are positional and mostly floats, so a swapped pair still compiles. Up to the floors
// they are grouped by property in the order low, mid, high; the last nine are grouped by band as
// minimum, centre and maximum of the knob mapping.
EQAudioProcessorPreset::EQAudioProcessorPreset(bool isIsolatorPreset, bool hasIsoKillsPreset, double lowFrequencyHz,
                                               double midFrequencyHz, double highFrequencyHz, float lowQValue,
                                               float midQValue, float highQValue, float lowCutQValue,
                                               float midCutQValue, float highCutQValue, float lowFloorGain,
                                               float midFloorGain, float highFloorGain, float lowMin, float lowCentre,
                                               float lowMax, float midMin, float midCentre, float midMax, float highMin,
                                               float highCentre, float highMax)
    : lowFrequency(lowFrequencyHz), midFrequency(midFrequencyHz), highFrequency(highFrequencyHz), lowQ(lowQValue),
      midQ(midQValue), highQ(highQValue), lowCutQ(lowCutQValue), midCutQ(midCutQValue), highCutQ(highCutQValue),
      lowFloor(lowFloorGain), midFloor(midFloorGain), highFloor(highFloorGain), isolator(isIsolatorPreset),
      isoKills(hasIsoKillsPreset), lowMapping(lowMin, lowCentre, lowMax), midMapping(midMin, midCentre, midMax),
      highMapping(highMin, highCentre, highMax)
{
    for (auto* d : { &low, &mid, &high })
        d->sampleRate = 44100.0;
}

// The band must be 0 to 2: the descriptor is null and the frequency table has no entry outside
// that range.
void EQAudioProcessorPreset::setUpBand(int band, int32_t type, int32_t order, bool biquads, double q)
{
    const double frequencies[3] = { lowFrequency, midFrequency, highFrequency };
    qdp::IIRPeakingDesc* d = getBandDescriptor(band);
    d->type = type;
    d->order = order;
    d->useBiquads = biquads;
    d->sampleRate = 44100.0;
    d->frequency = frequencies[band];
    d->gain = 1.0;
    d->q = q;
}

void EQAudioProcessorPreset::noteKill(int band, bool kill)
{
    // Must compare before the new state is stored. The flag describes the last update only: a kill
    // switched on raises it, and the next gain move with the kill still on lowers it, whether or
    // not it was read.
    changed[band] = kill != killed[band];
    killed[band] = kill;
}

bool EQAudioProcessorPreset::isBandKilled(int band) const
{
    if (band < 0 || band > 2)
        return false;
    return static_cast<double>(getFloor(band)) == descriptorOf(band)->gain;
}

qdp::IIRPeakingDesc* EQAudioProcessorPreset::getBandDescriptor(int band)
{
    return const_cast<qdp::IIRPeakingDesc*>(descriptorOf(band));
}

const qdp::IIRPeakingDesc* EQAudioProcessorPreset::descriptorOf(int band) const
{
    switch (band)
    {
        case 0: return &low;
        case 1: return &mid;
        case 2: return &high;
        default: return nullptr;
    }
}

bool EQAudioProcessorPreset::hasBandChanged(int band) const { return band >= 0 && band <= 2 && changed[band]; }

void EQAudioProcessorPreset::clearBandChanged(int band)
{
    if (band >= 0 && band <= 2)
        changed[band] = false;
}

void EQAudioProcessorPreset::setSampleRate(double sampleRate)
{
    // Only records the rate; the filters follow it once the bands are designed again.
    for (auto* d : { &low, &mid, &high })
        d->sampleRate = sampleRate;
}

float EQAudioProcessorPreset::getFloor(int band) const
{
    const float floors[3] = { lowFloor, midFloor, highFloor };
    return band >= 0 && band <= 2 ? floors[band] : 0.0f;
}

//==============================================================================
ClassicEQPreset::ClassicEQPreset()
    : EQAudioProcessorPreset(false, false, 200.0, 2000.0, 5000.0, 0.9999f, 0.9999f, 0.9999f, 0.9999f, 0.9999f, 0.9999f,
                             0.1f, 0.1f, 0.1f, 0.0f, 1.0f, 1.4f, 0.0f, 1.0f, 2.0f, 0.0f, 1.0f, 2.0f)
{
    setUpBand(0, qdp::iirLowShelf, 2, false, lowQ);
    setUpBand(1, qdp::iirPeaking, 2, false, midQ);
    setUpBand(2, qdp::iirHighShelf, 2, false, highQ);
}

void ClassicEQPreset::applyGain(qdp::IIRPeakingDesc& desc, float floor, bool kill, float gain)
{
    // Gain 0.5 gives 0.25 and gain 2 gives 4. At the floor of 0.1 both branches give about 0.01,
    // so there is no step there, and a gain of 0 or a kill stops at that value too.
    desc.gain = (kill || gain <= floor) ? floor * floor : gain * gain;
}

//==============================================================================
DJM2000EQPreset::DJM2000EQPreset() : DJM2000EQPreset(false) {}

DJM2000EQPreset::DJM2000EQPreset(bool withIsoKills)
    : EQAudioProcessorPreset(false, withIsoKills, 70.0, 1000.0, 12000.0, 0.0193f, 0.0241f, 0.0267f, -0.0143f, -0.02f,
                             -0.014f, 0.0501f, 0.0501f, 0.0501f, 0.0501f, 1.0f, 2.0f, 0.0501f, 1.0f, 2.0f, 0.0501f,
                             1.0f, 2.0f)
{
    // The q stored here is the factor per decibel; the first gain update replaces it with a
    // computed q.
    setUpBand(0, qdp::iirPeaking, 2, false, lowQ);
    setUpBand(1, qdp::iirPeaking, 2, false, midQ);
    setUpBand(2, qdp::iirPeaking, 2, false, highQ);
}

// The cut factors are negative so that q stays positive when the decibels are negative. In the low
// band, gain 2 (about 6.02 dB) times 0.0193 gives q 0.116, and gain 0.5 times -0.0143 gives 0.086.
// Unity gain is set to 1 apart, because the product would be 0.
void DJM2000EQPreset::applyGain(qdp::IIRPeakingDesc& desc, float floor, float boostQ, float cutQ, bool kill, float gain)
{
    // A kill and a gain at or below the floor give the same result. The floor is above zero, which
    // keeps the logarithm below finite.
    const float g = (kill || gain <= floor) ? floor : gain;
    desc.gain = g;
    // Bandwidth narrows with boost and widens with cut: q grows with the gain in decibels.
    desc.q = g == 1.0f ? 1.0 : 20.0 * std::log10(static_cast<double>(g)) * (g > 1.0f ? boostQ : cutQ);
}

DJM2000EQISOPreset::DJM2000EQISOPreset() : DJM2000EQPreset(true) {}

void DJM2000EQISOPreset::setLowGain(bool kill, float gain)
{
    // Unlike the parent preset, this one records the kill, so hasBandChanged can report it being
    // switched; the peak filter still drops to its floor as well.
    noteKill(0, kill);
    applyGain(low, lowFloor, lowQ, lowCutQ, kill, gain);
}

void DJM2000EQISOPreset::setMidGain(bool kill, float gain)
{
    noteKill(1, kill);
    applyGain(mid, midFloor, midQ, midCutQ, kill, gain);
}

void DJM2000EQISOPreset::setHighGain(bool kill, float gain)
{
    noteKill(2, kill);
    applyGain(high, highFloor, highQ, highCutQ, kill, gain);
}

//==============================================================================
DJM2000ISOPreset::DJM2000ISOPreset()
    : EQAudioProcessorPreset(true, false, 250.0, 1200.0, 4800.0, 0.0f, 0.155f, 0.0f, 0.0f, 0.155f, 0.0f, 0.05f, 0.05f,
                             0.05f, 0.0f, 1.0f, 2.0f, 0.0f, 1.0f, 2.0f, 0.0f, 1.0f, 2.0f)
{
    setUpBand(0, qdp::iirButterworthLowPass, 4, true, 0.01);
    setUpBand(1, qdp::iirBandPass, 8, true, midQ);
    setUpBand(2, qdp::iirButterworthHighPass, 4, true, 0.01);
}

void DJM2000ISOPreset::applyGain(int band, qdp::IIRPeakingDesc& desc, float floor, bool kill, float gain)
{
    // With the floor at 0.05, gain 0.025 gives 0.25 * 0.025 = 0.00625, and gain 0.05 gives 0.05,
    // so the fade joins the linear part without a step. The division needs a floor other than
    // zero.
    noteKill(band, kill);
    if (kill)
        desc.gain = 0.0;
    else if (gain <= floor)
        desc.gain = (gain / floor) * (gain / floor) * gain; // a cubic fade to silence below the floor
    else
        desc.gain = gain;
}

void DJM2000ISOPreset::setLowGain(bool kill, float gain) { applyGain(0, low, lowFloor, kill, gain); }

void DJM2000ISOPreset::setMidGain(bool kill, float gain)
{
    applyGain(1, mid, midFloor, kill, gain);
    // Puts q back to 0.155 on each update, so a q written into the descriptor before the gain is
    // replaced.
    mid.q = midCutQ;
}

void DJM2000ISOPreset::setHighGain(bool kill, float gain) { applyGain(2, high, highFloor, kill, gain); }

bool DJM2000ISOPreset::isBandKilled(int band) const
{
    if (band < 0 || band > 2)
        return false;
    // The floor is only where the fade starts here, so the inherited comparison with it would not
    // mean silence. A gain of 0 without a kill also counts as killed.
    return descriptorOf(band)->gain == 0.0;
}
} // namespace qorv

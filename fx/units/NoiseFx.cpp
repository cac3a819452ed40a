/*
 * Maps five normalised tweaks onto a noise unit's levels and filter settings, and back. The ranges
 * live in the parameters wrapper, and the conversions read them through the pointer fetched in the
 * constructor. Unit values go to the unit in applyToUnit and to texts in formatUnitValue.
 */
#include "fx/units/NoiseFx.h"

#include "foundation/core/Assert.h"

namespace fx
{
namespace
{
const UnitParameterInfo noiseParameters[5] = {
    { "Dry level" }, { "Filter frequency" }, { "Filter resonance" }, { "Filter gain" }, { "Mix level" }
};

const std::vector<TweakInfo>& noiseInfos()
{
    // Built once, on the first call; the returned references stay valid for the rest of the
    // program.
    static const std::vector<TweakInfo> table = makeTweakInfos(noiseParameters, 5);
    return table;
}
} // namespace

void NoiseParametersWrapper::getTimeParameters(std::vector<TimeParameter>& list)
{
    listTimeParameters(noiseParameters, 5, list);
}

// The base is constructed first and receives the wrapper, so the initialiser can fetch it back
// with its concrete type.
NoiseFx::NoiseFx(audio::NoiseUnit* unit)
    : UnitFx("Noise", unit, new NoiseParametersWrapper(*unit)), noise(unit),
      wrapper(static_cast<NoiseParametersWrapper*>(getParametersWrapper()))
{
    seedUnitValue(0, noise->getDryLevel());
    seedUnitValue(1, noise->getFilterFrequency());
    seedUnitValue(2, noise->getFilterResonance());
    seedUnitValue(3, noise->getFilterGain());
    seedUnitValue(4, noise->getMixLevel());
}

const TweakInfo& NoiseFx::getOwnTweakInfo(int index)
{
    VERIFY_OR_DEBUG_ASSERT(index >= 0 && index < 5) { return getInvalidTweakInfo(); }
    return noiseInfos()[static_cast<size_t>(index)];
}

// The dry level gets a default combinator of its own; the other tweaks keep the one the base
// chooses.
core::Ref<CombinableTweak::Combinator> NoiseFx::createCombinator(int index)
{
    if (index == 0)
        return new DefaultTweakCombinator();
    return UnitFx::createCombinator(index);
}

double NoiseFx::toUnitValue(int index, double x)
{
    switch (index)
    {
        // Position 0 is -96 dB, a gain of about 0.000016 and not silence; position 1 is +3 dB, a
        // gain of about 1.41.
        case 0: return wrapper->dryRange.toGain(x);
        case 1: return wrapper->frequencyRange.denormalise(x);
        case 2: return wrapper->resonanceMinimum + x * wrapper->resonanceWidth;
        // The middle position is 0 dB: (0.5 * 48 - 24) / 20 = 0, so the gain is 1.
        case 3: return wrapper->filterGainRange.toGain(x);
        // The mix level passes through unchanged, and so would an unknown index, which applyToUnit
        // then ignores.
        default: return x;
    }
}

double NoiseFx::toNormalised(int index, double v)
{
    switch (index)
    {
        // A gain of exactly 0 has no logarithm and reads as position 0; unity gain reads as 96 /
        // 99, about 0.97.
        case 0: return wrapper->dryRange.toNormalised(v);
        case 1: return wrapper->frequencyRange.normalise(v);
        case 2: return (v - wrapper->resonanceMinimum) / wrapper->resonanceWidth;
        case 3: return wrapper->filterGainRange.toNormalised(v);
        default: return v;
    }
}

void NoiseFx::applyToUnit(int index, double v)
{
    switch (index)
    {
        case 0: noise->setDryLevel(v); break;
        case 1: noise->setFilterFrequency(v); break;
        case 2: noise->setFilterResonance(v); break;
        case 3: noise->setFilterGain(v); break;
        case 4: noise->setMixLevel(v); break;
        default: break;
    }
}

juce::String NoiseFx::formatUnitValue(int index, double v)
{
    switch (index)
    {
        case 0: return text::decibels(wrapper->dryRange.toDecibels(v));
        case 1: return text::frequency(v);
        // Shown as a position within the range: a resonance of 7.55 is (7.55 - 0.1) / 14.9 = 0.5.
        case 2: return text::wholePercent(toNormalised(index, v));
        case 3: return text::decibels(wrapper->filterGainRange.toDecibels(v));
        default: return text::percentage(v);
    }
}
} // namespace fx

/*
 * Presents the six parameters of a two-filter unit as tweaks. Values are converted between the
 * normalised tweak scale and the unit's own scale, then passed to the filter or formatted as text.
 * One index order, 0 to 5, runs through the name table, the constructor's seeding and the
 * switches, so a reordering has to touch them all.
 */
#include "fx/units/BiFilterFx.h"

#include "foundation/core/Assert.h"

namespace fx
{
namespace
{
const UnitParameterInfo biFilterParameters[6] = {
    { "Wet/Dry" },         { "Active filter" },      { "Low filter cutoff" },
    { "Low filter reso" }, { "High filter cutoff" }, { "High filter reso" }
};

const std::vector<TweakInfo>& biFilterInfos()
{
    static const std::vector<TweakInfo> table = makeTweakInfos(biFilterParameters, 6);
    return table;
}
} // namespace

void BiFilterParametersWrapper::getTimeParameters(std::vector<TimeParameter>& list)
{
    listTimeParameters(biFilterParameters, 6, list);
}

// The base is built first and receives the new wrapper, which is then fetched back; the cast holds
// because that is the type passed in. unit is dereferenced on the way, so it must not be null.
BiFilterFx::BiFilterFx(audio::BiFilterUnit* unit)
    : UnitFx("BiFilter", unit, new BiFilterParametersWrapper(*unit), Bypass::inPlace), filter(unit),
      wrapper(static_cast<BiFilterParametersWrapper*>(getParametersWrapper()))
{
    // Starts from what the filter currently holds, in unit values rather than normalised ones.
    seedUnitValue(0, filter->getWetDry());
    seedUnitValue(1, filter->getActiveFilter());
    seedUnitValue(2, filter->getLowCutoff());
    seedUnitValue(3, filter->getLowResonance());
    seedUnitValue(4, filter->getHighCutoff());
    seedUnitValue(5, filter->getHighResonance());
}

const TweakInfo& BiFilterFx::getOwnTweakInfo(int index)
{
    // The check must come before the cast, since a negative index would become a huge size_t.
    VERIFY_OR_DEBUG_ASSERT(index >= 0 && index < 6) { return getInvalidTweakInfo(); }
    return biFilterInfos()[static_cast<size_t>(index)];
}

core::Ref<CombinableTweak::Combinator> BiFilterFx::createCombinator(int index)
{
    if (index == 0)
        return new EnumerableTweakCombinator(2);
    if (index == 3 || index == 5)
        return new DefaultTweakCombinator();
    return UnitFx::createCombinator(index);
}

double BiFilterFx::toUnitValue(int index, double x)
{
    switch (index)
    {
        case 1:
            // The band from 0.49 to 0.51, ends included, selects no filter, so the centre need not
            // be hit exactly.
            return x < 0.49 ? audio::BiFilterUnit::lowPassFilter
                            : (x > 0.51 ? audio::BiFilterUnit::highPassFilter : audio::BiFilterUnit::noFilter);
        case 2: return wrapper->lowCutoffRange.denormalise(x);
        case 4: return wrapper->highCutoffRange.denormalise(x);
        case 3:
        // Linear and unclamped; toNormalised inverts it and has to change with it.
        case 5: return wrapper->resonanceMinimum + x * wrapper->resonanceWidth;
        default: return x;
    }
}

double BiFilterFx::toNormalised(int index, double v)
{
    switch (index)
    {
        case 1:
        {
            const int active = static_cast<int>(v);
            // Gives one fixed position per choice, so a round trip snaps: 0.3 selects the low pass
            // and comes back as 0.0. The 0.5 for no filter lies inside the centre band and maps
            // back to itself.
            return active == audio::BiFilterUnit::lowPassFilter
                       ? 0.0
                       : (active == audio::BiFilterUnit::highPassFilter ? 1.0 : 0.5);
        }
        case 2: return wrapper->lowCutoffRange.normalise(v);
        case 4: return wrapper->highCutoffRange.normalise(v);
        case 3:
        case 5: return (v - wrapper->resonanceMinimum) / wrapper->resonanceWidth;
        default: return v;
    }
}

void BiFilterFx::applyToUnit(int index, double v)
{
    switch (index)
    {
        case 0: filter->setWetDry(v); break;
        case 1: filter->setActiveFilter(static_cast<int32_t>(v)); break;
        case 2: filter->setLowCutoff(v); break;
        case 3: filter->setLowResonance(v); break;
        case 4: filter->setHighCutoff(v); break;
        case 5: filter->setHighResonance(v); break;
        default: break;
    }
}

juce::String BiFilterFx::formatUnitValue(int index, double v)
{
    switch (index)
    {
        case 0: return text::percentage(v);
        case 1:
        {
            const int active = static_cast<int>(v);
            return active == audio::BiFilterUnit::lowPassFilter
                       ? "LPF"
                       : (active == audio::BiFilterUnit::highPassFilter ? "HPF" : "None");
        }
        case 2:
        case 4: return text::frequency(v);
        // Resonance is shown as its position within the range, not as the raw unit value.
        default: return text::wholePercent(toNormalised(index, v));
    }
}
} // namespace fx

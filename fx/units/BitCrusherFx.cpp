/*
 * Maps five normalised tweaks (0..1) onto a bit crusher unit's own values and back. The
 * constructor seeds each tweak from the unit's current setting; afterwards toUnitValue and
 * applyToUnit carry a tweak to the unit, while toNormalised and formatUnitValue turn a unit value
 * back into a position or a text. The index has the same meaning in every switch and in the
 * parameter table, so a change of order must be made in all of them.
 */
#include "fx/units/BitCrusherFx.h"

#include "foundation/core/Assert.h"

namespace fx
{
// Ascending and spaced unevenly above 12 bits; the tweak selects by position in this table, not by
// bit count.
const int32_t BitCrusherFx::resolutions[numResolutions] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 20, 24, 32 };

namespace
{
const UnitParameterInfo bitCrusherParameters[5] = {
    { "Wet/Dry" }, { "Filter resonance" }, { "Filter gain" }, { "Down-sampling freq" }, { "Bit resolution" }
};

const std::vector<TweakInfo>& bitCrusherInfos()
{
    static const std::vector<TweakInfo> table = makeTweakInfos(bitCrusherParameters, 5);
    return table;
}

// The resonance runs from 0.1 to 40: a tweak at 0.5 gives 0.1 + 0.5 * 39.9 = 20.05.
constexpr double resonanceMinimum = 0.1;
constexpr double resonanceWidth = 39.9;
} // namespace

BitCrusherFx::BitCrusherFx(audio::BitCrusherUnit* unit) : UnitFx("BitCrusher", unit, nullptr), crusher(unit)
{
    // The null wrapper can supply no parameter count, so the count is given here, before the
    // seeding.
    allocateOwnTweaks(5);
    seedUnitValue(0, crusher->getWetDry());
    seedUnitValue(1, crusher->getFilterResonance());
    seedUnitValue(2, crusher->getFilterGain());
    seedUnitValue(3, crusher->getDownsamplingFrequency());
    seedUnitValue(4, crusher->getBitResolution());
}

const TweakInfo& BitCrusherFx::getOwnTweakInfo(int index)
{
    VERIFY_OR_DEBUG_ASSERT(index >= 0 && index < 5) { return getInvalidTweakInfo(); }
    return bitCrusherInfos()[static_cast<size_t>(index)];
}

double BitCrusherFx::toUnitValue(int index, double x)
{
    switch (index)
    {
        case 1: return resonanceMinimum + x * resonanceWidth;
        case 2: return gainRange.toGain(x);
        case 3: return downsamplingRange.denormalise(x);
        // The cast truncates, so a step is reached only at its full sixteenth: 0.5 gives step 8 (9
        // bits), and 32 bits needs x = 1.
        case 4:
        {
            // A value outside 0..1 would step past the table: it takes the nearest end.
            const int step = juce::jlimit(0, numResolutions - 1, static_cast<int>(x * 16.0));
            return resolutions[step];
        }
        default: return x;
    }
}

double BitCrusherFx::toNormalised(int index, double v)
{
    switch (index)
    {
        case 1: return (v - resonanceMinimum) / resonanceWidth;
        case 2: return gainRange.toNormalised(v);
        case 3: return downsamplingRange.normalise(v);
        // Needs an exact table entry: 16 bits is step 13, giving 13 / 16 = 0.8125, which
        // toUnitValue turns back into step 13. Sixteenths are exact in binary, so the truncation
        // there loses no step. A resolution not in the table reads as 0.
        case 4:
            for (int step = 0; step < numResolutions; ++step)
                if (resolutions[step] == static_cast<int32_t>(v))
                    return step / 16.0;
            return 0.0;
        default: return v;
    }
}

void BitCrusherFx::applyToUnit(int index, double v)
{
    switch (index)
    {
        case 0: crusher->setWetDry(v); break;
        case 1: crusher->setFilterResonance(v); break;
        case 2: crusher->setFilterGain(v); break;
        case 3: crusher->setDownsamplingFrequency(v); break;
        case 4: crusher->setBitResolution(static_cast<int32_t>(v)); break;
        default: break;
    }
}

juce::String BitCrusherFx::formatUnitValue(int index, double v)
{
    switch (index)
    {
        case 0: return text::percentage(v);
        case 1: return text::wholePercent(toNormalised(index, v));
        case 2: return text::decibels(gainRange.toDecibels(v));
        case 3: return text::frequency(v);
        default: return text::integer(static_cast<int>(v));
    }
}
} // namespace fx

/*
 * Maps five normalised tweaks onto a phaser unit, and lets the rate be set as a time as well.
 * Tweak writes pass through toUnitValue and applyToUnit; time writes enter at the wrapper, which
 * turns a sweep period into a rate. The sweep itself is switched by blockStarting as the effect
 * starts and stops.
 */
#include "fx/units/PhaserFx.h"

#include "foundation/core/Assert.h"

namespace fx
{
namespace
{
// Must equal the position of "Rate" in the table below; it also serves as a case label in the
// switches.
constexpr int phaserRateIndex = 4;
const UnitParameterInfo phaserParameters[5] = {
    { "Feedback" }, { "Depth" }, { "Min frequency" }, { "Max frequency" }, { "Rate", 0.5, 1, 1 }
};

const std::vector<TweakInfo>& phaserInfos()
{
    static const std::vector<TweakInfo> table = makeTweakInfos(phaserParameters, 5);
    return table;
}
} // namespace

void PhaserParametersWrapper::getTimeParameters(std::vector<TimeParameter>& list)
{
    listTimeParameters(phaserParameters, 5, list);
}

// These limits are periods, the inverse of the rate: 40 ms is 25 Hz and 100000 ms is 0.01 Hz. The
// normalised mapping reaches a little further, to 30 Hz.
bool PhaserParametersWrapper::getTimeParameterRange(int index, double& minMs, double& maxMs)
{
    if (index != phaserRateIndex)
        return false;
    minMs = 40.0;
    maxMs = 100000.0;
    return true;
}

void PhaserParametersWrapper::setTimeParameter(int index, bool normalised, double value)
{
    if (index != phaserRateIndex)
        return;
    // A period of 500 ms becomes 1000 / 500 = 2 Hz; a normalised value uses the same minimum and
    // width as the tweak.
    postRate(phaserRateIndex, normalised, value, rateMinimum, rateWidth);
}

PhaserFx::PhaserFx(audio::PhaserUnit* unit)
    : UnitFx("Phaser", unit, new PhaserParametersWrapper(*unit)), phaser(unit),
      wrapper(static_cast<PhaserParametersWrapper*>(getParametersWrapper()))
{
    seedUnitValue(0, phaser->getFeedback());
    seedUnitValue(1, phaser->getDepth());
    seedUnitValue(2, phaser->getMinFrequency());
    seedUnitValue(3, phaser->getMaxFrequency());
    seedUnitValue(4, phaser->getRate());
}

const TweakInfo& PhaserFx::getOwnTweakInfo(int index)
{
    VERIFY_OR_DEBUG_ASSERT(index >= 0 && index < 5) { return getInvalidTweakInfo(); }
    return phaserInfos()[static_cast<size_t>(index)];
}

double PhaserFx::toUnitValue(int index, double x)
{
    switch (index)
    {
        // Both sweep limits share one range, so equal tweak positions mean equal frequencies.
        // Nothing here keeps the minimum below the maximum.
        case 2:
        case 3: return wrapper->sweepRange.denormalise(x);
        // Linear in Hz: position 0.5 gives 0.01 + 0.5 * 29.99, about 15 Hz.
        case phaserRateIndex: return wrapper->rateMinimum + x * wrapper->rateWidth;
        default: return x;
    }
}

double PhaserFx::toNormalised(int index, double v)
{
    switch (index)
    {
        case 2:
        case 3: return wrapper->sweepRange.normalise(v);
        case phaserRateIndex: return (v - wrapper->rateMinimum) / wrapper->rateWidth;
        default: return v;
    }
}

void PhaserFx::applyToUnit(int index, double v)
{
    switch (index)
    {
        case 0: phaser->setFeedback(v); break;
        case 1: phaser->setDepth(v); break;
        case 2: phaser->setMinFrequency(v); break;
        case 3: phaser->setMaxFrequency(v); break;
        case phaserRateIndex: phaser->setRate(v); break;
        default: break;
    }
}

juce::String PhaserFx::formatUnitValue(int index, double v)
{
    // Indices 0 and 1 are proportions; the two sweep limits and the rate are all in Hz.
    return index < 2 ? text::percentage(v) : text::frequency(v);
}

// Only the two transitions reach the unit. The bypass flag is ignored, so a bypassed phaser is
// enabled and disabled too.
void PhaserFx::blockStarting(int32_t effectState, bool)
{
    if (effectState == starting)
        phaser->enable();
    else if (effectState == stopping)
        phaser->disable();
}
} // namespace fx

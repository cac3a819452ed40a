/*
 * Drives a tremolo unit from four parameters whose index order (kind, rate, depth, invert) is
 * shared by the table, the constructor's seeds and the switches below. A normalised tweak value
 * becomes a unit value in toUnitValue, waits in the base's mailbox and reaches the unit through
 * applyToUnit. A rate set as a time parameter takes the wrapper's own path into the same mailbox.
 */
#include "fx/units/TremoloFx.h"

#include "foundation/core/Assert.h"

namespace fx
{
namespace
{
const char* const kinds[4] = { "square", "sine", "triangle", "sawtooth" };
constexpr int tremoloRateIndex = 1;
const UnitParameterInfo tremoloParameters[4] = {
    { "Kind", 0.0 }, { "Rate", 0.5, 1 }, { "Depth", 0.5 }, { "Invert", 0.0, 0, 0, TweakInfo::switchKind }
};

const std::vector<TweakInfo>& tremoloInfos()
{
    static const std::vector<TweakInfo> table = makeTweakInfos(tremoloParameters, 4);
    return table;
}
} // namespace

void TremoloParametersWrapper::getTimeParameters(std::vector<TimeParameter>& list)
{
    listTimeParameters(tremoloParameters, 4, list);
}

bool TremoloParametersWrapper::getTimeParameterRange(int index, double& minMs, double& maxMs)
{
    if (index != tremoloRateIndex)
        return false;
    // These are the periods of the rate range's two ends: 1000 / 20 is 50 Hz, rateMinimum +
    // rateWidth, and 1000 / 100000 is 0.01 Hz, rateMinimum. Change them together.
    minMs = 20.0;
    maxMs = 100000.0;
    return true;
}

void TremoloParametersWrapper::setTimeParameter(int index, bool normalised, double value)
{
    if (index != tremoloRateIndex)
        return;
    postRate(tremoloRateIndex, normalised, value, rateMinimum, rateWidth);
}

TremoloFx::TremoloFx(audio::TremoloUnit* unit)
    : UnitFx("Tremolo", unit, new TremoloParametersWrapper(*unit)), tremolo(unit),
      wrapper(static_cast<TremoloParametersWrapper*>(getParametersWrapper()))
{
    // Seeding posts nothing; it lets the tweaks and their texts show the unit's own settings
    // before the first write.
    seedUnitValue(0, tremolo->getKind());
    seedUnitValue(1, tremolo->getRate());
    seedUnitValue(2, tremolo->getDepth());
    seedUnitValue(3, tremolo->getInvert() ? 1.0 : 0.0);
}

const TweakInfo& TremoloFx::getOwnTweakInfo(int index)
{
    VERIFY_OR_DEBUG_ASSERT(index >= 0 && index < 4) { return getInvalidTweakInfo(); }
    return tremoloInfos()[static_cast<size_t>(index)];
}

double TremoloFx::toUnitValue(int index, double x)
{
    switch (index)
    {
        // The cast truncates, so each third of the range is one kind and only 1.0 gives the last:
        // 0.5 becomes kind 1, which reads back as 0.333.
        case 0: return juce::jlimit(0, 3, static_cast<int>(x * 3.0));
        case tremoloRateIndex: return wrapper->rateMinimum + x * wrapper->rateWidth;
        default: return x;
    }
}

double TremoloFx::toNormalised(int index, double v)
{
    switch (index)
    {
        case 0: return static_cast<int>(v) / 3.0;
        case tremoloRateIndex: return (v - wrapper->rateMinimum) / wrapper->rateWidth;
        default: return v;
    }
}

void TremoloFx::applyToUnit(int index, double v)
{
    switch (index)
    {
        case 0: tremolo->setKind(static_cast<int32_t>(v)); break;
        case tremoloRateIndex: tremolo->setRate(v); break;
        case 2: tremolo->setDepth(v); break;
        case 3: tremolo->setInvert(v != 0.0); break;
        default: break;
    }
}

juce::String TremoloFx::formatUnitValue(int index, double v)
{
    switch (index)
    {
        case 0: return kinds[juce::jlimit(0, 3, static_cast<int>(v))];
        case tremoloRateIndex: return text::frequency(v);
        case 2: return text::percentage(v);
        default: return text::onOff(v);
    }
}
} // namespace fx

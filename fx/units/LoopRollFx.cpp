/*
 * Drives a loop roll unit through one tweak, its length in milliseconds. The length maps linearly
 * between 0..1 and 10..6000 ms, with the wrapper's constants shared by both classes. Rolling
 * itself is not a parameter: blockStarting switches it with the effect's state.
 */
#include "fx/units/LoopRollFx.h"

#include "foundation/core/Assert.h"

namespace fx
{
void LoopRollParametersWrapper::getTimeParameters(std::vector<TimeParameter>& parameters)
{
    parameters.resize(1);
    parameters[0] = { "Length", 1, 0.5 };
}

// The upper end is a sum, 10 + 5990 = 6000 ms, because widthMs is a width and not a maximum.
bool LoopRollParametersWrapper::getTimeParameterRange(int index, double& minMs, double& maxMs)
{
    if (index != 0)
        return false;
    minMs = minimumMs;
    maxMs = minimumMs + widthMs;
    return true;
}

// A normalised 0.5 posts 10 + 0.5 * 5990 = 3005 ms; other indices are ignored.
void LoopRollParametersWrapper::setTimeParameter(int index, bool normalised, double value)
{
    if (index == 0)
        post(0, normalised ? minimumMs + value * widthMs : value);
}

LoopRollFx::LoopRollFx(audio::LoopRollUnit* unit)
    : UnitFx(unit->isSlip() ? "SlipRoll" : "LoopRoll", unit, new LoopRollParametersWrapper(*unit), Bypass::inPlace),
      roll(unit)
{
    seedUnitValue(0, roll->getLength());
    // The tweak information is made here, not by the first write: the session's rolls are first
    // driven from inside an audio block.
    getOwnTweakInfo(0);
}

const TweakInfo& LoopRollFx::getOwnTweakInfo(int index)
{
    static const TweakInfo length("Length", TweakInfo::normalKind, 1, 3, 0.5, 1);
    VERIFY_OR_DEBUG_ASSERT(index == 0) { return getInvalidTweakInfo(); }
    return length;
}

double LoopRollFx::toUnitValue(int, double x)
{
    return LoopRollParametersWrapper::minimumMs + x * LoopRollParametersWrapper::widthMs;
}

// Does not clamp: 6599 ms gives 1.1. normaliseLength is the clamped form.
double LoopRollFx::toNormalised(int, double ms)
{
    return (ms - LoopRollParametersWrapper::minimumMs) / LoopRollParametersWrapper::widthMs;
}

void LoopRollFx::applyToUnit(int index, double ms)
{
    if (index == 0)
        roll->setLength(ms);
}

juce::String LoopRollFx::formatUnitValue(int, double ms) { return text::duration(ms); }

// Acts on the two transitions only; in other states the roll is left as it is, and the bypass flag
// plays no part.
void LoopRollFx::blockStarting(int32_t effectState, bool)
{
    if (effectState == starting)
        roll->startRoll();
    else if (effectState == stopping)
        roll->stopRoll();
}
} // namespace fx

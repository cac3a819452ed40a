/*
 * Turns a two-axis amount into one value of a target tweak. Setting the amount shapes each active
 * axis through the curve, lets the target's combinator merge the results and writes the outcome to
 * the target. A curve edit reaches the same path through the curve's notification and refresh(),
 * which sets the stored amount again.
 */
#include "fx/curves/MultiCurveModulator.h"

namespace fx
{
namespace
{
const TweakInfo* ownInfos()
{
    static const TweakInfo infos[] = { { "Amount", TweakInfo::normalKind, 0, 3, 0.0, 2 },
                                       { "Active", TweakInfo::switchKind, 0, 3, 0.0, 2 } };
    return infos;
}
} // namespace

MultiCurveModulator<2>::MultiCurveModulator(Tweakable* targetTweakable, int index, ModulatorCurve<2>* shaping)
    : target(targetTweakable), targetIndex(index), curve(shaping), modulation(new Modulation())
{
    jassert(target != nullptr && curve != nullptr);
    modulation->combinator = target->createCombinator(targetIndex);
    curve->addListener(this);
}

MultiCurveModulator<2>::~MultiCurveModulator() { curve->removeListener(this); }

const TweakInfo& MultiCurveModulator<2>::getTweakInfo(int index)
{
    if (index == 0 || index == 1)
        return ownInfos()[index];
    return index > 1 ? curve->getTweakInfo(index - 2) : getInvalidTweakInfo();
}

Tweak& MultiCurveModulator<2>::getTweak(int index)
{
    if (index == 0)
        return amount;
    if (index == 1)
        return active;
    if (index < 0)
        return getInvalidTweak();
    return curve->getTweak(index - 2);
}

void MultiCurveModulator<2>::setTweak(int index, const Tweak& tweak)
{
    if (index == 0)
    {
        amount.assign(tweak);
        MultiCombinableTweak<2>& inputs = modulation->inputs;
        // Cleared first so that an axis switched off since the last pass leaves no old input
        // behind; with only axis 0 active, combine() sees one input.
        inputs.clearInputs();
        for (int axis = 0; axis < 2; ++axis)
            if (active.getValue(axis) == 1.0)
                inputs.setInput(axis, curve->evaluate(axis, amount.getValue(axis)));
        if (modulation->combinator != nullptr)
        {
            // combine() can decline by returning false, and then the target keeps its value.
            MultiTweak<1> result(0.0);
            if (modulation->combinator->combine(inputs, result.value[0]))
                target->setTweak(targetIndex, result);
        }
        notifyChanged();
    }
    else if (index == 1)
    {
        active.assign(tweak);
        notifyChanged();
    }
    else if (index > 1)
    {
        curve->setTweak(index - 2, tweak); // the curve notifies us; we refresh
    }
}
} // namespace fx

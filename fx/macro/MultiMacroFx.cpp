#include "fx/macro/MultiMacroFx.h"

namespace fx
{
namespace
{
const TweakInfo& powerInfo()
{
    static const TweakInfo info("Power", TweakInfo::switchKind, 0, 3, 0.0, 1);
    return info;
}

const TweakInfo& macroAmountInfo()
{
    static const TweakInfo info("Amount", TweakInfo::normalKind, 0, 3, 0.0, 2);
    return info;
}
} // namespace

MultiMacroFx<2>::MultiMacroFx(Fx* innerFx)
    : MacroFx(innerFx), macroTweaks(std::make_unique<MacroTweaks>(*this)), innerModulator(inner.get()),
      levellerModulator(leveller.get())
{
    tweaks->addAllTweaks(macroTweaks.get(), true);
    // The modulators' own "Amount" (index 0) is driven by the macro's and not listed.
    tweaks->addTweaks(&innerModulator, 1, -1, true);
    tweaks->addAllTweaks(inner.get(), true);
    tweaks->addTweaks(&levellerModulator, 1, -1, true);
    tweaks->addListener(this);
}

MultiMacroFx<2>::~MultiMacroFx()
{
    dropTweaks();
    macroTweaks.reset();
}

const TweakInfo& MultiMacroFx<2>::MacroTweaks::getTweakInfo(int index)
{
    if (index == 0)
        return powerInfo();
    if (index == 1)
        return macroAmountInfo();
    return getInvalidTweakInfo();
}

Tweak& MultiMacroFx<2>::MacroTweaks::getTweak(int index)
{
    if (index == 0)
        return macro.power;
    if (index == 1)
        return macro.amount;
    return getInvalidTweak();
}

void MultiMacroFx<2>::MacroTweaks::setTweak(int index, const Tweak& tweak)
{
    if (index == 0)
    {
        if (tweak.getBool(0))
        {
            macro.requestState(Fx::on);
            // A start picks up the tempo the inner effect last heard on its second clock.
            Fx& innerFx = *macro.inner;
            innerFx.setBeatDuration(false, innerFx.getBeatDuration(1));
            macro.refreshTimeTweaks(false);
        }
        else
        {
            macro.requestState(Fx::off);
        }
        macro.power.value[0] = tweak.getFirstValue();
        notifyChanged();
    }
    else if (index == 1)
    {
        macro.amount.assign(tweak);
        // The modulator's own amount write hands the amount to each of its curve modulators.
        macro.levellerModulator.setTweak(0, macro.amount);
        macro.innerModulator.setTweak(0, macro.amount);
        macro.refreshTimeTweaks(false);
        notifyChanged();
    }
}
} // namespace fx

/*
 * Fans one two-axis amount out to a curve modulator for each tweak of the target. The constructor
 * builds the modulators and lists their tweaks behind index 0, the shared amount; edits of the
 * others go through that list to the modulator concerned.
 */
#include "fx/curves/MultiMicroModulator.h"

namespace fx
{
namespace
{
const TweakInfo& amountInfo()
{
    static const TweakInfo info("Amount", TweakInfo::normalKind, 0, 3, 0.0, 2);
    return info;
}
} // namespace

MultiMicroModulator<2>::MultiMicroModulator(Tweakable* targetTweakable) : target(targetTweakable)
{
    jassert(target != nullptr);
    const int n = target->getNumTweaks();
    curveModulators.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        core::Ref<MultiCurveModulator<2>> modulator(
            new MultiCurveModulator<2>(target.get(), i, new ModulatorCurve<2>()));
        // Each modulator contributes ten tweaks, so those of target tweak i start at index 1 + 10
        // * i here, 21 for i = 2.
        tweaks.addAllTweaks(modulator.get(), true, target->getTweakInfo(i).name);
        curveModulators.push_back(std::move(modulator));
    }
    tweaks.addListener(this);
}

MultiMicroModulator<2>::~MultiMicroModulator() { tweaks.removeListener(this); }

const TweakInfo& MultiMicroModulator<2>::getTweakInfo(int index)
{
    return index == 0 ? amountInfo() : tweaks.getTweakInfo(index - 1);
}

Tweak& MultiMicroModulator<2>::getTweak(int index)
{
    if (index == 0)
        return amount;
    return tweaks.getTweak(index - 1);
}

void MultiMicroModulator<2>::setTweak(int index, const Tweak& tweak)
{
    if (index == 0)
    {
        amount.assign(tweak);
        for (auto& modulator : curveModulators)
            modulator->setTweak(0, amount);
        // No notification of its own: each modulator has already sent one, which arrives through
        // tweaks.
        return;
    }
    if (index > 0)
        tweaks.setTweak(index - 1, tweak);
}

CurveModulator* MultiMicroModulator<2>::getCurveModulator(int index)
{
    if (index < 0 || index >= static_cast<int>(curveModulators.size()))
        return nullptr;
    return curveModulators[static_cast<size_t>(index)].get();
}
} // namespace fx

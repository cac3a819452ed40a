#pragma once

#include "fx/curves/CurveModulator.h"
#include "fx/curves/ModulatorCurve.h"

namespace fx
{
template <int N>
class MultiCurveModulator;

/** Modulates tweak targetIndex of target: each active axis shapes its amount through the curve,
    and the target's combinator merges the axes into the value written to the target. Tweaks:
    0 "Amount", 1 "Active" (both two-value), then the curve's 8 at index - 2. Runs on the thread
    that sets its tweaks; no lock, no allocation per amount change. */
template <>
class MultiCurveModulator<2> final : public CurveModulator
{
public:
    /** The combination state of the driven tweak. */
    class Modulation : public core::RefCounted
    {
    public:
        core::Ref<CombinableTweak::Combinator> combinator; // may be null: the target is not written
        MultiCombinableTweak<2> inputs;

    private:
        JUCE_LEAK_DETECTOR(Modulation)
    };

    /** Keeps references to target and curve and listens to the curve. */
    MultiCurveModulator(Tweakable* target, int targetIndex, ModulatorCurve<2>* curve);
    ~MultiCurveModulator() override;

    int getNumTweaks() override { return 2 + curve->getNumTweaks(); }
    const TweakInfo& getTweakInfo(int index) override;
    Tweak& getTweak(int index) override;
    void setTweak(int index, const Tweak& tweak) override;
    juce::String getTweakText(int index, int valueIndex) override { return getDefaultTweakText(index, valueIndex); }

    Curve* getCurve() override { return curve.get(); }
    void refresh() override { setTweak(0, amount); }

    /** The curve changed: the target follows at once. */
    void tweakableChanged(Tweakable*) override { refresh(); }

    Tweakable* getTarget() const { return target.get(); }
    int getTargetIndex() const { return targetIndex; }

private:
    core::Ref<Tweakable> target;
    int32_t targetIndex;
    core::Ref<ModulatorCurve<2>> curve;
    MultiTweak<2> amount;
    MultiTweak<2> active;
    core::Ref<Modulation> modulation;

    JUCE_LEAK_DETECTOR(MultiCurveModulator)
};
} // namespace fx

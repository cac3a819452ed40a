#pragma once

#include "fx/curves/MicroModulator.h"
#include "fx/curves/MultiCurveModulator.h"
#include "fx/curves/Tweaks.h"

#include <vector>

namespace fx
{
template <int N>
class MultiMicroModulator;

/** Curve modulators over every tweak of target. Tweaks: 0 "Amount" (two-value), then, target
    tweak by target tweak, its curve modulator's tweaks named after the target tweak ("Freq" gives
    "FreqAmount", "FreqActive", "FreqInvert", ... "FreqCurveOrigin"). */
template <>
class MultiMicroModulator<2> final : public MicroModulator
{
public:
    explicit MultiMicroModulator(Tweakable* target);
    ~MultiMicroModulator() override;

    int getNumTweaks() override { return 1 + tweaks.getNumTweaks(); }
    const TweakInfo& getTweakInfo(int index) override;
    Tweak& getTweak(int index) override;
    /** 0: the amount goes to every curve modulator, in order; others: the collection's. */
    void setTweak(int index, const Tweak& tweak) override;
    juce::String getTweakText(int index, int valueIndex) override { return getDefaultTweakText(index, valueIndex); }

    Tweakable* getTarget() override { return target.get(); }
    CurveModulator* getCurveModulator(int index) override;
    int getNumCurveModulators() const { return static_cast<int>(curveModulators.size()); }

private:
    core::Ref<Tweakable> target;
    MultiTweak<2> amount;
    std::vector<core::Ref<MultiCurveModulator<2>>> curveModulators;
    Tweaks tweaks; // after the modulators: it stops listening to them before they go

    JUCE_LEAK_DETECTOR(MultiMicroModulator)
};
} // namespace fx

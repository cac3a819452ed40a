#pragma once

#include "fx/curves/Curve.h"
#include "fx/curves/StaticTweaks.h"

namespace fx
{
template <int N>
class ModulatorCurve;

/** The shaping of one modulated tweak per axis: y = OutputScaling(Asymmetric[Log](Inverse(
    InputScaling(fold(x))))), the fold being the origin curve's. A new one is the identity on 0..1.
    Its tweaks, in order: "Invert", "Min", "Max", "Begin", "End", "Curvature", "Asymmetry",
    "CurveOrigin". */
template <>
class ModulatorCurve<2> final : public Curve, public TweakableListener
{
public:
    ModulatorCurve();
    ~ModulatorCurve() override;

    int getNumTweaks() override { return tweaks.getNumTweaks(); }
    const TweakInfo& getTweakInfo(int index) override { return tweaks.getTweakInfo(index); }
    Tweak& getTweak(int index) override { return tweaks.getTweak(index); }
    void setTweak(int index, const Tweak& tweak) override { tweaks.setTweak(index, tweak); }
    juce::String getTweakText(int index, int valueIndex) override { return tweaks.getTweakText(index, valueIndex); }

    double evaluate(int axis, double x) override { return origin.evaluate(axis, x); }

    /** A part changed: tell this curve's listeners. */
    void tweakableChanged(Tweakable*) override { notifyChanged(); }

private:
    InputScalingCurve<2> inputScaling;
    InverseCurve<2> inverse;
    LogCurve<2> log;
    AsymmetricCurve<2> asymmetry;
    CurveOrigin<2> origin;
    OutputScalingCurve<2> outputScaling;
    StaticTweaks<6> tweaks; // after the curves: it stops listening to them before they go

    JUCE_LEAK_DETECTOR(ModulatorCurve)
};
} // namespace fx

#pragma once

#include "fx/tweaks/Tweakable.h"

namespace fx
{
/** A shaping function of one pad axis whose parameters are two-value tweaks (one value per
    axis). evaluate allocates nothing and may run wherever the curve's tweaks are set. */
class Curve : public Tweakable
{
public:
    /** The curve at x for axis 0 or 1. */
    virtual double evaluate(int axis, double x) = 0;

    juce::String getTweakText(int index, int valueIndex) override { return getDefaultTweakText(index, valueIndex); }

private:
    JUCE_LEAK_DETECTOR(Curve)
};

/** The common part of the six simple curves: P two-value parameters with a static information
    table, clamped per axis on set, and a notification after every accepted set. */
template <int P>
class ParameterCurve : public Curve
{
public:
    int getNumTweaks() override { return P; }
    const TweakInfo& getTweakInfo(int index) override
    {
        return isValid(index) ? getInfos()[index] : getInvalidTweakInfo();
    }
    Tweak& getTweak(int index) override
    {
        if (!isValid(index))
            return getInvalidTweak();
        return parameters[index];
    }
    void setTweak(int index, const Tweak& tweak) override
    {
        if (!isValid(index))
            return;
        for (int axis = 0; axis < 2; ++axis)
            parameters[index].setValue(axis, clampParameter(index, axis, *tweak.values(axis)));
        notifyChanged();
    }

protected:
    ParameterCurve() = default;

    /** Parameter index's value of the axis. */
    double get(int index, int axis) const { return parameters[index].getValue(axis); }
    /** The P entries of the class's information table. */
    virtual const TweakInfo* getInfos() const = 0;
    /** The value stored when x is set for parameter index of axis. */
    virtual double clampParameter(int index, int axis, double x) const = 0;

    MultiTweak<2> parameters[P];

private:
    static bool isValid(int index) { return index >= 0 && index < P; }

    JUCE_LEAK_DETECTOR(ParameterCurve)
};

template <int N>
class InputScalingCurve;
template <int N>
class InverseCurve;
template <int N>
class LogCurve;
template <int N>
class AsymmetricCurve;
template <int N>
class CurveOrigin;
template <int N>
class OutputScalingCurve;

/** "Begin", "End": the input window; 0 below it, 1 above it, linear inside. */
template <>
class InputScalingCurve<2> final : public ParameterCurve<2>
{
public:
    InputScalingCurve();
    double evaluate(int axis, double x) override;

protected:
    const TweakInfo* getInfos() const override;
    double clampParameter(int index, int axis, double x) const override;

private:
    JUCE_LEAK_DETECTOR(InputScalingCurve)
};

/** "Invert": x, or 1 - x when Invert is at least 0.5. */
template <>
class InverseCurve<2> final : public ParameterCurve<1>
{
public:
    double evaluate(int axis, double x) override;

protected:
    const TweakInfo* getInfos() const override;
    double clampParameter(int index, int axis, double x) const override;

private:
    JUCE_LEAK_DETECTOR(InverseCurve)
};

/** "Curvature" (-1..1): an exponential bend with k = 20 x Curvature; straight below |0.05|. */
template <>
class LogCurve<2> final : public ParameterCurve<1>
{
public:
    double evaluate(int axis, double x) override;

protected:
    const TweakInfo* getInfos() const override;
    double clampParameter(int index, int axis, double x) const override;

private:
    JUCE_LEAK_DETECTOR(LogCurve)
};

/** "Asymmetry" (-1..1): moves the midpoint m = (Asymmetry + 1) / 2 and applies the inner curve
    on [0, m] and, mirrored, on [m, 1]. The inner curve is not owned (identity when null). */
template <>
class AsymmetricCurve<2> final : public ParameterCurve<1>
{
public:
    void setInnerCurve(Curve* curve) { inner = curve; }
    double evaluate(int axis, double x) override;

protected:
    const TweakInfo* getInfos() const override;
    double clampParameter(int index, int axis, double x) const override;

private:
    Curve* inner = nullptr;

    JUCE_LEAK_DETECTOR(AsymmetricCurve)
};

/** "CurveOrigin": folds x around the origin (|x - origin| scaled to 0..1), then applies its
    chain of curves in order. The chain's curves are not owned. */
template <>
class CurveOrigin<2> final : public ParameterCurve<1>
{
public:
    static constexpr int maxChain = 8;

    /** Appends a curve to the chain; false when the chain is full. */
    bool addToChain(Curve* curve);
    double evaluate(int axis, double x) override;

protected:
    const TweakInfo* getInfos() const override;
    double clampParameter(int index, int axis, double x) const override;

private:
    Curve* chain[maxChain] {};
    int chainLength = 0;

    JUCE_LEAK_DETECTOR(CurveOrigin)
};

/** "Min", "Max": the output range, Min + (Max - Min) x. */
template <>
class OutputScalingCurve<2> final : public ParameterCurve<2>
{
public:
    OutputScalingCurve();
    double evaluate(int axis, double x) override;

protected:
    const TweakInfo* getInfos() const override;
    double clampParameter(int index, int axis, double x) const override;

private:
    JUCE_LEAK_DETECTOR(OutputScalingCurve)
};
} // namespace fx

/*
 * Tests the curve classes one by one and then chained in a modulator curve, through the tweakable
 * interface that effects use. Settings go in through setTweak, one value per axis, and results are
 * read back with evaluate, or with getTweak where a setting is expected to be limited. Giving the
 * two axes different values in one call lets a test cover two settings at once and shows that the
 * axes are independent.
 */
#include "fx/curves/Curve.h"
#include "fx/curves/ModulatorCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void set(fx::Tweakable& t, int index, double axis0, double axis1)
{
    fx::MultiTweak<2> v;
    v.setValue(0, axis0);
    v.setValue(1, axis1);
    t.setTweak(index, v);
}

// Shorthand for the same value on both axes.
void set(fx::Tweakable& t, int index, double both) { set(t, index, both, both); }

class CurveCounter final : public fx::TweakableListener
{
public:
    void tweakableChanged(fx::Tweakable*) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST(Curve, ANewModulatorCurveIsTheIdentityOnBothAxes)
{
    fx::ModulatorCurve<2> curve;
    ASSERT_EQ(curve.getNumTweaks(), 8);
    const char* names[] = { "Invert", "Min", "Max", "Begin", "End", "Curvature", "Asymmetry", "CurveOrigin" };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(curve.getTweakInfo(i).name, names[i]);
        EXPECT_EQ(curve.getTweakInfo(i).numStoredValues, 2);
    }
    EXPECT_EQ(curve.getTweakInfo(5).kind, fx::TweakInfo::polarKind);
    EXPECT_EQ(curve.getTweakInfo(5).defaultValue, 0.5);
    EXPECT_EQ(curve.getTweakInfo(8).kind, -1);
    // Steps of 0.125 are exact in binary, so the loop does reach x = 1.0 and tests both ends.
    for (int axis = 0; axis < 2; ++axis)
        for (double x = 0.0; x <= 1.0; x += 0.125)
            EXPECT_DOUBLE_EQ(curve.evaluate(axis, x), x) << "axis " << axis << " x " << x;
}

TEST(Curve, InputScalingMapsItsWindowAndKeepsBeginBelowEnd)
{
    fx::InputScalingCurve<2> curve;
    set(curve, 0, 0.2);
    set(curve, 1, 0.6);
    EXPECT_EQ(curve.evaluate(0, 0.1), 0.0);
    // The middle of the window: (0.4 - 0.2) / (0.6 - 0.2) = 0.5. Inputs outside it give 0 or 1.
    EXPECT_DOUBLE_EQ(curve.evaluate(1, 0.4), 0.5);
    EXPECT_EQ(curve.evaluate(0, 0.9), 1.0);
    set(curve, 1, 0.1);
    // The end was set to 0.1, below the begin, and is held at the begin's 0.2. Below, a begin of
    // 0.9 is held at the end in the same way, while -1.0 is raised to 0.
    EXPECT_EQ(curve.getTweak(1).getValue(0), 0.2);
    EXPECT_EQ(curve.evaluate(0, 0.2), 0.0); // an empty window
    set(curve, 0, 0.9, -1.0);
    EXPECT_EQ(curve.getTweak(0).getValue(0), 0.2);
    EXPECT_EQ(curve.getTweak(0).getValue(1), 0.0);
}

TEST(Curve, LogCurvatureBendsBeyondTheDeadZone)
{
    fx::LogCurve<2> curve;
    set(curve, 0, 0.04, 1.0);
    // A curvature of 0.04 is inside the dead zone, so the input comes back exactly.
    EXPECT_EQ(curve.evaluate(0, 0.37), 0.37);
    // At curvature 1 the curve is (exp(20x) - 1) / (exp(20) - 1), which puts x = 0.5 at about
    // 0.0000454.
    EXPECT_NEAR(curve.evaluate(1, 0.5), (std::exp(10.0) - 1.0) / (std::exp(20.0) - 1.0), 1e-15);
    EXPECT_NEAR(curve.evaluate(1, 0.5), 4.54e-5, 1e-7);
    EXPECT_DOUBLE_EQ(curve.evaluate(1, 1.0), 1.0);
    set(curve, 0, -3.0);
    EXPECT_EQ(curve.getTweak(0).getValue(0), -1.0);
}

TEST(Curve, OriginFoldsAroundItsPoint)
{
    fx::CurveOrigin<2> curve;
    set(curve, 0, 0.5, 1.0);
    EXPECT_EQ(curve.evaluate(0, 0.5), 0.0);
    EXPECT_EQ(curve.evaluate(0, 0.0), 1.0);
    EXPECT_EQ(curve.evaluate(0, 1.0), 1.0);
    // The distance from the origin is divided by the length of that side: 0.25 / 0.5 = 0.5. On
    // axis 1 the origin is 1, so 0.3 gives 0.7.
    EXPECT_DOUBLE_EQ(curve.evaluate(0, 0.25), 0.5);
    EXPECT_DOUBLE_EQ(curve.evaluate(1, 0.3), 0.7);
}

TEST(Curve, AsymmetryAtItsEndsSendsEverythingThroughOneBranch)
{
    fx::LogCurve<2> log;
    set(log, 0, 1.0);
    fx::AsymmetricCurve<2> curve;
    // The curve is given the address of log, which is declared first and so outlives it.
    curve.setInnerCurve(&log);

    set(curve, 0, -1.0); // m = 0: every x above 0 takes the mirrored branch
    for (double x : { 0.25, 0.5, 0.9 })
        EXPECT_DOUBLE_EQ(curve.evaluate(0, x), 1.0 - log.evaluate(0, 1.0 - x));
    EXPECT_EQ(curve.evaluate(0, 0.0), 0.0);

    set(curve, 0, 1.0); // m = 1: every x below 1 takes the inner curve unscaled
    for (double x : { 0.25, 0.5, 0.9 })
        EXPECT_DOUBLE_EQ(curve.evaluate(0, x), log.evaluate(0, x));
    EXPECT_EQ(curve.evaluate(0, 1.0), 1.0);

    set(curve, 0, 0.0); // m = 0.5: the halves are scaled copies
    // Left of m the result is m * f(x / m); right of it, it is 1 - (1 - m) * f((1 - x) / (1 - m)).
    EXPECT_DOUBLE_EQ(curve.evaluate(0, 0.25), 0.5 * log.evaluate(0, 0.5));
    EXPECT_DOUBLE_EQ(curve.evaluate(0, 0.75), 1.0 - 0.5 * log.evaluate(0, 0.5));
}

TEST(Curve, InverseAndOutputScaling)
{
    fx::InverseCurve<2> inverse;
    set(inverse, 0, 1.0, 0.4);
    EXPECT_DOUBLE_EQ(inverse.evaluate(0, 0.3), 0.7);
    // An invert value of 0.4 counts as off.
    EXPECT_EQ(inverse.evaluate(1, 0.3), 0.3);

    fx::OutputScalingCurve<2> output;
    set(output, 1, 0.5);
    set(output, 0, 0.25);
    // 0.25 + 0.5 * (0.5 - 0.25) = 0.375.
    EXPECT_DOUBLE_EQ(output.evaluate(0, 0.5), 0.375);
    set(output, 0, 0.8);
    EXPECT_EQ(output.getTweak(0).getValue(0), 0.5);
}

TEST(Curve, ChangesNotifyAndIndicesOutsideTheListDoNothing)
{
    fx::ModulatorCurve<2> curve;
    CurveCounter counter;
    curve.addListener(&counter);
    set(curve, 0, 1.0); // "Invert"
    // One setTweak writes both axes but notifies once.
    EXPECT_EQ(counter.changes, 1);
    EXPECT_DOUBLE_EQ(curve.evaluate(0, 0.2), 0.8);
    set(curve, 8, 0.5);
    set(curve, -1, 0.5);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(&curve.getTweak(8), &fx::getInvalidTweak());
    EXPECT_EQ(curve.getTweakText(0, 0), "true");
    EXPECT_EQ(curve.getTweakText(1, 0), "0.000");
    // The counter is destroyed before the curve, so it has to be taken off the listener list
    // first.
    curve.removeListener(&counter);
}

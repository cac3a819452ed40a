/*
 * Checks how a two-axis amount is shaped by per-axis curves, merged by the target's combinator and
 * written to a target tweak. MultiCurveModulator drives one tweak of a Target, while
 * MultiMicroModulator holds such a set of curves for every tweak and feeds them from one shared
 * amount. The tests write tweaks on the modulator and read the result from Target's values and its
 * write count. Their steps build on each other, so the order of the setTweak calls matters.
 */
#include "fx/curves/MultiCurveModulator.h"
#include "fx/curves/MultiMicroModulator.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Three one-value targets: a normal tweak with a mean combinator, a switch with a bool one, and
    a tweak with no combinator. Counts its writes. */
class Target final : public fx::Tweakable
{
public:
    int getNumTweaks() override { return 3; }
    const fx::TweakInfo& getTweakInfo(int i) override
    {
        static const fx::TweakInfo infos[] = { { "Freq", 1, 0, 3, 0.0, 1 },
                                               { "On", 0, 0, 3, 0.0, 1 },
                                               { "Fixed", 1, 0, 3, 0.0, 1 } };
        return i >= 0 && i < 3 ? infos[i] : fx::getInvalidTweakInfo();
    }
    fx::Tweak& getTweak(int i) override
    {
        if (i < 0 || i >= 3)
            return fx::getInvalidTweak();
        return values[i];
    }
    void setTweak(int i, const fx::Tweak& t) override
    {
        // An index out of range returns before the count, so each write counted is a value that
        // was assigned and announced.
        if (i < 0 || i >= 3)
            return;
        values[i].assign(t);
        ++writes;
        notifyChanged();
    }
    juce::String getTweakText(int i, int v) override { return getDefaultTweakText(i, v); }
    core::Ref<fx::CombinableTweak::Combinator> createCombinator(int i) override
    {
        if (i == 0)
            return new fx::MeanTweakCombinator();
        if (i == 1)
            return new fx::BoolTweakCombinator();
        // Without a combinator there is nothing to merge the axes with, and a modulator aimed at
        // this tweak leaves its value alone.
        return nullptr;
    }

    fx::MultiTweak<1> values[3];
    int writes = 0;
};

// Builds a tweak value for both axes: a goes to axis 0 and b to axis 1.
fx::MultiTweak<2> pair(double a, double b)
{
    fx::MultiTweak<2> t;
    t.setValue(0, a);
    t.setValue(1, b);
    return t;
}

// Positions in a modulator's list of ten tweaks. Max, Begin and End take 4 to 6, which puts
// Curvature at 7.
enum
{
    amountTweak = 0,
    activeTweak = 1,
    invertTweak = 2,
    minTweak = 3,
    curvatureTweak = 7
};
} // namespace

TEST(MultiCurveModulator, OnlyActiveAxesDriveTheTargetThroughItsCombinator)
{
    core::Ref<Target> target(new Target());
    core::Ref<fx::MultiCurveModulator<2>> modulator(
        new fx::MultiCurveModulator<2>(target.get(), 0, new fx::ModulatorCurve<2>()));
    ASSERT_EQ(modulator->getNumTweaks(), 10);
    EXPECT_EQ(modulator->getTweakInfo(0).name, "Amount");
    EXPECT_EQ(modulator->getTweakInfo(1).name, "Active");
    EXPECT_EQ(modulator->getTweakInfo(2).name, "Invert");
    EXPECT_EQ(modulator->getTweakInfo(9).name, "CurveOrigin");

    modulator->setTweak(activeTweak, pair(1.0, 0.0));
    EXPECT_EQ(target->writes, 0); // "Active" alone changes nothing in the target
    // Axis 1 carries 0.9 but is inactive. If it counted, the mean would be 0.6 instead of 0.3.
    modulator->setTweak(amountTweak, pair(0.3, 0.9));
    EXPECT_DOUBLE_EQ(target->values[0].getValue(), 0.3);

    modulator->setTweak(activeTweak, pair(1.0, 1.0));
    // The amount is sent again after the second axis is activated, and the result is now (0.3 +
    // 0.9) / 2 = 0.6.
    modulator->setTweak(amountTweak, pair(0.3, 0.9));
    EXPECT_DOUBLE_EQ(target->values[0].getValue(), 0.6); // the mean of both shaped amounts

    modulator->setTweak(activeTweak, pair(0.0, 0.0));
    // Counted after the axes are switched off, so the comparison covers just the amount move that
    // follows.
    const int writes = target->writes;
    modulator->setTweak(amountTweak, pair(0.1, 0.1));
    EXPECT_EQ(target->writes, writes); // no axis, no result: the target keeps its value
    EXPECT_DOUBLE_EQ(target->values[0].getValue(), 0.6);
}

TEST(MultiCurveModulator, ACurveChangeReappliesTheAmountAtOnce)
{
    core::Ref<Target> target(new Target());
    core::Ref<fx::MultiCurveModulator<2>> modulator(
        new fx::MultiCurveModulator<2>(target.get(), 0, new fx::ModulatorCurve<2>()));
    modulator->setTweak(activeTweak, pair(1.0, 0.0));
    modulator->setTweak(amountTweak, pair(0.25, 0.0));
    // Asymmetry 0 puts the bend's midpoint at 0.5: 0.25 is the middle of the lower half.
    const double bend = 0.5 * (std::exp(10.0) - 1.0) / (std::exp(20.0) - 1.0);
    // From here on the amount is not sent again: each curve tweak has to bring the target up to
    // date itself. The bend is about 2.27e-5, so the amount of 0.25 drops almost to 0.
    modulator->setTweak(curvatureTweak, pair(1.0, 0.0));
    EXPECT_NEAR(target->values[0].getValue(), bend, 1e-12);
    modulator->setTweak(invertTweak, pair(1.0, 0.0));
    EXPECT_NEAR(target->values[0].getValue(), 1.0 - bend, 1e-12);
    modulator->setTweak(minTweak, pair(0.5, 0.0));
    // Inversion comes before the range: 1 - bend is fitted into 0.5 to 1 and gives about 0.99999.
    // Applying the range first and inverting afterwards would give about 0.5.
    EXPECT_NEAR(target->values[0].getValue(), 0.5 + 0.5 * (1.0 - bend), 1e-12);
}

TEST(MultiCurveModulator, SwitchesCombineWithOrAndTargetsWithoutCombinatorAreLeftAlone)
{
    core::Ref<Target> target(new Target());
    core::Ref<fx::MultiCurveModulator<2>> onOff(
        new fx::MultiCurveModulator<2>(target.get(), 1, new fx::ModulatorCurve<2>()));
    core::Ref<fx::MultiCurveModulator<2>> fixed(
        new fx::MultiCurveModulator<2>(target.get(), 2, new fx::ModulatorCurve<2>()));
    onOff->setTweak(activeTweak, pair(1.0, 1.0));
    onOff->setTweak(amountTweak, pair(0.0, 1.0));
    // A mean of 0 and 1 would be 0.5; the bool combinator gives 1 as soon as one active axis is
    // on.
    EXPECT_EQ(target->values[1].getValue(), 1.0);
    onOff->setTweak(amountTweak, pair(0.0, 0.0));
    EXPECT_EQ(target->values[1].getValue(), 0.0);

    // Both axes are active and carry 0.7, so the absent combinator is what keeps the value at 0.
    fixed->setTweak(activeTweak, pair(1.0, 1.0));
    fixed->setTweak(amountTweak, pair(0.7, 0.7));
    EXPECT_EQ(target->values[2].getValue(), 0.0);
}

TEST(MultiMicroModulator, NamesEveryCurveTweakAfterItsTargetTweak)
{
    core::Ref<Target> target(new Target());
    core::Ref<fx::MultiMicroModulator<2>> micro(new fx::MultiMicroModulator<2>(target.get()));
    // After the shared amount come ten curve tweaks per target tweak, so curve tweak f of target
    // tweak t sits at 1 + 10t + f. "OnActive" is 1 + 10 + 1 = 12 and "FixedCurveOrigin" is 1 + 20
    // + 9 = 30.
    ASSERT_EQ(micro->getNumTweaks(), 1 + 3 * 10);
    EXPECT_EQ(micro->getTweakInfo(0).name, "Amount");
    EXPECT_EQ(micro->getTweakInfo(1).name, "FreqAmount");
    EXPECT_EQ(micro->getTweakInfo(3).name, "FreqInvert");
    EXPECT_EQ(micro->getTweakInfo(10).name, "FreqCurveOrigin");
    EXPECT_EQ(micro->getTweakInfo(12).name, "OnActive");
    EXPECT_EQ(micro->getTweakInfo(30).name, "FixedCurveOrigin");
    EXPECT_EQ(micro->getTarget(), target.get());
    // The target has tweaks 0 to 2, so index 3 is the first one past the end.
    EXPECT_EQ(micro->getCurveModulator(3), nullptr);
}

TEST(MultiMicroModulator, TheAmountReachesEveryTargetTweakWithoutAllocating)
{
    core::Ref<Target> target(new Target());
    core::Ref<fx::MultiMicroModulator<2>> micro(new fx::MultiMicroModulator<2>(target.get()));
    struct Counter final : fx::TweakableListener
    {
        void tweakableChanged(fx::Tweakable*) override { ++changes; }
        int changes = 0;
    } counter;
    micro->addListener(&counter);
    micro->setTweak(micro->findTweak("FreqActive"), pair(1.0, 0.0));
    micro->setTweak(micro->findTweak("OnActive"), pair(0.0, 1.0));
    micro->setTweak(micro->findTweak("FreqMax"), pair(0.5, 1.0));
    // Taken after the setup writes, so that a higher count at the end comes from the amount move
    // alone.
    const int before = counter.changes;
    {
        // Amount moves from the pad happen on the control thread, as often as the pad moves.
        tarvelion::test::NoAllocationScope scope;
        // The tweak lookups by name are done before the scope opens, which leaves the amount write
        // as the one operation measured.
        micro->setTweak(0, pair(0.8, 1.0));
        EXPECT_EQ(scope.getAllocations(), 0);
    }
    // Freq follows axis 0, whose 0.8 is scaled by the maximum of 0.5 to 0.4. On follows axis 1 and
    // gets its 1.0.
    EXPECT_DOUBLE_EQ(target->values[0].getValue(), 0.4);
    EXPECT_EQ(target->values[1].getValue(), 1.0);
    EXPECT_GT(counter.changes, before);
    EXPECT_EQ(micro->getTweak(0).getValue(1), 1.0);
    // The counter is destroyed before the modulator, which would otherwise be left holding a
    // pointer to a dead listener.
    micro->removeListener(&counter);
}

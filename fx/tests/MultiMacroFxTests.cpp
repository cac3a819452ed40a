/*
 * Exercises the complete macro effect: a two-axis amount and a power switch in front of a leveller
 * that wraps an inner effect. Tweaks are addressed by name through the macro, and the results are
 * read from the inner effect and the leveller, so the tests cover the passing on of values as well
 * as the macro's own answers. Amount changes reach their targets without any processing, whereas a
 * power change needs a processed block to complete. The tests use either a macro built by the
 * factory or one around a probe that records the states it sees.
 */
#include "fx/factory/MiniFxCreators.h"
#include "fx/macro/MultiMacroFx.h"
#include "fx/tests/FxTestSupport.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

namespace
{
using Macro = fx::MultiMacroFx<2>;

class MultiMacroFxTest : public fxtest::ScratchBufferTest
{
};

// Writes both axes of the tweak with this name. A failed ASSERT leaves just this helper, not the
// calling test, but it also keeps an index of -1 from reaching setTweak.
void setValues(fx::Fx& fx, const juce::String& name, double a, double b)
{
    const int index = fx.findTweak(name);
    ASSERT_GE(index, 0) << name;
    fx::MultiTweak<2> t;
    t.value[0] = a;
    t.value[1] = b;
    fx.setTweak(index, t);
}

// For tweaks that store a single value, such as the power switch; setValues is for those with one
// value per axis.
void setMacroValue(fx::Fx& fx, const juce::String& name, double a)
{
    const int index = fx.findTweak(name);
    ASSERT_GE(index, 0) << name;
    fx.setTweak(index, fx::MultiTweak<1>(a));
}

TEST_F(MultiMacroFxTest, TweakListFollowsTheInnerEffectAndTheLeveller)
{
    core::Ref<Macro> macro = fx::MiniFxCreators::createMacroFx(0);
    fx::Fx* inner = macro->getInnerFx();
    EXPECT_EQ(macro->getName(), "Macro" + inner->getName());

    const juce::StringArray suffixes { "Amount", "Active", "Invert",    "Min",       "Max",
                                       "Begin",  "End",    "Curvature", "Asymmetry", "CurveOrigin" };
    // The list is built in index order: two tweaks of the macro, ten curve tweaks for each of the
    // n inner tweaks, the n inner tweaks themselves, then ten curve tweaks for each gain. That
    // makes 22 + 11n, and the first inner tweak itself sits at 2 + 10n.
    juce::StringArray expected { "Power", "Amount" };
    for (int t = 0; t < inner->getNumTweaks(); ++t)
        for (const auto& s : suffixes)
            expected.add(inner->getTweakInfo(t).name + s);
    for (int t = 0; t < inner->getNumTweaks(); ++t)
        expected.add(inner->getTweakInfo(t).name);
    for (const char* gain : { "Input gain", "Output gain" })
        for (const auto& s : suffixes)
            expected.add(gain + s);

    // An ASSERT, since the loop below indexes the macro by the expected size and would run past
    // its list if the counts differed.
    ASSERT_EQ(macro->getNumTweaks(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(macro->getTweakInfo(i).name, expected[i]) << i;
    EXPECT_EQ(macro->getTweakInfo(0).kind, fx::TweakInfo::switchKind);
    EXPECT_EQ(macro->getTweakInfo(1).numStoredValues, 2);
    EXPECT_DOUBLE_EQ(macro->getTweak(0).getValue(), 1.0);
    EXPECT_DOUBLE_EQ(macro->getTweak(1).getValue(1), 0.5);
    // The switch already reads 1.0 while the state is still off; it takes a processed block to
    // reach on.
    EXPECT_EQ(macro->getState(), fx::Fx::off);
}

TEST_F(MultiMacroFxTest, PowerCascadesTheStateToLevellerAndInnerEffect)
{
    // The plain pointer is kept so that the probe can be read after the macro has been built
    // around it.
    auto* probe = new fxtest::ProbeFx(2, nullptr);
    core::Ref<Macro> macro = new Macro(probe);
    macro->prepare({ fxtest::rate, fxtest::blockSize });
    juce::AudioBuffer<float> block(2, fxtest::blockSize);
    block.clear();
    audio::ProcessContext context { &block };

    setMacroValue(*macro, "Power", 1.0);
    {
        tarvelion::test::ScopedAudioThreadCheck check("macro process");
        macro->process(context);
    }
    // One block leaves one record, and it holds the transition; all three effects have reached on
    // by the time process returns.
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_EQ(probe->seen[0], fx::Fx::starting);
    EXPECT_EQ(macro->getState(), fx::Fx::on);
    EXPECT_EQ(macro->getLeveller()->getState(), fx::Fx::on);
    EXPECT_EQ(probe->getState(), fx::Fx::on);

    setMacroValue(*macro, "Power", 0.0);
    EXPECT_DOUBLE_EQ(macro->getTweak(0).getValue(), 0.0);
    // Writing 0 to the switch is a request, and this second block carries it out.
    macro->process(context);
    EXPECT_EQ(macro->getState(), fx::Fx::off);
    EXPECT_EQ(macro->getLeveller()->getState(), fx::Fx::off);
    EXPECT_EQ(probe->getState(), fx::Fx::off);
    macro->release();
}

TEST_F(MultiMacroFxTest, AmountMovesOnlyActiveCurves)
{
    core::Ref<Macro> macro = fx::MiniFxCreators::createMacroFx(0);
    fx::Fx* inner = macro->getInnerFx();
    const int freq = inner->findTweak("Freq");
    const int rez = inner->findTweak("Rez");
    const double freqBefore = inner->getTweak(freq).getValue();
    const double rezBefore = inner->getTweak(rez).getValue();
    const double gainBefore = macro->getLeveller()->getTweak(1).getValue();

    // No curve has been activated yet, so moving both axes must leave the inner tweaks and the
    // output gain where they were.
    setValues(*macro, "Amount", 0.3, 0.7);
    EXPECT_DOUBLE_EQ(inner->getTweak(freq).getValue(), freqBefore);
    EXPECT_DOUBLE_EQ(inner->getTweak(rez).getValue(), rezBefore);
    EXPECT_DOUBLE_EQ(macro->getLeveller()->getTweak(1).getValue(), gainBefore);

    // An active axis-0 curve follows axis 0 only; the output gain's axis-1 curve follows axis 1.
    setValues(*macro, "FreqActive", 1.0, 0.0);
    setValues(*macro, "Output gainActive", 0.0, 1.0);
    setValues(*macro, "Amount", 0.25, 0.75);
    EXPECT_NEAR(inner->getTweak(freq).getValue(), 0.25, 1e-6);
    // This is the normalised gain, moved away from its default of 0.6; on the leveller's scale
    // 0.75 stands for -9 + 15 * 0.75 = 2.25 dB.
    EXPECT_NEAR(macro->getLeveller()->getTweak(1).getValue(), 0.75, 1e-6);
    EXPECT_DOUBLE_EQ(inner->getTweak(rez).getValue(), rezBefore);
    EXPECT_DOUBLE_EQ(macro->getTweak(1).getValue(0), 0.25);
}

TEST_F(MultiMacroFxTest, InnerTailComesFromTheInnerEffect)
{
    core::Ref<Macro> reverb = fx::MiniFxCreators::createMacroFx(13);
    core::Ref<Macro> tremolo = fx::MiniFxCreators::createMacroFx(5);
    core::Ref<Macro> delay = fx::MiniFxCreators::createMacroFx(2);
    // Three inner effects with three different tails, so a fixed answer from the macro could not
    // satisfy them all.
    EXPECT_EQ(reverb->getInnerTail(), 100);
    EXPECT_EQ(tremolo->getInnerTail(), 0);
    EXPECT_EQ(delay->getInnerTail(), 50);
}

TEST_F(MultiMacroFxTest, BeatDivisionAndBypassReachTheInnerEffect)
{
    core::Ref<Macro> macro = fx::MiniFxCreators::createMacroFx(2);
    fxtest::CountingListener listener;
    macro->addListener(&listener);
    macro->setBeatDivision(2.0);
    // The first comparison ties the macro to its inner effect, the second pins the value, so
    // agreeing on a stale number is not enough.
    EXPECT_DOUBLE_EQ(macro->getBeatDivision(), macro->getInnerFx()->getBeatDivision());
    EXPECT_DOUBLE_EQ(macro->getBeatDivision(), 2.0);
    EXPECT_GT(listener.changes.load(), 0);
    macro->setBypassed(false);
    EXPECT_FALSE(macro->isBypassed());
    EXPECT_FALSE(macro->getInnerFx()->isBypassed());
    EXPECT_FALSE(macro->hasTimeTweaks());
    // The listener lives on the stack and is destroyed before the macro, so it has to be taken off
    // the list first.
    macro->removeListener(&listener);
}
} // namespace

/*
 * Wraps a ScaleFx in a LevellerFx, feeds it constant blocks and compares the output with a
 * hand-computed product of the stage gains. Each test builds its own Rig, which sets up the vector
 * backend and the scratch buffer before preparing the leveller. Gains and bypass are set by the
 * test, or by a second thread in the last one, and show in the output as render() pushes blocks
 * through. Gain checks away from unity render many blocks first, because the gain approaches its
 * target gradually.
 */
#include "dsp/tests/DspTestSupport.h"
#include "fx/leveller/LevellerFx.h"
#include "fx/tests/LevellerTestSupport.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr int blockSize = 64;

// The vector-operation library the rigs of this binary install is released after the last test.
[[maybe_unused]] const bool libraryReleased = dsptest::releaseLibraryAfterTheRun();

struct Rig
{
    Rig()
    {
        dsptest::useGenericBackend(); // the gain units and the scratch buffer use the vector operations
        fx::prepareScratchBuffer(blockSize);
        leveller->prepare({ 44100.0, blockSize });
    }
    // This body runs before the members are destroyed, so the leveller can still be released here,
    // and the scratch buffer goes after it.
    ~Rig()
    {
        leveller->release();
        fx::releaseScratchBuffer();
    }

    /** Processes blocks of constant input under the audio-thread check; the last block's output. */
    std::vector<float> render(int blocks, float input)
    {
        {
            // The check ends with the inner braces, before the returned vector is built, because
            // building it allocates.
            tarvelion::test::ScopedAudioThreadCheck check("leveller");
            for (int b = 0; b < blocks; ++b)
            {
                // Processing works in place, so the input is written anew for each block;
                // otherwise the second block would start from the first one's output.
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill(buffer.getWritePointer(c), input, blockSize);
                audio::ProcessContext context { &buffer };
                leveller->process(context);
            }
        }
        return { buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize };
    }

    void setGain(int tweak, double x) { leveller->setTweak(tweak, fx::MultiTweak<1>(x)); }

    core::Ref<fxtest::ScaleFx> inner { new fxtest::ScaleFx("Phaser") };
    core::Ref<fx::LevellerFx> leveller { new fx::LevellerFx(inner.get()) };
    juce::AudioBuffer<float> buffer { 2, blockSize };
};
} // namespace

TEST(LevellerFx, IsNamedAfterItsInnerEffectAndDescribedByIt)
{
    Rig rig;
    EXPECT_EQ(rig.leveller->getName(), "PhaserModulator");
    EXPECT_EQ(rig.leveller->getNumTweaks(), 2);
    EXPECT_EQ(rig.leveller->getTweakInfo(0).name, "Input gain");
    EXPECT_EQ(rig.leveller->getTweakInfo(1).name, "Output gain");
    audio::UnitDescription d;
    rig.leveller->describe(d);
    // These pins are the ones ScaleFx::describeOwn adds, which shows that the inner effect did the
    // describing.
    EXPECT_EQ(d.getNumInputs(), 2);
    EXPECT_EQ(d.getNumOutputs(), 2);
    EXPECT_EQ(d.getInput(0).name, "In0");
    EXPECT_EQ(rig.inner->prepared, 1);
    EXPECT_NE(dynamic_cast<fx::RMSTweakCombinator*>(rig.leveller->createCombinator(1).get()), nullptr);
}

TEST(LevellerFx, StartsAtUnityAndMapsTheNormalisedGainOverMinus9To6Db)
{
    Rig rig;
    for (int t = 0; t < 2; ++t)
    {
        EXPECT_DOUBLE_EQ(rig.leveller->getTweakInfo(t).defaultValue, 0.6);
        EXPECT_DOUBLE_EQ(rig.leveller->getTweak(t).getValue(0), 0.6);
        EXPECT_EQ(rig.leveller->getTweakText(t, 0), "0.0dB");
    }
    for (float y : rig.render(3, 0.5f))
        ASSERT_EQ(y, 0.5f);

    struct Case
    {
        double x;
        const char* text;
        double gain;
    };
    // The gain is 10^(dB/20) with dB = -9 + 15x: x = 0.6 gives 0 dB and 1.0, x = 0 gives -9 dB and
    // 0.3548, x = 1 gives 6 dB and 1.9953.
    const Case cases[] = { { 0.6, "0.0dB", 1.0 },
                           { 0.0, "-9.0dB", 0.35481338923357547 },
                           { 1.0, "6.0dB", 1.9952623149688795 } };
    for (const Case& c : cases)
    {
        rig.setGain(fx::LevellerFx::inputGainTweak, c.x);
        EXPECT_EQ(rig.leveller->getTweakText(0, 0), c.text);
        EXPECT_NEAR(rig.leveller->getGain(0), c.gain, 1e-12);
        if (c.x == 0.6)
        {
            EXPECT_EQ(rig.leveller->getGain(0), 1.0); // exactly unity, not a hair off it
        }
        EXPECT_NEAR(rig.leveller->getTweak(0).getValue(0), c.x, 1e-12);
        // What is left of the gap shrinks to 0.75 per block, so after 200 blocks it is about 1e-25
        // of its start, far below the tolerance.
        const auto out = rig.render(200, 0.25f); // the gain unit ramps a quarter of the way per block
        EXPECT_NEAR(out.back(), 0.25 * c.gain, 1e-6) << c.text;
    }
}

TEST(LevellerFx, RunsInputGainInnerEffectAndOutputGainInPlace)
{
    Rig rig;
    rig.inner->factor = 0.5f;
    rig.setGain(fx::LevellerFx::inputGainTweak, 1.0);  // +6 dB
    rig.setGain(fx::LevellerFx::outputGainTweak, 0.0); // -9 dB
    const auto out = rig.render(200, 0.2f);
    // With both ramps settled this is 0.2 * 1.9953 * 0.5 * 0.3548, about 0.0708.
    EXPECT_NEAR(out.back(), 0.2 * 1.9952623149688795 * 0.5 * 0.35481338923357547, 1e-6);
    EXPECT_EQ(rig.inner->blocks, 200);
}

TEST(LevellerFx, BypassedItRunsTheChainOnACopyAndPassesTheBlockUnchanged)
{
    Rig rig;
    // Factor 0 and an output gain of -9 dB make the chain's result differ clearly from the input,
    // so a leak into the block would show.
    rig.inner->factor = 0.0f;
    rig.setGain(fx::LevellerFx::outputGainTweak, 0.0);
    rig.leveller->setBypassed(true);
    EXPECT_TRUE(rig.leveller->isBypassed());
    EXPECT_TRUE(rig.inner->isBypassed());
    for (float y : rig.render(5, 0.3f))
        ASSERT_EQ(y, 0.3f);
    EXPECT_EQ(rig.inner->blocks, 5); // the inner effect kept running on the copy

    rig.leveller->setBypassed(false);
    // One block is enough: the inner factor 0 gives exactly 0 wherever the gain ramps stand.
    for (float y : rig.render(1, 0.3f))
        ASSERT_EQ(y, 0.0f);
}

TEST(LevellerFx, StartsAndStopsItsInnerEffect)
{
    Rig rig;
    rig.leveller->requestState(2);
    rig.render(1, 0.0f);
    // ScaleFx notes the state from inside its block and so sees the transition; by the end of that
    // block the state has moved on.
    EXPECT_EQ(rig.inner->lastState, fx::Fx::starting);
    EXPECT_EQ(rig.inner->getState(), fx::Fx::on);
    EXPECT_EQ(rig.leveller->getState(), fx::Fx::on);
    rig.leveller->requestState(0);
    rig.render(1, 0.0f);
    EXPECT_EQ(rig.inner->lastState, fx::Fx::stopping);
    EXPECT_EQ(rig.inner->getState(), fx::Fx::off);
}

TEST(LevellerFx, GainsSetOnAnotherThreadReachTheAudioThreadWithoutAllocating)
{
    Rig rig;
    std::atomic<bool> done { false };
    std::thread control([&] {
        for (int i = 0; i < 2000; ++i)
        {
            // Even i write the input gain and odd i the output gain; bypass is on for each i
            // divisible by 7.
            rig.setGain(i % 2, (i % 100) / 100.0);
            rig.leveller->setBypassed(i % 7 == 0);
        }
        rig.setGain(fx::LevellerFx::inputGainTweak, 1.0);
        rig.setGain(fx::LevellerFx::outputGainTweak, 0.6);
        rig.leveller->setBypassed(false);
        // Set last, so that when the render loop ends the final gains and the cleared bypass are
        // already in place.
        done = true;
    });
    // Declared after the thread and so destroyed before it: destroying a std::thread that is still
    // joinable terminates the program.
    tarvelion::test::ThreadJoiner joinControl(control);
    while (!done)
        rig.render(1, 0.25f); // under the check, concurrently with the writes
    control.join();
    const auto out = rig.render(200, 0.25f);
    EXPECT_NEAR(out.back(), 0.25 * 1.9952623149688795, 1e-6);
}

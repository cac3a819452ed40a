/*
 * Drives a limiter effect through its tweaks and its process call and checks the sound, the texts
 * and the notifications that come back. The helpers turn limiter units into normalised tweak
 * values, build two-channel test signals, render them block by block and compare the result with
 * the input 64 samples earlier. The audio tests call prepare before they render. Tweak 3 runs the
 * other way from the first three: it reports the lowest gain of the latest block, with 1.0 meaning
 * no reduction.
 */
#include "fx/leveller/W1LimiterFx.h"
#include "tests/AllocationGuard.h"
#include "tests/MessageLoop.h"

#include "dsp/units/UnitDescription.h"
#include "tests/ThreadJoiner.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

namespace
{
constexpr double limiterFxRate = 44100.0;
// The look-ahead in samples: input sample i is expected at output sample i + 64, and the first 64
// outputs of a fresh limiter are silent.
constexpr int limiterFxDelay = 64;

// Maps a value linearly from the parameter's range onto 0 to 1. A release of 0.2 in the range
// 0.001 to 5 gives 0.199 / 4.999, about 0.04. Nothing is clamped here.
double normalised(const W1Limiter& limiter, int parameter, double value)
{
    const auto& r = limiter.getRange(parameter);
    return (value - r.minimum) / (r.maximum - r.minimum);
}

void setLimiterValue(fx::W1LimiterFx& fx, int tweak, double value)
{
    fx.setTweak(tweak, fx::MultiTweak<1>(normalised(fx.getLimiter(), tweak, value)));
}

/** Two channels processed through the effect in blocks, in place, under the audio-thread check. */
juce::AudioBuffer<float> renderLimiterFx(fx::W1LimiterFx& fx, const juce::AudioBuffer<float>& input, int blockSize)
{
    // The copy keeps the caller's input intact for later comparison. It allocates, so it is made
    // before the audio-thread check starts; the loop only points view at its samples.
    juce::AudioBuffer<float> output(input);
    juce::AudioBuffer<float> view;
    tarvelion::test::ScopedAudioThreadCheck check("limiter");
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be short: 4000 samples in blocks of 256 end with one of 160.
        const int n = std::min(blockSize, input.getNumSamples() - start);
        view.setDataToReferTo(output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        audio::ProcessContext context { &view };
        fx.process(context);
    }
    return output;
}

// The channels differ in frequency and phase, so swapped or mixed channels would fail an exact
// comparison. No sample exceeds amplitude, which lets a test stay below a threshold by choosing
// it.
juce::AudioBuffer<float> sineBuffer(int n, double amplitude)
{
    juce::AudioBuffer<float> b(2, n);
    for (int i = 0; i < n; ++i)
    {
        b.setSample(0, i, static_cast<float>(amplitude * std::sin(2.0 * M_PI * 997.0 * i / limiterFxRate)));
        b.setSample(1, i, static_cast<float>(amplitude * std::sin(2.0 * M_PI * 331.0 * i / limiterFxRate + 1.0)));
    }
    return b;
}

juce::AudioBuffer<float> noiseBuffer(int n, unsigned seed, float amplitude)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    juce::AudioBuffer<float> b(2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample(c, i, d(random) * (i % 1000 < 100 ? 20.0f : 1.0f)); // a loud burst every 1000
    return b;
}

void expectDelayedAndScaled(const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, float factor)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < in.getNumSamples(); ++i)
        {
            const float expected = i < limiterFxDelay ? 0.0f : in.getSample(c, i - limiterFxDelay) * factor;
            // Equality is exact, which works because the factors used are 1 and 2, and scaling a
            // float by those does not round.
            ASSERT_EQ(out.getSample(c, i), expected) << "channel " << c << " sample " << i;
        }
}
} // namespace

TEST(W1LimiterFx, DescribesOneStereoPairAndFourTweaks)
{
    core::Ref<fx::W1LimiterFx> limiter(new fx::W1LimiterFx(false));
    EXPECT_EQ(limiter->getName(), "W1Limiter");
    audio::UnitDescription d;
    limiter->describe(d);
    ASSERT_EQ(d.getNumInputs(), 2);
    ASSERT_EQ(d.getNumOutputs(), 2);
    EXPECT_EQ(d.getInput(0).name, "w1In_0");
    EXPECT_TRUE(d.getInput(0).stereoStart);
    EXPECT_FALSE(d.getInput(1).stereoStart);
    EXPECT_EQ(d.getOutput(1).name, "w1Out_1");
    EXPECT_EQ(d.getTail(), 10);

    ASSERT_EQ(limiter->getNumTweaks(), 4);
    const char* names[] = { "Threshold", "Ceiling", "Release", "LimitAmount" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(limiter->getTweakInfo(i).name, names[i]);
        EXPECT_EQ(limiter->getTweakInfo(i).code, i == 3 ? 1 : 3);
        // The temporary Ref keeps the new combinator alive until the whole expression has been
        // evaluated.
        EXPECT_NE(dynamic_cast<fx::MeanTweakCombinator*>(limiter->createCombinator(i).get()), nullptr);
    }
    // The stored tweaks read what the limiter holds: 0 dB threshold and ceiling, 200 ms.
    EXPECT_EQ(limiter->getTweak(0).getValue(0), 1.0);
    EXPECT_EQ(limiter->getTweakText(0, 0), "0.0dB");
    EXPECT_EQ(limiter->getTweakText(1, 0), "0.0dB");
    EXPECT_EQ(limiter->getTweakText(2, 0), "200ms");
    EXPECT_FALSE(limiter->isBypassed());
}

TEST(W1LimiterFx, TweakTextsFollowTheMappedValues)
{
    core::Ref<fx::W1LimiterFx> limiter(new fx::W1LimiterFx(false));
    limiter->setTweak(2, fx::MultiTweak<1>((0.2 - 0.001) / 4.999));
    EXPECT_EQ(limiter->getTweakText(2, 0), "200ms");
    limiter->setTweak(1, fx::MultiTweak<1>(1.0));
    EXPECT_EQ(limiter->getTweakText(1, 0), "6.0dB");
    limiter->setTweak(0, fx::MultiTweak<1>(0.0));
    EXPECT_EQ(limiter->getTweakText(0, 0), "-30.0dB");
    limiter->setTweak(0, fx::MultiTweak<1>(1.5)); // clamped into the range
    EXPECT_EQ(limiter->getLimiter().getValue(0), 1.0);
    limiter->setTweak(3, fx::MultiTweak<1>(0.25)); // read only: stored, nothing applied
    // No block has been processed yet, so the limiter still holds its initial 0; 0.25 here would
    // mean that the write had reached it.
    EXPECT_EQ(limiter->getLimiter().getLastMinGain(), 0.0f);
}

TEST(W1LimiterFx, BelowTheThresholdTheInputComesOutDelayedBy64SamplesAndScaled)
{
    struct Case
    {
        double threshold, ceiling, amplitude;
        float factor;
        int blockSize;
    };
    // The factor is ceiling / threshold, so 1.0 / 0.5 gives 2. Each amplitude lies below its
    // threshold, so no gain reduction mixes in. A block of 50 is shorter than the 64-sample delay,
    // so delayed samples must survive across process calls.
    const Case cases[] = { { 1.0, 1.0, 0.9, 1.0f, 256 }, { 1.0, 1.0, 0.9, 1.0f, 50 }, { 0.5, 1.0, 0.25, 2.0f, 128 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " block " << c.blockSize);
        core::Ref<fx::W1LimiterFx> limiter(new fx::W1LimiterFx(false));
        // Set before prepare because the comparison needs the full factor from the first sample; a
        // change made while running slides in gradually.
        setLimiterValue(*limiter, 0, c.threshold);
        setLimiterValue(*limiter, 1, c.ceiling);
        limiter->prepare({ limiterFxRate, 256 });
        const auto in = sineBuffer(4000, c.amplitude);
        expectDelayedAndScaled(in, renderLimiterFx(*limiter, in, c.blockSize), c.factor);
        EXPECT_EQ(limiter->getTweak(3).getValue(0), 1.0);
    }
}

TEST(W1LimiterFx, OutputPeakNeverExceedsTheCeiling)
{
    for (unsigned seed : { 11u, 12u, 13u })
    {
        core::Ref<fx::W1LimiterFx> limiter(new fx::W1LimiterFx(false));
        // The make-up factor is 0.7 / 0.3, about 2.33. Quiet noise therefore peaks near 0.47, and
        // only the bursts need limiting.
        setLimiterValue(*limiter, 0, 0.3);
        setLimiterValue(*limiter, 1, 0.7);
        setLimiterValue(*limiter, 2, 0.01);
        limiter->prepare({ limiterFxRate, 512 });
        const auto out = renderLimiterFx(*limiter, noiseBuffer(30000, seed, 0.2f), 512);
        const float peak = std::max(out.getMagnitude(0, 0, 30000), out.getMagnitude(1, 0, 30000));
        // The margin allows for float rounding only.
        EXPECT_LE(peak, 0.7 * (1.0 + 1e-6)) << "seed " << seed;
        // Quiet noise alone cannot reach 0.6, so this proves that the bursts come out close to the
        // ceiling and are not simply muted.
        EXPECT_GT(peak, 0.6) << "seed " << seed;
    }
}

TEST(W1LimiterFx, APrepareBetweenBlocksKeepsTheLookAheadPrimed)
{
    core::Ref<fx::W1LimiterFx> limiter(new fx::W1LimiterFx(false));
    limiter->prepare({ limiterFxRate, 512 });
    const auto in = sineBuffer(1000, 0.5);
    juce::AudioBuffer<float> first(2, 500), second(2, 500);
    for (int c = 0; c < 2; ++c)
    {
        first.copyFrom(c, 0, in, c, 0, 500);
        second.copyFrom(c, 0, in, c, 500, 500);
    }
    const auto a = renderLimiterFx(*limiter, first, 500);
    // Outputs 500 to 563 are inputs 436 to 499, which only the first render saw. Clearing the
    // delay line here would turn them into zeros.
    limiter->prepare({ limiterFxRate, 256 }); // e.g. the device changed its block size
    const auto b = renderLimiterFx(*limiter, second, 256);
    juce::AudioBuffer<float> out(2, 1000);
    for (int c = 0; c < 2; ++c)
    {
        out.copyFrom(c, 0, a, c, 0, 500);
        out.copyFrom(c, 500, b, c, 0, 500);
    }
    expectDelayedAndScaled(in, out, 1.0f); // no 64 silent samples at the prepare
}

TEST(W1LimiterFx, ASpikeDropsLimitAmountAndComesOutAtTheCeiling)
{
    core::Ref<fx::W1LimiterFx> limiter(new fx::W1LimiterFx(false));
    limiter->prepare({ limiterFxRate, 128 });
    juce::AudioBuffer<float> in(2, 128);
    in.clear();
    // The spike leaves at sample 84, still inside this 128-sample block. Its gain is 1.0 / 2.0 =
    // 0.5, so -2.0 becomes -1.0.
    in.setSample(1, 20, -2.0f);
    const auto out = renderLimiterFx(*limiter, in, 128);
    EXPECT_EQ(out.getSample(1, 20 + limiterFxDelay), -1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(limiter->getTweak(3).getValue(0)), 0.5f);
    EXPECT_EQ(limiter->getTweakText(3, 0), juce::String(0.5f));

    // A block without samples must still refresh the reading, replacing the 0.5 left by the spike
    // with 1.0.
    juce::AudioBuffer<float> empty(2, 0);
    audio::ProcessContext context { &empty };
    limiter->process(context);
    EXPECT_EQ(limiter->getTweak(3).getValue(0), 1.0);

    // A single channel must be accepted too, and its 3.0 peak held to the ceiling.
    juce::AudioBuffer<float> mono(1, 128);
    mono.clear();
    mono.setSample(0, 0, 3.0f);
    audio::ProcessContext monoContext { &mono };
    limiter->process(monoContext);
    EXPECT_LE(mono.getMagnitude(0, 0, 128), 1.0f);
}

TEST(W1LimiterFx, TweaksSetOnAnotherThreadReachTheAudioThreadWithoutLocksOrAllocation)
{
    core::Ref<fx::W1LimiterFx> limiter(new fx::W1LimiterFx(false));
    limiter->prepare({ limiterFxRate, 128 });
    std::atomic<bool> done { false };
    std::thread control([&] {
        // i % 3 stays on the three writable tweaks while the main thread keeps rendering.
        for (int i = 0; i < 3000; ++i)
            limiter->setTweak(i % 3, fx::MultiTweak<1>((i % 50) / 50.0));
        // Ends on known values, whatever the loop left behind: threshold 0.5 and ceiling 1.0 give
        // a factor of 2.
        setLimiterValue(*limiter, 0, 0.5);
        setLimiterValue(*limiter, 1, 1.0);
        setLimiterValue(*limiter, 2, 0.2);
        // Set after the last write, so the render loop cannot finish before the final values are
        // in.
        done = true;
    });
    tarvelion::test::ThreadJoiner joinControl(control);
    const auto in = sineBuffer(128, 0.25);
    while (!done)
        renderLimiterFx(*limiter, in, 128);
    control.join();
    juce::AudioBuffer<float> out;
    // 500 blocks of 128 are 64000 samples, about 1.45 s, well past both times.
    for (int i = 0; i < 500; ++i) // the factors slide over about 1000 samples, the gain releases over 0.2 s
        out = renderLimiterFx(*limiter, in, 128);
    // With a delay of 64, the second half of a 128-sample block is the first half of the same
    // input, here doubled.
    EXPECT_NEAR(out.getMagnitude(0, 64, 64), 2.0f * in.getMagnitude(0, 0, 64), 1e-3f);
}

TEST(W1LimiterFx, WithMeteringListenersHearTheGainReductionOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    core::Ref<fx::W1LimiterFx> limiter(new fx::W1LimiterFx(true));
    // Records what a listener reads back from inside the callback.
    struct Meter final : fx::TweakableListener
    {
        void tweakableChanged(fx::Tweakable* t) override
        {
            EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
            last = t->getTweak(3).getValue(0);
            ++changes;
        }
        // No gain is negative, so -1 shows that no callback came.
        double last = -1.0;
        int changes = 0;
    } meter;
    limiter->addListener(&meter);
    limiter->prepare({ limiterFxRate, 441 });
    juce::AudioBuffer<float> in(2, 441);
    in.clear();
    // A peak of 4.0 against a ceiling of 1.0 needs a gain of 0.25, the value expected below.
    in.setSample(0, 100, 4.0f);
    renderLimiterFx(*limiter, in, 441); // 10 ms: one poll boundary
    // The callback arrives through the message loop, so this thread has to pump it before looking
    // at the meter.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return meter.changes > 0; }, 2000));
    EXPECT_FLOAT_EQ(static_cast<float>(meter.last), 0.25f);
    limiter->release();
    // meter is destroyed before limiter, whose destructor notifies its remaining listeners; left
    // registered, meter would be called after its lifetime.
    limiter->removeListener(&meter);
}

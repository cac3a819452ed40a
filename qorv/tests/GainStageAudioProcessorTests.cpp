/*
 * Checks how a gain stage, and a volume stage that wraps one, scale audio blocks and announce
 * changes. The gain tests fill a buffer with known samples, run processBlock and compare the
 * output, so the samples reveal the factors applied. State carries over between blocks: the stage
 * remembers the gain the last block was heading for, and the next block ramps from there. The
 * order of setGain and processBlock calls therefore decides the expected numbers.
 */
#include "qorv/processors/GainStageAudioProcessor.h"
#include "qorv/processors/VolumeStageAudioProcessor.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

namespace qorv
{
namespace
{
struct GainChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

void fillGainBuffer(juce::AudioBuffer<float>& b, float v)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill(b.getWritePointer(c), v, b.getNumSamples());
}

TEST(GainStageAudioProcessor, RangeAndNormalisedGain)
{
    GainStageAudioProcessor g(2, 2.0f, 0.0f);
    EXPECT_EQ(g.getName(), "Gain");
    EXPECT_EQ(g.getGain(), 1.0f);
    // Start values outside the expected range, so an output left unwritten fails the checks.
    float lo = -1, hi = -1;
    g.getGainRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 2.0f);
    g.setNormalisedGain(0.5f);
    EXPECT_EQ(g.getGain(), 1.0f);
    g.setNormalisedGain(1.0f);
    EXPECT_EQ(g.getGain(), 2.0f);
    EXPECT_EQ(g.getNormalisedGain(), 1.0f);

    GainStageAudioProcessor offset(1, 4.0f, 1.0f);
    // A lower bound other than 0 shifts the mapping: 1 + 0.25 * (4 - 1) = 1.75, and back again
    // (1.75 - 1) / 3 = 0.25.
    offset.setNormalisedGain(0.25f);
    EXPECT_FLOAT_EQ(offset.getGain(), 1.75f);
    EXPECT_FLOAT_EQ(offset.getNormalisedGain(), 0.25f);
}

TEST(GainStageAudioProcessor, AChangeRampsStraightOverTheNextBlock)
{
    GainStageAudioProcessor g(2, 2.0f, 0.0f);
    g.prepareToPlay(44100.0, 4);
    juce::AudioBuffer<float> buffer(2, 4);
    juce::MidiBuffer midi;
    tarvelion::test::ScopedAudioThreadCheck check("gain stage");

    g.setGain(0.0f);
    fillGainBuffer(buffer, 1.0f);
    g.processBlock(buffer, midi);
    // Sample i gets last + i * (new - last) / n, here 1 - i / 4. The target 0 is not reached
    // inside this block; the next one starts on it.
    const float expected[] = { 1.0f, 0.75f, 0.5f, 0.25f };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(buffer.getSample(c, i), expected[i]) << c << " " << i;

    fillGainBuffer(buffer, 1.0f);
    g.processBlock(buffer, midi); // gain and last gain both 0: silence, last gain stays 0
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(buffer.getSample(c, i), 0.0f);

    g.setGain(1.0f); // ramps up from 0, proving the last gain stayed 0
    fillGainBuffer(buffer, 1.0f);
    g.processBlock(buffer, midi);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buffer.getSample(1, i), 0.25f * static_cast<float>(i));
}

TEST(GainStageAudioProcessor, RampIsSampleExactOnLongBlocksAndUnityIsBitExact)
{
    constexpr int n = 333;
    GainStageAudioProcessor g(1, 2.0f, 0.0f);
    g.prepareToPlay(48000.0, n);
    juce::AudioBuffer<float> buffer(1, n);
    juce::MidiBuffer midi;
    juce::Random random(3);
    for (int i = 0; i < n; ++i)
        buffer.setSample(0, i, random.nextFloat() - 0.5f);
    const juce::AudioBuffer<float> original(buffer);

    tarvelion::test::ScopedAudioThreadCheck check("gain stage");
    // Gain and last gain are both 1, so the samples must come out unchanged. The ramp below relies
    // on this, as it runs on the same buffer without a refill.
    g.processBlock(buffer, midi);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(buffer.getSample(0, i), original.getSample(0, i));

    g.setGain(1.7f);
    g.processBlock(buffer, midi);
    for (int i = 0; i < n; ++i)
    {
        const double factor = 1.0 + i * (1.7 - 1.0) / n; // no error piles up along the block
        ASSERT_NEAR(buffer.getSample(0, i), original.getSample(0, i) * factor, 1e-6) << i;
    }
    // The ramp has altered the samples, so the input is restored before the steady gain is
    // measured.
    buffer.makeCopyOf(original, true);
    g.processBlock(buffer, midi);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(buffer.getSample(0, i), original.getSample(0, i) * 1.7f);
}

TEST(VolumeStageAudioProcessor, ForwardsToItsInnerStageAndNotifiesBoth)
{
    VolumeStageAudioProcessor v(2);
    EXPECT_EQ(v.getName(), "Volume");
    GainChangeCounter outer, inner;
    v.addChangeListener(&outer);
    v.getGainStage().addChangeListener(&inner);

    v.setVolume(1.0f);
    // JUCE normally delivers change messages later, from the message loop, so a count read at once
    // could miss one still on its way.
    test::pump(50);
    EXPECT_EQ(outer.count + inner.count, 0);

    v.setVolume(3.0f); // no range enforced
    ASSERT_TRUE(test::pumpUntil([&] { return outer.count == 1 && inner.count == 1; }));
    EXPECT_EQ(v.getVolume(), 3.0f);

    v.prepareToPlay(44100.0, 4);
    juce::AudioBuffer<float> buffer(2, 4);
    juce::MidiBuffer midi;
    {
        tarvelion::test::ScopedAudioThreadCheck check("volume");
        fillGainBuffer(buffer, 1.0f);
        v.processBlock(buffer, midi);
        // The ramp goes from 1 to 3 over 4 samples: 1 + 2 * (3 - 1) / 4 = 2.
        EXPECT_EQ(buffer.getSample(0, 2), 2.0f);
        fillGainBuffer(buffer, 1.0f);
        v.processBlock(buffer, midi);
        EXPECT_EQ(buffer.getSample(1, 3), 3.0f);
    }
    // The listeners are declared after v and so destroyed before it; removing them keeps the
    // broadcasters from holding dangling pointers.
    v.removeChangeListener(&outer);
    v.getGainStage().removeChangeListener(&inner);
}
} // namespace
} // namespace qorv

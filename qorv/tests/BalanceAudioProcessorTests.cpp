/*
 * Checks a stereo balance control from its position to the samples it scales. A position from 0 to
 * 1 gives one gain per side: the side turned towards stays at 1 and the other falls linearly to 0.
 * A static inverse finds the position for a wanted ratio of the two gains. A new position is
 * announced to change listeners through the message loop and reaches the audio as a ramp over the
 * next block.
 */
#include "qorv/processors/BalanceAudioProcessor.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

#include <cmath>

namespace qorv
{
namespace
{
// Change messages arrive asynchronously, so the count moves only while the test pumps the message
// loop.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

void fill(juce::AudioBuffer<float>& b, float v)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill(b.getWritePointer(c), v, b.getNumSamples());
}

TEST(BalanceAudioProcessor, LinearLawAndItsInverse)
{
    struct Case
    {
        float position, left, right;
    };
    // At 0.25 the right gain is 2 * 0.25 = 0.5 and the left stays at 1; at 0.75 the left gain is 2
    // * (1 - 0.75) = 0.5.
    const Case cases[] = {
        { 0.5f, 1.0f, 1.0f }, { 0.25f, 1.0f, 0.5f }, { 0.75f, 0.5f, 1.0f }, { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 1.0f }
    };
    for (const auto& c : cases)
    {
        BalanceAudioProcessor b;
        b.setBalance(c.position);
        EXPECT_FLOAT_EQ(b.getLeftGain(), c.left) << c.position;
        EXPECT_FLOAT_EQ(b.getRightGain(), c.right) << c.position;
        EXPECT_EQ(b.getBalance(), c.position);
    }
    BalanceAudioProcessor b;
    // Not a number has no place on the scale; both sides fall silent rather than passing NaN into
    // the samples.
    b.setBalance(std::nanf(""));
    EXPECT_EQ(b.getLeftGain(), 0.0f);
    EXPECT_EQ(b.getRightGain(), 0.0f);

    struct Inverse
    {
        bool leftIsScaled;
        float ratio, position;
    };
    // The ratio is the scaled side over the other one. With the right side scaled, 0.5 means right
    // 0.5 to left 1, position 0.25; a ratio of 2 cannot raise the right above 1, so the left drops
    // to 0.5, position 0.75.
    const Inverse inverses[] = { { false, 1.0f, 0.5f },  { false, 0.0f, 0.0f }, { false, 0.5f, 0.25f },
                                 { false, 2.0f, 0.75f }, { true, 1.0f, 0.5f },  { true, 0.0f, 1.0f },
                                 { true, 0.5f, 0.75f },  { true, 2.0f, 0.25f } };
    for (const auto& i : inverses)
    {
        EXPECT_FLOAT_EQ(BalanceAudioProcessor::getBalanceForGainRatio(i.leftIsScaled, i.ratio), i.position)
            << i.leftIsScaled << " " << i.ratio;
        // Round trip: the position gives back the ratio.
        BalanceAudioProcessor r;
        r.setBalance(i.position);
        if (i.ratio > 0.0f)
        {
            EXPECT_FLOAT_EQ(i.leftIsScaled ? r.getLeftGain() / r.getRightGain() : r.getRightGain() / r.getLeftGain(),
                            i.ratio);
        }
    }
}

TEST(BalanceAudioProcessor, RepeatingThePositionSendsNoMessage)
{
    BalanceAudioProcessor b;
    ChangeCounter counter;
    b.addChangeListener(&counter);
    // A new processor already stands at 0.5, so even this first call changes nothing.
    b.setBalance(0.5f);
    test::pump(50);
    EXPECT_EQ(counter.count, 0);
    b.setBalance(0.3f);
    ASSERT_TRUE(test::pumpUntil([&] { return counter.count == 1; }));
    b.setBalance(0.3f);
    test::pump(50);
    EXPECT_EQ(counter.count, 1);
    b.removeChangeListener(&counter);
}

TEST(BalanceAudioProcessor, RampsEachSideOverOneBlockAndLeavesUnityUntouched)
{
    BalanceAudioProcessor b;
    b.prepareToPlay(44100.0, 8);
    juce::AudioBuffer<float> buffer(2, 8);
    juce::MidiBuffer midi;
    juce::Random random(7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            buffer.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
    juce::AudioBuffer<float> original(buffer);

    tarvelion::test::ScopedAudioThreadCheck check("balance");
    // Both gains are 1, and random samples would reveal even a rounding error from needless
    // arithmetic.
    b.processBlock(buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(buffer.getSample(c, i), original.getSample(c, i)); // bit for bit

    b.setBalance(0.75f); // left 1 -> 0.5 over the next block, right stays
    fill(buffer, 1.0f);
    b.processBlock(buffer, midi);
    for (int i = 0; i < 8; ++i)
    {
        // The step is (1 - 0.5) / 8 = 0.0625. The first sample still has the old gain and the last
        // has 0.5625; the target itself is reached with the next block. These values are exact in
        // binary, so plain equality holds.
        EXPECT_EQ(buffer.getSample(0, i), 1.0f - 0.0625f * static_cast<float>(i)) << i;
        EXPECT_EQ(buffer.getSample(1, i), 1.0f);
    }
    // Processing is in place, so each block needs fresh ones for the output to equal the gain.
    fill(buffer, 1.0f);
    b.processBlock(buffer, midi);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buffer.getSample(0, i), 0.5f);

    b.setBalance(1.0f); // left 0.5 -> 0, then a constant 0 clears
    fill(buffer, 1.0f);
    b.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getSample(0, 0), 0.5f);
    // Halfway through the ramp: 0.5 - 4 * 0.0625 = 0.25.
    EXPECT_EQ(buffer.getSample(0, 4), 0.25f);
    fill(buffer, 1.0f);
    b.processBlock(buffer, midi);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buffer.getSample(0, i), 0.0f);
}
} // namespace
} // namespace qorv

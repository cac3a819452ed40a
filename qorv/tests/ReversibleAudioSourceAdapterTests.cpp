/*
 * Plays an index-coded ramp through the adapter and compares the output sample by sample, so a
 * wrong direction, offset or gap shows up as a wrong value. The adapter tests prepare it, set a
 * position and a direction, render inside an audio thread check, then read the position back. The
 * last test gives the silent sources settings they must ignore and checks which part of the buffer
 * they clear.
 */
#include "qorv/sources/ReversibleAudioSourceAdapter.h"
#include "qorv/sources/SilentAudioSource.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

namespace qorv
{
namespace
{
// Encodes channel and index in the value, so a mismatch tells which sample was played: channel 1,
// index 999 gives 2 * 1.0e-4 * 999 = 0.1998.
float adapterSampleAt(int channel, int index) { return (float) (channel + 1) * 1.0e-4f * (float) index; }

juce::AudioBuffer<float> makeRamp(int channels, int length)
{
    juce::AudioBuffer<float> b(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample(c, i, adapterSampleAt(c, i));
    return b;
}

TEST(ReversibleAudioSourceAdapter, BackwardsBlockPlaysTheSamplesBelowThePositionInReverse)
{
    auto ramp = makeRamp(2, 4000);
    // The first flag makes the memory source copy the ramp, the second turns looping off.
    ReversibleAudioSourceAdapter adapter(new juce::MemoryAudioSource(ramp, true, false), true);
    adapter.prepareToPlay(512, 44100.0);
    adapter.setNextReadPosition(1000);
    adapter.setReversed(true);

    juce::AudioBuffer<float> out(2, 4);
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        adapter.getNextAudioBlock(juce::AudioSourceChannelInfo(out));
    }
    // The position is an exclusive upper edge when playing backwards: from 1000, four samples are
    // 999, 998, 997 and 996, and the position ends on the last one played.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out.getSample(c, k), adapterSampleAt(c, 999 - k)) << c << " " << k;
    EXPECT_EQ(adapter.getNextReadPosition(), 996);

    // A change of direction keeps the position: forwards from 996 plays 996 .. 999.
    adapter.setReversed(false);
    EXPECT_EQ(adapter.getNextReadPosition(), 996);
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        adapter.getNextAudioBlock(juce::AudioSourceChannelInfo(out));
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out.getSample(1, k), adapterSampleAt(1, 996 + k));
    EXPECT_EQ(adapter.getNextReadPosition(), 1000);
}

TEST(ReversibleAudioSourceAdapter, ConsecutiveBackwardBlocksJoinWithoutGapsAndRespectTheStartSample)
{
    auto ramp = makeRamp(1, 4000);
    ReversibleAudioSourceAdapter adapter(new juce::MemoryAudioSource(ramp, true, false), true);
    adapter.prepareToPlay(64, 44100.0);
    adapter.setNextReadPosition(3000);
    adapter.setReversed(true);

    // Cleared and longer than the rendered part, so a write outside the requested regions shows as
    // a nonzero sample.
    juce::AudioBuffer<float> out(1, 200);
    out.clear();
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        // The three calls cover 10 to 73, 74, and 75 to 138, which makes 64 + 1 + 64 = 129
        // adjoining samples.
        adapter.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 10, 64));
        adapter.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 74, 1)); // a single sample is not flipped
        adapter.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 75, 64));
    }
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(out.getSample(0, k), 0.0f);
    for (int k = 0; k < 129; ++k)
        EXPECT_EQ(out.getSample(0, 10 + k), adapterSampleAt(0, 2999 - k)) << k;
    EXPECT_EQ(out.getSample(0, 139), 0.0f);
    EXPECT_EQ(adapter.getNextReadPosition(), 3000 - 129);
}

TEST(SilentAudioSource, TheThreeStandInsAreSilentEmptyAndForwards)
{
    auto* positionable = SilentPositionableAudioSource::getInstance();
    auto* reversible = SilentReversibleAudioSource::getInstance();
    EXPECT_EQ(positionable, SilentPositionableAudioSource::getInstance());
    ASSERT_NE(SilentAudioSource::getInstance(), nullptr);

    // The instances are shared, so a setting that stuck would reach other users of the same
    // object; the setters must have no effect.
    reversible->setReversed(true);
    reversible->setNextReadPosition(500);
    positionable->setNextReadPosition(500);
    EXPECT_FALSE(reversible->isReversed());
    for (juce::PositionableAudioSource* s :
         { (juce::PositionableAudioSource*) positionable, (juce::PositionableAudioSource*) reversible })
    {
        EXPECT_EQ(s->getTotalLength(), 0);
        EXPECT_EQ(s->getNextReadPosition(), 0);
        EXPECT_FALSE(s->isLooping());
    }

    // Starts from a nonzero fill because silence has to be written, not just left in place.
    juce::AudioBuffer<float> out(2, 32);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(out.getWritePointer(c), 0.5f, 32);
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        // Each source gets its own eight samples, 0 to 7, 8 to 15 and 16 to 23, so one that fails
        // to clear its region cannot be hidden by another.
        SilentAudioSource::getInstance()->getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, 8));
        positionable->getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 8, 8));
        reversible->getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 16, 8));
    }
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ(out.getMagnitude(c, 0, 24), 0.0f);
        EXPECT_EQ(out.getSample(c, 24), 0.5f); // only the block's region is cleared
    }
}
} // namespace
} // namespace qorv

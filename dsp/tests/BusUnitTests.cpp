/*
 * Checks how a unit's ports are described and how its sample memory is held. A description
 * collects ports up to a limit and a bus unit fills one in. A channels buffer owns padded storage,
 * and a process buffer is a movable view over such a buffer's channel pointers. The tests on the
 * two buffers build on each other: the view reads the storage of the first kind and is then copied
 * into another one.
 */
#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/BufferProcessor.h"
#include "dsp/units/BusUnit.h"
#include "dsp/units/ChannelsBuffer.h"
#include "dsp/units/ProcessBuffer.h"
#include "dsp/units/UnitDescription.h"

#include <gtest/gtest.h>

namespace
{
using dsptest::UnitTest;

// The empty overrides suffice because the test calls describe and never prepares or processes the
// unit.
class PassUnit : public audio::BusUnit
{
public:
    using BusUnit::BusUnit;
    void prepare(const audio::ProcessSetup&) override {}
    void process(audio::ProcessContext&) override {}
    void release() override {}
};

TEST(UnitDescription, FreshDescriptionStereoPairsAndTheLimitOf32)
{
    audio::UnitDescription d;
    EXPECT_EQ(d.getNumInputs(), 0);
    EXPECT_EQ(d.getNumOutputs(), 0);
    EXPECT_EQ(d.getTail(), 10);

    EXPECT_TRUE(d.addStereoInputs("L", "R"));
    ASSERT_EQ(d.getNumInputs(), 2);
    EXPECT_TRUE(d.getInput(0).stereoStart);
    EXPECT_FALSE(d.getInput(1).stereoStart);
    EXPECT_EQ(d.getInput(1).name, "R");

    for (int i = 0; i < 29; ++i)
        EXPECT_TRUE(d.addInput("x"));
    // The pair and the 29 single ports make 31, so two more would reach 33.
    EXPECT_FALSE(d.addStereoInputs("a", "b")) << "31 ports leave no room for a pair";
    EXPECT_TRUE(d.addInput("last"));
    EXPECT_FALSE(d.addInput("beyond"));
    // The refused pair must leave nothing behind, not even its first port: 31 plus "last" gives
    // exactly 32.
    EXPECT_EQ(d.getNumInputs(), 32);
    EXPECT_EQ(d.getNumOutputs(), 0);
}

TEST(BusUnit, StereoUnitDescribesFourInterleavedPortsAndNoTail)
{
    PassUnit unit(2);
    audio::UnitDescription d;
    unit.describe(d);
    ASSERT_EQ(d.getNumInputs(), 2);
    ASSERT_EQ(d.getNumOutputs(), 2);
    EXPECT_EQ(d.getInput(0).name, "Input0");
    EXPECT_EQ(d.getOutput(0).name, "Output0");
    EXPECT_EQ(d.getInput(1).name, "Input1");
    EXPECT_EQ(d.getOutput(1).name, "Output1");
    EXPECT_FALSE(d.getInput(0).stereoStart);
    EXPECT_EQ(d.getTail(), 0);
}

TEST_F(UnitTest, ChannelsBufferStrideAndEmptySizes)
{
    audio::ChannelsBuffer<float> b;
    ASSERT_TRUE(b.setSize(2, 100));
    // 100 samples are padded to 104 floats, so channel 1 starts 104 floats after channel 0. Code
    // that steps between channels must use the stride, not the sample count.
    EXPECT_EQ(b.getStride(), 104);
    EXPECT_EQ(b.getChannel(1) - b.getChannel(0), 104);
    b.getChannel(1)[99] = 1.0f; // the whole block is addressable

    // A size of zero samples succeeds and keeps the channel count, but the channel pointers are
    // null; release also takes the counts back to 0.
    ASSERT_TRUE(b.setSize(2, 0));
    EXPECT_EQ(b.getNumChannels(), 2);
    EXPECT_EQ(b.getChannel(0), nullptr);
    EXPECT_EQ(b.getChannel(1), nullptr);

    b.release();
    EXPECT_EQ(b.getNumChannels(), 0);
    EXPECT_EQ(b.getNumSamples(), 0);
    EXPECT_EQ(b.getStride(), 0);
}

TEST_F(UnitTest, ProcessBufferViewsAdvanceAndCopies)
{
    audio::ChannelsBuffer<float> storage;
    ASSERT_TRUE(storage.setSize(2, 16));
    // Each value names its place, 100 * c + i, so a wrong channel or offset shows up in the number
    // read.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            storage.getChannel(c)[i] = static_cast<float>(100 * c + i);

    audio::ProcessBuffer<float> view;
    EXPECT_FALSE(view.set(storage.getChannels(), 2, 16)) << "no room before allocate";
    view.allocate(2);
    ASSERT_TRUE(view.set(storage.getChannels(), 2, 16));
    // An advance past the end is refused as a whole: the view still has 16 samples and starts at
    // 100. The advance by 10 then leaves 6 samples and starts channel 1 at 110.
    EXPECT_FALSE(view.advance(17));
    EXPECT_EQ(view.getNumSamples(), 16);
    EXPECT_EQ(view.getChannel(1)[0], 100.0f);
    ASSERT_TRUE(view.advance(10));
    EXPECT_EQ(view.getNumSamples(), 6);
    EXPECT_EQ(view.getChannel(1)[0], 110.0f);

    // A copy of length -1 takes the destination's full length.
    audio::ChannelsBuffer<float> target;
    ASSERT_TRUE(target.setSize(2, 6));
    audio::ClearBufferProcessor<audio::ChannelsBuffer<float>, float>().process(target);
    EXPECT_EQ(target.getChannel(0)[5], 0.0f);
    audio::CopyFromBufferProcessor<audio::ChannelsBuffer<float>, float>(view).process(target);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(target.getChannel(1)[i], static_cast<float>(110 + i));

    // A one-channel view nulls the pointers behind it.
    ASSERT_TRUE(view.set(storage.getChannels(), 1, 4));
    EXPECT_EQ(view.getNumChannels(), 1);
    EXPECT_EQ(view.getChannels()[1], nullptr);
}
} // namespace

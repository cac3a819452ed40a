// What a loaded pad shows beside its sound: the colour of the channel it plays through while idle,
// and the library rows a launch names.
#include "engine/session/MixerChannel.h"
#include "engine/tests/LoadedPadTestSupport.h"

#include <gtest/gtest.h>

namespace tarvelion_engine
{
namespace
{
using pad_test::ControlValue;

class PadLibraryStateTest : public pad_test::LoadedPadTest
{
};

TEST_F(PadLibraryStateTest, AnIdlePadShowsItsChannelsColourAndALaunchNamesItsLibraryRows)
{
    startSession(false);
    auto& pad = loadLoop(2, 2.0);
    auto* channel = session->getMixerChannel(2);
    ASSERT_NE(channel, nullptr);
    // The loaded media's refresh runs after the reader is in: the pad is idle from then on.
    ASSERT_TRUE(runUntil([&] { return pad.getPadColorState() > 1; }));

    // Idle: the channel's colour id + 2 (0 and 1 stand for empty and playing). Loaded or empty, each
    // pad of the channel republishes the channel's colour, which the skin paints it in.
    auto* empty = session->getGridPad(0, 2, 1);
    ASSERT_NE(empty, nullptr);
    struct Case
    {
        int colour, state;
    };
    for (const auto& c : { Case { 4, 6 }, Case { 0, 2 }, Case { 9, 11 } })
    {
        channel->setColorIdInput(c.colour);
        ASSERT_EQ(channel->getColorId(), c.colour);
        EXPECT_EQ(pad.getPadColorState(), c.state) << c.colour;
        EXPECT_EQ(lastPost(pad, Pad::padColorStateId), ControlValue::integer(c.state)) << c.colour;
        EXPECT_EQ(lastPost(pad, Pad::colorIdId), ControlValue::integer(c.colour)) << c.colour;
        EXPECT_EQ(lastPost(*empty, Pad::colorIdId), ControlValue::integer(c.colour)) << "an empty pad, " << c.colour;
    }
    EXPECT_EQ(empty->getPadColorState(), 0) << "an empty pad of the same channel";

    // Play / pause names the cell's row and its track while on, nothing once off.
    ASSERT_NE(pad.getSamplePad(), nullptr);
    ASSERT_NE(pad.getSampleTrack(), nullptr);
    const auto cellRow = "samplePads:" + juce::String(pad.getSamplePad()->getId());
    const auto trackRow = "sampleTracks:" + juce::String(pad.getSampleTrack()->getId());
    pad.playPause(true);
    // The processor reported the start (off is played only from there).
    ASSERT_TRUE(runUntil([&] { return lastPost(pad, Pad::directPlayStateId) == ControlValue::logic(true); }));
    EXPECT_EQ(pad.getStringOutput(Pad::playingPackTrackId), cellRow);
    EXPECT_EQ(pad.getStringOutput(Pad::playingTrackId), trackRow);
    EXPECT_EQ(lastPost(pad, Pad::playingPackTrackId), ControlValue::string(cellRow));
    EXPECT_EQ(lastPost(pad, Pad::playingTrackId), ControlValue::string(trackRow));
    pad.playPause(false);
    EXPECT_EQ(lastPost(pad, Pad::playingPackTrackId), ControlValue::string({}));
    EXPECT_EQ(lastPost(pad, Pad::playingTrackId), ControlValue::string({}));
}
} // namespace
} // namespace tarvelion_engine

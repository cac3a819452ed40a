/*
 * Builds a Session without a pack under a chosen feature set and reads back three parts of its
 * model: how pad numbers map onto grids and mixer channels, when a column reports its playing row,
 * and how settings, Link peers and a detected tempo reach its getters. The audio processor and the
 * settings manager are lent by pointer, so the tests take the pointers back before the lent
 * objects go out of scope.
 */
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

namespace tarvelion_engine
{
namespace
{
TEST(SessionModel, PlacesTheDrumPadsAndMixerChannelsOfTheGrid)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, true) };
    Session session;
    ASSERT_EQ(session.getNumDrumPads(), 100);
    // A drum pad's number is its drum column times ten plus its row, so 37 is column 3, row 7.
    // getColumn() counts drum columns after the ten main ones, which makes it 13 here.
    auto* pad = session.getDrumPad(37);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(session.getGridPad(1, 3, 7), pad);
    EXPECT_EQ(pad->getGridKind(), 1);
    EXPECT_EQ(pad->getColumn(), 13);
    EXPECT_EQ(pad->getRow(), 7);
    // Without a pack: drum columns below half the channel count go to the first channel, the others
    // to the last.
    EXPECT_EQ(pad->getDefaultMixerChannel(), 0);
    EXPECT_EQ(session.getDrumPad(57)->getDefaultMixerChannel(), 9); // drum column 5
    EXPECT_EQ(session.getGridPad(0, 9, 9)->getColumn(), 9);
    EXPECT_EQ(session.getGridPad(0, 10, 0), nullptr);
    EXPECT_EQ(session.getGridPad(1, 0, 10), nullptr);

    // A channel lists the ten pads of its column and the unused drum pads of its default channel:
    // drum columns 0 to 4 go to the first.
    auto* channel = session.getMixerChannel(0);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->hasPad(pad));
    EXPECT_TRUE(channel->hasPad(session.getGridPad(0, 0, 9)));
    EXPECT_FALSE(channel->hasPad(session.getGridPad(0, 1, 0)));
    // Adding a listed pad again must not count it twice: the 60 are the ten main pads of column 0
    // plus the 50 drum pads of drum columns 0 to 4.
    channel->addPad(pad);
    EXPECT_EQ(channel->getNumPads(), 60);
    channel->removePad(pad);
    EXPECT_FALSE(channel->hasPad(pad));
    EXPECT_EQ(channel->getNumPads(), 59);
    EXPECT_EQ(session.getMixerChannel(10), nullptr);
}

TEST(SessionModel, ReportsThePlayingRowOnlyUnderTheAutopilotOrPlayModeOne)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    Session session;
    const graph_test::ConstantMedia media(0.5f, 2.0, 44100.0);
    PadAudioProcessor processor("pad", false);
    session.getGridPad(0, 2, 4)->setAudioProcessor(&processor);
    processor.prepareToPlay(44100.0, 256);
    processor.setSource(media.makeSource(), false, 4, 120.0);
    processor.start(false);
    // No audio device runs here, so one block is rendered by hand before the play state is
    // checked.
    juce::AudioBuffer<float> block(2, 256);
    juce::MidiBuffer midi;
    processor.processBlock(block, midi);
    ASSERT_TRUE(processor.isPlaying());

    session.setExclusiveMode(0);
    EXPECT_EQ(session.getPlayingRow(2), -1);
    session.setExclusiveMode(1);
    EXPECT_EQ(session.getPlayingRow(2), 4);
    EXPECT_EQ(session.getPlayingRow(3), -1);
    session.setExclusiveMode(0);
    session.setAutopilotRunning(true);
    EXPECT_EQ(session.getPlayingRow(2), 4);

    session.setFocusedPad(0, session.getGridPad(0, 2, 4));
    EXPECT_TRUE(session.isFocusedPadBusy());
    session.stopAllPads(clocks::BeatClock::noDivision);
    processor.releaseResources();
    session.getGridPad(0, 2, 4)->setAudioProcessor(nullptr); // the processor goes first
}

TEST(SessionModel, ReadsItsSettingsAndLinkPeersOnTheMessageThread)
{
    settings::SettingsManager manager;
    TarvelionSettingsProvider provider;
    manager.addProvider(provider);
    // The stored 1 is a choice and not a count: the session reports it as 16 beats.
    manager.setValue(settingIds::masterClockNumBeats, 1);
    tarvelion_program::getTestProgramServices().setSettings(&manager);
    {
        const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
        Session session;
        EXPECT_EQ(session.getMetronomeBeatCount(), 16);
        manager.setValue(settingIds::metronomeSound, 2);
        manager.setValue(settingIds::generatorsReactToAudioInputFeatures, true);
        EXPECT_EQ(session.getMetronomeSound(), 2);
        EXPECT_TRUE(session.getGeneratorsReactToInput());

        // The audio input tempo stays active while Link is on without peers and gives way once two
        // are reported. The peer count is posted, so it changes when the message loop runs.
        session.setAudioInputTempo(true);
        session.setLinkEnabled(true);
        EXPECT_TRUE(session.isAudioInputTempoActive());
        session.postSessionMessage(Session::linkPeersMessage, 2);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return session.getLinkPeers() == 2; }));
        EXPECT_FALSE(session.isAudioInputTempoActive());

        // A detected tempo above the clock's range is held at 999 BPM, not dropped.
        session.liveBpmDetected(1200.0);
        EXPECT_DOUBLE_EQ(session.getBeatClock().getBpm(0), 999.0);
    }
    tarvelion_program::getTestProgramServices().setSettings(nullptr);
}
} // namespace
} // namespace tarvelion_engine

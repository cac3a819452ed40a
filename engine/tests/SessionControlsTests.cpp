// The session's own controls as skins, mappings and the remote app reach them: by address through the
// control centre, by alias, and through the settings the session follows.
#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/LinkTestSupport.h"
#include "engine/tests/SessionControlsTestSupport.h"
#include "samples/Collection.h"
#include "samples/tests/SamplesTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"

#include <ableton/Link.hpp>
#include <gtest/gtest.h>

namespace tarvelion_engine
{
namespace
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlValue;
using session_test::SessionControlsTest;

// Runs in three stages that build on each other: without a pack, where sets are dropped; with a
// pack, through a table of sets by beats and by index; and after closing, where the library file
// is read directly.
TEST_F(SessionControlsTest, TheGlobalQuantiseIsStoredInThePackWhenValidAndAlwaysRepublished)
{
    // In place before openSession, so that the session is built under these features.
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    auto& s = openSession();
    // Without a pack nothing is stored; the defaults are published.
    EXPECT_TRUE(perform(Session::quantizeValueId, ControlAction::setRealKind, ControlValue::real(1.0)));
    EXPECT_TRUE(perform(Session::drumQuantizeValueId, ControlAction::setRealKind, ControlValue::real(1.0)));
    // Both commands above returned true although neither value was kept. The result of perform
    // does not tell a set from a refusal, so the published value has to be checked.
    EXPECT_TRUE(posted(Session::quantizeValueId, ControlValue::real(4.0)));
    EXPECT_TRUE(posted(Session::drumQuantizeValueId, ControlValue::real(0.125)));
    // Index 5 is the entry for 4 beats, as the "index 5" case below shows from the other side.
    EXPECT_EQ(s.getQuantizeIndex(), 6 - 1);
    // Pads on the pack's quantise launch every fourth beat without a pack, and with a new one.
    EXPECT_EQ(s.getQuantize(), clocks::BeatClock::divisionIndexFromBeats(4.0));

    // -1 means that no pack was created. The test stops there, because the cases below dereference
    // getSamplePack().
    ASSERT_NE(s.createSamplePack(R"({"name":"Q","columnCount":4,"rowCount":4})"), -1);
    EXPECT_EQ(s.getQuantize(), clocks::BeatClock::divisionIndexFromBeats(4.0));
    // One set and the state expected after it. The cases share one pack and run in order, so a
    // refused case expects what the case before it stored: 100 beats and a sixty-fourth both leave
    // the 3.0 of "3 beats". Reordering the rows changes their expected values.
    struct Case
    {
        const char* what;
        juce::uint16 id;
        // Beats for quantizeValueId, an index for quantizeIndexId; the loop casts it to int for
        // the latter.
        double value;
        double stored;
        // 0 is also what a stored length without an entry of its own reads as: 2, 3, 64 and 1/16
        // beats all give 0, just as index 0 itself does, which stores 0.0 beats.
        int index;
    };
    const Case cases[] = {
        { "2 beats", Session::quantizeValueId, 2.0, 2.0, 0 },
        { "index 5", Session::quantizeIndexId, 5, 4.0, 5 },
        { "index 1", Session::quantizeIndexId, 1, 0.125, 1 },
        { "3 beats, not snapped", Session::quantizeValueId, 3.0, 3.0, 0 },
        { "100 beats: refused", Session::quantizeValueId, 100.0, 3.0, 0 },
        { "a sixty-fourth: refused", Session::quantizeValueId, 1.0 / 64.0, 3.0, 0 },
        { "index 12 clamped to 8", Session::quantizeIndexId, 12, 32.0, 8 },
        { "index -3 clamped to 0", Session::quantizeIndexId, -3, 0.0, 0 },
        { "64 beats", Session::quantizeValueId, 64.0, 64.0, 0 },
        { "1/16 beat", Session::quantizeValueId, 0.0625, 0.0625, 0 },
    };
    for (const auto& c : cases)
    {
        // Counted before the set because a refused case republishes a value that is already on
        // record. After "3 beats", the 100 beats case finds an earlier post of 3.0, so merely
        // looking for one would pass without a new post. postsOf also delivers what is still
        // queued, which keeps late posts of one case out of the next one's count.
        const auto before = postsOf(Session::quantizeValueId, ControlValue::real(c.stored));
        if (c.id == Session::quantizeIndexId)
            EXPECT_TRUE(perform(c.id, ControlAction::setIntegerKind, ControlValue::integer((int) c.value))) << c.what;
        else
            EXPECT_TRUE(perform(c.id, ControlAction::setRealKind, ControlValue::real(c.value))) << c.what;
        EXPECT_EQ(s.getPackQuantize(), c.stored) << c.what;
        // Read from the pack as well as through the session, so the two cannot drift apart.
        EXPECT_EQ(s.getSamplePack()->getQuantize(), c.stored) << c.what;
        EXPECT_EQ(s.getQuantizeIndex(), c.index) << c.what;
        // Published after the set, also when refused (a controller's display snaps back).
        EXPECT_EQ(postsOf(Session::quantizeValueId, ControlValue::real(c.stored)), before + 1) << c.what;
    }
    // getQuantize answers in BeatClock divisions, not in the control's own indices. The last case
    // left 1/16 beat with control index 0, so the comparison goes through divisionIndexFromBeats.
    EXPECT_EQ(s.getQuantize(), clocks::BeatClock::divisionIndexFromBeats(0.0625));

    EXPECT_TRUE(perform(Session::drumQuantizeValueId, ControlAction::setRealKind, ControlValue::real(0.5)));
    EXPECT_TRUE(perform(Session::drumQuantizeValueId, ControlAction::setRealKind, ControlValue::real(65.0)));
    EXPECT_EQ(s.getPackDrumQuantize(), 0.5);
    // One post for setting 0.5 and one for refusing 65 beats, which is just past the accepted 64.
    // The default published earlier was 0.125, so it does not add to this count.
    EXPECT_EQ(postsOf(Session::drumQuantizeValueId, ControlValue::real(0.5)), 2u);

    // Both are saved with the pack.
    closeSession();
    // The last accepted values, not the last requested ones. The session and the library must have
    // let go of the file first; TearDown calls closeSession again, which skips sessionClosing once
    // the session is gone.
    EXPECT_EQ(samples::test::runSqlite(libraryFile(), "SELECT quantize, drumQuantize FROM samplePacks;"), "0.0625|0.5");
}

// One session serves all the sections below, so each section first sets up the state it wants to
// see changed.
TEST_F(SessionControlsTest, GridViewMetronomeMasterAndStopsDoWhatTheirControlsSay)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, true) };
    auto& s = openSession();
    auto& processor = s.getAudioProcessor();

    // The index wraps round two views, negatives included. In C++ -1 % 2 is -1, so a plain
    // remainder would not give the 1 expected for -1.
    for (const auto& [in, out] : std::vector<std::pair<int, int>> { { 3, 1 }, { 4, 0 }, { -1, 1 }, { -2, 0 } })
    {
        EXPECT_TRUE(perform(Session::gridViewIndexId, ControlAction::setIntegerKind, ControlValue::integer(in)));
        EXPECT_EQ(s.getGridViewIndex(), out) << in;
        EXPECT_TRUE(posted(Session::gridViewIndexId, ControlValue::integer(out))) << in;
    }

    // Bypass is raised first so that switching the metronome on has something to clear. Calls that
    // only prepare state pass false as the last argument; the changes the session has to follow
    // further down pass true.
    processor.setParameterValue(SessionAudioProcessor::bypassClockParameter, 1.0f, false);
    EXPECT_TRUE(perform(Session::metronomeId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_TRUE(processor.getMetronome().isEnabled());
    EXPECT_EQ(processor.getParameterValue(SessionAudioProcessor::bypassClockParameter), 0.0f);
    EXPECT_TRUE(posted(Session::metronomeId, ControlValue::logic(true)));
    // Raised again, because switching on has just cleared it: switching the metronome off must not
    // clear it as well.
    processor.setParameterValue(SessionAudioProcessor::bypassClockParameter, 1.0f, false);
    EXPECT_TRUE(perform(Session::metronomeId, ControlAction::setLogicKind, ControlValue::logic(false)));
    EXPECT_FALSE(s.isMetronomeOn());
    EXPECT_EQ(processor.getParameterValue(SessionAudioProcessor::bypassClockParameter), 1.0f);

    // Master volume: set through the control, and published when the parameter changes elsewhere.
    EXPECT_TRUE(perform(Session::masterVolumeId, ControlAction::setNormalKind, ControlValue::normal(0.25)));
    EXPECT_FLOAT_EQ(processor.getMasterVolume(), 0.25f);
    EXPECT_TRUE(posted(Session::masterVolumeId, ControlValue::normal(0.25)));
    // 0.25 and 0.75 are exact in float, so the trip through the float parameter does not alter the
    // value that is looked for among the posts.
    processor.setParameterValue(SessionAudioProcessor::volumeParameter, 0.75f, true);
    EXPECT_TRUE(posted(Session::masterVolumeId, ControlValue::normal(0.75)));
    // Master mute: published at its address when set through the control and when the parameter
    // changes elsewhere, so skins and controller lights follow.
    EXPECT_TRUE(perform(Session::masterMuteId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_TRUE(processor.isMuted());
    EXPECT_TRUE(s.isMasterMuted());
    EXPECT_TRUE(posted(Session::masterMuteId, ControlValue::logic(true)));
    processor.setParameterValue(SessionAudioProcessor::muteParameter, 0.0f, true);
    EXPECT_FALSE(s.isMasterMuted());
    EXPECT_TRUE(posted(Session::masterMuteId, ControlValue::logic(false)));

    // The tempo source reads the Target BPM parameter when it changes elsewhere, unclamped (the
    // host's and Link's tempo arrive there).
    for (const double bpm : { 133.0, 10.0 })
    {
        // The parameter is normalised over 999.99 BPM: 133 goes in as about 0.133 and comes back
        // multiplied out. The tolerance covers the rounding to float.
        processor.setParameterValue(SessionAudioProcessor::targetBpmParameter, (float) (bpm / 999.99), true);
        EXPECT_NEAR(s.getTransport()->getBpm(), bpm, 1e-3) << bpm;
    }

    // The pack's tempo comes back, the audio input's tempo switched off.
    ASSERT_NE(s.createSamplePack(R"({"name":"T","columnCount":2,"rowCount":2})"), -1);
    s.getSamplePack()->setBpm(97.0, false);
    s.getSamplePack()->saveNow();
    ASSERT_EQ(s.getPackBpm(), 97.0);
    // Audio input tempo on and 150 BPM are both wrong for the pack, so the two checks after the
    // trigger can pass only if the reset itself changed them.
    s.getTransport()->setAudioInputBpm(true);
    s.getTransport()->setBpm(150.0);
    EXPECT_TRUE(perform(Session::samplePackResetBpmId, ControlAction::triggerKind, ControlValue::trigger()));
    EXPECT_FALSE(s.getTransport()->isAudioInputBpm());
    EXPECT_DOUBLE_EQ(s.getTransport()->getBpm(), 97.0);

    // Autopilot on and off, its state published.
    EXPECT_TRUE(perform(Session::startStopAutopilotId, ControlAction::setLogicKind, ControlValue::logic(true)));
    // Asked of the processor and of the session, since the control has to reach the autopilot in
    // the graph and not just a flag.
    EXPECT_TRUE(processor.getAutopilot().isRunning());
    EXPECT_TRUE(s.isAutopilotRunning());
    EXPECT_TRUE(posted(Session::startStopAutopilotId, ControlValue::logic(true)));
    EXPECT_TRUE(perform(Session::startStopAutopilotId, ControlAction::setLogicKind, ControlValue::logic(false)));
    EXPECT_FALSE(s.isAutopilotRunning());

    // Without a Link connection AbletonLink keeps reading false.
    EXPECT_TRUE(perform(Session::abletonLinkId, ControlAction::setLogicKind, ControlValue::logic(true)));
    // openSession was called without withLink, so there is nothing to switch on: the command
    // counts as handled, yet the state stays false and false is what gets posted.
    EXPECT_FALSE(s.isAbletonLinkOn());
    EXPECT_TRUE(posted(Session::abletonLinkId, ControlValue::logic(false)));
}

TEST_F(SessionControlsTest, TheTwoAllStopsAreToldApartByIdAndTheAliasNamesTheLaterOne)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    auto& s = openSession();
    control::AliasTable aliases;
    aliases.registerControllable(centre);
    ControlAddress address;
    // Two controls carry the name AllStop and an alias holds only the name, so it can lead to just
    // one of them. The unquantized stop is still found by its id, as the lookups below show.
    ASSERT_TRUE(aliases.translate("fam(Session)[0x1].AllStop", address));
    EXPECT_EQ(address, ControlAddress(Session::familyCode, Session::deviceCode, 0, Session::allStopQuantizedId));

    control::ControlDescription quantized, now;
    ASSERT_TRUE(s.findControlDescription(
        ControlAddress(Session::familyCode, Session::deviceCode, 0, Session::allStopQuantizedId), quantized));
    ASSERT_TRUE(
        s.findControlDescription(ControlAddress(Session::familyCode, Session::deviceCode, 0, Session::allStopId), now));
    EXPECT_EQ(quantized.name, "AllStop");
    EXPECT_EQ(now.name, "AllStop");
    // With equal names, the label is what tells a reader of the descriptions which stop is which.
    EXPECT_EQ(quantized.label, "Stop All Pads (quantized)");
    EXPECT_EQ(now.label, "Stop All Pads (unquantized)");
}

TEST_F(SessionControlsTest, EachSettingTheSessionFollowsHasItsEffect)
{
    // Declared outside the blocks below so that the manager and its provider outlive both
    // sessions.
    settings::SettingsManager manager;
    TarvelionSettingsProvider provider;
    manager.addProvider(provider);
    // Set before a session opens, so that the session is built with this manager in place.
    tarvelion_program::getTestProgramServices().setSettings(&manager);
    {
        // Each half has its own block because the features must be chosen before the session
        // opens. The session is closed inside the block, while its features still apply.
        const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
        auto& s = openSession();

        manager.setValue(settingIds::exclusiveColumnMode, 2);
        // Read straight after setValue with no message loop in between, so the session must take a
        // setting over within the call. Only the published states are waited for.
        EXPECT_EQ(s.getExclusiveMode(), 2);
        manager.setValue(settingIds::masterClockNumBeats, 1);
        // The setting is a choice, not a number of beats: 1 selects 16 beats and 0 selects 4. The
        // record length below, in contrast, is taken as it stands.
        EXPECT_EQ(s.getMetronomeBeatCount(), 16);
        manager.setValue(settingIds::masterClockNumBeats, 0);
        EXPECT_EQ(s.getMetronomeBeatCount(), 4);
        manager.setValue(settingIds::recLengthInBeats, 8);
        EXPECT_EQ(s.getRecordLength(), 8);
        manager.setValue(settingIds::recOverdub, false);
        EXPECT_FALSE(s.getOverdub());
        manager.setValue(settingIds::metronomeSound, 3);
        EXPECT_EQ(s.getMetronomeSound(), 3);
        manager.setValue(settingIds::generatorsReactToAudioInputFeatures, true);
        EXPECT_TRUE(s.getGeneratorsReactToInput());
        EXPECT_TRUE(posted(Session::reactToAudioInputId, ControlValue::logic(true)));

        // The mixer channels hand the pad settings to their pads: a press of a playing one-shot
        // restarts it only with the retrigger mode (the launch tests cover that road); here the
        // settings reach every channel without a pack.
        for (const int id : { settingIds::oneShotRetriggerMode, settingIds::midiVelocityEnabled,
                              settingIds::focusPadOnPlay, settingIds::adsrEditSnap })
            manager.setValue(id, true);

        // The control writes its setting at once; an unchanged value writes nothing.
        EXPECT_TRUE(perform(Session::reactToAudioInputId, ControlAction::setLogicKind, ControlValue::logic(false)));
        // The setting was put to true further up, so a false here can only come from the control.
        EXPECT_FALSE(manager.getValue(settingIds::generatorsReactToAudioInputFeatures).getBoolValue());
        EXPECT_TRUE(posted(Session::reactToAudioInputId, ControlValue::logic(false)));

        // The exclusive mode control does not write its setting.
        EXPECT_TRUE(perform(Session::exclusiveModeId, ControlAction::setIntegerKind, ControlValue::integer(0)));
        EXPECT_EQ(s.getExclusiveMode(), 0);
        // Still the 2 set at the start of this block: the control changes the mode of the running
        // session and leaves the stored preference alone.
        EXPECT_EQ(manager.getValue(settingIds::exclusiveColumnMode).getIntValue(), 2);
        closeSession();
    }
    {
        auto pluginFeatures = graph_test::graphFeatures(false, false);
        pluginFeatures.audioPluginSpec = true;
        const graph_test::ScopedFeatures features { pluginFeatures };
        auto& s = openSession();
        // Off first and then on, so that both directions are seen to reach the session and its
        // control.
        manager.setValue(settingIds::syncWithHost, false);
        EXPECT_FALSE(s.isPluginHostSyncActive());
        EXPECT_TRUE(posted(Session::pluginHostSyncId, ControlValue::logic(false)));
        manager.setValue(settingIds::syncWithHost, true);
        EXPECT_TRUE(s.isPluginHostSyncActive());
        EXPECT_TRUE(posted(Session::pluginHostSyncId, ControlValue::logic(true)));
        closeSession();
    }
    // The services hold a plain pointer to the local manager, so it is taken back before the
    // manager goes out of scope.
    tarvelion_program::getTestProgramServices().setSettings(nullptr);
}

// Uses the rig's session in place of the fixture's, whose pointer stays null. The steps
// openSession would take, becoming the command target and waiting for registration, are therefore
// done by hand.
TEST_F(SessionControlsTest, TheMeterTimerPublishesALevelOnlyWhenItChanged)
{
    graph_test::GraphRig rig(graph_test::graphFeatures(false, false), 48000.0, 256);
    centre.setFirstCommandTarget(&rig.session);
    ASSERT_TRUE(control::test::pumpUntil([&] { return !centre.isRegistering(); }));
    rig.start();
    rig.playPad(0);
    rig.render(40);
    // Called directly instead of waiting for a timer, so the test decides when a tick happens.
    rig.session.publishMeters();
    const auto level = rig.processor().getMasterVuMeterLevel(0);
    // A silent meter would make the comparisons below say nothing about a level that was played.
    ASSERT_GT(level, 0.0f);
    EXPECT_TRUE(posted(Session::masterVuMeterLeftId, ControlValue::normal(level)));
    EXPECT_TRUE(posted(Session::masterVuMeterRightId, ControlValue::normal(rig.processor().getMasterVuMeterLevel(1))));

    // Nothing rendered since: the next ticks post nothing.
    const auto meterPosts = [&] {
        // Counts posts at the three meter addresses whatever their value, so a repeat of the same
        // level would show up too.
        size_t n = 0;
        for (const auto& r : states.get())
            for (const juce::uint16 id :
                 { Session::inputVuMeterId, Session::masterVuMeterLeftId, Session::masterVuMeterRightId })
                if (r.state.address == ControlAddress(Session::familyCode, Session::deviceCode, 0, id))
                    ++n;
        return n;
    };
    // Lets posts that are still on their way arrive before the count is taken; otherwise they
    // would look like new ones afterwards.
    control::test::pump(100);
    const auto before = meterPosts();
    rig.session.publishMeters();
    rig.session.publishMeters();
    // Gives an unwanted post time to arrive, as the count would otherwise match simply because it
    // was read too early.
    control::test::pump(100);
    EXPECT_EQ(meterPosts(), before);
    // The rig dies with this scope, before TearDown runs, so the centre must stop pointing at its
    // session here.
    centre.setFirstCommandTarget(nullptr);
}

TEST_F(SessionControlsTest, WithAbletonLinkTheSessionCountsItsPeersAndTakesTheirTempo)
{
    // Link finds peers over the local network, so the exact counts below hold only when no other
    // peer is in reach. When this returns true, this process has nothing left to do.
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    // Opened with Link, unlike the other tests, so here the control can really switch it on.
    auto& s = openSession(true);
    EXPECT_TRUE(perform(Session::abletonLinkId, ControlAction::setLogicKind, ControlValue::logic(true)));
    EXPECT_TRUE(s.isAbletonLinkOn());
    EXPECT_TRUE(posted(Session::abletonLinkId, ControlValue::logic(true)));
    {
        link_test::LinkPeerProcess hut;
        ASSERT_TRUE(hut.isStarted());
        hut.sendKeys("a"); // the peer: Link on
        EXPECT_TRUE(posted(Session::numAbletonLinkPeerId, ControlValue::integer(1), 10000));
        EXPECT_EQ(s.getLinkPeers(), 1);
    }
    // The peer process ended with the block above, and the count has to fall back by itself. The
    // wait is longer than for its arrival, to leave time for its absence to be noticed.
    EXPECT_TRUE(posted(Session::numAbletonLinkPeerId, ControlValue::integer(0), 20000));
    EXPECT_EQ(s.getLinkPeers(), 0);

    // A peer of our own sets the tempo.
    ableton::Link peer(120.0);
    peer.enable(true);
    // The tempo is changed only after the two have met. Peers that join take on a common tempo, so
    // one set earlier could be replaced on joining.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return s.getLinkPeers() == 1; }, 10000));
    auto state = peer.captureAppSessionState();
    // This edits a captured copy; the peers hear of the new tempo only through the commit below.
    // The time given is the peer's present clock time, so the change applies from now.
    state.setTempo(90.0, peer.clock().micros());
    peer.commitAppSessionState(state);
    // Polled, since the tempo arrives some time after the commit, and compared loosely because
    // Link carries it as whole microseconds per beat: 90 BPM is 666666.67, which rounds to 666667
    // and reads back as about 89.99996.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return std::abs(s.getTransport()->getBpm() - 90.0) < 0.01; }, 5000))
        << s.getTransport()->getBpm();
    peer.enable(false);
    closeSession();
}
} // namespace
} // namespace tarvelion_engine

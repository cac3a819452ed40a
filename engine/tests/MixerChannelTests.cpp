/*
 * Drives MixerChannel with and without a Session around it, and checks what it publishes, stores
 * and tells its listeners. In the fixture-based tests a setter posts to the fixture's
 * ControlCenter, which delivers states on its own thread to ColumnStates; the test pumps the
 * message loop until the expected state has arrived. Published states are addressed by a device
 * number that is the zero-based column plus one. The fixture must have made its centre the
 * program's before a Session is constructed, and a Chain must be declared after the channels it
 * links. The remaining tests build a bare channel, a Session or a GraphRig that renders audio
 * blocks on request.
 */
#include "control/ControlCenter.h"
#include "control/StateChangeListener.h"
#include "engine/audio/GroupAudioProcessor.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/DrummingGrid.h"
#include "engine/session/MixerChannel.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "samples/SamplePack.h"
#include "samples/SampleSession.h"
#include "samples/tests/SamplesTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace tarvelion_engine
{
namespace
{
/** The "Column" states the control centre delivers (on its own thread). */
class ColumnStates final : public control::StateChangeListener
{
public:
    struct Seen
    {
        int device, control;
        control::ControlValue value;
    };

    // Called on the control centre's thread while the test thread reads the list, hence the lock.
    // States of other families are dropped here, so the lists that of() returns hold column states
    // alone.
    void stateChanged(const control::ControlCenter*, const control::ControlState& state) override
    {
        if (state.address.getFamily() != MixerChannel::familyCode)
            return;
        const std::lock_guard<std::mutex> guard(lock);
        seen.push_back({ (int) state.address.getDevice(), (int) state.address.getControl(), state.value });
    }

    // Returns a copy in order of arrival, so the caller can examine it without holding the lock
    // while further states come in.
    std::vector<Seen> of(int device, int control) const
    {
        const std::lock_guard<std::mutex> guard(lock);
        std::vector<Seen> matching;
        for (const auto& s : seen)
            if (s.device == device && s.control == control)
                matching.push_back(s);
        return matching;
    }

    /** Waits for the count-th state of (device, control) and returns it. */
    control::ControlValue waitFor(int device, int control, size_t count = 1) const
    {
        // count runs from the last clear(), not from this call, so a test that awaits several
        // states of one control has to raise it each time. It must be at least 1, as count - 1 is
        // used as an index. A timeout records a failure but does not end the test; the caller then
        // gets a default ControlValue.
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return of(device, control).size() >= count; }))
            << "device " << device << " control " << control;
        // The list is fetched again and may have grown since the wait ended. Entries are only
        // appended, so the one at count - 1 is still the awaited state.
        const auto matching = of(device, control);
        return matching.size() >= count ? matching[count - 1].value : control::ControlValue();
    }

    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        seen.clear();
    }

private:
    mutable std::mutex lock;
    std::vector<Seen> seen;
};

/** A new library and a control centre of the test's own that the channels (and a session's) post to. */
class MixerChannelTest : public samples::test::LibraryFolderTest
{
protected:
    // The base class comes first, as the library is opened in the folder it prepares. The centre
    // becomes the program's here, before a test body can construct a Session whose channels post
    // to it.
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        database = &openNewLibrary();
        control::ControlCenter::setProgramControlCenter(&centre);
        centre.addStateChangeListener(states);
        centre.finishStartUpRegistration();
        // The pack row goes in before the session row because the session stores the pack's id.
        const auto pack =
            database->insertOrFail(samples::SamplePack::tableName, samples::test::namedValues({ { "name", "Mixer" } }));
        sessionId = database->insertOrFail(
            samples::SampleSession::tableName,
            samples::test::namedValues(
                { { "samplePackId", (juce::int64) pack }, { "columnCount", 10 }, { "rowCount", 10 } }));
    }

    // Runs before the fixture's members are destroyed. The program-wide pointer has to be cleared
    // here, or it would go on pointing at a centre that dies with the fixture.
    void TearDown() override
    {
        centre.setMainControllable(nullptr);
        centre.removeStateChangeListener(states);
        control::ControlCenter::setProgramControlCenter(nullptr);
        LibraryFolderTest::TearDown();
    }

    /** While it lives, the channels head the centre's chain, as the session's router would hand
        commands and state checks on (declare it after them). */
    struct Chain
    {
        Chain(control::ControlCenter& c, const std::vector<MixerChannel*>& channels) : centre(c)
        {
            // Links each channel to the one after it and ends the list with null: { &channel,
            // &bare } becomes centre, channel, bare, null. The vector must not be empty, since
            // front() is taken as the head.
            for (size_t i = 0; i < channels.size(); ++i)
                channels[i]->setNextControllable(i + 1 < channels.size() ? channels[i + 1] : nullptr);
            centre.setMainControllable(channels.front());
        }
        // Locals are destroyed in reverse order, so a Chain declared after its channels detaches
        // the centre while they still exist. Declared before them, it would leave the centre
        // holding a pointer to a destroyed channel.
        ~Chain() { centre.setMainControllable(nullptr); }
        control::ControlCenter& centre;
    };

    /** The row of samplePackColumns for column, with the given columns set. */
    samples::Database::DatabaseItem::Ptr columnRow(int column, juce::NamedValueSet values = {})
    {
        // A session made since opens the library again: ask for its database each time.
        database = samples::Collection::getInstance().getDatabase();
        // values is the function's own copy, so the caller's set is left as it was. These two keys
        // are set last and win over entries of the same name.
        values.set("sampleSessionId", (juce::int64) sessionId);
        values.set("columnNo", column);
        const auto id = database->insertOrFail(samples::SamplePackColumn::tableName, values);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed insert is
        // recorded here and the function carries on.
        EXPECT_NE(id, -1);
        return database->selectRowById(samples::SamplePackColumn::tableName, id);
    }

    control::ControlCenter centre;
    ColumnStates states;
    // Not owned. The pointer from SetUp goes stale once a Session reopens the library, which is
    // why columnRow replaces it.
    samples::Database* database = nullptr;
    std::int64_t sessionId = -1;
};

/** A group processor of the main grid with its pads, as the session processor makes them. */
std::unique_ptr<GroupAudioProcessor> makeMixerGroup(int column)
{
    // The name counts from one and the index from zero: column 2 is called "Column3", column 12
    // "Column13".
    return std::make_unique<GroupAudioProcessor>("Column" + juce::String(column + 1), column, 2, nullptr, nullptr);
}

TEST_F(MixerChannelTest, GroupSettersPublishWhatThePrimaryGroupHolds)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    auto primary = makeMixerGroup(2);
    auto drums = makeMixerGroup(12);
    MixerChannel channel(2, &centre);
    channel.addGroupProcessor(primary.get());
    channel.addExtraGroupProcessor(drums.get());
    MixerChannel bare(5, &centre);
    const Chain chain(centre, { &channel, &bare });

    struct Case
    {
        // Both in decibels: 12 is accepted as input but published as 20 * log10(2), about 6.02;
        // -20 is raised to the lower limit of -12; 3 passes unchanged.
        double input, published;
    };
    // The groups keep -12..+12 dB of input; +12 dB is beyond the top of the gain (about +6.02 dB).
    const Case gains[] = { { 12.0, 20.0 * std::log10(2.0) }, { -20.0, -12.0 }, { 3.0, 3.0 } };
    // The states are not cleared between the cases, so the n-th gain set is matched with the n-th
    // gain state, counting from 1.
    size_t count = 0;
    for (const auto& c : gains)
    {
        channel.setColumnGain(c.input);
        const auto value = states.waitFor(3, MixerChannel::gainId, ++count);
        EXPECT_NEAR(value.getReal(), c.published, 1e-4) << c.input;
        EXPECT_NEAR(drums->getGainDecibels(), c.published, 1e-4) << "every group takes the gain";
    }

    channel.setColumnVolume(0.5);
    // 0.5 and 0.25 are exact in binary floating point and can be compared exactly. 0.8 is not: as
    // a float it is off by about 1e-8, so the filter check below allows a tolerance.
    EXPECT_DOUBLE_EQ(states.waitFor(3, MixerChannel::volumeId).getNormal(), 0.5);
    EXPECT_FLOAT_EQ(drums->getVolume(), 0.5f);
    channel.setColumnEqBass(0.25);
    EXPECT_DOUBLE_EQ(states.waitFor(3, MixerChannel::eqBassId).getNormal(), 0.25);
    EXPECT_FLOAT_EQ(primary->getParameterValue(GroupAudioProcessor::eqLowParameter), 0.25f);
    channel.setBiFilter(0.8);
    EXPECT_NEAR(states.waitFor(3, MixerChannel::biFilterId).getNormal(), 0.8, 1e-6);

    // Without groups nothing changes and nothing is published.
    bare.setColumnVolume(0.3);
    // The mute request does lead to a state, even without groups, and that state serves as a
    // marker. It is requested after the volume, so once it has arrived a volume state would be
    // expected in the list as well, and its absence means something without a fixed delay.
    bare.setColumnMute(true);
    states.waitFor(6, MixerChannel::muteId);
    EXPECT_TRUE(states.of(6, MixerChannel::volumeId).empty());
    EXPECT_FALSE(bare.isColumnMuted());
    EXPECT_EQ(bare.getMeterLevel(), 0.0);
}

TEST_F(MixerChannelTest, VolumeReachesTheRecordAndTheListenersOnTheMessageThreadOnce)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    auto group = makeMixerGroup(0);
    MixerChannel channel(0, &centre);
    const Chain chain(centre, { &channel });
    channel.addGroupProcessor(group.get());
    // The group is added before the record is bound, so that there is a processor to receive the
    // record's values.
    ASSERT_TRUE(channel.bindColumnRecord(columnRow(0, samples::test::namedValues({ { "eqBass", 0.75 } }))));
    EXPECT_FLOAT_EQ(group->getEqGain(0), 0.75f) << "a new record's values are applied";

    struct VolumeListener final : MixerChannel::Listener
    {
        void mixerChannelVolumeChanged(MixerChannel*, double volume) override
        {
            calls.push_back(volume);
            // Overwritten by each call, so it tells the thread of the latest one.
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        }
        std::vector<double> calls;
        bool onMessageThread = false;
    } listener;
    channel.addListener(&listener);
    states.waitFor(1, MixerChannel::volumeId); // the record's level, applied through the setter
    // The pump after the awaited state lets updates still under way finish. The clear then makes
    // the counts below start from the setter's own state.
    tarvelion::test::pump(30);
    states.clear();

    channel.setColumnVolume(0.5);
    EXPECT_DOUBLE_EQ(states.waitFor(1, MixerChannel::volumeId).getNormal(), 0.5);
    // The record is written by a later update on the message thread, not before the setter
    // returns, so the test has to pump until the value shows up.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return channel.getColumnRecord()->getLevel() == 0.5; }));
    // Gives a second callback or a repeated state time to turn up before the calls and states are
    // counted.
    tarvelion::test::pump(30);
    EXPECT_EQ(listener.calls, std::vector<double> { 0.5 });
    EXPECT_TRUE(listener.onMessageThread);
    EXPECT_EQ(states.of(1, MixerChannel::volumeId).size(), 1u) << "the setter published; the update only stores";

    // A change from outside the channel (host automation) is published by the update.
    group->setVolume(0.25f);
    // Second volume state since the clear: the first was the 0.5 from the setter.
    EXPECT_DOUBLE_EQ(states.waitFor(1, MixerChannel::volumeId, 2).getNormal(), 0.25);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return channel.getColumnRecord()->getLevel() == 0.25; }));
    EXPECT_EQ(listener.calls.size(), 2u);
    channel.removeListener(&listener);
}

TEST_F(MixerChannelTest, ColourComesFromTheRecordOrTheColumnDefault)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    MixerChannel channel(4, &centre);
    const Chain chain(centre, { &channel });
    channel.applyColorId(7, true);
    EXPECT_EQ(states.waitFor(5, MixerChannel::colorIdId).getInteger(), 1) << "without a record nothing is stored";
    EXPECT_FALSE(channel.hasCustomColor());

    ASSERT_TRUE(channel.bindColumnRecord(columnRow(4)));
    EXPECT_EQ(channel.getColorId(), 1);
    struct Step
    {
        // input is the requested colour, reported the one published, stored the one in the record.
        // An input of -1 removes the custom colour: the record keeps -1 while the column's
        // default, 1 for column 4, is published.
        int input, reported, stored;
        bool custom;
    };
    const Step steps[] = { { 12, 12, 12, true }, { -1, 1, -1, false } };
    // Starts at 1 for the colour state already awaited above. Binding the record must not publish
    // another: the first step would then read the default 1 instead of 12.
    size_t count = 1;
    for (const auto& step : steps)
    {
        channel.setColorIdInput(step.input);
        EXPECT_EQ(states.waitFor(5, MixerChannel::colorIdId, ++count).getInteger(), step.reported) << step.input;
        EXPECT_EQ(channel.getColumnRecord()->getColorId(), step.stored);
        EXPECT_EQ(channel.hasCustomColor(), step.custom);
    }

    // A row of another table unbinds.
    EXPECT_FALSE(channel.bindColumnRecord(database->selectRowById(samples::SampleSession::tableName, sessionId)));
    EXPECT_EQ(channel.getColumnRecord(), nullptr);
}

TEST_F(MixerChannelTest, SoloMovesBetweenColumnsAndEveryChannelRepublishesIt)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    // Constructed before the column rows are made, because it opens the library again and
    // columnRow asks for the current database.
    Session session;
    std::vector<MixerChannel*> channels;
    for (int c = 0; c < session.getNumMixerChannels(); ++c)
        channels.push_back(session.getMixerChannel(c));
    const Chain chain(centre, channels);
    for (int c = 0; c < session.getNumMixerChannels(); ++c)
        ASSERT_TRUE(session.getMixerChannel(c)->bindColumnRecord(columnRow(c)));
    states.clear();

    size_t count = 0;
    for (int soloed : { 3, 5 })
    {
        session.getMixerChannel(soloed)->setColumnSolo(true);
        ++count;
        for (int c = 0; c < session.getNumMixerChannels(); ++c)
        {
            // In the first round device 4 reports true and the others false; in the second device
            // 6 reports true and device 4 has gone back to false. Channels whose solo did not
            // change have to publish too, or waiting for their second state would time out.
            EXPECT_EQ(states.waitFor(c + 1, MixerChannel::soloId, count).getLogic(), c == soloed) << c;
            EXPECT_EQ(session.getMixerChannel(c)->getColumnRecord()->isSolo(), c == soloed) << c;
        }
    }

    // An off request on a column that is not soloed still ends the solo; its listeners hear false.
    struct SoloListener final : MixerChannel::Listener
    {
        void mixerChannelSoloChanged(MixerChannel*, bool on) override { heard.push_back(on); }
        std::vector<bool> heard;
    } listener;
    session.getMixerChannel(2)->addListener(&listener);
    session.getMixerChannel(2)->setColumnSolo(false);
    // Checked without pumping, so the listener has to be called before setColumnSolo returns.
    EXPECT_EQ(listener.heard, std::vector<bool> { false });
    // Device 6 is column 5, the one that was soloed, although the request went to column 2. Two
    // solo states came from the rounds above, so this is the third.
    EXPECT_FALSE(states.waitFor(6, MixerChannel::soloId, count + 1).getLogic());
    EXPECT_FALSE(session.isColumnSolo(5));
    session.getMixerChannel(2)->removeListener(&listener);
}

TEST(MixerSolo, EveryColumnOfTheTenAndTenGridIsReportedForThatColumnOnly)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, true) };
    Session session;
    const int columns = session.getAudioProcessor().getNumColumns();
    ASSERT_EQ(columns, 20);
    for (int soloed = 0; soloed < columns; ++soloed)
    {
        // The previous solo is not switched off first, so setting the next one must end it. The
        // true returned stands for a change.
        ASSERT_TRUE(session.setColumnSolo(soloed, true));
        for (int c = 0; c < columns; ++c)
            EXPECT_EQ(session.isColumnSolo(c), c == soloed) << "solo " << soloed << " asked " << c;
    }
    // The loop left this very column soloed, so asking for it again changes nothing and returns
    // false.
    EXPECT_FALSE(session.setColumnSolo(columns - 1, true)) << "no change, no refresh";
}

TEST(MixerChannelListeners, OneRemovingItselfInItsCallbackNeitherSkipsNorRepeatsAnother)
{
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    control::ControlCenter centre;
    MixerChannel channel(0, &centre);
    std::vector<int> order;
    struct Recorder final : MixerChannel::Listener
    {
        Recorder(std::vector<int>& o, int n) : order(o), id(n) {}
        void mixerChannelMuteChanged(MixerChannel* c, bool) override
        {
            order.push_back(id);
            if (removeSelf)
                c->removeListener(this);
        }
        std::vector<int>& order;
        int id;
        bool removeSelf = false;
    };
    Recorder a(order, 1), b(order, 2), c(order, 3), d(order, 4);
    // b is offered twice and null once, yet each recorder is heard a single time per change.
    // Callbacks run from the last added to the first, hence 4, 3, 2, 1.
    for (auto* l : { &a, &b, &c, &d, &b })
        channel.addListener(l);
    channel.addListener(nullptr);
    // d, called first, removes itself and 3, 2, 1 must still follow. In the next round d is gone
    // and b removes itself from the middle: 1 must still be heard, and 3 not twice.
    for (auto* remover : { &d, &b })
    {
        remover->removeSelf = true;
        order.clear();
        channel.setColumnMute(true);
        const std::vector<int> expected =
            remover == &d ? std::vector<int> { 4, 3, 2, 1 } : std::vector<int> { 3, 2, 1 };
        EXPECT_EQ(order, expected);
        remover->removeSelf = false;
    }
    order.clear();
    channel.setColumnMute(false);
    // With d and b gone, c and a remain, still in reverse order of adding.
    EXPECT_EQ(order, (std::vector<int> { 3, 1 }));
}

TEST(MixerChannelMeter, GroupLevelsCombine)
{
    graph_test::GraphRig rig(graph_test::graphFeatures(false, true), 48000.0, 512);
    auto* channel = rig.session.getMixerChannel(3);
    ASSERT_NE(channel->getGroup(1), nullptr);
    rig.session.setPackGridSize(10, 10);
    rig.start();
    rig.playPad(3);
    // 40 blocks of 512 frames are 20480 frames, about 427 ms at 48 kHz, for the meter to rise.
    rig.render(40);
    const double main = channel->getGroup(0)->getVuMeterLevel();
    // Without a clearly sounding group the comparisons below could pass on silence.
    ASSERT_GT(main, 0.1);
    EXPECT_EQ(channel->getGroup(1)->getVuMeterLevel(), 0.0f);
    EXPECT_DOUBLE_EQ(channel->getMeterLevel(), main) << "one sounding group: its own level";

    // The drum column routed to the channel sounds the same: 0.5 and 0.5 would give 0.75. Its first
    // pad goes to the first channel by default: it is routed to this one.
    auto* drumPad = rig.session.getDrumPad(3 * 10);
    ASSERT_NE(drumPad, nullptr);
    rig.session.getDrummingGrid()->route(3 * 10, 3, true);
    drumPad->getAudioProcessor()->setSource(rig.media.makeSource(), false, 16, 120.0);
    // Column 13 is the fourth drum column, counted after the ten of the main grid; its first pad
    // is drum pad 30, the one routed above.
    rig.processor().setPadPlayRequest(13, 0, true, true);
    rig.render(40);
    // Nothing is rendered between these reads and the one below, so the three levels belong to the
    // same block.
    const double a = channel->getGroup(0)->getVuMeterLevel(), b = channel->getGroup(1)->getVuMeterLevel();
    ASSERT_GT(b, 0.1);
    // The sum never passes 1 for levels from 0 to 1, and a silent group adds nothing: 0.8 and 0.5
    // give 0.8 + 0.5 * 0.2 = 0.9.
    EXPECT_NEAR(channel->getMeterLevel(), a + b * (1.0 - a), 1e-9);
}

TEST(MixerChannelMute, TheGroupsMuteBySoloReachesTheListenersFromTheMessageThread)
{
    graph_test::GraphRig rig(graph_test::graphFeatures(false, false), 48000.0, 512);
    struct MuteListener final : MixerChannel::Listener
    {
        void mixerChannelMuteParameterChanged(MixerChannel*, bool muted) override
        {
            heard.push_back(muted);
            // Starts true and is combined with each call, so a single call from another thread
            // leaves it false for good.
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        }
        std::vector<bool> heard;
        bool onMessageThread = true;
    } listener;
    auto* channel = rig.session.getMixerChannel(2);
    channel->addListener(&listener);
    rig.start();
    rig.playPad(2);
    rig.playPad(5);
    rig.render(4);

    // Soloing column 5 mutes column 2 inside the audio block, where no listener may be called.
    rig.session.setColumnSolo(5, true);
    // The mute takes effect while blocks are rendered, so some must run before the wait; pumping
    // alone would not bring it about.
    rig.render(4);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !listener.heard.empty(); }));
    rig.session.setColumnSolo(5, false);
    rig.render(4);
    // heard still holds the first entry, so the unmute is the second.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return listener.heard.size() >= 2; }));
    EXPECT_EQ(listener.heard, (std::vector<bool> { true, false }));
    EXPECT_TRUE(listener.onMessageThread);
    channel->removeListener(&listener);
}

TEST(MixerChannelStopPads, WithoutAPackThePlayingPadsStopOnTheNextFourBeatBoundary)
{
    graph_test::GraphRig rig(graph_test::graphFeatures(false, false), 48000.0, 512);
    auto* channel = rig.session.getMixerChannel(2);
    // Two loaded pads following the pack's quantise; only the first plays.
    for (int r = 0; r < 2; ++r)
    {
        auto* pad = rig.session.getGridPad(0, 2, r);
        channel->addPad(pad);
        pad->setMediaPathOnly("pads:" + juce::String(r));
        pad->setQuantizeValue(-1.0);
        pad->setPlayModeId(Pad::loopPlayMode);
    }
    // Gives the second pad something to play without starting it. Otherwise the last check, that
    // stopPads does not start a stopped pad, would hold for an empty pad as well.
    rig.session.getGridPad(0, 2, 1)->getAudioProcessor()->setSource(rig.media.makeSource(), false, 16, 120.0);
    rig.start();
    auto& playing = rig.playPad(2, 0, false);
    rig.render(20); // the clock runs from the start of the first block
    ASSERT_TRUE(playing.isPlaying());
    ASSERT_TRUE(rig.session.getBeatClock().isRunning());

    channel->stopPads();
    // 120 BPM at 48 kHz: four beats are 96000 frames; a 4-beat boundary is the first after 10240.
    // A quantised stop is brought forward by three whole milliseconds of a block each (30 ms, 1440
    // frames) so that its fade ends by the boundary: it is still playing four blocks before.
    const int boundaryBlock = 96000 / 512;
    // 96000 / 512 is 187 in whole blocks. With the 20 already rendered this reaches block 183, or
    // 93696 frames, which is 864 short of the earliest stop at 96000 - 1440 = 94560.
    rig.render(boundaryBlock - 20 - 4);
    EXPECT_TRUE(playing.isPlaying()) << "still before the boundary";
    // stopPads has only armed the stop, which is what the pending state shows while the pad plays
    // on.
    EXPECT_TRUE(rig.session.getGridPad(0, 2, 0)->isPlayPending());
    // Brings the total to 198 blocks, 101376 frames, well past the boundary at 96000.
    rig.render(15);
    EXPECT_FALSE(playing.isPlaying());
    EXPECT_FALSE(rig.session.getGridPad(0, 2, 1)->isPlaying()) << "a stopped pad is not started";
}

TEST(MixerChannelStopPads, TheSessionsChannelReachesThePadsOfItsColumnOnly)
{
    // The session's own channels and pads, no pad added by hand.
    graph_test::GraphRig rig(graph_test::graphFeatures(false, false), 48000.0, 512);
    auto& pad = *rig.session.getGridPad(0, 3, 0);
    pad.setMediaPathOnly("pads:0");
    // With a quantise set the stop waits for its boundary, so it can be seen as pending right
    // after the call.
    pad.setQuantizeValue(1.0);
    pad.setPlayModeId(Pad::loopPlayMode);
    rig.start();
    rig.playPad(3, 0, false);
    rig.render(20);
    ASSERT_TRUE(pad.isPlaying());

    // The other column has to come first: once the pad's own channel has armed the stop, a wrong
    // reach from column 2 could no longer be told apart. No block is rendered in between, so the
    // pending state comes from the calls themselves.
    rig.session.getMixerChannel(2)->stopPads();
    EXPECT_FALSE(pad.isPlayPending()) << "another column's StopPads";
    rig.session.getMixerChannel(3)->stopPads();
    EXPECT_TRUE(pad.isPlayPending()) << "its own column's StopPads arms the stop";
}
} // namespace
} // namespace tarvelion_engine

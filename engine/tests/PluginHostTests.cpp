#include "engine/audio/SessionAudioProcessor.h"
#include "engine/session/BeatDeviceController.h"
#include "engine/session/Session.h"
#include "engine/session/VstMidi.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/SessionControlsTestSupport.h"
#include "midi/MidiInputs.h"
#include "midi/tests/MidiTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/AllocationGuard.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvelion_engine
{
namespace
{
using graph_test::GraphRig;
using Id = SessionAudioProcessor::ParameterId;
using control::ControlAddress;

constexpr double pluginRate = 44100.0;
constexpr int pluginBlock = 256;

ProductFeatures pluginFeatures()
{
    auto features = graph_test::graphFeatures(false, false);
    features.audioPluginSpec = true;
    return features;
}

/** The host's transport as the test sets it: each block's read of the record moves the time on by
    one block while it advances. */
struct TestHostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(playing);
        info.setBpm(bpm);
        info.setTimeInSeconds(seconds);
        info.setTimeInSamples((int64_t) (seconds * pluginRate));
        if (playing && advancing)
            seconds += pluginBlock / pluginRate;
        return info;
    }

    bool playing = false, advancing = true;
    double bpm = 120.0;
    mutable double seconds = 0.0;
};

/** The rendered left channel of the last n blocks: silent or not. */
bool pluginLastBlocksSilent(const GraphRig& rig, int n)
{
    const auto& left = rig.left();
    return std::all_of(left.end() - n * pluginBlock, left.end(), [](float v) { return v == 0.0f; });
}

TEST(PluginHost, TheHostsPlayHeadRunsTheTransportAndAStartFromAnEarlierTimeStopsEveryPad)
{
    GraphRig rig(pluginFeatures(), pluginRate, pluginBlock);
    TestHostPlayHead host;
    auto& processor = rig.processor();
    processor.setPlayHead(&host);
    EXPECT_TRUE(processor.isHostSyncEnabled());
    EXPECT_TRUE(rig.session.isPluginHostSyncActive());
    rig.start();
    auto& clock = rig.session.getBeatClock();
    auto& pad = rig.playPad(0);

    // The host stopped: silence, and nothing of the graph runs (the request waits).
    rig.render(4);
    EXPECT_TRUE(pluginLastBlocksSilent(rig, 4));
    EXPECT_FALSE(clock.isRunning());
    EXPECT_FALSE(pad.isPlaying());

    // Playing from 2 s at 130 BPM: the clock follows the host's tempo and time; the pad plays.
    host.playing = true;
    host.seconds = 2.0;
    host.bpm = 130.0;
    rig.render(1);
    EXPECT_TRUE(clock.isRunning());
    EXPECT_DOUBLE_EQ(clock.getBpm(0), 130.0);
    EXPECT_NEAR(clock.getPositionMs(), 2000.0, 1e-6);
    EXPECT_LT(processor.getParameterValue(Id::bypassClockParameter), 0.5f);
    EXPECT_FLOAT_EQ(processor.getParameterValue(Id::targetBpmParameter),
                    (float) (130.0 / SessionAudioProcessor::bpmScale));
    rig.render(6);
    EXPECT_TRUE(pad.isPlaying());
    EXPECT_NEAR(rig.left().back(), 0.25f * 0.7f, 2e-3f);
    EXPECT_NEAR(clock.getPositionMs(), (2.0 + 6.0 * pluginBlock / pluginRate) * 1000.0, 1e-6);

    // A record that did not change (the host's time stands): that block is silent.
    host.advancing = false;
    rig.render(2);
    EXPECT_FALSE(pluginLastBlocksSilent(rig, 2)); // the first read still moved on from the last
    rig.render(1);
    EXPECT_TRUE(pluginLastBlocksSilent(rig, 1));
    host.advancing = true;

    const struct
    {
        double resumeAt; // after a stop of the host
        bool padPlays;
    } resumes[] = { { 10.0, true }, { 1.0, false } }; // later: the pads play on; earlier: all stop at once
    for (const auto& r : resumes)
    {
        host.playing = false;
        rig.render(2);
        EXPECT_TRUE(pluginLastBlocksSilent(rig, 2));
        host.playing = true;
        host.seconds = r.resumeAt;
        rig.render(1);
        EXPECT_EQ(pad.isPlaying(), r.padPlays) << r.resumeAt;
        EXPECT_NEAR(clock.getPositionMs(), r.resumeAt * 1000.0, 1e-6) << r.resumeAt;
    }

    // Without host sync the clock is the session's own again.
    processor.setHostSyncEnabled(false);
    EXPECT_FALSE(rig.session.isPluginHostSyncActive());
    host.playing = false;
    processor.setParameterValue(Id::bypassClockParameter, 1.0f, false);
    rig.render(2);
    EXPECT_FALSE(clock.isRunning());
    processor.setPlayHead(nullptr);
}

/** The plug-in build's session on a library of the test's own, its graph on the offline device,
    with settings of its own ("Sync with Host" on). */
class PluginHostSession : public session_test::RenderedSessionTest
{
protected:
    PluginHostSession() : RenderedSessionTest(pluginRate, pluginBlock) {}

    void SetUp() override
    {
        RenderedSessionTest::SetUp();
        manager.addProvider(provider);
        tarvelion_program::getTestProgramServices().setSettings(&manager);
        manager.setValue(settingIds::syncWithHost, true);
    }
    void TearDown() override
    {
        RenderedSessionTest::TearDown();
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
    }

    const graph_test::ScopedFeatures features { pluginFeatures() };
    settings::SettingsManager manager;
    TarvelionSettingsProvider provider;
};

TEST_F(PluginHostSession, TheHostsTempoChangesAreTheSessionsTempoAndReachItsBpmOutput)
{
    auto& s = openSession();
    TestHostPlayHead host;
    auto& processor = s.getAudioProcessor();
    processor.setPlayHead(&host);
    ASSERT_TRUE(s.isPluginHostSyncActive());
    auto* transport = s.getTransport();
    ASSERT_NE(transport, nullptr);
    const ControlAddress bpmAddress(BeatDeviceController::familyCode, 1, 0, BeatDeviceController::bpmId);
    const auto lastBpmPosted = [&] {
        double last = -1.0;
        for (const auto& r : states.get())
            if (r.state.address == bpmAddress)
                last = r.state.value.getReal();
        return last;
    };

    // The transport's own tempo input is ignored while it follows the host; a "Target BPM" change is
    // taken as it is.
    const double before = transport->getBpm();
    transport->setBpm(100.0);
    EXPECT_EQ(transport->getBpm(), before);
    processor.setParameterValue(Id::targetBpmParameter, (float) (75.0 / SessionAudioProcessor::bpmScale), true);
    EXPECT_NEAR(transport->getBpm(), 75.0, 1e-3);

    // The host's record sets the tempo (through "Target BPM", set inside the block), which the
    // transport takes and publishes as the session's.
    host.playing = true;
    for (const double bpm : { 90.0, 140.0 })
    {
        host.bpm = bpm;
        EXPECT_TRUE(device.renderUntil([&] { return std::abs(lastBpmPosted() - bpm) < 1e-3; }, 5000, 2))
            << bpm << ": last posted " << lastBpmPosted();
        EXPECT_NEAR(transport->getBpm(), bpm, 1e-3);
        EXPECT_NEAR(s.getBeatClock().getBpm(0), bpm, 1e-3);
    }
    processor.setPlayHead(nullptr);
}

/** A host parameter's notices: the values and whether each came on the message thread. */
struct PluginParameterNotices : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float value) override
    {
        values.push_back(value);
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    void parameterGestureChanged(int, bool) override {}
    std::vector<float> values;
    bool onMessageThread = true;
};

TEST(PluginHost, HostParametersGoIntoTheGraphAndTheGraphsChangesBackToTheHost)
{
    GraphRig rig(pluginFeatures(), pluginRate, pluginBlock);
    auto& processor = rig.processor();
    processor.setHostSyncEnabled(false); // the session's own transport; parameters are exchanged anyway
    const auto makeParameter = [](const char* id, float value) {
        return std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, value);
    };
    auto masterVolume = makeParameter("volume", 0.5f);
    std::vector<std::unique_ptr<juce::AudioParameterFloat>> column3;
    for (const char* id : { "c3volume", "c3eqhi", "c3eqmid", "c3eqlow", "c3bifilter" })
        column3.push_back(makeParameter(id, id == juce::String("c3volume") ? 1.0f : 0.5f));
    std::vector<GroupAudioProcessor::HostParameters> columns(4, GroupAudioProcessor::HostParameters {});
    for (size_t i = 0; i < 5; ++i)
        columns[3][i] = column3[i].get();
    processor.setHostParameters(masterVolume.get(), columns);
    PluginParameterNotices masterNotices, columnNotices;
    masterVolume->addListener(&masterNotices);
    column3[0]->addListener(&columnNotices);
    auto& column = *processor.getColumnProcessor(3);
    rig.start();

    // The host's master volume differs from the value last seen (1): the graph takes it. The column's
    // host values equal what it last saw: nothing moves.
    rig.render(1);
    EXPECT_FLOAT_EQ(processor.getMasterVolume(), 0.5f);
    EXPECT_FALSE(column.takeHostChange());

    // The host moves the filter and the low band: the column takes both, as a host change.
    column3[4]->setValueNotifyingHost(0.8f);
    column3[3]->setValueNotifyingHost(0.2f);
    rig.render(1);
    EXPECT_FLOAT_EQ(column.getParameterValue(GroupAudioProcessor::biFilterParameter), 0.8f);
    EXPECT_FLOAT_EQ(column.getEqGain(0), 0.2f);
    EXPECT_TRUE(column.takeHostChange());
    EXPECT_FALSE(column.takeHostChange());

    // The graph's own changes go to the host, which hears of them on the message thread; the host
    // parameter's new value is not taken back as a change of the host's.
    column.setVolume(0.3f);
    processor.setMasterVolume(0.9f);
    rig.render(2);
    EXPECT_FLOAT_EQ(column3[0]->get(), 0.3f);
    EXPECT_FLOAT_EQ(masterVolume->get(), 0.9f);
    EXPECT_FALSE(column.takeHostChange());
    EXPECT_TRUE(
        tarvelion::test::pumpUntil([&] { return !masterNotices.values.empty() && !columnNotices.values.empty(); }));
    ASSERT_EQ(masterNotices.values.size(), 1u);
    ASSERT_EQ(columnNotices.values.size(), 1u);
    EXPECT_FLOAT_EQ(masterNotices.values[0], 0.9f);
    EXPECT_FLOAT_EQ(columnNotices.values[0], 0.3f);
    EXPECT_TRUE(masterNotices.onMessageThread);
    EXPECT_TRUE(columnNotices.onMessageThread);
    EXPECT_FLOAT_EQ(processor.getMasterVolume(), 0.9f);
    // Once agreed, a value is not sent again.
    rig.render(4);
    tarvelion::test::pump(30); // three ticks of the relay
    EXPECT_EQ(masterNotices.values.size(), 1u);
    EXPECT_EQ(columnNotices.values.size(), 1u);

    masterVolume->removeListener(&masterNotices);
    column3[0]->removeListener(&columnNotices);
    rig.device.stop();
    processor.setHostParameters(nullptr, std::vector<GroupAudioProcessor::HostParameters>(4));
}

juce::MidiBuffer pluginNotes(int first, int count)
{
    juce::MidiBuffer buffer;
    for (int i = 0; i < count; ++i)
        buffer.addEvent(juce::MidiMessage::noteOn(1, (first + i) % 128, (juce::uint8) 100), 0);
    return buffer;
}

TEST(PluginHost, TheMidiBridgeReturnsWhatWasSentOnceAndConsumesTheHostsEvents)
{
    // Sent from another thread while blocks run: every note comes back once, in order, and none of
    // the host's events.
    VstMidi bridge;
    constexpr int sends = 300;
    std::thread sender([&] {
        for (int i = 0; i < sends; ++i)
        {
            bridge.sendBlock(pluginNotes(i, 1));
            std::this_thread::yield();
        }
    });
    tarvelion::test::ThreadJoiner joinSender(sender);
    std::vector<int> received;
    juce::MidiBuffer block;
    const auto until = juce::Time::getMillisecondCounter() + 10000;
    while ((int) received.size() < sends && juce::Time::getMillisecondCounter() < until)
    {
        block.clear();
        block.addEvent(juce::MidiMessage::controllerEvent(1, 7, 64), 3); // the host's
        bridge.processBlockMidi(block);
        for (const auto metadata : block)
        {
            const auto message = metadata.getMessage();
            ASSERT_TRUE(message.isNoteOn());
            EXPECT_EQ(metadata.samplePosition, 0);
            received.push_back(message.getNoteNumber());
        }
    }
    sender.join();
    ASSERT_EQ((int) received.size(), sends);
    for (int i = 0; i < sends; ++i)
        ASSERT_EQ(received[(size_t) i], i % 128) << i;

    // In the plug-in build the graph's block hands its MIDI to the bridge, allocating nothing.
    GraphRig rig(pluginFeatures(), pluginRate, pluginBlock);
    auto& processor = rig.processor();
    processor.setHostSyncEnabled(false);
    processor.setPluginMidiBridge(&bridge);
    rig.start();
    bridge.sendBlock(pluginNotes(60, 2));
    juce::AudioBuffer<float> audio(2, pluginBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 64), 3);
    {
        tarvelion::test::ScopedAudioThreadCheck check("plug-in block");
        processor.processBlock(audio, midi);
    }
    std::vector<int> notes;
    for (const auto metadata : midi)
        notes.push_back(metadata.getMessage().getNoteNumber());
    EXPECT_EQ(notes, (std::vector<int> { 60, 61 }));
    processor.setPluginMidiBridge(nullptr);
}
} // namespace
} // namespace tarvelion_engine

// The bridge between the host's MIDI and the MIDI inputs and outputs "VST MIDI".
namespace tarvelion_engine
{
namespace
{
std::vector<int> vstMidiNotes(const juce::MidiBuffer& buffer)
{
    std::vector<int> notes;
    for (const auto metadata : buffer)
        notes.push_back(metadata.getMessage().getNoteNumber());
    return notes;
}

juce::MidiBuffer vstMidiNoteBlock(std::initializer_list<int> notes)
{
    juce::MidiBuffer buffer;
    for (const int note : notes)
        buffer.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
    return buffer;
}

/** Records the events routed to it with the thread each came on. */
struct VstMidiConsumer : midi::MidiInCallback
{
    void handleMidiEvent(platform::midi::InputDevice*, const midi::MidiEvent& event) override
    {
        const std::lock_guard<std::mutex> l(lock);
        notes.push_back(event.getMessage().getNoteNumber());
        threads.push_back(juce::Thread::getCurrentThread());
    }
    std::vector<int> received() const
    {
        const std::lock_guard<std::mutex> l(lock);
        return notes;
    }
    std::vector<juce::Thread*> receivedOn() const
    {
        const std::lock_guard<std::mutex> l(lock);
        return threads;
    }

    mutable std::mutex lock;
    std::vector<int> notes;
    std::vector<juce::Thread*> threads;
};

/** The bridge with the input "VST MIDI" declared to the MIDI inputs and a consumer routed to it. */
struct VstMidiBridge : miditest::LoopbackTest
{
    VstMidiBridge()
    {
        inputs().addKeptInput(VstMidi::name);
        inputs().refreshInputs();
        inputs().addCallback(VstMidi::name, &consumer);
    }
    ~VstMidiBridge() override { inputs().removeCallback(VstMidi::name, &consumer); }

    /** A block the host sends, run as the audio thread runs it; returns what the host gets back. */
    juce::MidiBuffer runBlock(VstMidi& bridge, const juce::MidiBuffer& fromHost)
    {
        juce::MidiBuffer block;
        block.ensureSize(4096);
        block.addEvents(fromHost, 0, -1, 0);
        {
            tarvelion::test::ScopedAudioThreadCheck check("VST MIDI block");
            bridge.processBlockMidi(block);
        }
        return block;
    }

    VstMidiConsumer consumer;
};

TEST_F(VstMidiBridge, HostMidiReachesTheInputOnItsOwnThreadAndNeverGoesBack)
{
    VstMidi bridge;
    bridge.open();
    ASSERT_TRUE(bridge.isOpen());

    const auto back = runBlock(bridge, vstMidiNoteBlock({ 60, 62, 64 }));
    EXPECT_TRUE(back.isEmpty());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return consumer.received().size() == 3; }));
    EXPECT_EQ(consumer.received(), (std::vector<int> { 60, 62, 64 }));
    EXPECT_EQ(consumer.receivedOn(), (std::vector<juce::Thread*>(3, &bridge))); // the thread "VST MIDI"
    EXPECT_EQ(bridge.getThreadName(), "VST MIDI");
    EXPECT_EQ(bridge.getDroppedInputCount(), 0);
}

TEST_F(VstMidiBridge, QueuedOutputComesBackInTheNextBlockInOrder)
{
    VstMidi bridge;
    bridge.open();
    ASSERT_TRUE(midi::isVirtualOutputRegistered(&bridge));

    bridge.sendBlock(vstMidiNoteBlock({ 1, 2 }));
    bridge.sendBlock(vstMidiNoteBlock({ 3 }));
    EXPECT_EQ(vstMidiNotes(runBlock(bridge, vstMidiNoteBlock({ 100 }))), (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE(runBlock(bridge, {}).isEmpty()); // returned once only

    // Events at positions past the buffer's event count are not the sender's to queue.
    juce::MidiBuffer late;
    late.addEvent(juce::MidiMessage::noteOn(1, 9, (juce::uint8) 1), 0);
    late.addEvent(juce::MidiMessage::noteOn(1, 10, (juce::uint8) 1), 1);
    late.addEvent(juce::MidiMessage::noteOn(1, 11, (juce::uint8) 1), 7);
    bridge.sendBlock(late);
    const auto back = runBlock(bridge, {});
    EXPECT_EQ(vstMidiNotes(back), (std::vector<int> { 9, 10 }));
    int position = -1;
    for (const auto metadata : back)
        position = metadata.samplePosition;
    EXPECT_EQ(position, 1);
}

TEST_F(VstMidiBridge, OutputPastTheCapacityDropsTheOldestAndCountsThem)
{
    VstMidi bridge;
    constexpr int extra = 10;
    for (int i = 0; i < VstMidi::outputCapacity + extra; ++i)
        bridge.sendBlock(vstMidiNoteBlock({ i % 128 }));
    EXPECT_EQ(bridge.getDroppedOutputCount(), extra);
    const auto notes = vstMidiNotes(runBlock(bridge, {}));
    ASSERT_EQ((int) notes.size(), VstMidi::outputCapacity);
    EXPECT_EQ(notes.front(), extra % 128);
    EXPECT_EQ(notes.back(), (VstMidi::outputCapacity + extra - 1) % 128);
}

TEST_F(VstMidiBridge, WithoutTheInputHostMidiIsDroppedAndOutputStillWorks)
{
    inputs().removeCallback(VstMidi::name, &consumer);
    midi::MidiInputs::deleteInstance(); // the name is no longer declared
    VstMidi bridge;
    bridge.open();
    EXPECT_FALSE(bridge.isOpen());
    bridge.sendBlock(vstMidiNoteBlock({ 5 }));
    EXPECT_EQ(vstMidiNotes(runBlock(bridge, vstMidiNoteBlock({ 70 }))), (std::vector<int> { 5 }));
    tarvelion::test::pump(50);
    EXPECT_TRUE(consumer.received().empty());
}

TEST_F(VstMidiBridge, AFullInputQueueDropsAndCountsWhatDoesNotFit)
{
    VstMidi bridge;
    bridge.open();
    juce::MidiBuffer flood;
    for (int i = 0; i < VstMidi::inputCapacity * 3; ++i)
        flood.addEvent(juce::MidiMessage::noteOn(1, i % 128, (juce::uint8) 1), 0);
    const juce::uint8 longSysex[200] = { 0xf0 };
    flood.addEvent(juce::MidiMessage::createSysExMessage(longSysex + 1, 198), 0);
    runBlock(bridge, flood);
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] { return (int64_t) consumer.received().size() + bridge.getDroppedInputCount() == flood.getNumEvents(); }));
    EXPECT_GE(bridge.getDroppedInputCount(), 1);
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
using VstMidiSession = miditest::LoopbackTest;

TEST_F(VstMidiSession, TheAttachedSessionTakesHostMidiToTheInputVstMidi)
{
    auto features = graph_test::graphFeatures(false, false);
    features.audioPluginSpec = true;
    GraphRig rig(features, 44100.0, 256);
    auto* bridge = rig.session.getVstMidi();
    ASSERT_NE(bridge, nullptr);
    EXPECT_FALSE(bridge->isOpen());
    rig.session.attachVstMidi(); // declares the input and opens the bridge on it
    EXPECT_TRUE(bridge->isOpen());
    VstMidiConsumer consumer;
    ASSERT_TRUE(inputs().addCallback(VstMidi::name, &consumer));

    auto& processor = rig.processor();
    processor.setHostSyncEnabled(false);
    rig.start();
    juce::AudioBuffer<float> audio(2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    midi.addEvent(juce::MidiMessage::noteOn(1, 48, (juce::uint8) 100), 5);
    {
        tarvelion::test::ScopedAudioThreadCheck check("plug-in block");
        processor.processBlock(audio, midi);
    }
    EXPECT_TRUE(midi.isEmpty());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return consumer.received() == std::vector<int> { 48 }; }));
    inputs().removeCallback(VstMidi::name, &consumer);
    rig.device.stop();
}
} // namespace
} // namespace tarvelion_engine

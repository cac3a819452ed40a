#include "control/ControlCenter.h"
#include "control/StateChangeListener.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/OfflineAudioDevice.h"
#include "fx/leveller/W1LimiterEngine.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace tarvelion_engine
{
namespace
{
constexpr double launchRate = 48000.0;
constexpr juce::int64 launchBeat = 24000; // frames of a beat at 120 BPM
constexpr int launchRampFrames = 4 * 24000;
// The session's output reaches the device through the output limiter's look-ahead.
constexpr juce::int64 launchLatency = W1LimiterEngine::lookAhead;
// Frames after a start by which the fades and gain stages have settled.
constexpr juce::int64 launchSettled = 2000;

float launchRampValue(juce::int64 position) { return 0.1f + 0.8f * (float) position / (float) launchRampFrames; }

/** A float WAV of four beats whose every sample tells its position (a ramp from 0.1 up). */
juce::File writeLaunchRamp(const juce::File& folder)
{
    const auto file = folder.getChildFile("ramp.wav");
    juce::AudioBuffer<float> ramp(2, launchRampFrames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < launchRampFrames; ++i)
            ramp.setSample(ch, i, launchRampValue(i));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), launchRate, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer(ramp, 0, launchRampFrames);
    return file;
}

/** The pad's own posts (family, device) as (control id, value), in the order delivered. */
class PadStateLog final : public control::StateChangeListener
{
public:
    PadStateLog(int family, int device) : wantedFamily(family), wantedDevice(device) {}

    void stateChanged(const control::ControlCenter*, const control::ControlState& state) override
    {
        if ((int) state.address.getFamily() != wantedFamily || (int) state.address.getDevice() != wantedDevice)
            return;
        const std::lock_guard<std::mutex> guard(lock);
        const auto& v = state.value;
        seen.push_back(
            { (int) state.address.getControl(), v.getType() == control::ControlValue::logicType ? (v.getLogic() ? 1 : 0)
                                                : v.getType() == control::ControlValue::integerType ? v.getInteger()
                                                                                                    : -100 });
    }
    std::vector<std::pair<int, int>> take()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return std::exchange(seen, {});
    }

private:
    const int wantedFamily, wantedDevice;
    std::mutex lock;
    std::vector<std::pair<int, int>> seen;
};

/** A session at 48 kHz and 120 BPM whose graph an offline device runs through the session's
    driver, its pads posting to the test's control centre, the ramp loaded into the pads asked for. */
struct LaunchRig
{
    explicit LaunchRig(int deviceBlock, bool drumming = false)
        : features(graph_test::graphFeatures(false, drumming)), centreInstalled(centre),
          device(launchRate, deviceBlock), block(deviceBlock)
    {
        folder.createDirectory();
        ramp = writeLaunchRamp(folder);
        session = std::make_unique<Session>();
        session->setTempo(120.0);
        session->getDriver().setProcessor(&session->getAudioProcessor());
        device.start(&session->getDriver());
    }
    ~LaunchRig()
    {
        device.stop();
        session->getDriver().setProcessor(nullptr);
        session.reset();
        if (auto* factory = AsyncReaderFactory::getInstanceWithoutCreating())
            juce::ignoreUnused(factory), AsyncReaderFactory::deleteInstance();
        folder.deleteRecursively();
    }

    /** A LOOP pad quantised to one beat with the ramp as its media. */
    Pad& loopPad(int column, int row)
    {
        auto& pad = loadedPad(0, column, row);
        pad.setPlayModeId(Pad::loopPlayMode);
        pad.setQuantizeValue(1.0);
        return pad;
    }
    /** The pad of grid (0 main, 1 drumming) with the ramp as its media. */
    Pad& loadedPad(int grid, int column, int row)
    {
        auto& pad = *session->getGridPad(grid, column, row);
        pad.registerPad();
        pad.loadMedia(ramp.getFullPathName());
        EXPECT_TRUE(tarvelion::test::pumpUntil(
            [&] { return !pad.isMediaLoading() && pad.getAudioProcessor()->getMediaSource() != nullptr; }));
        // The installed media's outputs: its refresh switches a main-grid pad's time-stretching on
        // (a cell without a row takes the defaults). The ramp must play sample for sample: off again.
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return pad.getStringOutput(Pad::mediaNameId) == "ramp"; }));
        pad.setTimeStretch(false);
        EXPECT_FALSE(pad.getAudioProcessor()->isTimeStretching());
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return graph_test::heldWhole(pad); }));
        tarvelion::test::pump(30);
        return pad;
    }
    /** The clock runs from frame 0 (unbypassed, as the transport leaves it while it plays). */
    /** The LOOP pad at (0, 0), pressed at the last block boundary before frame 4800 of a clock
        started at frame 0. */
    Pad& pressedAt4800()
    {
        auto& pad = loopPad(0, 0);
        startClock();
        renderTo(blockAtOrBefore(4800));
        pad.play(true);
        return pad;
    }
    void startClock()
    {
        session->getAudioProcessor().setParameterValue(SessionAudioProcessor::bypassClockParameter, 0.0f, false);
        session->getBeatClock().start(0.0);
    }
    /** Renders blocks until at least frame; messages run between blocks. */
    void renderTo(juce::int64 frame)
    {
        while (frames() < frame)
            device.renderWithMessages(1);
    }
    /** The last block boundary at or before frame. */
    juce::int64 blockAtOrBefore(juce::int64 frame) const { return frame / block * block; }
    juce::int64 frames() const { return device.rendered.empty() ? 0 : (juce::int64) device.rendered[0].size(); }
    const std::vector<float>& left() const { return device.rendered.at(0); }
    juce::int64 firstSounding(juce::int64 from = 0) const
    {
        for (juce::int64 i = from; i < frames(); ++i)
            if (left()[(size_t) i] != 0.0f)
                return i;
        return -1;
    }
    /** The ramp position the output at frame decodes to, its gain taken from the slope over the next
        thousand frames (rendered). */
    double decodedPosition(juce::int64 frame) const
    {
        const double a = left()[(size_t) frame], b = left()[(size_t) frame + 1000];
        const double gain = (b - a) / (0.8 * 1000.0 / launchRampFrames);
        return (a / gain - 0.1) * launchRampFrames / 0.8;
    }

    struct CentreInstall
    {
        explicit CentreInstall(control::ControlCenter& c) { control::ControlCenter::setProgramControlCenter(&c); }
        ~CentreInstall() { control::ControlCenter::setProgramControlCenter(nullptr); }
    };

    graph_test::ScopedFeatures features;
    control::ControlCenter centre;
    CentreInstall centreInstalled;
    juce::File folder { "/tmp/tarvelion-padlaunch-" + juce::String(getpid()) };
    juce::File ramp;
    std::unique_ptr<Session> session;
    test::OfflineAudioDevice device;
    const int block;
};

class PadLaunch : public ::testing::TestWithParam<int>
{
};

TEST_P(PadLaunch, ALoopPressedAfterTheBeatStartsSoundsFromTheNextBeatFrameAndDecodesToTheRamp)
{
    LaunchRig rig(GetParam());
    auto& pad = rig.pressedAt4800();
    EXPECT_TRUE(pad.isQuantizePending());
    const juce::int64 full = launchBeat + launchLatency + launchSettled;
    rig.renderTo(full + 1001);
    EXPECT_EQ(rig.firstSounding(), launchBeat + launchLatency + 1) << "the fade-in starts at the beat frame";
    EXPECT_NEAR(rig.decodedPosition(full), (double) launchSettled, 1.0);
    EXPECT_TRUE(pad.isPlaying());
    EXPECT_FALSE(pad.isQuantizePending());
}

TEST_P(PadLaunch, ASecondPressBeforeTheBoundaryLeavesTheOutputSilent)
{
    LaunchRig rig(GetParam());
    auto& pad = rig.pressedAt4800();
    pad.play(false);
    rig.renderTo(rig.blockAtOrBefore(9600));
    pad.play(true);
    EXPECT_FALSE(pad.isQuantizePending());
    rig.renderTo(3 * launchBeat);
    EXPECT_EQ(rig.firstSounding(), -1);
    EXPECT_FALSE(pad.isPlaying());
}

TEST_P(PadLaunch, APressJustAfterABeatStartsAtOnce)
{
    LaunchRig rig(GetParam());
    auto& pad = rig.loopPad(0, 0);
    rig.startClock();
    // 5 ms after the beat, at the block boundary before it: the block that sees the press ends within
    // the 10 ms after the beat that still count as on it.
    const juce::int64 pressed = rig.blockAtOrBefore(launchBeat + 240);
    rig.renderTo(pressed);
    pad.play(true);
    rig.renderTo(pressed + launchLatency + 4 * GetParam());
    const auto first = rig.firstSounding();
    EXPECT_GE(first, pressed + launchLatency);
    EXPECT_LE(first, pressed + launchLatency + 2);
}

TEST_P(PadLaunch, APadOnThePacksQuantiseWaitsForItsFourBeatBoundary)
{
    LaunchRig rig(GetParam());
    auto& pad = rig.loadedPad(0, 0, 0);
    pad.setPlayModeId(Pad::loopPlayMode);
    pad.setQuantizeValue(-1.0); // the pack's: four beats, with no pack as with a new one
    rig.startClock();
    rig.renderTo(rig.blockAtOrBefore(4800));
    pad.play(true);
    rig.renderTo(4 * launchBeat + launchLatency + 4 * GetParam());
    EXPECT_EQ(rig.firstSounding(), 4 * launchBeat + launchLatency + 1);
}

TEST_P(PadLaunch, ATempoChangeWhileTheStartWaitsMovesItToTheBeatOfTheNewTempo)
{
    LaunchRig rig(GetParam());
    rig.pressedAt4800();
    rig.renderTo(rig.blockAtOrBefore(12000));
    const double beatsNow = rig.session->getBeatClock().getPositionMs() / BeatClock::beatUnits;
    const juce::int64 changed = rig.frames();
    rig.session->setTempo(60.0);
    const auto expected = changed + (juce::int64) std::llround((1.0 - beatsNow) * launchRate);
    if (GetParam() == 300)
        EXPECT_EQ(expected, 36000);
    rig.renderTo(expected + launchLatency + 4 * GetParam());
    EXPECT_NEAR((double) rig.firstSounding(), (double) (expected + launchLatency + 1), 2.0);
}

TEST_P(PadLaunch, ATempoChangeInTheLastBlockBeforeTheBoundaryStillMovesTheStart)
{
    LaunchRig rig(GetParam());
    rig.pressedAt4800();
    // The beat lies within the next block at the old tempo.
    rig.renderTo(rig.blockAtOrBefore(launchBeat - 1));
    const double beatsNow = rig.session->getBeatClock().getPositionMs() / BeatClock::beatUnits;
    const juce::int64 changed = rig.frames();
    rig.session->setTempo(60.0);
    const auto expected = changed + (juce::int64) std::llround((1.0 - beatsNow) * launchRate);
    rig.renderTo(expected + launchLatency + 4 * GetParam());
    EXPECT_NEAR((double) rig.firstSounding(), (double) (expected + launchLatency + 1), 2.0);
}

TEST_P(PadLaunch, InExclusiveModeOneTheColumnsPlayingPadStopsByTheBoundaryTheNewOneStartsOnIt)
{
    LaunchRig rig(GetParam());
    rig.session->setExclusiveMode(1);
    auto& first = rig.loopPad(0, 0);
    auto& second = rig.loopPad(0, 1);
    rig.startClock();
    first.setDirectPlayState(true);
    rig.renderTo(rig.blockAtOrBefore(4800));
    ASSERT_TRUE(first.isPlaying());
    second.play(true);
    EXPECT_TRUE(first.isPlayPending());
    const juce::int64 full = launchBeat + launchLatency + launchSettled;
    rig.renderTo(full + 1001);
    EXPECT_NE(rig.left()[20000], 0.0f);
    // From the boundary only the new pad sounds: its position is the time since the beat.
    EXPECT_NEAR(rig.decodedPosition(full), (double) launchSettled, 1.0);
    EXPECT_FALSE(first.isPlaying());
    EXPECT_TRUE(second.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(DeviceBlocks, PadLaunch, ::testing::Values(512, 300));

/** The rig's first pad at the head of the control chain (so that its addresses are known), its
    states going to the log from the message thread, the clock running (so that a press waits for
    its beat) and what was published so far taken from the log. */
void startLoggedPad(LaunchRig& rig, PadStateLog& log, Pad& pad)
{
    rig.centre.addStateChangeListener(log);
    rig.centre.setMainControllable(&pad);
    rig.centre.finishStartUpRegistration();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !rig.centre.isRegistering(); }));
    rig.startClock();
    rig.renderTo(rig.blockAtOrBefore(4800));
    tarvelion::test::pump(50);
    log.take();
}

TEST(PadLaunchStates, TheBeatPulsePublishesNothingForARestingPadAndItsColourStillFollowsItsColumn)
{
    PadStateLog log(6, 1); // outlives the rig's delivery thread, on every way out
    LaunchRig rig(512);
    auto& pad = rig.loopPad(0, 0);
    ASSERT_NO_FATAL_FAILURE(startLoggedPad(rig, log, pad));
    const auto shownStates = [&] {
        std::vector<std::pair<int, int>> states;
        for (const auto& entry : log.take())
            if (entry.first == Pad::padStateId || entry.first == Pad::padColorStateId || entry.first == Pad::stateId)
                states.push_back(entry);
        return states;
    };

    for (int beat = 0; beat < 4; ++beat)
    {
        rig.session->setBeatPulse(true);
        rig.session->setBeatPulse(false);
    }
    tarvelion::test::pump(50);
    EXPECT_TRUE(shownStates().empty()) << "loaded, resting: the pulse changes nothing it shows";

    // A change of what it shows still comes: its column's colour, and a press.
    rig.session->getMixerChannel(0)->setColorIdInput(5);
    const auto colour = std::make_pair((int) Pad::padColorStateId, pad.getPadColorState());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        const auto states = shownStates();
        return std::find(states.begin(), states.end(), colour) != states.end();
    }));
    pad.play(true);
    for (int beat = 0; beat < 2; ++beat)
    {
        rig.session->setBeatPulse(true);
        rig.session->setBeatPulse(false);
    }
    tarvelion::test::pump(50);
    std::vector<int> padStates;
    for (const auto& [id, value] : shownStates())
        if (id == Pad::padStateId)
            padStates.push_back(value);
    // Pressed (published as it is), then blinking with the pulse while the start waits for its beat.
    EXPECT_EQ(padStates, (std::vector<int> { 1, 2, 1, 2, 1 }));
}

TEST(PadLaunchStates, TheLaunchIsPublishedFromTheMessageThreadInOrderAndPadStateBlinksWhileItWaits)
{
    LaunchRig rig(512);
    PadStateLog log(6, 1);
    auto& pad = rig.loopPad(0, 0);
    ASSERT_NO_FATAL_FAILURE(startLoggedPad(rig, log, pad));

    pad.play(true);
    pad.applyBeatPulse(false, false);
    pad.applyBeatPulse(true, false);
    pad.applyBeatPulse(false, false);
    tarvelion::test::pump(50);
    std::vector<int> padStates;
    for (const auto& [id, value] : log.take())
        if (id == Pad::padStateId)
            padStates.push_back(value);
    EXPECT_EQ(padStates, (std::vector<int> { 1, 2, 1 }));

    rig.renderTo(launchBeat + 4 * 512);
    tarvelion::test::pump(50);
    std::vector<std::pair<int, int>> order;
    for (const auto& entry : log.take())
        if (entry.first == Pad::playId || entry.first == Pad::stateId || entry.first == Pad::padStateId
            || entry.first == Pad::padColorStateId || entry.first == Pad::directPlayStateId)
            order.push_back(entry);
    const std::vector<std::pair<int, int>> expected = {
        { Pad::directPlayStateId, 1 }, { Pad::stateId, 1 }, { Pad::padStateId, 3 },
        { Pad::padColorStateId, 1 },   { Pad::playId, 1 },  { Pad::directPlayStateId, 1 },
    };
    EXPECT_EQ(order, expected);
    rig.centre.removeStateChangeListener(log);
}
TEST(PadLaunchStates, UnderTheAutopilotAMainGridPressIsDeniedWhileADrumPadPressedTwiceStartsOnce)
{
    LaunchRig rig(512, true);
    PadStateLog log(6, 1);
    rig.centre.addStateChangeListener(log);
    auto& pad = rig.loopPad(0, 0);
    auto& drum = rig.loadedPad(1, 0, 0);
    drum.setPlayModeId(Pad::oneShotPlayMode);
    rig.centre.setMainControllable(&pad); // so that the pad's addresses are known
    rig.centre.finishStartUpRegistration();
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !rig.centre.isRegistering(); }));
    rig.startClock();
    rig.renderTo(rig.blockAtOrBefore(4800));
    rig.session->setAutopilotRunning(true);
    tarvelion::test::pump(50);
    log.take();

    pad.play(true);
    pad.play(false);
    // The drum pad's second press, while its start waits, is ignored: it does not take the start back.
    drum.play(true);
    drum.play(false);
    drum.play(true);
    EXPECT_TRUE(drum.isStartPending());
    rig.renderTo(launchBeat + 4 * 512);
    tarvelion::test::pump(50);
    EXPECT_TRUE(drum.isPlaying());
    EXPECT_FALSE(pad.isPlaying());
    EXPECT_FALSE(pad.isPlayPending());
    int denied = 0, playPosts = 0;
    for (const auto& [id, value] : log.take())
    {
        denied += id == Pad::playDeniedId ? 1 : 0;
        playPosts += id == Pad::playId || id == Pad::padStateId ? 1 : 0;
    }
    EXPECT_EQ(denied, 2); // the press and the release alike
    EXPECT_EQ(playPosts, 0);
    rig.session->setAutopilotRunning(false);
    rig.centre.removeStateChangeListener(log);
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
struct PlayModeCase
{
    const char* what;
    int mode;
    bool retrigger;
    juce::int64 secondPress; // frame of the second press (a release for GATE)
    bool soundsFromTheBeat;  // the first start lands on frame 24000
    bool stopsByTheNextBeat; // silent from the beat after the second press
    bool restarts;           // sounds again from the ramp's start at that beat
};

class PadPlayModes : public ::testing::TestWithParam<PlayModeCase>
{
};

TEST_P(PadPlayModes, FollowThePressTable)
{
    const auto& c = GetParam();
    LaunchRig rig(300);
    auto& pad = rig.loopPad(0, 0);
    pad.setPlayModeId(c.mode);
    pad.setRetrigger(c.retrigger);
    rig.startClock();
    rig.renderTo(4800);
    pad.play(true);
    if (c.mode != Pad::gatePlayMode)
        pad.play(false); // a one-shot's release changes nothing
    rig.renderTo(c.secondPress);
    if (c.mode == Pad::gatePlayMode)
        pad.play(false);
    else
        pad.play(true);
    const juce::int64 nextBeat = (c.secondPress / launchBeat + 1) * launchBeat + launchLatency;
    rig.renderTo(nextBeat + launchSettled + 1001);

    EXPECT_EQ(rig.firstSounding() == launchBeat + launchLatency + 1, c.soundsFromTheBeat) << rig.firstSounding();
    if (!c.soundsFromTheBeat)
        EXPECT_EQ(rig.firstSounding(), -1);
    bool silentAfter = true;
    for (juce::int64 i = nextBeat; i < nextBeat + 1000 && silentAfter; ++i)
        silentAfter = rig.left()[(size_t) i] == 0.0f;
    EXPECT_EQ(silentAfter, c.stopsByTheNextBeat);
    if (c.restarts)
        EXPECT_LT(rig.decodedPosition(nextBeat + launchSettled), 2.0 * launchSettled);
}

INSTANTIATE_TEST_SUITE_P(
    Pads, PadPlayModes,
    ::testing::Values(PlayModeCase { "gate held over the beat", Pad::gatePlayMode, false, 30000, true, true, false },
                      PlayModeCase { "gate released before", Pad::gatePlayMode, false, 9600, false, true, false },
                      PlayModeCase { "one-shot pressed again", Pad::oneShotPlayMode, false, 30000, true, true, false },
                      PlayModeCase { "one-shot retriggered", Pad::oneShotPlayMode, true, 30000, true, false, true }),
    [](const auto& info) {
        auto name = juce::String(info.param.what).replaceCharacter(' ', '_').replaceCharacter('-', '_');
        return name.toStdString();
    });

/** Counts its calls; removes itself from the pad on its first call when told to. */
struct CountingListener final : Pad::Listener
{
    CountingListener(Pad& p, bool leave) : pad(p), leaveOnFirstCall(leave) {}
    void padMediaChanged(Pad*) override { called(); }
    void padPlayStateChanged(Pad*, bool) override { called(); }
    void padVideoSettingsChanged(Pad*) override { called(); }
    void padGeneratorStateChanged(Pad*) override { called(); }
    void called()
    {
        ++calls;
        if (leaveOnFirstCall && calls == 1)
            pad.removeListener(this);
    }
    Pad& pad;
    const bool leaveOnFirstCall;
    int calls = 0;
};

TEST(PadListeners, OneRemovingItselfInItsCallbackNeitherSkipsNorRepeatsAnother)
{
    for (int leaving = 0; leaving < 3; ++leaving)
    {
        Pad pad(nullptr, 0, 0, 0);
        pad.setMediaPathOnly("/tmp/any.wav");
        std::vector<std::unique_ptr<CountingListener>> listeners;
        for (int i = 0; i < 3; ++i)
        {
            listeners.push_back(std::make_unique<CountingListener>(pad, i == leaving));
            pad.addListener(listeners.back().get());
            pad.addListener(listeners.back().get()); // kept once
        }
        pad.addListener(nullptr);
        pad.reloadMedia(); // four passes over the listeners
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(listeners[(size_t) i]->calls, i == leaving ? 1 : 4)
                << "leaving " << leaving << ", listener " << i;
    }
}

TEST(PadPlayTime, ShowsHoursOnlyFromOneHourOn)
{
    const std::pair<int, const char*> cases[] = {
        { 3725, "1:02:05" }, { 65, "1:05" }, { 5, "0:05" }, { 3600, "1:00:00" }
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Pad::formatPlayTime(seconds), juce::String(text)) << seconds;
}
} // namespace
} // namespace tarvelion_engine

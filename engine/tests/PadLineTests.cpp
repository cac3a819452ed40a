#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/session/PadLine.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/OfflineAudioDevice.h"
#include "foundation/realtime/AudioToMessageRelay.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlCommand;
using control::ControlValue;

constexpr double lineRate = 48000.0;
constexpr int lineBlock = 256;

/** Counts the clock's starts and stops (message thread). */
struct ClockRunLog final : clocks::BeatClockListener
{
    void beatClockRunningChanged(clocks::BeatClock* clock) override { ++(clock->isRunning() ? starts : stops); }
    int starts = 0, stops = 0;
};

/** A session whose graph an offline device runs, its parts posting to the test's control centre
    (the program's and the first command target), with a constant WAV of four beats to load. */
class PadLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control::ControlCenter::setProgramControlCenter(&centre);
        ASSERT_TRUE(control::test::finishRegistration(centre));
        folder.createDirectory();
        juce::AudioBuffer<float> samples(2, (int) (2.0 * lineRate));
        samples.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(samples.getWritePointer(ch), 0.25f, samples.getNumSamples());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(media.createOutputStream().release(), lineRate, 2, 32, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples());
        writer.reset();

        session = std::make_unique<Session>(nullptr, false, &centre);
        session->setTempo(120.0);
        session->getDriver().setProcessor(&session->getAudioProcessor());
        device.start(&session->getDriver());
        session->getBeatClock().addListener(&runLog);
        centre.setFirstCommandTarget(session.get());
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !centre.isRegistering(); }));
        aliases.registerControllable(centre);
    }
    void TearDown() override
    {
        centre.setFirstCommandTarget(nullptr);
        device.stop();
        if (session != nullptr)
        {
            session->getBeatClock().removeListener(&runLog);
            session->getDriver().setProcessor(nullptr);
        }
        session.reset();
        folder.deleteRecursively();
        control::ControlCenter::setProgramControlCenter(nullptr);
    }

    /** The pad at (column, row) with the media, quantised to one beat, in the play mode. */
    Pad& loadPad(int column, int row, int playMode)
    {
        auto& pad = *session->getGridPad(0, column, row);
        pad.registerPad();
        pad.loadMedia(media.getFullPathName());
        EXPECT_TRUE(tarvelion::test::pumpUntil(
            [&] { return !pad.isMediaLoading() && pad.getAudioProcessor()->getMediaSource() != nullptr; }));
        // The installed media's outputs, which set the play mode by the length, come first.
        realtime::AudioToMessageRelay::deliverPending();
        tarvelion::test::pump(30);
        pad.setPlayModeId(playMode);
        pad.setQuantizeValue(1.0);
        return pad;
    }
    bool perform(const juce::String& text, const ControlAction& action)
    {
        ControlAddress address;
        EXPECT_TRUE(aliases.translate(text, address)) << text;
        return centre.performCommand(ControlCommand(address, action), modifiers);
    }
    bool lineState(int device)
    {
        return perform("fam(Line)[0x" + juce::String::toHexString(device) + "].LineState",
                       ControlAction(ControlAction::setLogicKind, ControlValue::logic(true)));
    }
    void render(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            device.render(1);
            tarvelion::test::pump(0);
            realtime::AudioToMessageRelay::deliverPending();
        }
    }

    graph_test::ScopedFeatures features { graph_test::graphFeatures(false, false) };
    juce::File folder { "/tmp/tarvelion-padline-" + juce::String(getpid()) };
    juce::File media = folder.getChildFile("constant.wav");
    control::ControlCenter centre;
    std::unique_ptr<Session> session;
    test::OfflineAudioDevice device { lineRate, lineBlock };
    ClockRunLog runLog;
    control::AliasTable aliases;
    const control::Modifiers modifiers;
};

TEST_F(PadLineTest, ARowOfStoppedPadsStartsTheStoppedClockOnceAndASecondLaunchStopsItOnTheBeat)
{
    const int row = 1;
    std::vector<Pad*> loops;
    for (int c = 0; c < 3; ++c)
        loops.push_back(&loadPad(c, row, Pad::loopPlayMode));
    auto& gate = loadPad(3, row, Pad::gatePlayMode);
    auto& line = *session->getPadLine(row);

    // No pack: no column counts, the line reads true and a launch presses nothing.
    EXPECT_TRUE(line.getLineState());
    EXPECT_TRUE(lineState(row + 1));
    render(8);
    for (auto* pad : loops)
        EXPECT_FALSE(pad->isPlaying());
    EXPECT_EQ(runLog.starts, 0);

    // A pack of five columns: the fifth cell is empty and never plays, so the row never reads true.
    session->setPackGridSize(5, 4);
    EXPECT_FALSE(line.getLineState());
    ASSERT_TRUE(perform("fam(BeatClock)[0x1].StartStop",
                        ControlAction(ControlAction::setLogicKind, ControlValue::logic(true))));
    ASSERT_TRUE(session->getBeatClock().isStopped());
    EXPECT_TRUE(lineState(row + 1));
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        render(1);
        return session->getBeatClock().isRunning() && loops.back()->getAudioProcessor()->isPlaying();
    }));
    render(8);
    EXPECT_EQ(runLog.starts, 1) << "one start for the row, not one per pad";
    EXPECT_EQ(runLog.stops, 0);
    for (auto* pad : loops)
        EXPECT_TRUE(pad->isPlaying()) << pad->getColumn();
    EXPECT_FALSE(gate.isPlaying()) << "GATE pads are not pressed";
    EXPECT_FALSE(line.getLineState()) << "the empty fifth cell";

    // Four columns: every counted pad plays, so the next launch stops them on the next beat.
    session->setPackGridSize(4, 4);
    EXPECT_TRUE(line.getLineState());
    EXPECT_TRUE(lineState(row + 1));
    for (auto* pad : loops)
        EXPECT_TRUE(pad->isQuantizePending()) << pad->getColumn();
    EXPECT_FALSE(line.getLineState()) << "playing pads waiting to stop";
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] {
        render(4);
        return !loops[0]->isPlaying() && !loops[1]->isPlaying() && !loops[2]->isPlaying();
    }));
    EXPECT_LE(session->getBeatClock().getBeatInCycle(), 1.1) << "stopped on the first beat boundary";
    EXPECT_EQ(runLog.starts, 1);

    // A shift-click on the third pad's State launches the row through its line: every LOOP pad waits
    // to start; without the modifier the same input presses only that pad.
    const auto plain = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    // The pads' State input as a click gives it (the router does not list the grid pads yet).
    const auto state = [&](bool on) { loops[2]->setState(on); };
    state(true);
    state(false);
    juce::ModifierKeys::currentModifiers = plain;
    for (auto* pad : loops)
        EXPECT_TRUE(pad->isStartPending()) << pad->getColumn();
    EXPECT_TRUE(line.getLineState());
    for (auto* pad : loops)
        pad->cancelPendingPlay();
    state(true);
    EXPECT_FALSE(loops[0]->isStartPending());
    EXPECT_TRUE(loops[2]->isStartPending());
}
} // namespace
} // namespace tarvelion_engine

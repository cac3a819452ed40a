#include "engine/audio/PadAudioProcessor.h"
#include "engine/autopilot/Autopilot.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/AllocationGuard.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvelion_engine
{
namespace
{
// A session whose main grid has one column of four rows with media and a pad processor each, the
// settings, and the autopilot with the session's three models.
class AutopilotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tarvelion_program::getTestProgramServices().reset();
        manager.addProvider(provider);
        tarvelion_program::getTestProgramServices().setSettings(&manager);
        manager.setValue(settingIds::autopilotAdvanceSpeed, 2); // 16 beats
        manager.setValue(settingIds::autopilotMaxNumberOfPlayingPads, 1);
        session = std::make_unique<Session>();
        session->setPackGridSize(1, 4);
        for (int r = 0; r < 4; ++r)
        {
            processors.push_back(std::make_unique<PadAudioProcessor>("pad", false));
            processors.back()->setPlayMode(r == 3 ? PadAudioProcessor::oneShotMode : PadAudioProcessor::loopMode);
            auto* pad = session->getGridPad(0, 0, r);
            pad->setAudioProcessor(processors.back().get());
            pad->setMediaPathOnly("pads:" + juce::String(r));
            pad->setQuantizeValue(-1.0); // a loaded pad follows the pack's quantise
            pad->setPlayModeId(r == 3 ? Pad::oneShotPlayMode : Pad::loopPlayMode);
            processors.back()->prepareToPlay(44100.0, 441);
            processors.back()->setSource(media.makeSource(), false, 4, 120.0);
        }
        clock().setSampleRate(44100.0);
        clock().start(0.0);
        autopilot = std::make_unique<Autopilot>(clock());
        autopilot->addModel(std::make_unique<AutopilotModelLine>());
        autopilot->addModel(std::make_unique<AutopilotModelLineBounce>());
        autopilot->addModel(std::make_unique<AutopilotModelRandom>());
    }
    void TearDown() override
    {
        autopilot.reset();
        for (int r = 0; r < 4; ++r)
            session->getGridPad(0, 0, r)->setAudioProcessor(nullptr);
        processors.clear(); // they leave the session clock's listeners
        session.reset();
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
        tarvelion_program::getTestProgramServices().reset();
    }

    BeatClock& clock() { return session->getBeatClock(); }
    Pad& pad(int row) { return *session->getGridPad(0, 0, row); }

    // Blocks of 441 samples (10 ms at 120 BPM: 50 a beat), the clock advancing first, until beat.
    void runUntilBeat(double beat)
    {
        juce::AudioBuffer<float> block(2, 441);
        juce::MidiBuffer midi;
        while (clock().getElapsedBeats() < beat - 1e-9)
        {
            tarvelion::test::ScopedAudioThreadCheck check("autopilot");
            clock().advance(block);
            for (auto& p : processors)
                p->processBlock(block, midi);
            autopilot->processBlock(block, midi);
        }
    }

    settings::SettingsManager manager;
    TarvelionSettingsProvider provider;
    std::unique_ptr<Session> session;
    const graph_test::ConstantMedia media { 0.25f, 2.0, 44100.0 };
    std::vector<std::unique_ptr<PadAudioProcessor>> processors;
    std::unique_ptr<Autopilot> autopilot;
};

TEST_F(AutopilotTest, SettingsMapToPhraseLengthsAndCounts)
{
    const std::pair<int, double> phrases[] = { { 0, 4.0 }, { 3, 32.0 }, { 5, 128.0 }, { 9, 8.0 }, { -1, 8.0 } };
    for (const auto& [value, beats] : phrases)
        EXPECT_EQ(Autopilot::phraseLengthFromSetting(value), beats) << value;
    const std::pair<int, int> counts[] = { { 0, 1 }, { 4, 5 }, { 12, 10 }, { -3, 1 } };
    for (const auto& [value, pads] : counts)
        EXPECT_EQ(Autopilot::countFromSetting(value), pads) << value;

    auto features = TarvelionSettingsProvider::getProductFeatures();
    auto video = features;
    video.sorrelcast = true;
    TarvelionSettingsProvider::setProductFeatures(video);
    EXPECT_EQ(Autopilot::countFromSetting(12), 8);
    TarvelionSettingsProvider::setProductFeatures(features);

    EXPECT_EQ(autopilot->getModelNames(), juce::StringArray({ "Lines", "Bounce Lines", "Random" }));
    EXPECT_EQ(autopilot->getCurrentModel()->getName(), "Lines");
}

TEST_F(AutopilotTest, LinesPlaysRowAfterRowOnTheClockAndEachSwitchOnIsCounted)
{
    autopilot->setRunning(true);
    autopilot->setRunning(true); // prepared once, counted twice
    EXPECT_TRUE(autopilot->isRunning());
    const auto events = tarvelion_program::getTestProgramServices().getEvents();
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events)
    {
        EXPECT_EQ(e.category, "AUTOPILOT");
        EXPECT_EQ(e.action, "Start");
        EXPECT_EQ(e.label, "Lines");
        EXPECT_EQ(e.value, 0);
        EXPECT_TRUE(e.interactive);
    }

    // Row 0 is asked for at once, for beat 4; row 1 two beats before the phrase ends, for beat 16.
    // The requests go out on the message thread between quarter beats.
    const auto runAndDeliver = [this](double beat) {
        while (clock().getElapsedBeats() < beat - 1e-9)
        {
            runUntilBeat(clock().getElapsedBeats() + 0.25);
            tarvelion::test::pump(2 * realtime::AudioToMessageRelay::intervalMs);
        }
    };
    runAndDeliver(3.75);
    EXPECT_TRUE(pad(0).isPlayPending());
    EXPECT_FALSE(processors[0]->isPlaying());
    runAndDeliver(4.25);
    EXPECT_TRUE(processors[0]->isPlaying());
    runAndDeliver(15.75);
    EXPECT_TRUE(pad(1).isPlayPending());
    EXPECT_TRUE(pad(0).isPlayPending()); // its stop
    EXPECT_FALSE(processors[1]->isPlaying());
    runAndDeliver(16.25);
    EXPECT_TRUE(processors[1]->isPlaying());
    EXPECT_NE(processors[0]->getPlayState(), PadPlayState::Playing);
    EXPECT_EQ(static_cast<AutopilotModelLine*>(autopilot->getCurrentModel())->getCurrentRow(), 1);
}

TEST_F(AutopilotTest, AModelChosenInTheSettingsTakesOverAtTheNextBlock)
{
    autopilot->setRunning(true);
    runUntilBeat(1.0);
    processors[3]->start(false); // a one-shot pad that the Lines model must stop when it goes
    manager.setValue(settingIds::autopilotPattern, 2);
    tarvelion::test::pump(20);
    EXPECT_EQ(autopilot->getCurrentModel()->getName(), "Lines"); // not before a block
    runUntilBeat(1.1);
    EXPECT_EQ(autopilot->getCurrentModel()->getName(), "Random");
    EXPECT_TRUE(pad(3).isPlayPending()); // Lines' stop of its non-loop pad
    EXPECT_TRUE(autopilot->isRunning());

    // Chosen while off: prepared at switch-on, then again at the first block (the switch waits).
    autopilot->setRunning(false);
    manager.setValue(settingIds::autopilotPattern, 1);
    tarvelion::test::pump(20);
    autopilot->setRunning(true);
    EXPECT_EQ(autopilot->getCurrentModel()->getName(), "Bounce Lines");
    EXPECT_TRUE(autopilot->getCurrentModel()->takeStopAllRequest());
    runUntilBeat(1.2);
    EXPECT_TRUE(autopilot->getCurrentModel()->takeStopAllRequest());

    // An out-of-range model setting leaves everything as it was.
    manager.setValue(settingIds::autopilotPattern, 7);
    tarvelion::test::pump(20);
    autopilot->setRunning(false);
    EXPECT_TRUE(autopilot->isRunning());
    EXPECT_EQ(tarvelion_program::getTestProgramServices().getEvents().size(), 2u);
}
} // namespace
} // namespace tarvelion_engine

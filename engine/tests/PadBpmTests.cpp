// The pad's tempo tools on real loops: estimated from the loop's length, doubled, halved, dropped,
// set directly, and the loop-edit mode, with what reaches the library file.
#include "engine/tests/LoadedPadTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvelion_engine
{
namespace
{
using pad_test::ControlAction;
using pad_test::ControlValue;

class PadBpmTest : public pad_test::LoadedPadTest
{
protected:
    void expectTempo(Pad& pad, double bpm, int beats, const std::string& what)
    {
        ASSERT_NE(pad.getSampleTrack(), nullptr) << what;
        EXPECT_NEAR(pad.getSampleTrack()->getBpm(), bpm, 1e-9) << what;
        EXPECT_EQ(pad.getSampleTrack()->getBeats(), beats) << what;
        EXPECT_NEAR(lastPost(pad, Pad::mediaBpmId).getReal(), bpm, 1e-9) << what;
        EXPECT_EQ(lastPost(pad, Pad::mediaBeatsCountId).getInteger(), beats) << what;
        EXPECT_EQ(lastPost(pad, Pad::doubleBpmEnabledId).getLogic(), bpm > 0.0 && 2.0 * bpm <= 300.0 && beats <= 16)
            << what;
        EXPECT_EQ(lastPost(pad, Pad::halveBpmEnabledId).getLogic(), bpm > 0.0 && bpm / 2.0 >= 50.0 && beats >= 2)
            << what;
    }
};

TEST_F(PadBpmTest, CalcBpmEstimatesTheLoopAndDoubleAndHalveKeepToTheirLimits)
{
    startSession(false);
    struct Case
    {
        double seconds;
        double bpm;
        int beats;
        Pad::ControlId tool;
        double bpmAfter;
        int beatsAfter;
    };
    const Case cases[] = {
        { 2.0, 120.0, 4, Pad::doubleBpmId, 240.0, 8 },
        // Doubling to 300 is allowed but changes nothing; 32 beats are too many to double.
        { 1.6, 150.0, 4, Pad::doubleBpmId, 150.0, 4 },
        { 16.0, 120.0, 32, Pad::doubleBpmId, 120.0, 32 },
        { 4.0, 120.0, 8, Pad::halveBpmId, 60.0, 4 },
        // One beat cannot be halved; halving to 50 is allowed but changes nothing.
        { 0.5, 120.0, 1, Pad::halveBpmId, 120.0, 1 },
        { 4.8, 100.0, 8, Pad::halveBpmId, 100.0, 8 },
    };
    int column = 0;
    for (const auto& c : cases)
    {
        const auto what = "loop of " + std::to_string(c.seconds) + " s";
        auto& pad = loadLoop(column++, c.seconds);
        expectTempo(pad, 0.0, 0, what + ", loaded");
        EXPECT_TRUE(trigger(pad, Pad::calcBpmId));
        expectTempo(pad, c.bpm, c.beats, what + ", calculated");
        EXPECT_TRUE(trigger(pad, c.tool));
        expectTempo(pad, c.bpmAfter, c.beatsAfter, what + ", doubled or halved");
        EXPECT_NEAR(pad.getAudioProcessor()->getParameterValue(PadAudioProcessor::mediaBpmParameter),
                    c.bpmAfter / 999.99, 1e-6)
            << what;
        // A pad that has a tempo calculates nothing. The library's saving of the tempo may still
        // publish the pad's media again (the same tempo) at any time, so what counts is that nothing
        // else is posted.
        const auto posts = postsTo(pad, Pad::mediaBpmId).size();
        EXPECT_TRUE(trigger(pad, Pad::calcBpmId));
        const auto after = postsTo(pad, Pad::mediaBpmId);
        for (auto i = posts; i < after.size(); ++i)
            EXPECT_NEAR(after[i].getReal(), c.bpmAfter, 1e-9) << what;
        expectTempo(pad, c.bpmAfter, c.beatsAfter, what + ", calculated again");
    }
    EXPECT_EQ(readLibrary("SELECT bpm, beats FROM sampleTracks ORDER BY id;"),
              "240.0|8\n150.0|4\n120.0|32\n60.0|4\n120.0|1\n100.0|8");
}

TEST_F(PadBpmTest, DropForgetsTheTempoToggleRecalculatesItAndADirectTempoSetsTheBeats)
{
    startSession(false);
    auto& pad = loadLoop(0, 2.0);
    EXPECT_TRUE(trigger(pad, Pad::calcBpmId));
    expectTempo(pad, 120.0, 4, "calculated");

    // Nothing is estimated again after a drop: the pad is left without a tempo.
    EXPECT_TRUE(trigger(pad, Pad::dropBpmId));
    expectTempo(pad, 0.0, 0, "dropped");
    EXPECT_EQ(pad.getMediaBpm(), 0.0);
    EXPECT_TRUE(trigger(pad, Pad::toggleBpmId));
    expectTempo(pad, 120.0, 4, "toggled on");
    EXPECT_TRUE(trigger(pad, Pad::toggleBpmId));
    expectTempo(pad, 0.0, 0, "toggled off");

    // A tempo set directly gives the media its beats at that tempo; the same tempo again stores and
    // publishes nothing. A refresh of the pad's media (the library saving the tempo, a new reader)
    // publishes the tempo again with the media type at any time: those posts are not the tempo's.
    // A refresh posts the tempo and then the media type; only the tempo posts of no refresh count.
    const auto tempoPosts = [&] {
        deliverPosted();
        const auto tempo = addressOf(pad, Pad::mediaBpmId), type = addressOf(pad, Pad::mediaTypeIdId);
        std::vector<ControlValue> own;
        for (const auto& r : states.get())
            if (r.state.address == tempo)
                own.push_back(r.state.value);
            else if (r.state.address == type && !own.empty())
                own.pop_back();
        return std::count(own.begin(), own.end(), ControlValue::real(100.0));
    };
    const auto before = tempoPosts();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(
            perform(pad, Pad::mediaBpmId, ControlAction(ControlAction::setRealKind, ControlValue::real(100.0))));
    expectTempo(pad, 100.0, 3, "set to 100");
    EXPECT_EQ(tempoPosts() - before, 1);
    // Whether doubling is allowed follows a beat count set directly.
    EXPECT_TRUE(
        perform(pad, Pad::mediaBeatsCountId, ControlAction(ControlAction::setIntegerKind, ControlValue::integer(32))));
    expectTempo(pad, 100.0, 32, "32 beats");
}

TEST_F(PadBpmTest, ALoopTooShortForAnyTempoBecomesOneBeatAtThePadsTempo)
{
    startSession(false);
    auto& pad = loadLoop(0, 2.0);
    EXPECT_TRUE(trigger(pad, Pad::calcBpmId));
    // 0.2 s near the end of the media: one beat at 120 BPM (a quarter of it) does not fit after the
    // start, so the loop ends with the media.
    pad.applyAdsr(ADSR(0.8f, 0.9f, 0.0f, 0.5f, 1.0f, 0.0f));
    pad.calculateTempo(false);
    expectTempo(pad, 120.0, 1, "one beat");
    EXPECT_NEAR(pad.getEnvelope().getADSR().start, 0.75f, 1e-6f);
    EXPECT_NEAR(pad.getEnvelope().getADSR().end, 1.0f, 1e-6f);
    EXPECT_NEAR(lastPost(pad, Pad::startPositionId).getNormal(), 0.75, 1e-6);
}

TEST_F(PadBpmTest, InLoopEditModeTheWholeMediaIsReadAndTheRegionIsTheLoop)
{
    startSession(false);
    auto& pad = loadLoop(0, 2.0);
    auto* processor = pad.getAudioProcessor();
    EXPECT_TRUE(trigger(pad, Pad::calcBpmId));
    pad.setRange(0.0, 0.5);

    pad.setEditLoopMode(true);
    EXPECT_EQ(processor->getParameterValue(PadAudioProcessor::editLoopModeParameter), 1.0f);
    EXPECT_NEAR(lastPost(pad, Pad::endPositionId).getNormal(), 0.5, 1e-9);
    ASSERT_TRUE(runUntil([&] { return !pad.isMediaLoading(); }));
    EXPECT_NEAR(processor->getSourceLength(), 2000.0, 1.0);
    // The doubled tempo of the whole media puts four beats into the one-second region.
    EXPECT_TRUE(trigger(pad, Pad::doubleBpmId));
    expectTempo(pad, 240.0, 4, "doubled in loop-edit mode");

    pad.setEditLoopMode(false);
    EXPECT_EQ(processor->getParameterValue(PadAudioProcessor::editLoopModeParameter), 0.0f);
    EXPECT_NEAR(lastPost(pad, Pad::endPositionId).getNormal(), 1.0, 1e-9);
    // Outside the mode the media is read trimmed to its region.
    EXPECT_TRUE(runUntil([&] { return std::abs(processor->getSourceLength() - 1000.0) < 1.0; }));
}
} // namespace
} // namespace tarvelion_engine

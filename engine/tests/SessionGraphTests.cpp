#include "engine/audio/SessionAudioProcessor.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/LinkTestSupport.h"
#include "media/recorder/Recorder.h"
#include "media/recorder/RecorderThread.h"
#include "media/tests/MediaTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/SignalMeasure.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
using graph_test::graphFeatures;
using graph_test::GraphRig;
using Id = SessionAudioProcessor::ParameterId;

constexpr double graphRate = 44100.0;
constexpr int graphBlock = 256;
// The output limiter looks 64 samples ahead: the output lags the mix by that much.
constexpr int graphLookAhead = 64;

TEST(SessionGraph, ARequestOnAStoppedClockStartsTheClockFirstAndThePadInTheNextBlock)
{
    GraphRig rig(graphFeatures(false, false), graphRate, graphBlock);
    rig.start();
    auto& clock = rig.session.getBeatClock();
    auto& pad = rig.playPad(3, 2);
    EXPECT_FALSE(clock.isRunning());

    rig.render(1);
    EXPECT_TRUE(clock.isRunning());
    EXPECT_FALSE(pad.isPlaying());
    EXPECT_TRUE(rig.processor().isSessionActive());
    EXPECT_LT(rig.processor().getParameterValue(Id::bypassClockParameter), 0.5f);
    rig.render(1);
    EXPECT_TRUE(pad.isPlaying());

    // A second play request for a playing pad changes nothing; a stop stops it.
    rig.processor().setPadPlayRequest(3, 2, true, true);
    rig.render(1);
    EXPECT_EQ(pad.getPlayState(), PadPlayState::Playing);
    rig.processor().setPadPlayRequest(3, 2, false, true);
    rig.render(4);
    EXPECT_FALSE(pad.isPlaying());
}

TEST(SessionGraph, ABypassedClockStopsAndResetsUnlessTheMetronomeStartsItFromZero)
{
    GraphRig rig(graphFeatures(false, false), graphRate, graphBlock);
    rig.start();
    auto& clock = rig.session.getBeatClock();
    clock.start(3000.0);
    rig.render(1);
    EXPECT_FALSE(clock.isRunning());
    EXPECT_EQ(clock.getPositionMs(), 0.0);

    // The metronome on: this block resets the running clock (which then runs on from 0) and lifts
    // the bypass, so the clock keeps running from the next block on.
    const double blockMs = graphBlock * 1000.0 / graphRate;
    clock.start(3000.0);
    rig.session.setMetronomeOn(true);
    rig.render(1);
    EXPECT_NEAR(clock.getPositionMs(), blockMs, 1e-6);
    EXPECT_LT(rig.processor().getParameterValue(Id::bypassClockParameter), 0.5f);
    rig.render(1);
    EXPECT_TRUE(clock.isRunning());
    EXPECT_NEAR(clock.getPositionMs(), 2.0 * blockMs, 1e-6);
}

TEST(SessionGraph, UnbypassedTheMetronomeStartsTheClockAndABypassWhilePadsPlayStopsItWithoutReset)
{
    const double blockMs = graphBlock * 1000.0 / graphRate;
    const struct
    {
        bool metronome;
        double runningFrom; // -1: stopped at 0
        bool running;
        double positionMs;
    } cases[] = {
        { true, -1.0, true, blockMs },            // the metronome needs the clock
        { false, -1.0, false, 0.0 },              // nothing needs it: left stopped
        { false, 3000.0, true, 3000.0 + blockMs } // and left running
    };
    for (const auto& c : cases)
    {
        GraphRig rig(graphFeatures(false, false), graphRate, graphBlock);
        rig.start();
        auto& clock = rig.session.getBeatClock();
        rig.processor().setParameterValue(Id::bypassClockParameter, 0.0f, false);
        rig.session.setMetronomeOn(c.metronome);
        if (c.runningFrom >= 0.0)
            clock.start(c.runningFrom);
        rig.render(1);
        EXPECT_EQ(clock.isRunning(), c.running) << c.metronome << " " << c.runningFrom;
        EXPECT_NEAR(clock.getPositionMs(), c.positionMs, 1e-6) << c.metronome << " " << c.runningFrom;
    }

    // The transport bypassed while a pad plays: the clock stops where it is, the session stays active.
    GraphRig rig(graphFeatures(false, false), graphRate, graphBlock);
    rig.start();
    auto& clock = rig.session.getBeatClock();
    rig.playPad(0);
    rig.render(4);
    ASSERT_TRUE(clock.isRunning());
    rig.processor().setParameterValue(Id::bypassClockParameter, 1.0f, false);
    rig.render(1);
    const double stoppedAt = clock.getPositionMs();
    EXPECT_FALSE(clock.isRunning());
    EXPECT_GT(stoppedAt, 0.0);
    EXPECT_TRUE(rig.processor().isSessionActive());
    rig.render(2);
    EXPECT_EQ(clock.getPositionMs(), stoppedAt);
}

TEST(SessionGraph, UnderLinkWithAPeerTheClockRunsWhateverTheBypassSaysOnLinksTempoAndBeat)
{
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    GraphRig rig(graphFeatures(false, false), graphRate, graphBlock, true);
    auto& processor = rig.processor();
    ASSERT_NE(processor.getLink(), nullptr);
    rig.start();
    auto& clock = rig.session.getBeatClock();
    processor.setAbletonLinkEnabled(true);
    EXPECT_TRUE(processor.isAbletonLinkEnabled());
    rig.render(2); // no peer: the clock runs by itself, held by the bypass
    EXPECT_FALSE(clock.isRunning());

    link_test::LinkPeerProcess hut;
    ASSERT_TRUE(hut.isStarted());
    hut.sendKeys("a");
    double tempo = 0.0, phase = 0.0;
    unsigned int peers = 0;
    const auto renderAndReadLink = [&] {
        rig.render(1);
        processor.getLink()->getState(tempo, phase, peers);
    };
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            renderAndReadLink();
            return peers == 1 && rig.session.getLinkPeers() == 1;
        },
        10000));
    for (int i = 0; i < 5; ++i) // the peer speeds up
    {
        hut.sendKeys("e");
        juce::Thread::sleep(20);
    }
    // Until the peer's tempo has settled: the same for half a second.
    double settled = 0.0;
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            renderAndReadLink();
            if (tempo <= 120.5 || std::abs(tempo - settled) > 1e-9)
            {
                settled = tempo;
                return false;
            }
            tarvelion::test::pump(500);
            renderAndReadLink();
            return std::abs(tempo - settled) < 1e-9;
        },
        10000))
        << tempo;
    for (int b = 0; b < 3; ++b)
    {
        renderAndReadLink();
        EXPECT_TRUE(clock.isRunning());
        EXPECT_DOUBLE_EQ(clock.getBpm(0), tempo);
        EXPECT_NEAR(clock.getBeatInCycle(), std::fmod(phase, 64.0), 1e-6) << b;
    }
    EXPECT_GE(processor.getParameterValue(Id::bypassClockParameter), 0.5f);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] {
        renderAndReadLink();
        return std::abs(processor.getParameterValue(Id::targetBpmParameter) * SessionAudioProcessor::bpmScale - tempo)
               < 0.01;
    })) << processor.getParameterValue(Id::targetBpmParameter) * SessionAudioProcessor::bpmScale
        << " against " << tempo;

    // Link switched off: the clock is the session's own again, and the bypass stops it.
    processor.setAbletonLinkEnabled(false);
    rig.render(1);
    EXPECT_FALSE(clock.isRunning());
}

TEST(SessionGraph, BeatRepeatRepeatsASliceOfTheHeldBeatFractionAtTheSessionsTempoAndFollowsItsChanges)
{
    // White noise repeats nowhere of its own: the output's repeat period is the roll's length.
    constexpr double rate = 48000.0;
    std::vector<float> noise((size_t) (8 * rate));
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> sample(-0.25f, 0.25f);
    for (float& v : noise)
        v = sample(generator);
    const graph_test::SampleMedia media(noise, rate);

    // Slot 0 holds the master's roll, slot 1 the first column's.
    for (const int slot : { 0, 1 })
    {
        SCOPED_TRACE(slot == 0 ? "master" : "column");
        GraphRig rig(graphFeatures(true, false), rate, graphBlock);
        rig.start();
        auto& pad = *rig.session.getGridPad(0, 0, 0);
        pad.getAudioProcessor()->setSource(media.makeSource(), false, 16, 120.0);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return graph_test::heldWhole(pad); }));
        rig.processor().setPadPlayRequest(0, 0, true, true);
        auto& fx = *rig.session.getFx(slot);
        // The tempo as the transport's field and its tap set it: on the clock, then (from the
        // message thread) the session's target.
        const auto setTempo = [&](double bpm) {
            rig.session.getTransport()->setBpm(bpm);
            return tarvelion::test::pumpUntil([&] {
                return std::abs(rig.processor().getParameterValue(Id::targetBpmParameter)
                                    * SessionAudioProcessor::bpmScale
                                - bpm)
                       < 1e-3;
            });
        };
        ASSERT_TRUE(setTempo(100.0));
        rig.render(16);
        ASSERT_TRUE(pad.getAudioProcessor()->isPlaying());

        // The beat repeat buttons "1/4" and "1/8" as they are held.
        const struct
        {
            double bpm, beats;
        } steps[] = {
            { 100.0, 0.25 },
            { 100.0, 0.125 }, // sliding over to the next button
            { 140.0, 0.125 }, // the tempo changed while it is held
            { 140.0, 0.25 },
        };
        for (const auto& step : steps)
        {
            ASSERT_TRUE(setTempo(step.bpm));
            fx.toggleRoll(true, step.beats);
            rig.render(64); // the new length is captured once and repeats from then on
            const size_t from = rig.left().size();
            rig.render(128);
            EXPECT_NEAR(tarvelion::test::repeatPeriod(rig.left(), from, rate, 15), 60.0 / step.bpm * step.beats, 0.0005)
                << step.beats << " beat at " << step.bpm << " BPM";
        }
        fx.toggleRoll(false, 0.25);
        EXPECT_FALSE(fx.isRollOn());
    }
}

TEST(SessionGraph, MasterMuteFadesOverOneBlockAndThePreviewPlaysAtTheMasterVolume)
{
    GraphRig rig(graphFeatures(false, false), graphRate, graphBlock);
    rig.start();
    rig.playPad(0);
    rig.render(8);
    const float steady = rig.left().back();
    EXPECT_NEAR(steady, 0.25f * 0.7f, 2e-3f); // "Volume" 0.7 x 2 x "Gain" 0.5

    const size_t muteStart = rig.left().size() + graphLookAhead;
    rig.processor().setMuted(true);
    rig.render(2);
    for (int k = 0; k < graphBlock; k += 32)
        EXPECT_NEAR(rig.left()[muteStart + (size_t) k], steady * (1.0f - (float) k / graphBlock), 2e-3f) << k;
    EXPECT_EQ(rig.left()[muteStart + graphBlock + 1], 0.0f);

    // The preview is heard at the master volume: silent while muted, then at the master's gain.
    rig.processor().getPreviewPadProcessor().setSource(rig.media.makeSource(), true, 16, 120.0);
    rig.processor().setPreviewPlayRequest(true, true);
    rig.render(4);
    EXPECT_EQ(rig.left().back(), 0.0f);
    rig.processor().setMuted(false);
    rig.processor().setMasterVolume(0.5f);
    rig.render(6);
    EXPECT_NEAR(rig.left().back(), 0.25f * 0.5f + 0.25f * 0.5f, 4e-3f); // column and preview
}

TEST(SessionGraph, ColumnCountsAndTheSoloColumnRoundToTheNearestColumn)
{
    GraphRig rig(graphFeatures(false, false), graphRate, graphBlock);
    rig.start();
    for (int c = 0; c < 10; ++c)
        rig.playPad(c);
    rig.render(4);

    // 0.7f x 10 is 6.99999988: column 7, seven rows.
    EXPECT_TRUE(rig.processor().setSolo(7, true));
    EXPECT_FALSE(rig.processor().setSolo(7, true));
    EXPECT_TRUE(rig.processor().isSoloed(7));
    rig.processor().setParameterValue(Id::activePadsPerColumnParameter, 0.7f, false);
    rig.render(2);
    for (int c = 0; c < 10; ++c)
    {
        auto* column = rig.processor().getColumnProcessor(c);
        EXPECT_EQ(column->getSoloState(), c == 7 ? ColumnSoloState::Open : ColumnSoloState::SoloMuted) << c;
        EXPECT_EQ(column->getActivePadCount(), 7) << c;
    }

    // Switching the solo off reopens the others, which fade in from silence.
    EXPECT_TRUE(rig.processor().setSolo(5, false));
    rig.render(1);
    EXPECT_EQ(rig.processor().getColumnProcessor(2)->getSoloState(), ColumnSoloState::Open);
}

TEST(SessionGraph, LoweringTheActiveColumnsProcessesTheDroppedColumnsOneMoreBlock)
{
    GraphRig rig(graphFeatures(false, false), graphRate, graphBlock);
    rig.start();
    std::vector<PadAudioProcessor*> pads;
    for (int c = 0; c < 10; ++c)
        pads.push_back(&rig.playPad(c));
    rig.render(4);

    rig.processor().setParameterValue(Id::activeColumnsParameter, 0.6f, false);
    std::vector<double> before;
    for (auto* pad : pads)
        before.push_back(pad->getPlayedMs());
    rig.render(1);
    std::vector<double> once;
    for (auto* pad : pads)
        once.push_back(pad->getPlayedMs());
    rig.render(2);
    for (int c = 0; c < 10; ++c)
    {
        EXPECT_GT(once[(size_t) c], before[(size_t) c]) << "column " << c << " skipped the block of the change";
        if (c < 6)
            EXPECT_GT(pads[(size_t) c]->getPlayedMs(), once[(size_t) c]) << c;
        else
            EXPECT_EQ(pads[(size_t) c]->getPlayedMs(), once[(size_t) c]) << "column " << c << " still processed";
    }
}

TEST(SessionGraph, ARecordingTakesTheLimitedMasterAsSourceAWithoutThePreview)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tarvelion-graph-rec-" + juce::String(::getpid()));
    folder.deleteRecursively();
    ASSERT_TRUE(folder.createDirectory());
    {
        GraphRig rig(graphFeatures(false, false), graphRate, graphBlock);
        auto* recorder = &media::test::recorderInto(folder, graphRate, graphBlock);
        rig.start();
        rig.playPad(1);
        rig.processor().getPreviewPadProcessor().setSource(rig.media.makeSource(), true, 16, 120.0);
        rig.processor().setPreviewPlayRequest(true, true);
        rig.render(8);
        ASSERT_TRUE(recorder->start());
        rig.render(200);
        recorder->stop();
        EXPECT_NEAR(rig.left().back(), 2.0f * 0.25f * 0.7f, 4e-3f); // column and preview are heard
    }
    qorv::Recorder::deleteInstance();

    const auto files = folder.findChildFiles(juce::File::findFiles, false, "*.wav");
    ASSERT_EQ(files.size(), 1);
    const auto path = files[0].getFullPathName();
    using tarvelion::test::runXTool;
    EXPECT_EQ(runXTool({ "soxi", "-c", path }).trim(), "2");
    EXPECT_EQ(runXTool({ "soxi", "-r", path }).trim(), "44100");
    EXPECT_EQ(runXTool({ "soxi", "-s", path }).trim(), juce::String(200 * graphBlock));
    // The column alone at the master gain, after the limiter: the preview is not recorded.
    const auto peak = runXTool({ "sox", path, "-n", "stat" }).fromFirstOccurrenceOf("Maximum amplitude:", false, false);
    EXPECT_NEAR(peak.getFloatValue(), 0.25f * 0.7f, 2e-3f);
    folder.deleteRecursively();
}

TEST(SessionGraph, LoudLoopsComeOutLimitedOnTheDeviceAndInTheRecording)
{
    // Eight loops of full-scale noise hits, each in its own rhythm, summed at the default levels: the
    // mix runs several times past full scale. Both limiters put its peaks at the ceiling and no
    // further; a clipper instead would flatten them into runs of full-scale samples.
    std::vector<std::unique_ptr<graph_test::ConstantMedia>> loops;
    juce::Random random(7);
    for (int c = 0; c < 8; ++c)
    {
        auto& loop = *loops.emplace_back(std::make_unique<graph_test::ConstantMedia>(0.0f, 8.0, graphRate));
        const int hit = (int) graphRate / (2 + c);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < loop.samples.getNumSamples(); ++i)
                loop.samples.setSample(
                    ch, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp(-6.0f * (float) (i % hit) / (float) hit));
    }
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tarvelion-graph-loud-" + juce::String(::getpid()));
    folder.deleteRecursively();
    ASSERT_TRUE(folder.createDirectory());
    std::vector<std::vector<float>> heard;
    {
        GraphRig rig(graphFeatures(false, false), graphRate, graphBlock);
        auto* recorder = &media::test::recorderInto(folder, graphRate, graphBlock);
        rig.start();
        for (int c = 0; c < 8; ++c)
        {
            auto& pad = *rig.session.getGridPad(0, c, 0)->getAudioProcessor();
            pad.setSource(loops[(size_t) c]->makeSource(), pad.isTimeStretching(), 16, 120.0);
            rig.processor().setPadPlayRequest(c, 0, true, true);
        }
        rig.render(8);
        ASSERT_TRUE(recorder->start());
        rig.render((int) (3.0 * graphRate / graphBlock));
        recorder->stop();
        heard = rig.device.rendered;
    }
    qorv::Recorder::deleteInstance();

    const auto files = folder.findChildFiles(juce::File::findFiles, false, "*.wav");
    ASSERT_EQ(files.size(), 1);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(files[0]));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> recorded(2, (int) reader->lengthInSamples);
    ASSERT_TRUE(reader->read(&recorded, 0, recorded.getNumSamples(), 0, true, true));
    reader.reset();
    folder.deleteRecursively();

    // Peaks at the ceiling, one sample each: the top step of the file's 16 bits, or of the floats.
    const auto check = [](const char* path, const float* samples, int count, float ceilingStep) {
        int atCeiling = 0, longestRun = 0, run = 0;
        float peak = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            const float level = std::abs(samples[i]);
            peak = std::max(peak, level);
            run = level >= ceilingStep ? run + 1 : 0;
            atCeiling += run > 0;
            longestRun = std::max(longestRun, run);
        }
        EXPECT_LE(peak, 1.0f) << path;
        EXPECT_GT(atCeiling, 0) << path << ": the mix was loud enough to be limited";
        EXPECT_EQ(longestRun, 1) << path << ": full-scale samples in a row";
    };
    for (int ch = 0; ch < 2; ++ch)
    {
        check("device", heard.at((size_t) ch).data(), (int) heard[(size_t) ch].size(), 0.99997f);
        check("recording", recorded.getReadPointer(ch), recorded.getNumSamples(), 32767.0f / 32768.0f);
    }
}
} // namespace
} // namespace tarvelion_engine

#include "engine/audio/AudioBufferReader.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Sequencer.h"
#include "engine/session/Session.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/OfflineAudioDevice.h"
#include "platform/stretch/TimeStretchKitStock.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace tarvelion_engine
{
namespace
{
constexpr double renderRate = 48000.0;
constexpr juce::int64 beatFrames = 24000; // at 120 BPM
constexpr int quantizeBeat = 4;           // division index of one beat
constexpr int quantizeBar = 6;            // four beats

/** Four beats of media at 120 BPM whose every sample tells where it lies: a ramp from 0.1 up. */
const juce::AudioBuffer<float>& rampMedia()
{
    static const juce::AudioBuffer<float> ramp = [] {
        juce::AudioBuffer<float> b(2, (int) (4 * beatFrames));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample(ch, i, 0.1f + 0.8f * (float) i / (float) b.getNumSamples());
        return b;
    }();
    return ramp;
}

qorv::MediaSource* makeRampSource()
{
    return new qorv::MediaSource(
        new qorv::ExtendedAudioFormatReader(new AudioBufferReader(rampMedia(), renderRate), true, true, false));
}

/** A pad as the session model has one: its quantised action starts or stops the processor. */
struct TestPad final : qorv::QuantizedActionTarget
{
    explicit TestPad(bool stretching) : processor("pad", stretching) { processor.createQuantizedAction(*this); }

    bool performQuantizedAction() override
    {
        if (wantPlay)
            processor.start(true);
        else
            processor.stop(true);
        return true;
    }
    void request(bool play, int division)
    {
        wantPlay = play;
        processor.setQuantization(division, 0.0);
    }

    PadAudioProcessor processor;
    bool wantPlay = true;
};

/** The root of the test graph: the beat device first, then every pad, mixed. */
class PadTestGraph : public qorv::QorvAudioProcessor
{
public:
    PadTestGraph(Session& s, SessionBeatDevice& device)
        : qorv::QorvAudioProcessor("pads", 2, 2), session(s), beatDevice(device)
    {
    }

    void add(PadAudioProcessor& pad) { pads.push_back(&pad); }

    void prepareToPlay(double rate, int blockSize) override
    {
        beatDevice.prepareToPlay(rate, blockSize);
        for (auto* pad : pads)
            pad->prepareToPlay(rate, blockSize);
        scratch.setSize(2, blockSize);
    }
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const juce::ScopedTryLock lock(session.getAudioLock());
        beatDevice.processBlock(buffer, midi);
        buffer.clear();
        if (!lock.isLocked())
            return;
        const int n = buffer.getNumSamples();
        for (auto* pad : pads)
        {
            float* channels[2] = { scratch.getWritePointer(0), scratch.getWritePointer(1) };
            juce::AudioBuffer<float> view(channels, 2, n);
            pad->processBlock(view, midi);
            for (int ch = 0; ch < 2; ++ch)
                buffer.addFrom(ch, 0, view, ch, 0, n);
        }
    }

private:
    Session& session;
    SessionBeatDevice& beatDevice;
    std::vector<PadAudioProcessor*> pads;
    juce::AudioBuffer<float> scratch;
};

/** The session of the tests, one per run (building its graph costs more than a rig's renders):
    its audio lock, its instance and its answers serve every rig. */
class PadRendering : public ::testing::Test
{
public:
    static Session& session() { return *shared; }

protected:
    static void SetUpTestSuite()
    {
        // The pads play on their own graph: the session's effects and drum grid are left out.
        features = std::make_unique<graph_test::ScopedFeatures>(graph_test::graphFeatures(false, false));
        shared = std::make_unique<Session>();
    }
    static void TearDownTestSuite()
    {
        shared.reset();
        features.reset();
    }

private:
    static inline std::unique_ptr<graph_test::ScopedFeatures> features;
    static inline std::unique_ptr<Session> shared;
};

/** One graph with its own beat device and driver, an offline device at 48 kHz, and pads on the rig's
    clock at 120 BPM. */
struct PadRig
{
    explicit PadRig(int deviceBlock) : device(renderRate, deviceBlock) { clock().setBpm(120.0, false); }
    ~PadRig()
    {
        device.stop();
        driver.setProcessor(nullptr);
    }

    BeatClock& clock() { return beatDevice.getClock(); }

    TestPad& addPad(bool stretching, bool looping = true, qorv::MediaSource* media = nullptr)
    {
        pads.push_back(std::make_unique<TestPad>(stretching));
        auto& pad = *pads.back();
        pad.processor.setBeatClock(&clock());
        pad.processor.setLooping(looping);
        pad.processor.setSource(media != nullptr ? media : makeRampSource(), stretching, 4, 120.0);
        graph.add(pad.processor);
        return pad;
    }
    void startDevice(bool startClock = true)
    {
        driver.setProcessor(&graph);
        device.start(&driver);
        if (startClock)
            clock().start(0.0);
    }
    void render(int blocks) { device.render(blocks); }
    const std::vector<float>& left() const { return device.rendered.at(0); }
    juce::int64 frames() const { return device.rendered.empty() ? 0 : (juce::int64) left().size(); }

    SessionBeatDevice beatDevice;
    PadTestGraph graph { PadRendering::session(), beatDevice };
    VirtualAudioIO driver { 2, 2 };
    test::OfflineAudioDevice device;
    std::vector<std::unique_ptr<TestPad>> pads;
};

/** The launch rule: a request seen in the block ending at frame e (made at its start b) acts on the
    boundary just passed when it lies under 10 ms before e (from b at the earliest), else on the next. */
juce::int64 modelLaunchFrame(juce::int64 b, juce::int64 e, juce::int64 grid)
{
    const juce::int64 previous = (e / grid) * grid;
    if ((double) (e - previous) * 1000.0 / renderRate < 10.0)
        return std::max(previous, b);
    return previous + grid;
}

TEST_F(PadRendering, QuantisedLaunchSoundsFromTheBoundaryFrame)
{
    for (int deviceBlock : { 256, 300 })
    {
        // Request moments across two beats, close to and away from the beats.
        std::vector<int> requestBlocks;
        for (int k = 0; k * deviceBlock <= 2 * beatFrames; k += 9)
            requestBlocks.push_back(k);
        for (juce::int64 beat : { beatFrames, 2 * beatFrames })
            for (int d = -2; d <= 2; ++d)
                requestBlocks.push_back((int) (beat / deviceBlock) + d);

        for (int k : requestBlocks)
        {
            SCOPED_TRACE(testing::Message() << "device block " << deviceBlock << ", request after " << k << " blocks");
            PadRig rig(deviceBlock);
            auto& pad = rig.addPad(false);
            rig.startDevice();
            rig.render(k);
            pad.request(true, quantizeBeat);
            const juce::int64 b = rig.frames();
            const juce::int64 expected = modelLaunchFrame(b, b + deviceBlock, beatFrames);
            rig.render((int) ((expected - b) / deviceBlock) + 3);

            const auto& out = rig.left();
            for (juce::int64 i = b; i < expected; ++i)
                ASSERT_EQ(out[(size_t) i], 0.0f) << "sounds at frame " << i << ", expected from " << expected;
            for (juce::int64 i = expected + 1; i < expected + 8; ++i)
                ASSERT_NE(out[(size_t) i], 0.0f) << "silent at frame " << i << ", expected from " << expected;
        }
    }
}

TEST_F(PadRendering, QuantisedStopFadesFromTheBarFrame)
{
    for (int deviceBlock : { 256, 300 })
    {
        const int total = (int) (5 * beatFrames / deviceBlock);
        std::vector<float> full;
        {
            PadRig reference(deviceBlock);
            reference.addPad(false).processor.start(false);
            reference.startDevice();
            reference.render(total);
            full = reference.left();
        }

        for (int k : { 3, 40, 93, 150 })
        {
            SCOPED_TRACE(testing::Message() << "device block " << deviceBlock << ", stop after " << k << " blocks");
            PadRig rig(deviceBlock);
            auto& pad = rig.addPad(false);
            pad.processor.start(false);
            rig.startDevice();
            rig.render(k);
            pad.request(false, quantizeBar);
            rig.render(total - k);

            const juce::int64 bar = 4 * beatFrames;
            const auto& out = rig.left();
            for (juce::int64 i = 0; i < bar; ++i)
                ASSERT_EQ(out[(size_t) i], full[(size_t) i]) << "frame " << i;
            EXPECT_LT(std::abs(out[(size_t) bar + 100]), std::abs(full[(size_t) bar + 100]));
            for (juce::int64 i = bar + deviceBlock; i < rig.frames(); ++i)
                ASSERT_EQ(out[(size_t) i], 0.0f) << "frame " << i;
        }
    }
}

TEST_F(PadRendering, TempoChangeWhileALaunchWaitsKeepsItOnTheBoundary)
{
    // Requested at 120 BPM, the tempo drops to 90 before the beat: the launch lands on the beat of the
    // new tempo (the clock keeps its position in beats, so that beat lies later in time).
    PadRig rig(256);
    auto& pad = rig.addPad(false);
    rig.startDevice();
    rig.render(10); // 2560 frames: 0.1067 beats
    pad.request(true, quantizeBeat);
    rig.render(20);
    const double beatsNow = rig.clock().getPositionMs() / BeatClock::beatUnits;
    rig.clock().setBpm(90.0, false);
    const juce::int64 changeFrame = rig.frames();
    const juce::int64 expected = changeFrame + (juce::int64) std::llround((1.0 - beatsNow) * 60.0 / 90.0 * renderRate);
    rig.render((int) ((expected - changeFrame) / 256) + 3);

    const auto& out = rig.left();
    juce::int64 first = -1;
    for (juce::int64 i = 0; i < rig.frames() && first < 0; ++i)
        if (out[(size_t) i] != 0.0f)
            first = i;
    EXPECT_NEAR((double) first, (double) expected + 1.0, 2.0);
}

TEST_F(PadRendering, ClockJumpsCountNothing)
{
    // A block in which the clock was moved from outside (a host or Link) is no advance: the countdown
    // stands still, then goes on with the next ordinary block.
    PadRig rig(256);
    auto& pad = rig.addPad(false);
    rig.startDevice();
    rig.render(10);
    pad.request(true, quantizeBeat);
    rig.render(1);
    const double pending = pad.processor.getPendingDelayMs();
    ASSERT_GT(pending, 0.0);
    rig.clock().setPositionMs(100.0);
    rig.render(1);
    EXPECT_DOUBLE_EQ(pad.processor.getPendingDelayMs(), pending);
    rig.render(1);
    EXPECT_NEAR(pad.processor.getPendingDelayMs(), pending - 256 * 1000.0 / renderRate, 1e-6);
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
float rampValue(juce::int64 i) { return 0.1f + 0.8f * (float) i / (float) (4 * beatFrames); }

/** The frame of least level within reach of each expected frame: where a looping ramp wraps. */
juce::int64 quietestFrameNear(const std::vector<float>& out, juce::int64 around, juce::int64 reach)
{
    juce::int64 best = around;
    for (juce::int64 i = std::max<juce::int64>(1, around - reach);
         i < std::min((juce::int64) out.size(), around + reach); ++i)
        if (std::abs(out[(size_t) i]) < std::abs(out[(size_t) best]))
            best = i;
    return best;
}

TEST_F(PadRendering, LoopsWrapOnTheirBarsForAMinute)
{
    // The session at 125 BPM plays the 120 BPM loop faster; every wrap stays on a bar of the clock.
    for (bool stretching : { false, true })
    {
        SCOPED_TRACE(stretching ? "stretched" : "resampled");
        PadRig rig(256);
        rig.clock().setBpm(125.0, false);
        auto& pad = rig.addPad(stretching);
        pad.processor.setTempo(125.0);
        pad.request(true, quantizeBar);
        rig.startDevice();
        const double barFrames = 4 * 60.0 / 125.0 * renderRate;
        const int seconds = stretching ? 6 : 60;
        rig.render((int) (seconds * renderRate / 256));
        const juce::int64 tolerance = stretching ? 256 : 48;
        for (int bar = 1; bar * barFrames < rig.frames() - 2000; ++bar)
        {
            const auto expected = (juce::int64) std::llround(bar * barFrames);
            ASSERT_NEAR((double) quietestFrameNear(rig.left(), expected, 2000), (double) expected, (double) tolerance)
                << "bar " << bar;
        }
    }
}

TEST_F(PadRendering, StartsWithoutLoopFadeAndPlaysBackwards)
{
    // The first block of a loop started at its start is faded in by the start ramp and the file edge
    // only, not by the loop edge as well.
    {
        PadRig rig(256);
        auto& pad = rig.addPad(false);
        rig.startDevice(false);
        pad.processor.start(false);
        rig.render(2);
        for (juce::int64 i : { 50, 100, 200 })
        {
            const float ramp = (float) i / 256.0f, fileEdge = (float) i / 256.0f;
            EXPECT_NEAR(rig.left()[(size_t) i], rampValue(i) * ramp * fileEdge, 2e-4f) << "frame " << i;
        }
    }
    {
        PadRig rig(256);
        auto& pad = rig.addPad(false);
        pad.processor.setParameterValue(PadAudioProcessor::reverseParameter, 1.0f, false);
        rig.startDevice(false);
        pad.processor.start(false);
        rig.render(40);
        const auto& out = rig.left();
        for (juce::int64 i = 20 * 256; i < 40 * 256 - 1; ++i)
            ASSERT_LT(out[(size_t) i + 1], out[(size_t) i]) << "frame " << i;
    }
}

TEST_F(PadRendering, SyncedPadWaitsForTheClockAndStartsOnIt)
{
    // Armed while the clock stands, the pad is silent; once the clock runs, the ramp it plays tells
    // where in the media each frame comes from, which must be where the clock is (it started at 0 on
    // the media's tempo, so the clock has moved as many frames as the output).
    for (bool stretching : { false, true })
    {
        SCOPED_TRACE(stretching ? "stretched" : "resampled");
        PadRig rig(256);
        auto& pad = rig.addPad(stretching);
        rig.startDevice(false);
        pad.processor.start(true);
        rig.render(20);
        for (float v : rig.left())
            ASSERT_EQ(v, 0.0f);
        rig.clock().start(0.0);
        const juce::int64 startFrame = rig.frames();
        rig.render((int) (1.5 * renderRate / 256));
        const auto& out = rig.left();
        // The speed reaches the pad one block after the clock starts, and that block fades in; from
        // the next one the pad is within two blocks of the clock, and within a millisecond after half
        // a second (a speed that glides there leaves it tens of milliseconds off for a second).
        double early = 0.0, settled = 0.0;
        for (juce::int64 k = 512; k < rig.frames() - startFrame; ++k)
        {
            const double mediaFrame = (out[(size_t) (startFrame + k)] - 0.1) / 0.8 * (double) (4 * beatFrames);
            const double offset = std::abs((double) k - mediaFrame);
            double& worst = k < renderRate / 2 ? early : settled;
            worst = std::max(worst, offset);
        }
        EXPECT_LE(early, 512.0) << "frames off the clock in the first half second";
        EXPECT_LE(settled, 48.0) << "frames off the clock after half a second";
    }
}

TEST_F(PadRendering, OneShotEndsWithAFade)
{
    struct Case
    {
        const char* what;
        int mode;
        float release;
        juce::int64 fadeFrames;
    };
    const Case cases[] = {
        { "one-shot: one maximum block", PadAudioProcessor::oneShotMode, 0.0f, 256 },
        { "gate: the release of the media", PadAudioProcessor::gateMode, 0.125f, beatFrames / 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PadRig rig(256);
        auto& pad = rig.addPad(false, false);
        pad.processor.setPlayMode(c.mode);
        pad.processor.setParameterValue(PadAudioProcessor::releaseParameter, c.release, false);
        rig.startDevice(false);
        pad.processor.start(false);
        juce::int64 stopFrame = 4 * beatFrames; // the media's end
        if (c.mode == PadAudioProcessor::gateMode)
        {
            rig.render(40);
            stopFrame = rig.frames();
            pad.processor.stop(true);
        }
        rig.render((int) ((stopFrame + c.fadeFrames) / 256) - (int) (rig.frames() / 256) + 4);
        const auto& out = rig.left();
        EXPECT_NE(out[(size_t) (stopFrame + c.fadeFrames - 300)], 0.0f);
        for (juce::int64 i = stopFrame + c.fadeFrames + 256; i < rig.frames(); ++i)
            ASSERT_EQ(out[(size_t) i], 0.0f) << "frame " << i;
        EXPECT_EQ(pad.processor.getPlayState(), PadPlayState::Stopped);
        EXPECT_EQ(pad.processor.getPositionMs(), 0.0) << "back at its start";
    }
}

TEST_F(PadRendering, RegionChangesCostOneFadeOutAndOneFadeInBlock)
{
    struct Case
    {
        const char* what;
        float repeat;
        bool jumps;
    };
    // 0.7 x 10 is just below 7 as a float: index 7, a repeat of the whole 4-beat loop, no change.
    const Case cases[] = { { "a repeat of one beat", 0.5f, true }, { "a repeat of four beats", 0.7f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PadRig rig(256);
        auto& pad = rig.addPad(false);
        rig.startDevice();
        pad.processor.start(true);
        rig.render(20);
        pad.processor.setParameterValue(PadAudioProcessor::repeatFreqParameter, c.repeat, false);
        std::vector<PadPlayState> states;
        for (int b = 0; b < 6; ++b)
        {
            rig.render(1);
            states.push_back(pad.processor.getPlayState());
        }
        const auto count = [&](PadPlayState s) { return std::count(states.begin(), states.end(), s); };
        EXPECT_EQ(count(PadPlayState::JumpFadeOut), c.jumps ? 1 : 0);
        EXPECT_EQ(count(PadPlayState::JumpFadeIn), c.jumps ? 1 : 0);
        EXPECT_EQ(count(PadPlayState::JumpSilent), 0);
        EXPECT_EQ(states.back(), PadPlayState::Playing);
    }
}
} // namespace
} // namespace tarvelion_engine

namespace tarvelion_engine
{
namespace
{
TEST_F(PadRendering, TransposedStretchedPadAcrossSeeksAndAPitchChange)
{
    // Every block runs under the audio-thread check: a pitch change reaches the stretcher through a
    // player built on the message thread, and the seeks and the restart reset the stretcher at a
    // pitch other than 1.
    PadRig rig(256);
    auto& pad = rig.addPad(true);
    pad.processor.setTransposeRatio(1.5f);
    rig.startDevice();
    pad.request(true, quantizeBar);
    rig.render(2);
    realtime::AudioToMessageRelay::deliverPending();
    rig.render(40);
    pad.processor.requestSeek(0.5f);
    rig.render(20);
    pad.processor.setTransposeRatio(0.75f);
    rig.render(2);
    realtime::AudioToMessageRelay::deliverPending();
    rig.render(40);
    pad.processor.requestSeek(0.25f);
    rig.render(20);
    pad.processor.stop(true);
    rig.render(4);
    pad.request(true, quantizeBeat);
    rig.render(60);
    EXPECT_NE(rig.left().back(), 0.0f);
    EXPECT_TRUE(pad.processor.isPlaying());
}
TEST_F(PadRendering, AStretcherMadeAheadEvenBeforeThePadIsPreparedIsTakenByTheMediasArrivalAndPlaysAsOneMadeThen)
{
    // A pack's pad is prepared before its media is read: its stretcher is made on the stock's
    // thread meanwhile, and installing the media takes it instead of making one.
    // A start orders the last pack's stretchers before its pads are prepared: the order of the
    // media's load then finds its own placed already, and places none again.
    auto& stock = platform::stretch::TimeStretchKitStock::getShared();
    enum class Ahead
    {
        no,
        prepared,
        beforePreparing
    };
    std::vector<float> played[3];
    for (const auto ahead : { Ahead::no, Ahead::prepared, Ahead::beforePreparing })
    {
        SCOPED_TRACE(ahead == Ahead::no         ? "made when the media came"
                     : ahead == Ahead::prepared ? "made ahead"
                                                : "ordered before the pad was prepared");
        // The stock is the process's: a pack another test of this process loaded may have left an
        // order nobody took, which it keeps for a few seconds.
        ASSERT_TRUE(tarvelion::test::pumpUntil(
            [&] { return stock.getReadyCount() == 0 && stock.getOrderedCount() == 0; }, 60000));
        PadRig rig(256);
        rig.pads.push_back(std::make_unique<TestPad>(true));
        auto& pad = *rig.pads.back();
        pad.processor.setBeatClock(&rig.clock());
        if (ahead == Ahead::beforePreparing)
            pad.processor.orderStretcherAheadFor(renderRate, 256);
        pad.processor.prepareToPlay(renderRate, 256);
        if (ahead != Ahead::no)
        {
            pad.processor.orderStretcherAhead();
            ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return stock.getReadyCount() == 1; }, 30000));
            EXPECT_EQ(stock.getOrderedCount(), 0);
        }
        pad.processor.setSource(makeRampSource(), true, 4, 120.0);
        EXPECT_EQ(stock.getReadyCount(), 0);
        rig.graph.add(pad.processor);
        rig.startDevice();
        pad.request(true, quantizeBeat);
        rig.render(200);
        played[static_cast<int>(ahead)] = rig.left();
    }
    for (int i = 1; i < 3; ++i)
    {
        ASSERT_EQ(played[0].size(), played[i].size());
        EXPECT_EQ(played[0], played[i]);
    }
    EXPECT_NE(played[2].back(), 0.0f);
}

/** What the pad hands its sequencer: the rate, and per block the progress and the clock's beats. */
struct RecordingSequencer final : Sequencer, Sequencer::SequenceOwner, Sequencer::DrumKit
{
    RecordingSequencer() : Sequencer(*this, *this) {}
    void setSampleRate(double sampleRate) override { rate = sampleRate; }
    void process(double progress, double beatPosition) override
    {
        ++advances;
        beatsGoBack |= beatPosition < lastBeats;
        lastProgress = (float) progress;
        lastBeats = beatPosition;
    }
    void sequenceStateLeft() override {}
    void sequenceWritten(const juce::String&) override {}
    void sequenceFinished(const juce::String&) override {}
    bool hasDrumPad(int) const override { return false; }
    bool isGatePad(int) const override { return false; }
    void triggerFromSequence(bool, int) override {}
    bool getOverdub() const override { return false; }
    double getPackDrumQuantize() const override { return 0.125; }
    void continueLoadedLoop() override {}

    double rate = 0.0, lastBeats = 0.0;
    float lastProgress = -1.0f;
    int advances = 0;
    bool beatsGoBack = false;
};

TEST_F(PadRendering, ASequencerIsAdvancedOncePerBlockWithProgressAndBeats)
{
    PadRig rig(512);
    auto& pad = rig.addPad(true);
    RecordingSequencer sequencer, later;
    pad.processor.setSequencer(&sequencer);
    pad.processor.setSequencer(nullptr); // ignored
    EXPECT_EQ(pad.processor.getSequencer(), &sequencer);
    EXPECT_EQ(sequencer.rate, 0.0); // set when the pad is prepared
    rig.startDevice();
    EXPECT_EQ(sequencer.rate, renderRate);
    pad.request(true, quantizeBeat);
    rig.render(30); // 60 sub-blocks of 256
    EXPECT_EQ(sequencer.advances, 60);
    EXPECT_FALSE(sequencer.beatsGoBack);
    // The clock is at its block's end when the pad renders; the progress is the pad's, as of its last block.
    EXPECT_NEAR(sequencer.lastBeats, rig.clock().getElapsedBeats(), 1e-9);
    EXPECT_GT(sequencer.lastBeats, 0.0);
    EXPECT_GT(sequencer.lastProgress, 0.0f);
    EXPECT_LE(sequencer.lastProgress, pad.processor.getProgress());

    pad.processor.setSequencer(&later); // prepared: its rate at once
    EXPECT_EQ(later.rate, renderRate);
    rig.render(1);
    EXPECT_EQ(later.advances, 2);
    EXPECT_EQ(sequencer.advances, 60);
}
/** Four beats at 120 BPM of two tones and a little noise: what a stretcher's pieces of work show in. */
qorv::MediaSource* makeToneSource()
{
    static const juce::AudioBuffer<float> tones = [] {
        juce::AudioBuffer<float> b(2, (int) (4 * beatFrames));
        juce::Random random(7);
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double t = i / renderRate;
            const float v = (float) (0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                     + 0.2 * std::sin(2.0 * juce::MathConstants<double>::pi * 1330.0 * t))
                            + 0.05f * (random.nextFloat() - 0.5f);
            b.setSample(0, i, v);
            b.setSample(1, i, 0.8f * v);
        }
        return b;
    }();
    return new qorv::MediaSource(
        new qorv::ExtendedAudioFormatReader(new AudioBufferReader(tones, renderRate), true, true, false));
}

/** A stretched pad's launch (at once, the clock stopped): its audio from the launch block on, its
    position after each of those blocks, and the output frames its stretcher made in the launch block. */
struct LaunchTake
{
    std::vector<float> audio;
    std::vector<double> positions;
    int madeInLaunchBlock = -1;
};

struct LaunchScript
{
    std::function<void(PadAudioProcessor&)> change = {}; // applied after 60 blocks stopped
    int blocksAfterChange = 0;                           // then rendered, before the launch
    double launchTempo = 125.0;                          // the session tempo at the launch
};

/** The launch after the script; as the reference, with the stopped pads' priming off, so that
    the launch starts afresh as it did before primes. */
LaunchTake renderLaunch(const LaunchScript& script, bool reference, int blocks = 60)
{
    const struct Priming
    {
        explicit Priming(bool on) { PadAudioProcessor::setLaunchPriming(on); }
        ~Priming() { PadAudioProcessor::setLaunchPriming(true); }
    } priming { !reference };
    PadRig rig(256);
    auto& pad = rig.addPad(true, true, makeToneSource());
    pad.processor.setTempo(125.0);
    rig.startDevice(false);
    rig.render(60);
    if (script.change)
        script.change(pad.processor);
    rig.render(script.blocksAfterChange);
    pad.processor.setTempo(script.launchTempo);
    LaunchTake take;
    const auto from = (size_t) rig.frames();
    pad.processor.start(false);
    for (int b = 0; b < blocks; ++b)
    {
        rig.render(1);
        if (b == 0 && pad.processor.getStretcher() != nullptr)
            take.madeInLaunchBlock = pad.processor.getStretcher()->getFramesMadeInLastBlock();
        take.positions.push_back(pad.processor.getPositionMs());
    }
    take.audio.assign(rig.left().begin() + (std::ptrdiff_t) from, rig.left().end());
    return take;
}

/** The level of a - b against a's, in dB. */
double launchDifferenceDb(const std::vector<float>& a, const std::vector<float>& b)
{
    double signal = 0.0, difference = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    {
        signal += (double) a[i] * a[i];
        difference += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
    }
    return 10.0 * std::log10(std::max(difference, 1e-30) / std::max(signal, 1e-30));
}

TEST_F(PadRendering, AStoppedPadPrimesItsLaunchWhoseFirstBlockThenCostsAPlayingOne)
{
    // A launch that resets the stretcher makes about six of its engine's hops in its first block
    // (the start pad, the look-ahead and the first output at once); primed while the pad stood
    // stopped, it makes at most two, and sounds and counts its position as the unprimed launch.
    // A prime that what it was made for left behind (the start offset, the tempo, reverse) is made
    // again in the blocks before the launch; with no block between, the launch starts afresh.
    const auto offset = [](PadAudioProcessor& p) {
        p.setParameterValue(PadAudioProcessor::startOffsetParameter, 0.25f, false);
    };
    const auto reverse = [](PadAudioProcessor& p) {
        p.setParameterValue(PadAudioProcessor::reverseParameter, 1.0f, false);
    };
    const auto seek = [](PadAudioProcessor& p) { p.requestSeek(0.5f); };
    const auto tempo = [](PadAudioProcessor& p) { p.setTempo(130.0); };
    // The stretching engine, reset after it has run, starts not quite as a new one does: a prime
    // made again, and a launch that dropped its prime, follow the unprimed launch's sound, not its
    // every sample.
    struct Case
    {
        const char* name;
        LaunchScript script;
        bool primed;
        double maxDifferenceDb;
    };
    const Case cases[] {
        { "untouched", {}, true, -50.0 },
        { "start offset, primed again", { offset, 40 }, true, -30.0 },
        { "tempo change, primed again", { tempo, 40, 130.0 }, true, -30.0 },
        { "reverse, primed again", { reverse, 40 }, true, -30.0 },
        { "start offset at the launch", { offset, 0 }, false, -30.0 },
        { "tempo change at the launch", { nullptr, 0, 130.0 }, false, -30.0 },
        { "seek at the launch", { seek, 0 }, false, -30.0 },
    };
    constexpr int maxHopFrames = 1100; // two hops of the finer engine's short window
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto take = renderLaunch(c.script, false);
        const auto reference = renderLaunch(c.script, true);
        ASSERT_GT(reference.madeInLaunchBlock, 2500);
        if (c.primed)
            EXPECT_LE(take.madeInLaunchBlock, maxHopFrames);
        else
            EXPECT_GT(take.madeInLaunchBlock, 2500);
        EXPECT_LT(launchDifferenceDb(reference.audio, take.audio), c.maxDifferenceDb);
        ASSERT_EQ(take.positions.size(), reference.positions.size());
        for (size_t b = 0; b < take.positions.size(); ++b)
            EXPECT_EQ(take.positions[b], reference.positions[b]) << "block " << b;
    }
}

TEST_F(PadRendering, AQuantisedLaunchOnTheClockTakesItsPrimeToo)
{
    // A launch that waits for the bar with the clock running, beat-synced: primed while it waits,
    // its first block makes at most two hops, and it sounds as the unprimed launch on that bar.
    // (Their position readings come a frame or two apart in some blocks, and the beat sync's speed
    // nudges then part their sounds slowly: the first blocks are compared closely.)
    struct Take
    {
        std::vector<float> audio;
        int madeInLaunchBlock = -1;
    };
    const auto render = [](bool priming) {
        const struct Priming
        {
            explicit Priming(bool on) { PadAudioProcessor::setLaunchPriming(on); }
            ~Priming() { PadAudioProcessor::setLaunchPriming(true); }
        } scope { priming };
        PadRig rig(256);
        rig.clock().setBpm(125.0, false);
        auto& pad = rig.addPad(true, true, makeToneSource());
        pad.processor.setTempo(125.0);
        rig.startDevice();
        rig.render(40);
        pad.request(true, quantizeBar);
        Take take;
        size_t from = 0;
        for (int b = 0; b < 600 && take.madeInLaunchBlock < 0; ++b)
        {
            from = (size_t) rig.frames();
            rig.render(1);
            // The launch's first reading block: the first that sounds.
            const bool sounds = std::any_of(rig.left().begin() + (std::ptrdiff_t) from, rig.left().end(),
                                            [](float v) { return v != 0.0f; });
            if (pad.processor.isPlaying() && sounds)
                take.madeInLaunchBlock = pad.processor.getStretcher()->getFramesMadeInLastBlock();
        }
        rig.render(60);
        take.audio.assign(rig.left().begin() + (std::ptrdiff_t) from, rig.left().end());
        return take;
    };
    const auto primed = render(true), unprimed = render(false);
    ASSERT_GT(unprimed.madeInLaunchBlock, 2500);
    EXPECT_LE(primed.madeInLaunchBlock, 1100);
    ASSERT_EQ(primed.audio.size(), unprimed.audio.size());
    const auto firstBlocks = [](const std::vector<float>& a) {
        return std::vector<float>(a.begin(), a.begin() + 16 * 256);
    };
    EXPECT_LT(launchDifferenceDb(firstBlocks(unprimed.audio), firstBlocks(primed.audio)), -50.0);
    EXPECT_LT(launchDifferenceDb(unprimed.audio, primed.audio), -30.0);
}
} // namespace
} // namespace tarvelion_engine

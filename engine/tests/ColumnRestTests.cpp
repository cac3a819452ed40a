#include "engine/audio/BeatClock.h"
#include "engine/audio/SessionAudioProcessor.h"
#include "engine/tests/GraphTestSupport.h"
#include "foundation/realtime/AudioWorkerPool.h"
#include "foundation/realtime/RestWake.h"
#include "qorv/control/QuantizedActionTarget.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

namespace tarvelion_engine
{
namespace
{
using graph_test::graphFeatures;
using graph_test::GraphRig;

constexpr double restRate = 48000.0;
constexpr int restBlock = 256;

// Two seconds of a chord.
juce::AudioBuffer<float> restChord()
{
    juce::AudioBuffer<float> b(2, (int) (2.0 * restRate));
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / restRate;
        const auto v = (float) (0.2 * std::sin(2 * juce::MathConstants<double>::pi * 220.0 * t)
                                + 0.1 * std::sin(2 * juce::MathConstants<double>::pi * 331.0 * t));
        b.setSample(0, i, v);
        b.setSample(1, i, 0.8f * v);
    }
    return b;
}

juce::AudioBuffer<float> restSilence()
{
    juce::AudioBuffer<float> b(2, (int) (2.0 * restRate));
    b.clear();
    return b;
}

/** The ten-column session with the effects, its columns rendered on two threads. */
struct RestRig
{
    explicit RestRig(int threads = 2) : rig(graphFeatures(true, false), restRate, restBlock)
    {
        rig.processor().setRenderThreadCount(threads);
        rig.start();
    }
    /** The pad plays the samples as they are (no stretching). */
    void load(int column, int row, const juce::AudioBuffer<float>& samples)
    {
        auto& pad = *rig.session.getGridPad(0, column, row);
        pad.getAudioProcessor()->setSource(new qorv::MediaSource(new qorv::ExtendedAudioFormatReader(
                                               new AudioBufferReader(samples, restRate), true, true, false)),
                                           false, 4, 120.0);
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return graph_test::heldWhole(pad); }));
    }
    void play(int column, int row, bool on) { rig.processor().setPadPlayRequest(column, row, on, true); }
    GroupAudioProcessor& column(int c) { return *rig.processor().getColumnProcessor(c); }
    void render(int blocks) { rig.render(blocks); }

    GraphRig rig;
};

float peakOf(const std::vector<float>& samples, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// The first frame where the two differ by more than tolerance, or the length.
size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b, float tolerance)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && std::abs(a[i] - b[i]) <= tolerance)
        ++i;
    return i;
}

// A pad that plays silence keeps its column from resting: the reference of what a column renders
// when it never rests.
TEST(ColumnRest, APadLaunchedIntoAColumnAtRestSoundsFromItsFirstBlockAsIntoOneThatNeverRested)
{
    const auto chord = restChord(), silence = restSilence();
    const auto run = [&](bool keptAwake) {
        RestRig r;
        r.load(0, 0, chord);
        r.load(3, 0, silence); // plays throughout in both: the clock runs and the session is active
        r.play(3, 0, true);
        if (keptAwake)
        {
            r.load(0, 1, silence);
            r.play(0, 1, true);
        }
        r.render(40);
        EXPECT_NE(r.column(0).restsNextBlock(), keptAwake);
        // Settings that change while the column rests take it through its settling blocks again.
        r.column(0).setEqGain(0, 0.8f);
        r.column(0).setParameterValue(GroupAudioProcessor::biFilterParameter, 0.3f, false);
        r.column(0).setGainDecibels(-4.0f);
        r.render(1);
        EXPECT_FALSE(r.column(0).restsNextBlock());
        r.render(19);
        EXPECT_NE(r.column(0).restsNextBlock(), keptAwake);
        r.play(0, 0, true);
        r.render(30);
        return r.rig.device.rendered;
    };
    const auto rested = run(false), awake = run(true);
    ASSERT_EQ(rested.size(), 2u);
    ASSERT_EQ(awake.size(), 2u);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        ASSERT_EQ(rested[ch].size(), (size_t) 90 * restBlock);
        EXPECT_EQ(firstDifference(rested[ch], awake[ch], 0.0f), rested[ch].size()) << "channel " << ch;
    }
    // Requested before block 60, the pad fades in over that block (the output limiter delays it by
    // its look-ahead of 64 frames): nothing before it, the fade and then the chord.
    const size_t launch = 60 * restBlock + 64;
    EXPECT_EQ(peakOf(rested[0], 0, launch), 0.0f);
    EXPECT_GT(peakOf(rested[0], launch, launch + restBlock), 0.01f);
    EXPECT_GT(peakOf(rested[0], launch + restBlock, launch + 2 * restBlock), 0.05f);
}

TEST(ColumnRest, AColumnGoingToRestLetsTheTailOfItsEffectRingOut)
{
    const auto chord = restChord(), silence = restSilence();
    // The reverb's tail decays smoothly; the delay's echoes come back after gaps of silence longer
    // than a block.
    struct Case
    {
        const char* effect;
        bool gaps;
    };
    for (const Case c : { Case { "Big Bright Hall", false }, Case { "Delay", true } })
    {
        SCOPED_TRACE(c.effect);
        const auto run = [&](bool keptAwake) {
            RestRig r;
            r.load(0, 0, chord);
            if (keptAwake)
                r.load(0, 1, silence);
            auto* slot = r.rig.processor().getAudioFx(1);
            EXPECT_NE(slot, nullptr);
            if (slot == nullptr)
                return std::vector<std::vector<float>>();
            std::vector<std::pair<juce::String, bool>> names;
            slot->getFxNames(names);
            int index = 0;
            while (index < (int) names.size() && names[(size_t) index].first != c.effect)
                ++index;
            EXPECT_LT(index, (int) names.size());
            // The slot takes the effect over in a block, then is switched on.
            slot->selectFx(index);
            slot->setX(0.7);
            slot->setY(0.7);
            r.rig.device.renderWithMessages(2);
            slot->setOn(true, true);
            r.rig.device.renderWithMessages(2);
            r.play(0, 0, true);
            if (keptAwake)
                r.play(0, 1, true);
            r.render(12);
            r.play(0, 0, false);
            r.render(500);
            return r.rig.device.rendered;
        };
        const auto rested = run(false), awake = run(true);
        ASSERT_EQ(rested.size(), 2u);
        ASSERT_EQ(awake.size(), 2u);
        // The pad stopped after block 16; what follows is the effect's tail, heard for seconds.
        const auto& left = awake[0];
        const size_t tail = 18 * restBlock;
        EXPECT_GT(peakOf(left, tail + 300 * restBlock, left.size()), 1e-5f);
        size_t silentBlock = 0;
        for (size_t b = tail / restBlock; b < left.size() / restBlock && silentBlock == 0; ++b)
            if (peakOf(left, b * restBlock, (b + 2) * restBlock) == 0.0f)
                silentBlock = b;
        EXPECT_EQ(silentBlock != 0 && peakOf(left, (silentBlock + 2) * restBlock, left.size()) > 1e-3f, c.gaps);
        // Whether the column rests or not, within what the strip leaves below its rest level.
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ(firstDifference(rested[ch], awake[ch], 1e-5f), rested[ch].size()) << "channel " << ch;
    }
}

// What the message thread (or another unit's block) may ask of a stopped pad: each makes the
// column look at its pads again, so that its next block is no longer left out. (A play request
// reaches the pad in the session's block: the launch test above.)
TEST(ColumnRest, WhateverIsAskedOfAPadAtRestEndsItsColumnsRest)
{
    const auto chord = restChord();
    struct Case
    {
        const char* name;
        std::function<void(RestRig&, PadAudioProcessor&)> ask;
    };
    const Case cases[] = {
        { "start", [](RestRig&, PadAudioProcessor& pad) { pad.start(false); } },
        { "retrigger", [](RestRig&, PadAudioProcessor& pad) { pad.requestRetrigger(); } },
        { "parameter",
          [](RestRig&, PadAudioProcessor& pad) {
              pad.setParameterValue(PadAudioProcessor::gainParameter, 0.3f, false);
          } },
        { "seek", [](RestRig&, PadAudioProcessor& pad) { pad.requestSeek(0.5f); } },
        { "media tempo", [](RestRig&, PadAudioProcessor& pad) { pad.setMediaTempo(8, 100.0); } },
        { "session tempo", [](RestRig&, PadAudioProcessor& pad) { pad.setTempo(97.0); } },
        { "looping", [](RestRig&, PadAudioProcessor& pad) { pad.setLooping(false); } },
        { "quantised launch", [](RestRig&, PadAudioProcessor& pad) { pad.setQuantization(4, 0.0); } },
        { "schedule", [](RestRig&, PadAudioProcessor& pad) { pad.getQuantizedAction()->schedulePerform(6); } },
        { "new media", [&](RestRig& r, PadAudioProcessor&) { r.load(0, 0, chord); } },
        { "clock stop", [](RestRig& r, PadAudioProcessor&) { r.rig.session.getBeatClock().stop(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RestRig r;
        r.load(0, 0, chord);
        r.load(2, 0, chord);
        r.play(2, 0, true); // the clock runs
        r.render(30);
        auto& pad = *r.rig.session.getGridPad(0, 0, 0)->getAudioProcessor();
        ASSERT_NE(pad.getQuantizedAction(), nullptr);
        ASSERT_TRUE(r.column(0).restsNextBlock());
        r.render(1);
        ASSERT_TRUE(r.column(0).restsNextBlock());
        c.ask(r, pad);
        EXPECT_FALSE(r.column(0).restsNextBlock());
    }
}

// Counts the blocks handed to the workers, on the thread that renders (a worker's own share of a
// block can begin late, after blocks that handed nothing).
struct WorkerShares : realtime::AudioWorkerPool::BlockObserver
{
    WorkerShares() { realtime::AudioWorkerPool::setBlockObserver(this); }
    ~WorkerShares() override { realtime::AudioWorkerPool::setBlockObserver(nullptr); }
    void workerBegins() noexcept override {}
    void workerEnds() noexcept override {}
    void blockHanded() noexcept override { ++shares; }
    std::atomic<int64_t> shares { 0 };
};

TEST(ColumnRest, WithTheClockRunningAndNoPadPlayingNoColumnIsHandedToTheWorkers)
{
    WorkerShares workers;
    const auto chord = restChord();
    RestRig r(4);
    for (int c = 0; c < 3; ++c)
        r.load(c, 0, chord);
    for (int c = 0; c < 3; ++c)
        r.play(c, 0, true);
    r.render(20);
    EXPECT_GT(workers.shares.load(), 0) << "three columns play: the workers take part";
    for (int c = 0; c < 3; ++c)
        r.play(c, 0, false);
    r.render(40);
    EXPECT_TRUE(r.rig.session.getBeatClock().isRunning());
    const auto before = workers.shares.load();
    const auto wakes = realtime::RestWake::read();
    r.render(100);
    EXPECT_EQ(workers.shares.load(), before) << "the workers were woken with nothing to do";
    EXPECT_EQ(realtime::RestWake::read(), wakes) << "blocks with nothing asked of them asked for a look at the pads";
    // One column playing renders on the audio thread; two go to the workers again.
    r.play(1, 0, true);
    r.render(10);
    EXPECT_EQ(workers.shares.load(), before);
    r.play(2, 0, true);
    r.render(10);
    EXPECT_GT(workers.shares.load(), before);
}

/** Starts or stops its pad when the pad's quantised action is performed, and tells that it was. */
struct LaunchOnBoundary final : qorv::QuantizedActionTarget
{
    LaunchOnBoundary(PadAudioProcessor& p, bool start) : pad(p), play(start) { pad.createQuantizedAction(*this); }
    bool performQuantizedAction() override
    {
        if (play)
            pad.start(true);
        else
            pad.stop(true);
        performed = true;
        return true;
    }
    PadAudioProcessor& pad;
    const bool play;
    bool performed = false;
};

// Pads asked to start or stop on the next bar wait for it in the workers' wave: the wait only counts
// down. They start or stop on the bar's frame all the same, sample for sample as on the audio thread
// alone.
TEST(ColumnRest, PadsWaitingForTheBarRenderInTheWorkersWaveAndLaunchOnItsFrame)
{
    const auto chord = restChord();
    struct Run
    {
        std::vector<float> left;
        int64_t sharesWhileWaiting = 0;
        int waitingBlocks = 0;
    };
    const auto run = [&chord](int threads, bool start) {
        WorkerShares workers;
        RestRig r(threads);
        std::vector<std::unique_ptr<LaunchOnBoundary>> launches;
        // A fourth column keeps the clock running while the three wait to start.
        for (int c = 0; c < 4; ++c)
        {
            r.load(c, 0, chord);
            r.play(c, 0, true);
        }
        r.render(20);
        for (int c = 0; c < 3 && start; ++c)
            r.play(c, 0, false);
        r.render(20);
        for (int c = 0; c < 3; ++c)
        {
            auto& pad = *r.rig.session.getGridPad(0, c, 0)->getAudioProcessor();
            launches.push_back(std::make_unique<LaunchOnBoundary>(pad, start));
            pad.setQuantization(clocks::BeatClock::divisionIndexFromBeats(4.0), 0.0);
        }
        const auto waiting = [&launches] {
            return std::none_of(launches.begin(), launches.end(), [](const auto& l) { return l->performed; });
        };
        Run result;
        r.render(1); // the pads take the wait
        for (int i = 0; i < 800 && waiting(); ++i)
        {
            const auto before = workers.shares.load();
            r.render(1);
            if (waiting())
            {
                result.sharesWhileWaiting += workers.shares.load() - before;
                ++result.waitingBlocks;
            }
        }
        r.render(20);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_TRUE(launches[(size_t) c]->performed) << threads << " threads, column " << c;
            EXPECT_EQ(launches[(size_t) c]->pad.isPlaying(), start) << threads << " threads, column " << c;
        }
        result.left = r.rig.left();
        return result;
    };
    for (const bool start : { false, true })
    {
        SCOPED_TRACE(start ? "start" : "stop");
        const auto alone = run(1, start);
        const auto shared = run(4, start);
        EXPECT_GT(shared.waitingBlocks, 10) << "the bar came at once";
        EXPECT_GE(shared.sharesWhileWaiting, shared.waitingBlocks - 3)
            << "the waiting pads rendered on the audio thread";
        ASSERT_EQ(shared.left.size(), alone.left.size());
        EXPECT_EQ(firstDifference(shared.left, alone.left, 0.0f), alone.left.size()) << "the first frame that differs";
    }
}

constexpr double deepRestRate = 48000.0;
constexpr int deepRestBlock = 256;

// Two seconds of a chord, and as long a silence.
juce::AudioBuffer<float> deepRestMedia(bool sounding)
{
    juce::AudioBuffer<float> b(2, (int) (2.0 * deepRestRate));
    b.clear();
    for (int i = 0; sounding && i < b.getNumSamples(); ++i)
    {
        const double t = i / deepRestRate;
        const auto v = (float) (0.2 * std::sin(2 * juce::MathConstants<double>::pi * 220.0 * t)
                                + 0.1 * std::sin(2 * juce::MathConstants<double>::pi * 331.0 * t));
        b.setSample(0, i, v);
        b.setSample(1, i, 0.8f * v);
    }
    return b;
}

/** The ten-column session with the effects on two threads, its clock started by the metronome
    and left running with nothing playing. */
struct DeepRestRig
{
    DeepRestRig() : rig(graphFeatures(true, false), deepRestRate, deepRestBlock)
    {
        rig.processor().setRenderThreadCount(2);
        rig.start();
        // An effect without a tail runs while off; the columns' slots hold one with a tail, which
        // is left alone while off.
        for (int c = 1; c <= rig.processor().getNumColumns(); ++c)
        {
            auto* slot = rig.processor().getAudioFx(c);
            std::vector<std::pair<juce::String, bool>> names;
            slot->getFxNames(names);
            int index = 0;
            while (index < (int) names.size() && names[(size_t) index].first != "Big Bright Hall")
                ++index;
            EXPECT_LT(index, (int) names.size());
            slot->selectFx(index);
        }
        rig.device.renderWithMessages(2);
    }
    void load(int column, int row, const juce::AudioBuffer<float>& samples)
    {
        auto& pad = *rig.session.getGridPad(0, column, row);
        pad.getAudioProcessor()->setSource(new qorv::MediaSource(new qorv::ExtendedAudioFormatReader(
                                               new AudioBufferReader(samples, deepRestRate), true, true, false)),
                                           false, 4, 120.0);
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return graph_test::heldWhole(pad); }));
    }
    void startClock()
    {
        rig.processor().getMetronome().setEnabled(true, 4);
        rig.render(2);
        rig.processor().getMetronome().setEnabled(false, 4);
    }
    void play(int column, int row, bool on) { rig.processor().setPadPlayRequest(column, row, on, true); }
    SessionAudioProcessor& processor() { return rig.processor(); }
    GroupAudioProcessor& column(int c) { return *rig.processor().getColumnProcessor(c); }
    void render(int blocks) { rig.render(blocks); }

    GraphRig rig;
};

// The blocks after which the slots' input history holds only silence (12.8 s) and the columns
// have settled.
constexpr int deepRestSettling = 2450;

size_t deepRestFirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

float deepRestPeak(const std::vector<float>& samples, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// Whatever changes while every column rests, the session that left them all out renders what one
// whose column 0 never rested renders (a pad there plays silence), bit for bit: the change ends the
// deep rest in time, and a pad launched afterwards sounds from the same sample through the same
// strip, slot and roll.
TEST(DeepRest, WhatChangesWhileEveryColumnRestsIsHeardAsIfTheColumnHadNeverRested)
{
    const auto chord = deepRestMedia(true), silence = deepRestMedia(false);
    struct Case
    {
        const char* name;
        std::function<void(DeepRestRig&)> change;
    };
    const Case cases[] = {
        { "nothing (the launch alone)", [](DeepRestRig&) {} },
        { "column volume", [](DeepRestRig& r) { r.column(0).setVolume(0.4f); } },
        { "column gain", [](DeepRestRig& r) { r.column(0).setGainDecibels(-6.0f); } },
        { "column gain by index",
          [](DeepRestRig& r) { r.column(0).setParameter(GroupAudioProcessor::gainParameter, 0.3f); } },
        { "column mute", [](DeepRestRig& r) { r.column(0).setMuted(true); } },
        { "solo of another column", [](DeepRestRig& r) { r.processor().setSolo(3, true); } },
        { "EQ band", [](DeepRestRig& r) { r.column(0).setEqGain(0, 0.95f); } },
        { "bi-filter",
          [](DeepRestRig& r) { r.column(0).setParameterValue(GroupAudioProcessor::biFilterParameter, 0.2f, false); } },
        { "column roll", [](DeepRestRig& r) { r.processor().setRoll(1, 1.0); } },
        { "effect slot on", [](DeepRestRig& r) { r.processor().getAudioFx(1)->setOn(true, true); } },
        { "effect slot on at the beat", [](DeepRestRig& r) { r.processor().getAudioFx(1)->setOn(true, false); } },
        { "master volume", [](DeepRestRig& r) { r.processor().setMasterVolume(0.3f); } },
        { "session tempo", [](DeepRestRig& r) { r.processor().setTempo(97.0); } },
        { "metronome", [](DeepRestRig& r) { r.processor().getMetronome().setEnabled(true, 4); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto run = [&](bool keptAwake) {
            DeepRestRig r;
            r.load(0, 0, chord);
            if (keptAwake)
                r.load(0, 1, silence);
            r.startClock();
            if (keptAwake)
                r.play(0, 1, true);
            r.render(deepRestSettling);
            EXPECT_TRUE(r.rig.session.getBeatClock().isRunning());
            EXPECT_NE(r.processor().restedDeeplyLastBlock(), keptAwake);
            c.change(r);
            r.render(20);
            r.play(0, 0, true);
            r.render(30);
            return r.rig.device.rendered;
        };
        const auto rested = run(false), awake = run(true);
        ASSERT_EQ(rested.size(), 2u);
        ASSERT_EQ(awake.size(), 2u);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ(rested[ch].size(), (size_t) (deepRestSettling + 54) * deepRestBlock);
            EXPECT_EQ(deepRestFirstDifference(rested[ch], awake[ch]), rested[ch].size()) << "channel " << ch;
        }
    }
}

// The launch itself, and the way back: the deep rest ends on the block the pad is asked for, the
// pad is heard from that block, the meters fall to zero once it stops, and the session rests deeply
// again.
TEST(DeepRest, APadLaunchedEndsTheRestAndTheMetersFallToZeroBeforeTheNextOne)
{
    const auto chord = deepRestMedia(true);
    DeepRestRig r;
    r.load(0, 0, chord);
    r.startClock();
    r.render(deepRestSettling);
    ASSERT_TRUE(r.processor().restedDeeplyLastBlock());
    const size_t launch = r.rig.left().size();
    r.play(0, 0, true);
    r.render(1);
    EXPECT_FALSE(r.processor().restedDeeplyLastBlock());
    r.render(20);
    EXPECT_EQ(deepRestPeak(r.rig.left(), launch - 100 * deepRestBlock, launch), 0.0f);
    EXPECT_GT(deepRestPeak(r.rig.left(), launch, r.rig.left().size()), 0.05f);
    EXPECT_GT(r.processor().getMasterVuMeterLevel(0), 0.0f);
    EXPECT_GT(r.column(0).getVuMeterLevel(), 0.0f);
    r.play(0, 0, false);
    int blocks = 0;
    while (blocks < 4000 && !r.processor().restedDeeplyLastBlock())
    {
        r.render(1);
        ++blocks;
    }
    EXPECT_TRUE(r.processor().restedDeeplyLastBlock());
    EXPECT_EQ(r.processor().getMasterVuMeterLevel(0), 0.0f);
    EXPECT_EQ(r.column(0).getVuMeterLevel(), 0.0f);
    const auto wakes = realtime::RestWake::read();
    r.render(50);
    EXPECT_TRUE(r.processor().restedDeeplyLastBlock());
    EXPECT_EQ(realtime::RestWake::read(), wakes) << "blocks at rest counted a change";
    EXPECT_EQ(deepRestPeak(r.rig.left(), r.rig.left().size() - 50 * deepRestBlock, r.rig.left().size()), 0.0f);
}

// The columns' effect slots follow the clock's tempo while the session leaves the columns out.
TEST(DeepRest, TheEffectSlotsOfTheColumnsLeftOutFollowTheTempo)
{
    DeepRestRig r;
    r.startClock();
    r.render(deepRestSettling);
    ASSERT_TRUE(r.processor().restedDeeplyLastBlock());
    r.rig.session.setTempo(97.0);
    r.rig.device.renderWithMessages(20);
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] { return std::abs(r.processor().getAudioFx(1)->getBeatDuration(1) - 60000.0 / 97.0) < 1.0; }));
    r.render(1);
    EXPECT_TRUE(r.processor().restedDeeplyLastBlock());
}
} // namespace
} // namespace tarvelion_engine

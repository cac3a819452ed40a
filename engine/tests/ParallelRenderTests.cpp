#include "engine/audio/SessionAudioProcessor.h"
#include "engine/tests/GraphTestSupport.h"
#include "foundation/realtime/AudioWorkerPool.h"
#include "tests/AllocationGuard.h"
#include "tests/ScopedCoreAffinity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

namespace tarvelion_engine
{
namespace
{
using graph_test::graphFeatures;
using graph_test::GraphRig;

constexpr double parallelRate = 48000.0;
constexpr int parallelBlock = 256;

// Counts what the worker threads allocate or free during their share of a block.
struct WorkerAllocationCount : realtime::AudioWorkerPool::BlockObserver
{
    WorkerAllocationCount() { realtime::AudioWorkerPool::setBlockObserver(this); }
    ~WorkerAllocationCount() override { realtime::AudioWorkerPool::setBlockObserver(nullptr); }
    void workerBegins() noexcept override { scope = new (storage.data()) tarvelion::test::NoAllocationScope(); }
    void workerEnds() noexcept override
    {
        allocations += scope->getAllocations() + scope->getFrees();
        scope->~NoAllocationScope();
        ++shares;
    }
    static thread_local tarvelion::test::NoAllocationScope* scope;
    alignas(tarvelion::test::NoAllocationScope) static thread_local std::array<
        std::byte, sizeof(tarvelion::test::NoAllocationScope)> storage;
    std::atomic<int64_t> allocations { 0 }, shares { 0 };
};
thread_local tarvelion::test::NoAllocationScope* WorkerAllocationCount::scope = nullptr;
alignas(tarvelion::test::NoAllocationScope) thread_local std::array<
    std::byte, sizeof(tarvelion::test::NoAllocationScope)> WorkerAllocationCount::storage {};

// Two seconds of a chord and a little noise, a different one per column.
juce::AudioBuffer<float> parallelLoop(int column)
{
    juce::AudioBuffer<float> b(2, (int) (2.0 * parallelRate));
    juce::Random random(column + 1);
    const double f = 110.0 * (1.0 + 0.25 * column);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / parallelRate;
        const float v = (float) (0.2 * std::sin(2 * juce::MathConstants<double>::pi * f * t)
                                 + 0.1 * std::sin(2 * juce::MathConstants<double>::pi * 3.1 * f * t))
                        + 0.05f * (random.nextFloat() - 0.5f);
        b.setSample(0, i, v);
        b.setSample(1, i, 0.7f * v);
    }
    return b;
}

/** What a ten-column run left: the device's output, and after each of its phases what the message
    thread reads of every column (its meter, its pad's playing state, position and progress). */
struct TenColumnRun
{
    std::vector<std::vector<float>> output;
    std::vector<double> states;
};

/** A ten-column session with the effects and the drumming grid: every column plays a loop (every
    third through the stretcher) with its own EQ, filter, effect slot and roll; a solo comes and
    goes, the master rolls. Rendered with the given threads. */
TenColumnRun renderTenColumns(int threads, WorkerAllocationCount& workers)
{
    GraphRig rig(graphFeatures(true, true), parallelRate, parallelBlock);
    auto& processor = rig.processor();
    processor.setRenderThreadCount(threads);
    rig.session.getBeatClock().setBpm(125.0, false);
    processor.setTempo(125.0);
    rig.start();
    EXPECT_EQ(processor.getRenderThreadCount(), threads);
    EXPECT_EQ(processor.getNumPadColumns(), 10);

    std::vector<juce::AudioBuffer<float>> loops;
    for (int c = 0; c < 10; ++c)
        loops.push_back(parallelLoop(c));
    for (int c = 0; c < 10; ++c)
    {
        auto& pad = *rig.session.getGridPad(0, c, 0)->getAudioProcessor();
        pad.setSource(new qorv::MediaSource(new qorv::ExtendedAudioFormatReader(
                          new AudioBufferReader(loops[(size_t) c], parallelRate), true, true, false)),
                      c % 3 == 0, 4, 120.0);
        processor.setPadPlayRequest(c, 0, true, true);
        auto& column = *processor.getColumnProcessor(c);
        column.setEqGain(c % 3, 0.2f + 0.06f * (float) c);
        column.setParameterValue(GroupAudioProcessor::biFilterParameter, c % 2 == 0 ? 0.3f : 0.75f, false);
        if (c % 4 == 1)
        {
            column.setParameterValue(GroupAudioProcessor::rollValueParameter, 0.5f, false);
            column.setParameterValue(GroupAudioProcessor::rollParameter, 1.0f, false);
        }
        if (auto* slot = processor.getAudioFx(c + 1); slot != nullptr && c % 2 == 1)
        {
            slot->selectFx(c % slot->getNumFx());
            slot->setOn(true, true);
        }
    }
    TenColumnRun run;
    const auto readStates = [&] {
        for (int c = 0; c < 10; ++c)
        {
            auto& pad = *rig.session.getGridPad(0, c, 0)->getAudioProcessor();
            run.states.push_back(processor.getColumnProcessor(c)->getVuMeterLevel());
            run.states.push_back(pad.isPlaying() ? 1.0 : 0.0);
            run.states.push_back(pad.getPositionMs());
            run.states.push_back(pad.getProgress());
            run.states.push_back(pad.getBeatProgress());
        }
    };
    rig.render(60);
    readStates();
    processor.setParameterValue(SessionAudioProcessor::soloColumnParameter, 0.3f, false);
    processor.setParameterValue(SessionAudioProcessor::soloActiveParameter, 1.0f, false);
    rig.render(30);
    readStates();
    processor.setParameterValue(SessionAudioProcessor::soloActiveParameter, 0.0f, false);
    processor.setRoll(0, 0.5);
    rig.render(40);
    readStates();
    processor.setRoll(0, 0.0);
    rig.render(30);
    readStates();
    EXPECT_EQ(workers.allocations.load(), 0) << threads << " threads: a worker allocated or freed in a block";
    run.output = rig.device.rendered;
    return run;
}

TEST(ParallelRender, TenColumnsWithEffectsSoundTheSameSampleForSampleOnOneTwoAndFourThreads)
{
    WorkerAllocationCount workers;
    const auto oneRun = renderTenColumns(1, workers);
    const auto& one = oneRun.output;
    EXPECT_EQ(workers.shares.load(), 0) << "one thread: the audio thread alone";
    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(one[0].size(), (size_t) 160 * parallelBlock);
    float loudest = 0.0f;
    for (float v : one[0])
        loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.05f) << "the columns sound";
    // The meters moved and the soloed phase stopped none of the pads.
    ASSERT_EQ(oneRun.states.size(), (size_t) 4 * 10 * 5);
    double meters = 0.0, playing = 0.0;
    for (size_t i = 0; i < oneRun.states.size(); i += 5)
    {
        meters += oneRun.states[i];
        playing += oneRun.states[i + 1];
    }
    EXPECT_GT(meters, 0.0) << "the column meters show the columns' levels";
    EXPECT_EQ(playing, 40.0) << "every column's pad plays through every phase";
    // The last: four threads kept on two cores, as on a small or busy machine.
    struct Case
    {
        int threads, cores;
    };
    for (const auto [threads, cores] : { Case { 2, 0 }, Case { 4, 0 }, Case { 4, 2 } })
    {
        SCOPED_TRACE(testing::Message() << threads << " threads" << (cores > 0 ? " on two cores" : ""));
        const auto before = workers.shares.load();
        TenColumnRun otherRun;
        {
            std::optional<tarvelion::test::ScopedCoreAffinity> fewer;
            if (cores > 0)
                fewer.emplace(cores);
            otherRun = renderTenColumns(threads, workers);
        }
        const auto& other = otherRun.output;
        EXPECT_GT(workers.shares.load(), before) << threads << " threads: the workers took part";
        // What the message thread reads of the columns: the same values, bit for bit.
        ASSERT_EQ(otherRun.states.size(), oneRun.states.size());
        for (size_t i = 0; i < oneRun.states.size(); ++i)
            EXPECT_EQ(std::memcmp(&otherRun.states[i], &oneRun.states[i], sizeof(double)), 0)
                << "phase " << i / 50 << ", column " << i % 50 / 5 << ", state " << i % 5 << ": " << otherRun.states[i]
                << " against " << oneRun.states[i] << " on one thread";
        ASSERT_EQ(other.size(), one.size());
        for (size_t ch = 0; ch < one.size(); ++ch)
        {
            ASSERT_EQ(other[ch].size(), one[ch].size());
            size_t first = 0;
            while (first < one[ch].size() && std::memcmp(&one[ch][first], &other[ch][first], sizeof(float)) == 0)
                ++first;
            EXPECT_EQ(first, one[ch].size()) << threads << " threads, channel " << ch << ": the first differing frame";
        }
    }
}

/** The video edition with the drumming grid: every drum column is asked for one of its pads (some
    with media, some without) through the request table, so the drum columns start pads in the
    parallel part. What every grid and drum pad then does, and the output, rendered with the given
    threads. */
struct DrumRequestRun
{
    std::vector<std::vector<float>> output;
    std::vector<int> playing; // the grid's pads by column and row, then the drum pads by index
};

DrumRequestRun renderDrumRequests(int threads, WorkerAllocationCount& workers)
{
    GraphRig rig(graphFeatures(false, true, true), 44100.0, 256);
    auto& processor = rig.processor();
    processor.setRenderThreadCount(threads);
    auto& grid = *rig.session.getDrummingGrid();
    for (int i = 0; i < grid.getNumPads(); i += 9)
        grid.getProcessor(i)->setSource(rig.media.makeSource(), false, 16, 120.0);
    rig.session.getGridPad(0, 7, 1)->getAudioProcessor()->setSource(rig.media.makeSource(), false, 16, 120.0);
    rig.start();
    EXPECT_EQ(processor.getRenderThreadCount(), threads);
    const int padColumns = processor.getNumPadColumns();
    for (int c = 0; c < padColumns; ++c)
        processor.setPadPlayRequest(padColumns + c, c % 2 == 0 ? c : (c + 1) % padColumns, true, true);
    rig.render(4);
    EXPECT_EQ(workers.allocations.load(), 0) << threads << " threads: a worker allocated or freed in a block";
    DrumRequestRun run { rig.device.rendered, {} };
    for (int c = 0; c < padColumns; ++c)
        for (int r = 0; r < processor.getNumRows(); ++r)
            run.playing.push_back(rig.session.getGridPad(0, c, r)->getAudioProcessor()->isPlaying() ? 1 : 0);
    for (int i = 0; i < grid.getNumPads(); ++i)
        run.playing.push_back(grid.getProcessor(i)->isPlaying() ? 1 : 0);
    return run;
}

TEST(ParallelRender, DrumColumnRequestsStartTheSamePadsAndSoundTheSameOnOneTwoAndFourThreads)
{
    WorkerAllocationCount workers;
    const auto one = renderDrumRequests(1, workers);
    // Every ninth drum pad has media; the even drum columns ask for one of those (0, 18, 36, 54),
    // the odd ones for a pad without media. No grid pad is asked for, the one with media included.
    ASSERT_EQ(one.playing.size(), 128u);
    std::vector<int> expected(128, 0);
    for (const int drum : { 0, 18, 36, 54 })
        expected[64 + (size_t) drum] = 1;
    EXPECT_EQ(one.playing, expected);
    for (const int threads : { 2, 4 })
    {
        const auto before = workers.shares.load();
        const auto other = renderDrumRequests(threads, workers);
        EXPECT_GT(workers.shares.load(), before) << threads << " threads: the workers took part";
        EXPECT_EQ(other.playing, one.playing) << threads << " threads";
        EXPECT_EQ(other.output, one.output) << threads << " threads";
    }
}
} // namespace
} // namespace tarvelion_engine

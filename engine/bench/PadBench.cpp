// Stretched pads in the audio graph: the time one block of the beat clock and N looping, stretched
// pads takes at 48 kHz in blocks of 256 frames, against the block's period (5.33 ms). The session
// plays at 125 BPM, the 120 BPM loops follow it through the stretcher. Counters: p99.9 and mean block
// time as a share of the period (below 0.7 leaves the card's deadline room), run with
// `taskset -c 0 build/release/engine/engine_bench`.
#include "engine/audio/AudioBufferReader.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Session.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 256;

// Four beats at 120 BPM of tones and a little noise.
const juce::AudioBuffer<float>& benchLoop()
{
    static const juce::AudioBuffer<float> loop = [] {
        juce::AudioBuffer<float> b(2, (int) (2.0 * benchRate));
        juce::Random random(1);
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double t = i / benchRate;
            const float v = (float) (0.3 * std::sin(2 * juce::MathConstants<double>::pi * 220.0 * t)
                                     + 0.2 * std::sin(2 * juce::MathConstants<double>::pi * 1330.0 * t))
                            + 0.05f * (random.nextFloat() - 0.5f);
            b.setSample(0, i, v);
            b.setSample(1, i, 0.8f * v);
        }
        return b;
    }();
    return loop;
}

/** The p99.9 and mean block time as shares of the block's period. */
void reportBlockTimes(benchmark::State& state, std::vector<double>& times)
{
    const double period = benchBlock / benchRate;
    std::sort(times.begin(), times.end());
    double sum = 0.0;
    for (double t : times)
        sum += t;
    const auto p999 = times[std::min(times.size() - 1, (size_t) ((double) times.size() * 0.999))];
    state.counters["p999_of_period"] = p999 / period;
    state.counters["mean_of_period"] = sum / (double) times.size() / period;
    state.counters["blocks"] = (double) times.size();
}

/** Puts the calling thread at a real-time priority for a scope, as a device's audio thread runs
    (JACK's process thread), where the system grants it; the session's column threads then take the
    same policy one priority below it at the first block. */
class AudioThreadPriority
{
public:
    AudioThreadPriority()
    {
#if defined(__linux__)
        if (pthread_getschedparam(pthread_self(), &previousPolicy, &previous) != 0)
            return;
        sched_param param {};
        param.sched_priority = 20; // the column threads: SCHED_FIFO 19
        granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
#endif
    }
    ~AudioThreadPriority()
    {
#if defined(__linux__)
        if (granted)
            pthread_setschedparam(pthread_self(), previousPolicy, &previous);
#endif
    }
    AudioThreadPriority(const AudioThreadPriority&) = delete;
    AudioThreadPriority& operator=(const AudioThreadPriority&) = delete;
    bool isGranted() const { return granted; }

private:
#if defined(__linux__)
    int previousPolicy = 0;
    sched_param previous {};
#endif
    bool granted = false;
};

void BM_StretchedPads(benchmark::State& state)
{
    const int count = (int) state.range(0);
    tarvelion_engine::Session session;
    auto& clock = session.getBeatClock();
    clock.setBpm(125.0, false);
    session.getBeatDevice().prepareToPlay(benchRate, benchBlock);

    std::vector<std::unique_ptr<tarvelion_engine::PadAudioProcessor>> pads;
    for (int i = 0; i < count; ++i)
    {
        auto pad = std::make_unique<tarvelion_engine::PadAudioProcessor>("pad", true);
        pad->setBeatClock(&clock);
        pad->prepareToPlay(benchRate, benchBlock);
        pad->setSource(new qorv::MediaSource(new qorv::ExtendedAudioFormatReader(
                           new tarvelion_engine::AudioBufferReader(benchLoop(), benchRate), true, true, false)),
                       true, 4, 120.0);
        pad->start(true);
        pads.push_back(std::move(pad));
    }
    clock.start(0.0);

    juce::AudioBuffer<float> mix(2, benchBlock), scratch(2, benchBlock);
    juce::MidiBuffer midi;
    std::vector<double> times;
    times.reserve(1 << 20);
    const auto block = [&] {
        session.getBeatDevice().processBlock(mix, midi);
        mix.clear();
        for (auto& pad : pads)
        {
            pad->processBlock(scratch, midi);
            for (int ch = 0; ch < 2; ++ch)
                mix.addFrom(ch, 0, scratch, ch, 0, benchBlock);
        }
    };
    for (int i = 0; i < 200; ++i) // past the start and the first synchronisation
        block();

    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        block();
        const auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(t1 - t0).count());
        benchmark::DoNotOptimize(mix.getReadPointer(0)[0]);
    }

    reportBlockTimes(state, times);
    pads.clear();
}
BENCHMARK(BM_StretchedPads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->Arg(16)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

// The whole session graph at 48 kHz in blocks of 256 frames: ten columns each playing one stretched
// loop, the drum columns, the column strips and effect slots, the master section (effect, roll,
// volume, meter, limiter) and the autopilot's and metronome's turns, against the block's period:
// the audio thread's whole block, rendered by the given threads (the audio thread included) with
// the stretching engine of the given mode (platform::stretch::TimeStretchKit's). The blocks come a
// period apart on an audio thread at real-time priority where granted (counter realtime).
void runWholeSession(benchmark::State& state, int threads, int stretchMode, bool launchPriming = true)
{
    const int previousMode = tarvelion_engine::PadPlayer::getStretchMode();
    tarvelion_engine::PadPlayer::setStretchMode(stretchMode);
    tarvelion_engine::PadAudioProcessor::setLaunchPriming(launchPriming);
    {
        tarvelion_engine::Session session;
        auto& processor = session.getAudioProcessor();
        session.getBeatClock().setBpm(125.0, false);
        processor.setTempo(125.0);
        processor.setRenderThreadCount(threads);
        processor.prepareToPlay(benchRate, benchBlock);
        for (int c = 0; c < 10; ++c)
        {
            auto* pad = session.getGridPad(0, c, 0)->getAudioProcessor();
            pad->setSource(new qorv::MediaSource(new qorv::ExtendedAudioFormatReader(
                               new tarvelion_engine::AudioBufferReader(benchLoop(), benchRate), true, true, false)),
                           true, 4, 120.0);
        }

        juce::AudioBuffer<float> block(2, benchBlock);
        juce::MidiBuffer midi;
        std::vector<double> times;
        times.reserve(1 << 20);
        // Before the first block, as a device's thread is: the column threads read the audio thread's
        // scheduling at its first block, and taken after the warm-up they ran at the normal policy.
        const AudioThreadPriority priority;
        // Blocks come a period apart, as from a device: the column threads spin and sleep between
        // them as they would in the program.
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(benchBlock / benchRate));
        // As in the program, the pack's pads are loaded, blocks pass (1.6 s: the stopped pads prime
        // their launch meanwhile, a few steps a block), and then they are launched.
        for (int i = 0; i < 300; ++i)
        {
            const auto t0 = std::chrono::steady_clock::now();
            processor.processBlock(block, midi);
            std::this_thread::sleep_until(t0 + period);
        }
        for (int c = 0; c < 10; ++c)
            processor.setPadPlayRequest(c, 0, true, true);
        // Past the clock's start, the pads' start (all ten in one block) and their synchronisation;
        // the longest of these blocks is the start's figure (counter start_max_of_period).
        double longestStart = 0.0;
        for (int i = 0; i < 200; ++i)
        {
            const auto t0 = std::chrono::steady_clock::now();
            processor.processBlock(block, midi);
            const auto t1 = std::chrono::steady_clock::now();
            longestStart = std::max(longestStart, std::chrono::duration<double>(t1 - t0).count());
            std::this_thread::sleep_until(t0 + period);
        }
        auto next = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            block.clear();
            const auto t0 = std::chrono::steady_clock::now();
            processor.processBlock(block, midi);
            const auto t1 = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double>(t1 - t0).count());
            benchmark::DoNotOptimize(block.getReadPointer(0)[0]);
            next = std::max(next + period, t1);
            std::this_thread::sleep_until(next);
        }

        reportBlockTimes(state, times);
        state.counters["start_max_of_period"] = longestStart / (benchBlock / benchRate);
        state.counters["threads"] = processor.getRenderThreadCount();
        state.counters["realtime"] = priority.isGranted() ? 1 : 0;
        processor.releaseResources();
    }
    tarvelion_engine::PadPlayer::setStretchMode(previousMode);
    tarvelion_engine::PadAudioProcessor::setLaunchPriming(true);
}

// One thread, the finer engine: the figure before the columns rendered in parallel.
void BM_WholeSession(benchmark::State& state) { runWholeSession(state, 1, platform::stretch::TimeStretchKit::finer); }
BENCHMARK(BM_WholeSession)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// N threads render the columns, with the default engine (run with taskset -c 0-(N-1)).
void BM_WholeSessionThreads(benchmark::State& state)
{
    runWholeSession(state, (int) state.range(0), tarvelion_engine::PadPlayer::defaultStretchMode);
}
BENCHMARK(BM_WholeSessionThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The same with the stopped pads' priming off: every launch resets its stretcher in its first block.
void BM_WholeSessionThreadsUnprimed(benchmark::State& state)
{
    runWholeSession(state, (int) state.range(0), tarvelion_engine::PadPlayer::defaultStretchMode, false);
}
BENCHMARK(BM_WholeSessionThreadsUnprimed)->Arg(2)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Each engine (0 faster, 1 finer, 2 finer with the short window) on N threads.
void BM_WholeSessionEngine(benchmark::State& state)
{
    runWholeSession(state, (int) state.range(1), (int) state.range(0));
}
BENCHMARK(BM_WholeSessionEngine)
    ->ArgsProduct({ { 0, 1, 2 }, { 1, 2, 4 } })
    ->ArgNames({ "mode", "threads" })
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
} // namespace

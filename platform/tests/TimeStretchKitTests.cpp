#include "platform/stretch/TimeStretchKit.h"
#include "tests/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using platform::stretch::TimeStretchKit;

namespace
{
constexpr float rate = 44100.0f;

// Frequency from the positive-going zero crossings (interpolated) of x[from, to).
double measureFrequency(const std::vector<float>& x, size_t from, size_t to)
{
    return tarvelion::test::zeroCrossingFrequency(x, rate, from, to);
}

// Pulls outputFrames at a time through the kit from a generator of mono input (both channels).
struct Driver
{
    std::unique_ptr<TimeStretchKit> kit;
    std::vector<float> in, out0, out1;
    std::vector<float> output; // left channel of everything produced
    std::vector<int> made;     // per block: the output frames the engine made
    long long inputPosition = 0;

    Driver(int mode, int block) : kit(TimeStretchKit::create(block, 2, rate, mode, 0.1f))
    {
        in.resize(static_cast<size_t>(kit->getMaxFramesNeeded()));
        out0.resize(static_cast<size_t>(block));
        out1.resize(static_cast<size_t>(block));
    }

    template <typename Signal>
    void run(int blocks, Signal signal)
    {
        const int block = kit->getOutputBlockSize();
        for (int b = 0; b < blocks; ++b)
        {
            const int n = kit->framesNeeded(block);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, kit->getMaxFramesNeeded());
            for (int i = 0; i < n; ++i)
                in[static_cast<size_t>(i)] = signal(inputPosition + i);
            inputPosition += n;
            const float* ins[] { in.data(), in.data(), nullptr };
            float* outs[] { out0.data(), out1.data(), nullptr };
            ASSERT_EQ(kit->process(ins, n, outs, block), 0);
            made.push_back(kit->getFramesMadeInLastProcess());
            output.insert(output.end(), out0.begin(), out0.end());
        }
    }
};

float sine(long long i)
{
    return 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
}
} // namespace

TEST(TimeStretchKit, CreateRejectsArgumentsOutOfRange)
{
    struct Case
    {
        int block, channels;
        float rate;
        int mode;
        float minFactor;
    };
    const Case bad[] { { 0, 2, 44100, 1, 0.1f },   { 256, 0, 44100, 1, 0.1f }, { 256, 2, 100, 1, 0.1f },
                       { 256, 2, 44100, 3, 0.1f }, { 256, 2, 44100, 1, 0.0f }, { 256, 2, 44100, 1, 2.0f } };
    for (const auto& c : bad)
        EXPECT_EQ(TimeStretchKit::create(c.block, c.channels, c.rate, c.mode, c.minFactor), nullptr) << c.block;
    auto kit = TimeStretchKit::create(256, 2, 48000, TimeStretchKit::faster, 0.1f);
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->getEngineVersion(), 2);
    EXPECT_EQ(TimeStretchKit::create(256, 2, 48000, TimeStretchKit::finer, 0.1f)->getEngineVersion(), 3);
    EXPECT_EQ(TimeStretchKit::create(256, 2, 48000, TimeStretchKit::finerShortWindow, 0.1f)->getEngineVersion(), 3);
}

TEST(TimeStretchKit, ARefusedCreationNamesTheArgument)
{
    struct Case
    {
        int block, channels;
        float rate;
        int mode;
        float minFactor;
        const char* reason;
    };
    const Case bad[] { { 0, 2, 44100, 1, 0.1f, "block size 0 outside 1..65536" },
                       { 256, 0, 44100, 1, 0.1f, "0 channels outside 1..64" },
                       { 256, 2, 100, 1, 0.1f, "sample rate 100 Hz outside 8000..384000" },
                       { 256, 2, 44100, 3, 0.1f, "unknown engine mode 3" },
                       { 256, 2, 44100, 1, 2.0f, "smallest stretch factor 2 outside (0, 1]" } };
    for (const auto& c : bad)
    {
        const auto created = TimeStretchKit::tryCreate(c.block, c.channels, c.rate, c.mode, c.minFactor);
        EXPECT_EQ(created.getValue(), nullptr) << c.reason;
        EXPECT_EQ(created.getErrorMessage(), c.reason);
    }
    const auto created = TimeStretchKit::tryCreate(256, 2, 48000, TimeStretchKit::finer, 0.1f);
    EXPECT_TRUE(created.wasOk());
    EXPECT_NE(created.getValue(), nullptr);
}

TEST(TimeStretchKit, FactorsAreKeptInsideItsRange)
{
    auto kit = TimeStretchKit::create(256, 2, rate, TimeStretchKit::faster, 0.1f);
    ASSERT_NE(kit, nullptr);
    float pitch = 8.0f;
    kit->setFactors(pitch, 1.0f);
    EXPECT_FLOAT_EQ(pitch, TimeStretchKit::maxPitchFactor);
    pitch = 0.01f;
    kit->setFactors(pitch, 1.0f);
    EXPECT_FLOAT_EQ(pitch, TimeStretchKit::minPitchFactor);
    pitch = std::nanf("");
    kit->setFactors(pitch, 0.01f); // below the minimum factor: the input demand stays bounded
    EXPECT_FLOAT_EQ(pitch, 1.0f);
    EXPECT_LE(kit->framesNeeded(256), kit->getMaxFramesNeeded());
    EXPECT_EQ(kit->framesNeeded(-1), -1);
}

// The finer engine's own ratio (stretch x pitch) stays at finerMinFactor or above, with either
// window: a faster tempo plays at that floor, and a low pitch at a fast tempo is raised to it.
TEST(TimeStretchKit, TheFinerEngineStopsAtItsSmallestRatio)
{
    struct Case
    {
        float stretch, pitch, expectedPitch, expectedStretch;
    };
    const float floor = TimeStretchKit::finerMinFactor;
    const Case cases[] { { 0.1f, 1.0f, 1.0f, floor },
                         { 0.2f, 0.5f, floor / 0.2f, 0.2f },
                         { 0.5f, 0.25f, floor / 0.5f, 0.5f },
                         { 1.0f, 0.25f, 0.25f, 1.0f },
                         { 0.13f, 2.0f, 2.0f, 0.13f } };
    for (const int mode : { TimeStretchKit::finer, TimeStretchKit::finerShortWindow })
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " stretch " << c.stretch << " pitch " << c.pitch);
            Driver d(mode, 256);
            float pitch = c.pitch;
            d.kit->setFactors(pitch, c.stretch);
            EXPECT_NEAR(pitch, c.expectedPitch, 1e-5f);
            d.run(static_cast<int>(1.0 * rate / 256), sine);
            EXPECT_EQ(d.kit->getUnderruns(), 0);
            const double heard = d.output.size() / static_cast<double>(c.expectedStretch);
            EXPECT_NEAR(static_cast<double>(d.kit->getProcessedInputCount()), heard, 0.02 * heard);
        }
    // The faster engine keeps its own floor and pitch.
    Driver faster(TimeStretchKit::faster, 256);
    float pitch = 0.5f;
    faster.kit->setFactors(pitch, 0.2f);
    EXPECT_FLOAT_EQ(pitch, 0.5f);
}

// Tempo changes without pitch change, the output follows the input in time (no added delay),
// and the processed-input count follows the output, for every engine.
TEST(TimeStretchKit, StretchesInTimeWithoutLatency)
{
    for (int mode : { 0, 1, 2 })
        for (float stretch : { 1.0f, 1.0f / 1.5f, 2.0f })
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " stretch " << stretch);
            Driver d(mode, 256);
            float pitch = 1.0f;
            d.kit->setFactors(pitch, stretch);
            // A sine that starts at input frame 22050 after silence.
            const long long onset = 22050;
            d.run(static_cast<int>(3.0 * rate / 256), [&](long long i) { return i < onset ? 0.0f : sine(i); });
            EXPECT_EQ(d.kit->getUnderruns(), 0);

            size_t first = 0;
            while (first < d.output.size() && std::abs(d.output[first]) < 0.05f)
                ++first;
            const double expected = onset * stretch;
            EXPECT_NEAR(static_cast<double>(first), expected, 0.012 * rate) << "onset";

            const auto from = static_cast<size_t>(expected + 0.2 * rate);
            EXPECT_NEAR(measureFrequency(d.output, from, d.output.size()), 440.0, 4.0);

            const double heard = d.output.size() / static_cast<double>(stretch);
            EXPECT_NEAR(static_cast<double>(d.kit->getProcessedInputCount()), heard, 0.01 * rate);
            EXPECT_GE(d.inputPosition, d.kit->getProcessedInputCount());
        }
}

TEST(TimeStretchKit, ResetDropsBufferedAudio)
{
    for (int mode : { 0, 1, 2 })
    {
        Driver d(mode, 256);
        d.run(100, sine);
        d.kit->reset();
        EXPECT_EQ(d.kit->getProcessedInputCount(), 0);
        d.output.clear();
        d.run(40, [](long long) { return 0.0f; });
        float peak = 0.0f;
        for (float v : d.output)
            peak = std::max(peak, std::abs(v));
        EXPECT_LT(peak, 1e-4f) << "mode " << mode;
    }
}

TEST(TimeStretchKit, ReportsItsStartCompensation)
{
    for (int mode : { 0, 1, 2 })
    {
        auto kit = TimeStretchKit::create(256, 2, rate, mode, 0.1f);
        ASSERT_NE(kit, nullptr);
        EXPECT_GT(kit->getStartPad(), 0);
        EXPECT_GT(kit->getStartDelay(), 0);
        // Right after a reset the first request covers the delay that is dropped.
        EXPECT_GE(kit->framesNeeded(256), 256 + kit->getStartDelay() - kit->getStartPad());
    }
}

TEST(TimeStretchKit, InstancesAtOtherLookAheadPhasesComputeInOtherBlocksAndSoundTheSame)
{
    // Four instances in step (one input, one factor) at four phases: they compute in blocks of their
    // own, and hand out the sound of phase 0.
    for (int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        constexpr int blocks = 400;
        std::vector<std::unique_ptr<Driver>> drivers;
        for (float phase : { 0.0f, 0.25f, 0.5f, 0.75f })
        {
            drivers.push_back(std::make_unique<Driver>(mode, 256));
            auto& kit = *drivers.back()->kit;
            kit.setLookAheadPhase(phase);
            EXPECT_EQ(kit.getLookAheadPhase(), phase);
            float pitch = 1.0f;
            kit.setFactors(pitch, 0.96f);
            drivers.back()->run(blocks, sine);
            EXPECT_EQ(kit.getUnderruns(), 0);
            const auto& output = drivers.back()->output;
            const auto& reference = drivers.front()->output;
            ASSERT_EQ(output.size(), reference.size());
            float difference = 0.0f;
            for (size_t i = 0; i < output.size(); ++i)
                difference = std::max(difference, std::abs(output[i] - reference[i]));
            // The faster engine's samples are the same; the finer one's differ far below the sine.
            EXPECT_LE(difference, mode == TimeStretchKit::faster ? 0.0f : 0.5f * 0.003f) << "phase " << phase;
        }
        int spreadPeak = 0, alonePeak = 0;
        for (size_t b = 100; b < blocks; ++b)
        {
            int sum = 0;
            for (const auto& d : drivers)
                sum += d->made[b];
            spreadPeak = std::max(spreadPeak, sum);
            alonePeak = std::max(alonePeak, drivers.front()->made[b]);
        }
        // The short window's hops, the default engine's, no longer fall all in one block: the most
        // output made in a block is well below four instances in step.
        if (mode == TimeStretchKit::finerShortWindow)
            EXPECT_LE(spreadPeak, 3 * alonePeak);
    }
}

TEST(TimeStretchKit, ALookAheadPhaseIsKeptWithinOneSpan)
{
    auto kit = TimeStretchKit::create(256, 2, rate, TimeStretchKit::finerShortWindow, 0.1f);
    ASSERT_NE(kit, nullptr);
    const int atZero = kit->framesNeeded(256);
    const struct
    {
        float phase, kept;
    } cases[] { { 0.5f, 0.5f }, { 1.25f, 0.25f }, { -0.25f, 0.75f }, { NAN, 0.0f }, { INFINITY, 0.0f } };
    for (const auto& c : cases)
    {
        kit->setLookAheadPhase(c.phase);
        EXPECT_EQ(kit->getLookAheadPhase(), c.kept) << c.phase;
        EXPECT_NEAR(kit->framesNeeded(256) - atZero, c.kept * kit->getLookAheadSpan(), 1.0) << c.phase;
        EXPECT_LE(kit->framesNeeded(256), kit->getMaxFramesNeeded());
    }
}

TEST(TimeStretchKit, FactorsSetAfterAResetStartAsFactorsSetBeforeIt)
{
    // A seek resets the kit before the block's factors reach it: the start must not depend on the
    // order (the engine fixes its start at its reset).
    for (int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Driver before(mode, 256), after(mode, 256);
        float pitch = 1.0f;
        before.kit->setFactors(pitch, 0.96f);
        before.kit->reset();
        after.kit->reset();
        after.kit->setFactors(pitch, 0.96f);
        before.run(200, sine);
        after.run(200, sine);
        ASSERT_EQ(before.output.size(), after.output.size());
        float difference = 0.0f;
        for (size_t i = 0; i < before.output.size(); ++i)
            difference = std::max(difference, std::abs(before.output[i] - after.output[i]));
        EXPECT_EQ(difference, 0.0f);
    }
}

TEST(TimeStretchKit, RunningAheadOfAStartLeavesItsFirstBlockLittleWorkAndSoundsAsTheStart)
{
    // Run ahead a hop at a time from a reset, then played: the output is that of a start that
    // feeds everything in its first block, which there made about six of the finer engine's hops.
    // (The finer engine with its standard window computes from the pieces of input it is given:
    // it does not sound the same, and is not run ahead.)
    for (int mode : { 0, 2 })
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        constexpr int blocks = 200;
        Driver start(mode, 1024), ahead(mode, 1024);
        for (auto* d : { &start, &ahead })
        {
            float pitch = 1.0f;
            d->kit->setFactors(pitch, 0.96f);
            d->kit->reset();
        }
        int steps = 0, mostMade = 0;
        while (!ahead.kit->isAheadComplete() && steps < 100)
        {
            const int n = ahead.kit->getAheadInputWanted();
            ASSERT_GE(n, 0);
            for (int i = 0; i < n; ++i)
                ahead.in[static_cast<size_t>(i)] = sine(ahead.inputPosition + i);
            ahead.inputPosition += n;
            const float* ins[] { ahead.in.data(), ahead.in.data(), nullptr };
            ASSERT_EQ(ahead.kit->runAhead(ins, n), 0);
            mostMade = std::max(mostMade, ahead.kit->getFramesMadeInLastProcess());
            ++steps;
        }
        ASSERT_TRUE(ahead.kit->isAheadComplete());
        EXPECT_EQ(ahead.kit->getProcessedInputCount(), 0);
        EXPECT_LE(mostMade, 1100); // a hop (two where one step's input completes a second)
        start.run(blocks, sine);
        ahead.run(blocks, sine);
        if (mode != TimeStretchKit::faster)
        {
            EXPECT_GT(start.made[0], 2500);
            EXPECT_LE(ahead.made[0], 1100);
        }
        EXPECT_EQ(ahead.kit->getUnderruns(), 0);
        EXPECT_EQ(ahead.kit->getProcessedInputCount(), start.kit->getProcessedInputCount());
        ASSERT_EQ(start.output.size(), ahead.output.size());
        float difference = 0.0f;
        for (size_t i = 0; i < start.output.size(); ++i)
            difference = std::max(difference, std::abs(start.output[i] - ahead.output[i]));
        // The faster engine's samples are the same; the finer one's differ far below the sine.
        EXPECT_LE(difference, mode == TimeStretchKit::faster ? 0.0f : 0.5f * 0.003f);
    }
}

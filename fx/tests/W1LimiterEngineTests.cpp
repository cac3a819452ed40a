/*
 * Feeds a stereo look-ahead limiter with known signals and checks its output sample by sample,
 * along with the lowest gain it reports for a block. The engine delays the signal by a fixed
 * number of samples, so expected values are taken from the input that many samples earlier. Below
 * the threshold the signal is scaled by ceiling / threshold; above it, the peak is held at the
 * ceiling. State carries over from one process call to the next, which is why several tests split
 * the same signal into different blocks or compare two engines. Helpers make the signals and
 * render them in place.
 */
#include "fx/leveller/W1LimiterEngine.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int delay = W1LimiterEngine::lookAhead;

struct Stereo
{
    std::vector<float> left, right;
};

// Uniform noise in both channels. The seed fixes the sequence, so a failing sample can be
// reproduced; left and right draw in turn from one generator and therefore differ.
Stereo noise(int n, unsigned seed, float amplitude)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    Stereo s { std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n)) };
    for (int i = 0; i < n; ++i)
    {
        s.left[static_cast<size_t>(i)] = d(random);
        s.right[static_cast<size_t>(i)] = d(random);
    }
    return s;
}

// At 441 Hz and a rate of 44100 a cycle takes exactly 100 samples. The right channel is a cosine,
// so its peaks fall a quarter cycle away from the left ones: at sample 25 the left is at its peak
// while the right is near zero.
Stereo sine(int n, double amplitude)
{
    Stereo s { std::vector<float>(static_cast<size_t>(n)), std::vector<float>(static_cast<size_t>(n)) };
    for (int i = 0; i < n; ++i)
    {
        s.left[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 441.0 * i / rate));
        s.right[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::cos(2.0 * M_PI * 441.0 * i / rate));
    }
    return s;
}

/** Renders in place in blocks of blockSize under the audio-thread check; returns the block minima. */
std::vector<float> render(W1LimiterEngine& engine, Stereo& s, int blockSize)
{
    std::vector<float> minima;
    // Reserved before the check opens so that push_back does not allocate under it. The extra
    // element is for a short last block: 3000 samples in blocks of 512 need 5 + 1 entries.
    minima.reserve(s.left.size() / static_cast<size_t>(blockSize) + 1);
    tarvelion::test::ScopedAudioThreadCheck check("limiter engine");
    const int n = static_cast<int>(s.left.size());
    for (int start = 0; start < n; start += blockSize)
    {
        const int m = std::min(blockSize, n - start);
        float* l = s.left.data() + start;
        float* r = s.right.data() + start;
        // Input and output are the same pointers, so the engine must read a sample before it
        // overwrites it.
        minima.push_back(engine.process(l, r, l, r, m, 1));
    }
    return minima;
}

float peakOf(const std::vector<float>& v)
{
    float p = 0.0f;
    for (float x : v)
        p = std::max(p, std::abs(x));
    return p;
}
} // namespace

TEST(W1LimiterEngine, BelowTheThresholdTheOutputIsTheInputDelayedAndScaledByCeilingOverThreshold)
{
    struct Case
    {
        double threshold, ceiling, amplitude, factor;
        int blockSize;
    };
    // factor = ceiling / threshold; exact in single precision for these cases.
    const Case cases[] = { { 1.0, 1.0, 0.99, 1.0, 512 },
                           { 1.0, 1.0, 0.5, 1.0, 37 },
                           { 0.5, 1.0, 0.25, 2.0, 64 },
                           { 0.5, 1.0, 0.25, 2.0, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " block " << c.blockSize);
        W1LimiterEngine engine;
        engine.configure(c.threshold, c.ceiling, 0.2, rate);
        // On a running engine a new threshold slides in gradually, as a later test shows. The
        // reset after configure puts the factor in force from the first sample, which the exact
        // comparison needs.
        engine.reset();
        const Stereo input =
            c.factor == 1.0 ? noise(3000, 7, static_cast<float>(c.amplitude)) : sine(3000, c.amplitude);
        Stereo s = input;
        const auto minima = render(engine, s, c.blockSize);
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            // The first samples out are the empty delay line, hence zero. After that, for
            // threshold 0.5 and ceiling 1.0, an input of 0.25 comes out as 0.5.
            const float l = i < delay ? 0.0f : static_cast<float>(input.left[i - delay] * c.factor);
            const float r = i < delay ? 0.0f : static_cast<float>(input.right[i - delay] * c.factor);
            ASSERT_EQ(s.left[i], l) << "sample " << i;
            ASSERT_EQ(s.right[i], r) << "sample " << i;
        }
        // The reported minimum covers the reduction only: it stays at 1.0 even in the cases where
        // the output is doubled.
        EXPECT_EQ(minima.back(), 1.0f);
    }
}

TEST(W1LimiterEngine, OutputPeakNeverExceedsTheCeilingOnRandomInput)
{
    for (unsigned seed : { 1u, 2u, 3u, 4u })
        for (const double ceiling : { 0.5, 0.9 })
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " ceiling " << ceiling);
            W1LimiterEngine engine;
            engine.configure(0.25, ceiling, 0.05, rate);
            engine.reset();
            // Quiet passages, loud bursts and single spikes.
            Stereo s = noise(20000, seed, 0.1f);
            // A second generator places the bursts, so that their positions do not depend on how
            // many numbers the noise consumed.
            std::mt19937 random(seed * 31u);
            for (int burst = 0; burst < 20; ++burst)
            {
                // Keeps the burst in the buffer: the highest start is 18999 and the greatest
                // length 399, which ends below 20000. Bursts may overlap, and then their gains
                // multiply.
                const size_t at = random() % 19000;
                const float gain = 2.0f + static_cast<float>(random() % 60);
                const size_t length = random() % 400;
                for (size_t i = at; i < at + length; ++i)
                    s.left[i] *= gain;
                s.right[random() % 20000] = (random() % 2 == 0 ? 1.0f : -1.0f) * 1.9f;
            }
            const auto minima = render(engine, s, 256);
            const float peak = std::max(peakOf(s.left), peakOf(s.right));
            // The small margin allows for rounding in single precision.
            EXPECT_LE(peak, ceiling * (1.0 + 1e-6));
            EXPECT_GT(peak, ceiling * 0.9); // it limits, it does not just turn everything down
            // Shows that the limiter had real work: a spike of 1.9 over a threshold of 0.25 needs
            // a gain of about 0.13.
            EXPECT_LT(*std::min_element(minima.begin(), minima.end()), 0.5f);
        }
}

TEST(W1LimiterEngine, ASpikeComesOutAtTheCeilingWhenItLeavesTheDelay)
{
    W1LimiterEngine engine;
    // No configure here, so the engine runs on its default settings; the expected values below
    // correspond to a threshold and a ceiling of 1.0.
    engine.reset();
    Stereo s { std::vector<float>(200, 0.0f), std::vector<float>(200, 0.0f) };
    s.left[10] = 2.0f;
    float minimum = 1.0f;
    {
        tarvelion::test::ScopedAudioThreadCheck check("limiter engine");
        // Blocks of one sample tie each reported minimum to a single input sample, which lets the
        // test tell the time before the spike from the time after it.
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            const float blockMin = engine.process(&s.left[i], &s.right[i], &s.left[i], &s.right[i], 1, 1);
            if (i < 10)
            {
                ASSERT_EQ(blockMin, 1.0f) << "a reset engine reports no reduction before the spike";
            }
            minimum = std::min(minimum, blockMin);
        }
    }
    // The spike went in at sample 10 and leaves after the delay, and by then the gain has come
    // down to 0.5: 2.0 * 0.5 = 1.0.
    EXPECT_EQ(s.left[10 + delay], 1.0f);
    EXPECT_EQ(peakOf(s.right), 0.0f);
    EXPECT_FLOAT_EQ(minimum, 0.5f);
}

TEST(W1LimiterEngine, AnEmptyBlockReportsUnityAndChangesNothing)
{
    // An amplitude of 2.0 makes the limiter work, so that there is a gain state an empty block
    // could disturb.
    const Stereo input = noise(500, 3, 2.0f);
    W1LimiterEngine a, b;
    Stereo sa = input, sb = input;
    float dummy = 0.0f;
    std::vector<float> outA, outB;
    {
        tarvelion::test::ScopedAudioThreadCheck check("limiter engine");
        a.process(sa.left.data(), sa.right.data(), sa.left.data(), sa.right.data(), 250, 1);
        EXPECT_EQ(b.process(&dummy, &dummy, &dummy, &dummy, 0, 1), 1.0f);
        // A negative count is treated like zero.
        EXPECT_EQ(b.process(&dummy, &dummy, &dummy, &dummy, -3, 1), 1.0f);
        b.process(sb.left.data(), sb.right.data(), sb.left.data(), sb.right.data(), 250, 1);
        // Comes in the middle of the signal, after a loud block: unity is reported for an empty
        // block even while the engine may be reducing.
        EXPECT_EQ(b.process(&dummy, &dummy, &dummy, &dummy, 0, 1), 1.0f);
        a.process(sa.left.data() + 250, sa.right.data() + 250, sa.left.data() + 250, sa.right.data() + 250, 250, 1);
        b.process(sb.left.data() + 250, sb.right.data() + 250, sb.left.data() + 250, sb.right.data() + 250, 250, 1);
    }
    // Engine a never saw an empty block, so exact equality shows that those given to b moved
    // neither the delay nor the gain.
    EXPECT_EQ(sa.left, sb.left);
    EXPECT_EQ(sa.right, sb.right);
}

TEST(W1LimiterEngine, InterleavedChannelsAreReadAndWrittenAtTheStride)
{
    W1LimiterEngine engine;
    std::vector<float> frames(2 * 300);
    for (size_t i = 0; i < 300; ++i)
    {
        // The ramps reach about 0.3 and -0.6, below the default threshold, so samples pass
        // unscaled. Opposite signs and different slopes would expose swapped channels.
        frames[2 * i] = 0.001f * static_cast<float>(i);
        frames[2 * i + 1] = -0.002f * static_cast<float>(i);
    }
    const auto input = frames;
    // The count is in frames, 300 and not 600, and the stride of 2 steps from one frame to the
    // next in both channels.
    engine.process(frames.data(), frames.data() + 1, frames.data(), frames.data() + 1, 300, 2);
    for (size_t i = delay; i < 300; ++i)
    {
        ASSERT_EQ(frames[2 * i], input[2 * (i - delay)]);
        ASSERT_EQ(frames[2 * i + 1], input[2 * (i - delay) + 1]);
    }
}

TEST(W1LimiterEngine, ANewThresholdSlidesInWithoutAStep)
{
    W1LimiterEngine engine;
    // A constant input makes any change in the output a change in gain.
    Stereo s { std::vector<float>(20000, 0.25f), std::vector<float>(20000, 0.25f) };
    engine.process(s.left.data(), s.right.data(), s.left.data(), s.right.data(), 1000, 1);
    engine.configure(0.5, 1.0, 0.2, rate); // as a tweak on another thread would, between blocks
    // Runs over the whole buffer again, including the 1000 samples already processed. Their
    // leading zeros from the delay make a true step, so the comparison starts well behind them.
    render(engine, s, 512);
    for (size_t i = 1001; i < s.left.size(); ++i)
        ASSERT_LT(std::abs(s.left[i] - s.left[i - 1]), 0.001f) << "sample " << i;
    // The factor moves from 1 to 1.0 / 0.5 = 2, so 0.25 ends at exactly 0.5.
    EXPECT_EQ(s.left.back(), 0.5f); // lands on the target, no stall a few ulps short
}

TEST(W1LimiterEngine, SilenceAtRestIsSkippedAndTheOutputStaysTheSameBitForBit)
{
    // A limited burst, seconds of silence (a negative zero and a new threshold inside it), then
    // sound again. One engine takes blocks of 256, so that its silence comes to rest and is
    // skipped; the other blocks of 255 and 257, which never repeat a count and so never skip.
    const int burst = 4000, silence = 6 * 44100;
    Stereo input = noise(burst, 11, 3.0f);
    input.left.resize((size_t) (burst + silence), 0.0f);
    input.right.resize((size_t) (burst + silence), 0.0f);
    const auto tail = sine(3000, 1.5);
    input.left.insert(input.left.end(), tail.left.begin(), tail.left.end());
    input.right.insert(input.right.end(), tail.right.begin(), tail.right.end());
    // Negative zero equals zero in a comparison but has another bit pattern, so it tests whether
    // skipping silence would change the sign of a zero.
    input.left[(size_t) burst + 200000] = -0.0f;

    W1LimiterEngine skipping, reference;
    for (auto* engine : { &skipping, &reference })
        engine->configure(0.5, 0.9, 0.2, rate);
    Stereo a = input, b = input;
    bool rested = false;
    {
        tarvelion::test::ScopedAudioThreadCheck check("limiter engine");
        const int n = (int) input.left.size();
        for (int start = 0; start < n; start += 256)
        {
            // One block start falls in this window of 256 samples: 602 * 256 = 154112. The
            // reference reaches the same sample after 301 pairs of 255 + 257, so both engines get
            // the new threshold at the same point of the signal.
            if (start >= burst + 150000 && start < burst + 150256)
                skipping.configure(0.25, 0.9, 0.2, rate);
            const int m = std::min(256, n - start);
            skipping.process(&a.left[(size_t) start], &a.right[(size_t) start], &a.left[(size_t) start],
                             &a.right[(size_t) start], m, 1);
            // Remembered across blocks, because the engine is no longer at rest once the sound
            // returns.
            rested = rested || skipping.isResting();
        }
        bool odd = false;
        for (int start = 0; start < n; odd = !odd)
        {
            if (start >= burst + 150000 && start < burst + 150256)
                reference.configure(0.25, 0.9, 0.2, rate);
            const int m = std::min(odd ? 257 : 255, n - start);
            reference.process(&b.left[(size_t) start], &b.right[(size_t) start], &b.left[(size_t) start],
                              &b.right[(size_t) start], m, 1);
            EXPECT_FALSE(reference.isResting());
            start += m;
        }
    }
    // Without a rest the comparison below would prove nothing about skipping.
    ASSERT_TRUE(rested) << "the silence never came to rest: nothing was skipped";
    for (size_t i = 0; i < input.left.size(); ++i)
    {
        // Compares bit patterns, because == would accept 0.0 for -0.0.
        ASSERT_EQ(std::bit_cast<uint32_t>(a.left[i]), std::bit_cast<uint32_t>(b.left[i])) << "left " << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(a.right[i]), std::bit_cast<uint32_t>(b.right[i])) << "right " << i;
    }
    // The last 2000 samples lie within the closing sine, so a peak above 0.5 shows that the engine
    // woke up again after skipping.
    EXPECT_GT(peakOf(std::vector<float>(a.left.end() - 2000, a.left.end())), 0.5f) << "the sound after the rest";
}

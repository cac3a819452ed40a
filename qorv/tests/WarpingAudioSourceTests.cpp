/*
 * Checks how a signed playback speed is split into stretching, resampling and direction, and that
 * the audio source built on this split keeps pitch, position and direction right. The fixture
 * plays a synthetic sine that counts its seeks, so a test can compare the output's frequency and
 * the reported position with the media's own state. A test calls start() on its source before
 * render(), which pulls blocks of 256 samples and collects the first channel.
 */
#include "qorv/sources/WarpingAudioSource.h"

#include "dsp/qdp/Library.h"
#include "tests/AllocationGuard.h"
#include "tests/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using qorv::WarpingAudioSource;
using qorv::WarpingFunction;

namespace
{
constexpr double warpRate = 44100.0;

// A reversible stereo sine at 440 Hz over 60 s, read by position in either direction.
class SineReversible : public qorv::ReversibleAudioSource
{
public:
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        for (int i = 0; i < info.numSamples; ++i)
        {
            // Reversed reading starts one sample before the position. From 1000, a reversed block
            // of 256 gives samples 999 down to 744 and leaves the position at 744, so a forward
            // block then begins with 744 and nothing is skipped.
            const juce::int64 p = reversed ? position - 1 - i : position + i;
            const auto v =
                0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * p / warpRate));
            info.buffer->setSample(0, info.startSample + i, v);
            info.buffer->setSample(1, info.startSample + i, v);
        }
        position += reversed ? -info.numSamples : info.numSamples;
        ++blocks;
    }
    void setNextReadPosition(juce::int64 p) override
    {
        position = p;
        ++seeks;
    }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return static_cast<juce::int64>(60 * warpRate); }
    bool isLooping() const override { return false; }
    bool isReversed() const override { return reversed; }
    void setReversed(bool r) override { reversed = r; }

    juce::int64 position = 0;
    bool reversed = false;
    int seeks = 0, blocks = 0;
};

double measureWarpedFrequency(const std::vector<float>& x, size_t from)
{
    return tarvelion::test::zeroCrossingFrequency(x, warpRate, from);
}

class WarpingTest : public ::testing::Test
{
protected:
    void SetUp() override { qdp::initialise(); }

    void start(WarpingAudioSource& w, int mode, double speed)
    {
        w.setSource(&media, false);
        w.setWarpingMode(mode);
        w.setTransitionTime(0.0);
        w.prepareToPlay(256, warpRate);
        w.setTransitionTime(0.0);
        w.setSpeed(speed);
        w.setPlaying(true);
    }

    std::vector<float> render(WarpingAudioSource& w, int blocks)
    {
        std::vector<float> out;
        // The full size is reserved before the check starts, so the inserts in the loop never
        // reallocate while it is in force.
        out.reserve(static_cast<size_t>(blocks) * 256);
        tarvelion::test::ScopedAudioThreadCheck check("warping");
        for (int b = 0; b < blocks; ++b)
        {
            w.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
            out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + 256);
        }
        return out;
    }

    // Outlives the source under test, which is a local of the test body and holds a pointer to
    // this.
    SineReversible media;
    juce::AudioBuffer<float> block { 2, 256 };
};
} // namespace

TEST(WarpingFunction, SplitsTheSpeed)
{
    struct Case
    {
        int mode;
        float speed, stretch, resample;
        bool reversed;
    };
    // In each row stretch times resample gives the speed's magnitude. Mode 1 leaves the work to
    // the stretcher within its range, and the resampler takes the rest: 3.0 becomes 2.0 times 1.5,
    // and 0.05 becomes 0.1 times 0.5. Mode 2 shares it out, so 1.5 becomes 1.125 times 4/3, but
    // expects resampling alone at 0.25 and 2.0.
    const Case cases[] {
        { 1, 1.5f, 1.5f, 1.0f, false }, { 1, 0.05f, 0.1f, 0.5f, false },         { 1, 3.0f, 2.0f, 1.5f, false },
        { 1, -1.5f, 1.5f, 1.0f, true }, { 2, 0.25f, 1.0f, 0.25f, false },        { 2, 0.5f, 0.75f, 2.0f / 3.0f, false },
        { 2, 1.0f, 1.0f, 1.0f, false }, { 2, 1.5f, 1.125f, 4.0f / 3.0f, false }, { 2, 2.0f, 1.0f, 2.0f, false },
        { 0, 0.9f, 1.0f, 0.9f, false },
    };
    for (const auto& c : cases)
    {
        qorv::MultiWarpingFunction f;
        f.select(c.mode);
        const auto r = f.warpSigned(c.speed);
        EXPECT_NEAR(r.stretchRatio, c.stretch, 1e-6f) << c.mode << " " << c.speed;
        EXPECT_NEAR(r.resampleRatio, c.resample, 1e-6f) << c.mode << " " << c.speed;
        EXPECT_EQ(r.reversed, c.reversed);
        EXPECT_FLOAT_EQ(r.pitchRatio, 1.0f);
        // The sign must survive the split: -1.5 gives a ratio of 1.5 with reversed set, and
        // signedSpeed() puts them together to -1.5 again.
        EXPECT_FLOAT_EQ(r.signedSpeed(), c.speed);
    }
    qorv::MultiWarpingFunction f;
    EXPECT_EQ(f.getSelectedIndex(), 3);
    f.select(7);
    EXPECT_EQ(f.getSelectedIndex(), 3);
}

TEST_F(WarpingTest, StretchModeKeepsThePitch)
{
    for (int kit : { 0, 1 })
    {
        SCOPED_TRACE(kit);
        // Both passes share the fixture's media, so its position and counters go back to zero
        // before the next source reads it.
        media = SineReversible();
        WarpingAudioSource w(true, kit);
        start(w, 1, 1.5);
        const auto out = render(w, static_cast<int>(2.0 * warpRate / 256));
        // Resampling alone at 1.5 would raise the tone to 660 Hz. The first 8192 samples are left
        // out so that the start does not disturb the measurement.
        EXPECT_NEAR(measureWarpedFrequency(out, 8192), 440.0, 4.0);
        // 1.5 times as much media went by as output was produced.
        EXPECT_NEAR(static_cast<double>(w.getNextReadPosition()), 1.5 * out.size(), 0.02 * warpRate);
        EXPECT_FLOAT_EQ(w.getResult().stretchRatio, 1.5f);
    }
}

TEST_F(WarpingTest, ResampleModeBypassesTheStretcher)
{
    WarpingAudioSource w(true, 1);
    start(w, 0, 0.9);
    const auto out = render(w, static_cast<int>(1.0 * warpRate / 256));
    // The speed of 0.9 is reached by resampling alone here, so the pitch falls with it: 440 times
    // 0.9 is 396 Hz.
    EXPECT_TRUE(w.getResampler().isUsingDirectSource());
    EXPECT_NEAR(measureWarpedFrequency(out, 4096), 396.0, 1.5);
    float peak = 0.0f;
    for (size_t i = 4096; i < out.size(); ++i)
        peak = std::max(peak, std::abs(out[i]));
    EXPECT_NEAR(peak, 0.45f, 0.01f); // 0.9 of the level
    // The positions must match exactly, whereas the stretch test allows 882 samples of difference.
    EXPECT_EQ(w.getNextReadPosition(), media.position);
}

TEST_F(WarpingTest, SeeksAndDirectionChanges)
{
    WarpingAudioSource w(true, 1);
    start(w, 1, 1.0);
    render(w, 20);
    // Starting may already have moved the media, so later counts are compared with this one and
    // not with zero.
    const int seeksBefore = media.seeks;

    // A seek to where it already is does not reposition.
    w.setNextReadPosition(w.getNextReadPosition());
    render(w, 1);
    EXPECT_EQ(media.seeks, seeksBefore);

    // A seek takes effect at the next block.
    w.setNextReadPosition(100000);
    EXPECT_EQ(w.getNextReadPosition(), 100000);
    render(w, 1);
    // Only an increase is required, since one seek of the source may move the media more than
    // once.
    EXPECT_GT(media.seeks, seeksBefore);
    EXPECT_NEAR(static_cast<double>(w.getNextReadPosition()), 100000.0 + 256.0, 64.0);

    // Reversing re-anchors at the current position within the same block.
    const auto here = w.getNextReadPosition();
    w.setSpeed(-1.0);
    render(w, 1);
    EXPECT_TRUE(w.isReversed());
    EXPECT_TRUE(media.reversed);
    EXPECT_NEAR(static_cast<double>(w.getNextReadPosition()), static_cast<double>(here) - 256.0, 64.0);
    const auto out = render(w, 100);
    EXPECT_NEAR(measureWarpedFrequency(out, 4096), 440.0, 4.0);
    // A hundred blocks at speed -1 go back 25600 samples, from about 100000 to about 74400, which
    // stays well inside the media. The limit of 20000 leaves room for the stretcher's own reading.
    EXPECT_LT(w.getNextReadPosition(), here - 20000);
}

TEST_F(WarpingTest, MissingSourceIsSilent)
{
    WarpingAudioSource w(false);
    w.prepareToPlay(256, warpRate);
    // A leftover sample makes the test meaningful: a source that returned without writing to the
    // block would leave a magnitude of 1.0.
    block.setSample(0, 0, 1.0f);
    w.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
    EXPECT_EQ(block.getMagnitude(0, 256), 0.0f);
}

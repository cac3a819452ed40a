#include "qorv/sources/LoopingAudioSource.h"
#include "qorv/sources/ReversibleAudioSourceAdapter.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorv
{
namespace
{
constexpr int fade = LoopingAudioSource::maxFadeLength;

float sampleAt(int channel, juce::int64 index)
{
    return 0.1f + (float) (channel + 1) * 1.0e-4f * (float) (index % 5000);
}

// A piece the looping source is expected to play: count samples read at position, faded or not.
struct Piece
{
    juce::int64 position;
    int count;
    bool faded = true;
    bool fadeIn = true;
};

// The gain the loop's edges give the sample played at index k of a piece (independent of the code's
// ramps: the gain at distance d into a fade zone is d / fade).
float edgeGain(juce::int64 x, juce::int64 start, juce::int64 end, bool reversed, bool fadeIn)
{
    const juce::int64 length = end - start;
    const juce::int64 f = (2 * fade > length) ? length / 2 : fade;
    const juce::int64 y = reversed ? x + 1 : x; // the read position the sample is played from
    const juce::int64 intoLoop = reversed ? end - y : y - start;
    const juce::int64 toExit = reversed ? y - start : end - y;
    if (intoLoop < f)
        return fadeIn ? (float) intoLoop / (float) f : 1.0f;
    if (toExit <= f)
        return 1.0f - (float) (f - toExit) / (float) f;
    return 1.0f;
}

struct LoopingFixture
{
    explicit LoopingFixture(juce::int64 start = 1000, juce::int64 end = 2000)
        : ramp(2, 12000), loopStart(start), loopEnd(end)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < ramp.getNumSamples(); ++i)
                ramp.setSample(c, i, sampleAt(c, i));
        looping = std::make_unique<LoopingAudioSource>(
            new ReversibleAudioSourceAdapter(new juce::MemoryAudioSource(ramp, false, false), true), true);
        looping->prepareToPlay(512, 44100.0);
        looping->setLoopStart(start);
        looping->setLoopEnd(end);
    }

    juce::AudioBuffer<float> play(int n)
    {
        juce::AudioBuffer<float> out(2, n);
        tarvelion::test::ScopedAudioThreadCheck check;
        looping->getNextAudioBlock(juce::AudioSourceChannelInfo(out));
        return out;
    }

    void expectPieces(const juce::AudioBuffer<float>& out, const std::vector<Piece>& pieces, bool reversed = false)
    {
        int k = 0;
        for (const auto& piece : pieces)
            for (int i = 0; i < piece.count; ++i, ++k)
            {
                const juce::int64 x = reversed ? piece.position - 1 - i : piece.position + i;
                const float g = piece.faded ? edgeGain(x, loopStart, loopEnd, reversed, piece.fadeIn) : 1.0f;
                for (int c = 0; c < 2; ++c)
                {
                    const float expected = sampleAt(c, x) * g;
                    if (g == 1.0f || g == 0.0f)
                        ASSERT_EQ(out.getSample(c, k), expected) << "sample " << k << " source " << x;
                    else
                        ASSERT_NEAR(out.getSample(c, k), expected, 1e-5f) << "sample " << k << " source " << x;
                }
            }
        ASSERT_EQ(k, out.getNumSamples());
    }

    juce::AudioBuffer<float> ramp;
    juce::int64 loopStart, loopEnd;
    std::unique_ptr<LoopingAudioSource> looping;
};

TEST(LoopingAudioSource, BlocksInsideTheLoopWrapAtItsEndWithFadedSeams)
{
    LoopingFixture f;
    f.looping->startLooping();
    f.looping->setNextReadPosition(1900);
    f.expectPieces(f.play(512), { { 1900, 100 }, { 1000, 412, true, false } }); // just started: no fade-in
    EXPECT_TRUE(f.looping->isInsideLoop());
    EXPECT_EQ(f.looping->getNextReadPosition(), 1412);

    f.looping->setNextReadPosition(1900);
    EXPECT_FALSE(f.looping->isInsideLoop());
    f.expectPieces(f.play(2500), { { 1900, 100 }, { 1000, 1000 }, { 1000, 1000 }, { 1000, 400 } });
    EXPECT_EQ(f.looping->getNextReadPosition(), 1400);
}

TEST(LoopingAudioSource, AReversedLoopPlaysItsRegionDownwards)
{
    LoopingFixture f;
    f.looping->setReversed(true);
    f.looping->startLooping();
    f.looping->setNextReadPosition(1100);
    f.play(16); // leaves the just-started block behind
    f.expectPieces(f.play(512), { { 1084, 84 }, { 2000, 428 } }, true);
    EXPECT_EQ(f.looping->getNextReadPosition(), 2000 - 428);
}

TEST(LoopingAudioSource, EntryFromInFrontAndTheJustStartedBlock)
{
    {
        // Starting less than a block in front of the loop enters loop mode unfaded.
        LoopingFixture f;
        f.looping->startLooping();
        f.looping->setNextReadPosition(950);
        f.expectPieces(f.play(512), { { 950, 512, false } });
        EXPECT_TRUE(f.looping->isInsideLoop());
    }
    {
        // A pad started at the loop start is not faded in; the same position reached by a wrap is.
        LoopingFixture f;
        EXPECT_TRUE(f.looping->startLooping());
        EXPECT_FALSE(f.looping->startLooping());
        f.looping->stopLooping();
        EXPECT_TRUE(f.looping->startLooping());
        f.looping->setNextReadPosition(1000);
        f.expectPieces(f.play(500), { { 1000, 500, true, false } });
        f.expectPieces(f.play(500), { { 1500, 500 } });
        f.expectPieces(f.play(500), { { 1000, 500 } });
    }
    {
        // Looping on but beyond the loop and not inside it: straight on.
        LoopingFixture f;
        f.looping->startLooping();
        f.looping->setNextReadPosition(2500);
        f.expectPieces(f.play(512), { { 2500, 512, false } });
        EXPECT_FALSE(f.looping->isInsideLoop());
        EXPECT_TRUE(f.looping->isLooping());
    }
    {
        // Looping off: no folding, no fades.
        LoopingFixture f;
        f.looping->setNextReadPosition(1900);
        f.expectPieces(f.play(512), { { 1900, 512, false } });
        EXPECT_FALSE(f.looping->isLooping());
    }
}

TEST(LoopingAudioSource, ShortLoopsGetHalfLoopFadesAndMovedBoundsFoldThePosition)
{
    LoopingFixture f(3000, 3100);
    f.looping->startLooping();
    f.looping->setNextReadPosition(3000);
    f.play(10);
    // The entry goes on unfaded until the first wrap (a fade-in after unfaded samples would click).
    f.expectPieces(f.play(300), { { 3010, 90, true, false }, { 3000, 100 }, { 3000, 100 }, { 3000, 10 } });

    // Moving the region while inside: the position folds into the new region at the same offset.
    f.looping->setLoopStart(500);
    f.looping->setLoopEnd(600);
    f.loopStart = 500;
    f.loopEnd = 600;
    f.expectPieces(f.play(50), { { 510, 50 } });
}

TEST(LoopingAudioSource, ZeroLengthLoopIsSilentAndParksTheSource)
{
    LoopingFixture f(4000, 4000);
    f.looping->startLooping();
    f.looping->setNextReadPosition(4000);
    for (int i = 0; i < 3; ++i)
    {
        const auto out = f.play(256);
        EXPECT_EQ(out.getMagnitude(0, 256), 0.0f);
        EXPECT_EQ(f.looping->getNextReadPosition(), 4000);
    }
    // A region turned inside out while playing in it: silence, until it is valid again.
    f.looping->setLoopEnd(3000);
    f.play(64);
    ASSERT_TRUE(f.looping->isInsideLoop());
    f.looping->setLoopEnd(3900);
    EXPECT_EQ(f.play(64).getMagnitude(0, 64), 0.0f);

    LoopingAudioSource empty(nullptr, false);
    juce::AudioBuffer<float> out(2, 64);
    out.applyGain(0.0f);
    out.setSample(0, 3, 1.0f);
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        empty.getNextAudioBlock(juce::AudioSourceChannelInfo(out));
    }
    EXPECT_EQ(out.getMagnitude(0, 64), 0.0f);
    EXPECT_EQ(empty.getTotalLength(), 0);
    EXPECT_FALSE(empty.isReversed());
}
} // namespace
} // namespace qorv

/*
 * Checks a source that captures a short slice of another source and repeats it until told to stop.
 * A ramp source makes every sample predictable, and a helper rebuilds the slice with its edge
 * fades, so rendered audio can be compared bit for bit. Control calls change the length or the
 * source between renders, and the following blocks must pick up the change. The last test also
 * follows when replaced sources are deleted: not while rendering, but in a later control call.
 */
#include "qorv/sources/StutteringAudioSource.h"

#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorv
{
namespace
{
// The values are whole multiples of 1/4096, so they are exact in a float, also with the channel's
// 0.125 added. They repeat after 7919 samples, and neighbouring samples differ, so a slice that is
// off by one sample shows up.
float stutterValueAt(int channel, juce::int64 p)
{
    return (float) ((p % 7919) - 3959) / 4096.0f + 0.125f * (float) channel;
}

/** A forward ramp with a position; counts preparations and tells when it is deleted. */
class StutterRampSource : public ReversibleAudioSource
{
public:
    // Reports the deletion through a flag owned by the test, which must outlive this source.
    ~StutterRampSource() override
    {
        if (deletedFlag != nullptr)
            *deletedFlag = true;
    }
    void prepareToPlay(int, double) override { ++prepares; }
    void releaseResources() override { ++releases; }
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample(ch, info.startSample + i, stutterValueAt(ch, position + i) + offset);
        // The position moves once per block, after all channels are filled, so that they all read
        // the same positions.
        position += info.numSamples;
    }
    void setNextReadPosition(juce::int64 p) override { position = p; }
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override { return 1 << 22; }
    bool isLooping() const override { return false; }
    bool isReversed() const override { return reversed; }
    void setReversed(bool r) override { reversed = r; }

    juce::int64 position = 0;
    bool reversed = false;
    float offset = 0.0f;
    int prepares = 0, releases = 0;
    bool* deletedFlag = nullptr;
};

/** The slice a capture at start of length n should hold: the source with running-sum edge fades. */
std::vector<float> expectedSlice(int channel, juce::int64 start, int n, float offset = 0.0f)
{
    std::vector<float> gains((size_t) n, 1.0f);
    // Each fade is a twentieth of the slice, at most 256 samples: 3087 gives 154 and 10000 gives
    // 256. Under 20 samples there is none. As f is so small a part of n, the two fades cannot
    // overlap.
    const int f = n < 20 ? 0 : std::min(n / 20, 256);
    if (f > 0)
    {
        // The gain is summed step by step because the comparison is exact: computing k / f
        // directly could round differently in the last bits.
        const float up = 1.0f / (float) f;
        float g = 0.0f;
        for (int k = 0; k < f; ++k, g += up)
            gains[(size_t) k] = g;
        const float down = -1.0f / (float) f;
        g = 1.0f;
        for (int k = n - f; k < n; ++k, g += down)
            gains[(size_t) k] *= g;
    }
    std::vector<float> out((size_t) n);
    for (int k = 0; k < n; ++k)
        out[(size_t) k] = (stutterValueAt(channel, start + k) + offset) * gains[(size_t) k];
    return out;
}

/** Renders blocks of blockSize into one buffer of total samples under the audio-thread check. */
juce::AudioBuffer<float> renderStutter(StutteringAudioSource& stutter, int total, int blockSize, int channels = 2)
{
    juce::AudioBuffer<float> out(channels, total);
    out.clear();
    tarvelion::test::ScopedAudioThreadCheck check("stuttering source");
    for (int done = 0; done < total; done += blockSize)
        stutter.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, done, std::min(blockSize, total - done)));
    return out;
}

// Compares exactly, with the slice repeated from the first rendered sample. The render must
// therefore begin at the start of the slice, and the slice must not be empty, as its size is the
// divisor.
int countDifferences(const juce::AudioBuffer<float>& audio, int channel, const std::vector<float>& slice)
{
    int wrong = 0;
    for (int t = 0; t < audio.getNumSamples(); ++t)
        if (audio.getSample(channel, t) != slice[(size_t) t % slice.size()])
            ++wrong;
    return wrong;
}
} // namespace

TEST(StutteringAudioSource, RepeatsTheFadedSliceSampleExactly)
{
    struct Case
    {
        const char* what;
        double rate;
        int lengthSamples; // 0: the default 70 ms
        int expectedLength;
    };
    const Case cases[] = {
        { "70 ms at 44.1 kHz", 44100.0, 0, 3087 },
        { "70 ms at 48 kHz", 48000.0, 0, 3360 },
        { "a slice of 19 samples has no fades", 44100.0, 19, 19 },
        { "a slice of 10000 samples has 256-sample fades", 44100.0, 10000, 10000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The ramp lives on the stack and is passed with false, so the stuttering source must not
        // delete it. It is declared first and so outlives its user.
        StutterRampSource source;
        StutteringAudioSource stutter(&source, false);
        stutter.prepareToPlay(512, c.rate);
        // Preparing rescales the length to the new rate, so a length in samples is set only
        // afterwards.
        if (c.lengthSamples > 0)
            stutter.setStutterLengthSamples(c.lengthSamples);
        ASSERT_EQ(stutter.getStutterLengthSamples(), c.expectedLength);

        stutter.setNextReadPosition(10000);
        // A block before stuttering plays the source (the slice is captured once stuttering starts).
        const auto before = renderStutter(stutter, 512, 512);
        EXPECT_EQ(before.getSample(0, 0), stutterValueAt(0, 10000));
        EXPECT_EQ(before.getSample(1, 511), stutterValueAt(1, 10511));

        // The slice begins at the last position that was set and not where playback has got to:
        // 512 samples have been played since, yet the answer is still 10000.
        stutter.startStuttering();
        EXPECT_EQ(stutter.getNextReadPosition(), 10000);
        // Blocks of 5000 against a slice of 3087: 3087 then 1913 samples, the next block goes on at 1913.
        const auto stuttered = renderStutter(stutter, 15000, 5000);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(countDifferences(stuttered, ch, expectedSlice(ch, 10000, c.expectedLength)), 0)
                << "channel " << ch;
        EXPECT_EQ(stutter.getNextReadPosition(), 10000) << "the slice start, whatever the source did";
        EXPECT_EQ(source.position, 10000) << "the source stays parked at the slice";

        stutter.stopStuttering();
        const auto after = renderStutter(stutter, 512, 512);
        EXPECT_EQ(after.getSample(0, 0), stutterValueAt(0, 10000)) << "playback resumes at the slice start";
    }
}

TEST(StutteringAudioSource, LengthFollowsTheRateAndTheMilliseconds)
{
    StutterRampSource source;
    StutteringAudioSource stutter(&source, false);
    EXPECT_EQ(stutter.getStutterLengthSamples(), 3087);
    EXPECT_DOUBLE_EQ(stutter.getStutterLengthMs(), 70.0);
    stutter.prepareToPlay(512, 48000.0);
    EXPECT_EQ(stutter.getStutterLengthSamples(), 3360) << "3087 * 48000 / 44100, truncated";
    // A length keeps its duration when the rate changes: 10 ms are 480 samples at 48 kHz and 320
    // at 32 kHz.
    stutter.setStutterLengthMs(10.0);
    EXPECT_EQ(stutter.getStutterLengthSamples(), 480);
    stutter.prepareToPlay(512, 32000.0);
    EXPECT_EQ(stutter.getStutterLengthSamples(), 320);
    // At 32 kHz a millisecond is 32 samples, and both values here are exact in binary, so the
    // products are true ties.
    stutter.setStutterLengthMs(0.078125); // 2.5 samples: ties go to even
    EXPECT_EQ(stutter.getStutterLengthSamples(), 2);
    stutter.setStutterLengthMs(0.109375); // 3.5 samples
    EXPECT_EQ(stutter.getStutterLengthSamples(), 4);
    // Back to the default of 70 ms, at the current rate: 70 x 32 = 2240.
    stutter.resetStutterLength();
    EXPECT_EQ(stutter.getStutterLengthSamples(), 2240);

    stutter.setStutterLengthSamples(0);
    stutter.startStuttering();
    const auto silent = renderStutter(stutter, 512, 512);
    EXPECT_EQ(silent.getMagnitude(0, 512), 0.0f) << "an empty slice plays silence";
}

TEST(StutteringAudioSource, CopiesTheSliceIntoAsManyChannelsAsItHas)
{
    // The slice has two channels. A mono buffer takes only the first, and in a buffer of four the
    // last two must be silent.
    for (int channels : { 1, 4 })
    {
        SCOPED_TRACE(channels);
        StutterRampSource source;
        StutteringAudioSource stutter(&source, false);
        stutter.prepareToPlay(512, 44100.0);
        stutter.setNextReadPosition(500);
        stutter.startStuttering();
        juce::AudioBuffer<float> out(channels, 4000);
        // The buffer starts full of 9s, so a channel that is skipped instead of cleared is
        // noticed.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 4000; ++i)
                out.setSample(ch, i, 9.0f);
        {
            tarvelion::test::ScopedAudioThreadCheck check("stutter channels");
            stutter.getNextAudioBlock(juce::AudioSourceChannelInfo(out));
        }
        for (int ch = 0; ch < std::min(channels, 2); ++ch)
            EXPECT_EQ(countDifferences(out, ch, expectedSlice(ch, 500, 3087)), 0);
        for (int ch = 2; ch < channels; ++ch)
            EXPECT_EQ(out.getMagnitude(ch, 0, 4000), 0.0f);
    }
}

TEST(StutteringAudioSource, NewBuffersAndSourcesReachTheAudioThreadWithoutAllocating)
{
    // The flags are declared outside the inner block because the sources' destructors write to
    // them, at the latest when stutter goes out of scope.
    bool firstDeleted = false, secondDeleted = false;
    auto* first = new StutterRampSource();
    first->deletedFlag = &firstDeleted;
    {
        StutteringAudioSource stutter(first, true);
        stutter.prepareToPlay(512, 44100.0);
        stutter.setNextReadPosition(2000);
        stutter.startStuttering();
        renderStutter(stutter, 4096, 512);

        // Longer than the slice buffer: a new buffer is handed over, picked up by the next block.
        stutter.setStutterLengthSamples(20000);
        // 40000 samples are two full passes. The comparison starts at slice sample 0, so the new
        // length must also restart the repetition, which had stopped partway through a pass.
        auto longer = renderStutter(stutter, 40000, 4096);
        EXPECT_EQ(countDifferences(longer, 0, expectedSlice(0, 2000, 20000)), 0);

        // Shorter again: the memory is reused.
        stutter.setStutterLengthSamples(1000);
        auto shorter = renderStutter(stutter, 3000, 512);
        EXPECT_EQ(countDifferences(shorter, 1, expectedSlice(1, 2000, 1000)), 0);

        auto* second = new StutterRampSource();
        second->deletedFlag = &secondDeleted;
        // The offset tells the second source's samples from the first's. Its position of 5000 must
        // not matter, since the slice is expected from 0.
        second->offset = 1.0f;
        second->position = 5000;
        stutter.setSource(second, true);
        EXPECT_EQ(second->prepares, 1) << "prepared before the audio thread can reach it";
        EXPECT_EQ(stutter.getSource(), second);
        EXPECT_FALSE(firstDeleted) << "the audio thread may still be inside the old source";

        // This render moves the audio thread to the new source. The first source is free from then
        // on, but deleting it here would release memory during a block, so it waits for the next
        // control call.
        auto fromSecond = renderStutter(stutter, 2000, 500);
        EXPECT_EQ(countDifferences(fromSecond, 0, expectedSlice(0, 0, 1000, 1.0f)), 0) << "the slice restarts at 0";
        stutter.stopStuttering();
        EXPECT_FALSE(firstDeleted);
        stutter.setStutterLengthSamples(1000); // a later control call collects what the audio thread left
        EXPECT_TRUE(firstDeleted);
        EXPECT_FALSE(secondDeleted);

        // Without a source the output is silent and the position 0. The second source follows the
        // same path: replaced, let go by a render, deleted by the next change of length.
        stutter.setSource(nullptr, false);
        auto silent = renderStutter(stutter, 512, 512);
        EXPECT_EQ(silent.getMagnitude(0, 512), 0.0f);
        EXPECT_EQ(stutter.getNextReadPosition(), 0);
        stutter.setStutterLengthSamples(1000);
        EXPECT_TRUE(secondDeleted);
    }
}
} // namespace qorv

/*
 * Checks that a file's first and last samples are faded while everything between them passes
 * unchanged. One helper renders a ramp of known values block by block, and another works out the
 * gain each file sample should have; the tests multiply the ramp by that gain and compare. Fades
 * belong to file positions and not to blocks, so block size and looping must not move them. The
 * end position is checked along with the audio.
 */
#include "qorv/sources/SmoothingAudioFormatReaderSource.h"

#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

namespace qorv
{
namespace
{
/** The edge gain of file sample i: in over the first f samples, out over the last f. */
float smoothingEdgeGain(juce::int64 i, juce::int64 length)
{
    // Fades are 256 samples long, or half the file if that is shorter: 300 samples give 150. A
    // length of 0 or 1 gives f = 0, and then neither branch that divides by f is reached for a
    // sample inside the file.
    const juce::int64 f = std::min<juce::int64>(256, length / 2);
    if (i < f)
        return (float) i / (float) f;
    // The fade-out starts at gain 1 and its last sample is at 1 / f, not 0, while the fade-in does
    // start at 0.
    if (i >= length - f)
        return 1.0f - (float) (i - (length - f)) / (float) f;
    return 1.0f;
}

struct Rendered
{
    juce::AudioBuffer<float> audio;
    juce::int64 endPosition;
};

/** Renders total samples from start in blocks of blockSize under the audio-thread check. */
Rendered renderSmoothed(juce::int64 fileLength, bool looping, juce::int64 start, int total, int blockSize)
{
    SmoothingAudioFormatReaderSource source(new test::RampReader(2, fileLength), true);
    source.setLooping(looping);
    source.prepareToPlay(blockSize, 44100.0);
    source.setNextReadPosition(start);
    Rendered out { juce::AudioBuffer<float>(2, total), 0 };
    {
        // The source and the output buffer are set up before this scope, so the check covers only
        // the block calls.
        tarvelion::test::ScopedAudioThreadCheck check("smoothing reader source");
        for (int done = 0; done < total; done += blockSize)
            source.getNextAudioBlock(juce::AudioSourceChannelInfo(&out.audio, done, std::min(blockSize, total - done)));
    }
    out.endPosition = source.getNextReadPosition();
    return out;
}
} // namespace

TEST(SmoothingAudioFormatReaderSource, FadesOnlyTheFileEdges)
{
    struct Case
    {
        const char* what;
        juce::int64 length;
        bool looping;
        juce::int64 start;
        int total, blockSize;
        juce::int64 endPosition;
    };
    // The end position wraps only when looping: 900 + 200 gives 100 in a file of 1000, and 1000
    // samples from 0 leave 100 in a file of 300. Without looping it runs on past the end, to 512
    // for the file of 300.
    const Case cases[] = {
        { "a second read from 0 in blocks of 512", 44100, false, 0, 44100, 512, 44100 },
        { "a file of 300 samples gets fades of 150", 300, false, 0, 512, 512, 512 },
        { "a block inside the file is unchanged", 1 << 20, false, 1000, 512, 512, 1512 },
        { "a looping block across the seam fades out, then in", 1000, true, 900, 200, 200, 100 },
        { "a looping block longer than the file wraps twice", 300, true, 0, 1000, 1000, 100 },
        { "a block before the file start is left alone", 44100, false, -100, 512, 512, 412 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto out = renderSmoothed(c.length, c.looping, c.start, c.total, c.blockSize);
        EXPECT_EQ(out.endPosition, c.endPosition);
        int wrong = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < c.total; ++k)
            {
                juce::int64 i = c.start + k;
                if (c.looping)
                    i %= c.length;
                // Positions outside the file are expected to be silent. If the render starts
                // before the file, the file samples in it are expected without any fade.
                float expected = 0.0f;
                if (i >= 0 && i < c.length)
                    expected = test::RampReader::valueAt(ch, i) * (c.start < 0 ? 1.0f : smoothingEdgeGain(i, c.length));
                if (std::abs(out.audio.getSample(ch, k) - expected) > 2.0e-5f)
                    if (++wrong < 5)
                        ADD_FAILURE() << "channel " << ch << " sample " << k << " (file " << i
                                      << "): " << out.audio.getSample(ch, k) << " instead of " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SmoothingAudioFormatReaderSource, FadesAreExactAt256Samples)
{
    // Power-of-two fades: every gain is exact, so the first and last 256 samples match bit for bit.
    const auto out = renderSmoothed(44100, false, 0, 44100, 512);
    // The positions lie around both fade borders: 256 is the first sample after the fade-in, 43844
    // = 44100 - 256 the first of the fade-out, still at gain 1.
    for (juce::int64 i : { 0, 1, 128, 255, 256, 43843, 43844, 43845, 44000, 44099 })
        EXPECT_EQ(out.audio.getSample(0, (int) i), test::RampReader::valueAt(0, i) * smoothingEdgeGain(i, 44100)) << i;
    EXPECT_EQ(out.audio.getSample(0, 0), 0.0f);
    EXPECT_EQ(out.audio.getSample(0, 44099), test::RampReader::valueAt(0, 44099) / 256.0f);
}

TEST(SmoothingAudioFormatReaderSource, AnEmptyLoopingFilePlaysSilence)
{
    SmoothingAudioFormatReaderSource source(new test::RampReader(2, 0), true);
    source.setLooping(true);
    source.prepareToPlay(64, 44100.0);
    juce::AudioBuffer<float> block(2, 64);
    block.applyGain(0.0f);
    // Channel 0 is filled with ones, so the silence found below must have been written by the
    // source. With a length of 0 there is no position to wrap to.
    for (int i = 0; i < 64; ++i)
        block.setSample(0, i, 1.0f);
    {
        tarvelion::test::ScopedAudioThreadCheck check("empty looping file");
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
    }
    EXPECT_EQ(block.getMagnitude(0, 64), 0.0f);
}
} // namespace qorv

/*
 * Checks readers that deliver only silence: a length worked out from milliseconds or passed along
 * with a template reader, zeros as output, and the same behaviour behind an image format and an
 * extended reader. Each test builds its own readers, so no state passes between tests. The
 * samples, levels and flag that are examined start at values other than the expected ones, so a
 * call that writes nothing is noticed.
 */
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/readers/ImageAudioFormat.h"
#include "qorv/readers/SilentAudioReader.h"
#include "qorv/tests/QorvTestSupport.h"

namespace qorv
{
namespace
{
TEST(SilentAudioReader, LengthAndFormat)
{
    // The length is milliseconds times the rate: 500 ms at 44100 Hz is 22050 samples, and 1000.9
    // ms gives 44139.69, cut to 44139.
    SilentAudioReader half(500.0);
    EXPECT_EQ(half.lengthInSamples, 22050);
    EXPECT_EQ(half.sampleRate, 44100.0);
    EXPECT_EQ(half.numChannels, 2u);
    EXPECT_EQ(half.bitsPerSample, 16u);
    EXPECT_EQ(getReadGranularity(&half), 1);
    EXPECT_EQ(SilentAudioReader(1000.9).lengthInSamples, 44139); // truncated

    // Rate, channel count, sample type and granularity come from tmpl, but the length is the
    // argument 1000 and not tmpl's 10 ms.
    SilentAudioReader tmpl(10.0);
    tmpl.sampleRate = 48000.0;
    tmpl.numChannels = 1;
    tmpl.usesFloatingPointData = true;
    tmpl.readGranularity = 4096;
    SilentAudioReader copy(tmpl, 5, 1000, "");
    EXPECT_EQ(copy.sampleRate, 48000.0);
    EXPECT_EQ(copy.numChannels, 1u);
    EXPECT_TRUE(copy.usesFloatingPointData);
    EXPECT_EQ(copy.lengthInSamples, 1000);
    EXPECT_EQ(getReadGranularity(&copy), 4096);
    EXPECT_EQ(copy.getFormatName(), "SilentAudioReader");
}

TEST(SilentAudioReader, WritesZerosFromTheOffsetAndSucceeds)
{
    SilentAudioReader reader(100.0);
    std::vector<int> left(64, 7), right(64, 7);
    // The null third channel must be skipped. The read covers destination samples 10 to 29, and
    // the 7s on both sides must survive.
    int* dest[3] = { left.data(), right.data(), nullptr };
    EXPECT_TRUE(reader.readSamples(dest, 3, 10, 0, 20));
    for (int i = 0; i < 64; ++i)
    {
        const int want = (i >= 10 && i < 30) ? 0 : 7;
        ASSERT_EQ(left[(size_t) i], want) << i;
        ASSERT_EQ(right[(size_t) i], want) << i;
    }
    float lo = 1, hi = 1, lo2 = 1, hi2 = 1;
    reader.readMaxLevels(0, 100, lo, hi, lo2, hi2);
    EXPECT_EQ(lo + hi + lo2 + hi2, 0.0f);
}

TEST(SilentAudioReader, ImagesAreShortSilentStereoTracks)
{
    ImageAudioFormat format;
    // Seven bytes of text are no picture, yet both calls must yield a reader, as the length does
    // not depend on the content: 1323 samples are 30 ms, and 2.5 s give 110250.
    juce::MemoryBlock notAnImage("garbage", 7);
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(notAnImage, true), false));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 1323);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->getFormatName(), "Image Audio format");
    std::unique_ptr<ImageAudioReader> longer(
        format.createImageReader(new juce::MemoryInputStream(notAnImage, true), false, 2.5));
    EXPECT_EQ(longer->lengthInSamples, 110250);
    EXPECT_TRUE(format.getFileExtensions().contains(".png"));
    EXPECT_EQ(format.createWriterFor(nullptr, 44100.0, 2, 16, {}, 0), nullptr);
}

TEST(SilentAudioReader, ExtendedSilentReaderIsAlwaysComplete)
{
    ExtendedSilentAudioFormatReader reader(new SilentAudioReader(100.0), true);
    bool complete = false;
    EXPECT_EQ(reader.getLoadingState(complete), juce::Range<double>(0.0, 1.0));
    EXPECT_TRUE(complete);
    EXPECT_EQ(reader.getCache(), 0);
    EXPECT_EQ(reader.lengthInSamples, 4410);
    juce::AudioBuffer<float> out(2, 100);
    out.clear();
    EXPECT_TRUE(reader.read(&out, 0, 100, 0, true, true));
}
} // namespace
} // namespace qorv

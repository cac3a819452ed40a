#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/BidirectionalBufferingAudioSource.h"
#include "qorv/sources/LoopingAudioSource.h"
#include "qorv/sources/MediaSource.h"
#include "qorv/sources/StutteringAudioSource.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qorv
{
void PrintTo(const MediaSource::Segment& s, std::ostream* os) { *os << "(" << s.start << ", " << s.length << ")"; }

namespace
{
using Segment = MediaSource::Segment;
using Segments = std::vector<Segment>;

constexpr double mediaRate = 48000.0;
constexpr int loopFade = LoopingAudioSource::maxFadeLength; // 220
constexpr int fileFade = 256;

float waveValue(int channel, int index)
{
    // Away from 0 and different from its neighbours, so a misplaced or misfaded sample shows.
    return 0.25f + 0.5f * (float) ((index * 37 + channel * 11) % 1000) / 1000.0f;
}

/** A WAV written for the test, with its samples as read back by a plain reader. */
struct WavMedia
{
    explicit WavMedia(int length) : file(juce::File::createTempFile(".wav"))
    {
        EXPECT_TRUE(test::writeWav(file, 2, mediaRate, length, waveValue));
        std::unique_ptr<juce::AudioFormatReader> reader(openReader());
        samples.setSize(2, length);
        reader->read(&samples, 0, length, 0, true, true);
    }
    ~WavMedia() { file.deleteFile(); }

    juce::AudioFormatReader* openReader() const
    {
        return juce::WavAudioFormat().createReaderFor(new juce::FileInputStream(file), true);
    }
    ExtendedAudioFormatReader* openExtended(bool inMemory) const
    {
        return new ExtendedAudioFormatReader(openReader(), true, inMemory, false);
    }
    int length() const { return samples.getNumSamples(); }

    juce::File file;
    juce::AudioBuffer<float> samples;
};

/** What the chain does to media sample x besides copying it: the file-edge fades of the reader
    stage and, in loop mode, the loop-edge fades (fade-in left out in a block just after startLooping). */
struct Gains
{
    juce::int64 fileLength = 0;
    bool looping = false;
    juce::int64 loopStart = 0, loopEnd = 0;
    bool reversed = false;
    bool loopFadeIn = true;
    size_t unfadedOutputs = 0;  // leading output samples of a piece that began in front of the loop
    size_t noFadeInOutputs = 0; // leading output samples that go on from an entry left unfaded

    float file(juce::int64 x) const
    {
        const juce::int64 f = std::min<juce::int64>(fileFade, fileLength / 2);
        if (x < f)
            return (float) x / (float) f;
        if (x >= fileLength - f)
            return 1.0f - (float) (x - (fileLength - f)) / (float) f;
        return 1.0f;
    }
    float loop(juce::int64 x, bool fadeIn = true) const
    {
        if (!looping)
            return 1.0f;
        const juce::int64 length = loopEnd - loopStart;
        const juce::int64 f = (2 * loopFade > length) ? length / 2 : loopFade;
        const juce::int64 y = reversed ? x + 1 : x; // read position of the sample
        const juce::int64 intoLoop = reversed ? loopEnd - y : y - loopStart;
        const juce::int64 toExit = reversed ? y - loopStart : loopEnd - y;
        if (intoLoop < f)
            return loopFadeIn && fadeIn ? (float) intoLoop / (float) f : 1.0f;
        if (toExit <= f)
            return 1.0f - (float) (f - toExit) / (float) f;
        return 1.0f;
    }
};

/** The media sample index of every output sample, from the recorded segments (output samples are
    media samples at a ratio of 1). */
std::vector<juce::int64> mediaIndices(const Segments& segments)
{
    std::vector<juce::int64> xs;
    for (const auto& s : segments)
        for (juce::int64 k = 0; k < std::llabs(s.length); ++k)
            xs.push_back(s.length > 0 ? s.start + k : s.start - 1 - k);
    return xs;
}

/** Compares a rendered block with the media slices the segments name. Unfaded samples must be equal;
    faded ones equal up to the float rounding of a running ramp. */
void expectAudio(const juce::AudioBuffer<float>& out, const std::function<float(int, juce::int64)>& media,
                 const Segments& segments, const Gains& gains)
{
    const auto xs = mediaIndices(segments);
    ASSERT_EQ((int) xs.size(), out.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (size_t k = 0; k < xs.size(); ++k)
        {
            const auto x = xs[k];
            const float gf = gains.file(x),
                        gl = k < gains.unfadedOutputs ? 1.0f : gains.loop(x, k >= gains.noFadeInOutputs);
            const float expected = media(c, x) * gf * gl;
            const float actual = out.getSample(c, (int) k);
            if (gf == 1.0f && gl == 1.0f)
                ASSERT_EQ(actual, expected) << "output " << k << " media " << x << " channel " << c;
            else
                ASSERT_NEAR(actual, expected, 3e-6f) << "output " << k << " media " << x << " channel " << c;
        }
}

juce::AudioBuffer<float> play(MediaSource& source, int n)
{
    juce::AudioBuffer<float> out(2, n);
    tarvelion::test::ScopedAudioThreadCheck check;
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(out));
    return out;
}

/** Plays one block and returns the segments it recorded (the list is reset first). */
Segments playAndRecord(MediaSource& source, int n, juce::AudioBuffer<float>& out)
{
    source.resetPlayedSegments();
    out = play(source, n);
    Segments s = source.getPlayedSegments();
    return s;
}

MediaSource::Region samplesRegion(double start, double length)
{
    return { start * 1000.0 / mediaRate, length * 1000.0 / mediaRate };
}

TEST(MediaSource, StreamedMediaGetsABufferingStageAndMediaInMemoryNone)
{
    WavMedia wav(6000);
    MediaSource inMemory(wav.openExtended(true));
    EXPECT_EQ(inMemory.getBufferingSource(), nullptr);

    MediaSource streamed(wav.openExtended(false));
    ASSERT_NE(streamed.getBufferingSource(), nullptr);
    EXPECT_EQ(streamed.getBufferingSource()->getNumChannels(), 2);
    EXPECT_EQ(streamed.getBufferingSource()->getBufferSize(), 65536);
    EXPECT_DOUBLE_EQ(streamed.getStutterLengthMs(), 70.0);
    EXPECT_DOUBLE_EQ(streamed.getLengthInMs(), 6000 * 1000.0 / mediaRate);
    EXPECT_EQ(streamed.getLengthInSamples(), 6000);

    // The streamed chain plays the file once the buffering thread has the window.
    streamed.setNextReadPosition(2000);
    streamed.prepareToPlay(512, mediaRate);
    ASSERT_TRUE(test::pumpUntil([&] { return streamed.getBufferingSource()->isBuffered(2000, 4000); }, 5000));
    juce::AudioBuffer<float> out;
    Segments recorded;
    for (int block = 0; block < 4; ++block)
    {
        const auto s = playAndRecord(streamed, 512, out);
        ASSERT_EQ(s, (Segments { { 2000 + 512 * block, 512 } }));
        expectAudio(out, [&](int c, juce::int64 x) { return wav.samples.getSample(c, (int) x); }, s, { 6000 });
    }
    bool complete = true;
    const auto range = streamed.getBufferedRange(complete);
    EXPECT_FALSE(complete);
    EXPECT_GT(range.getLength(), 0.0);
}

TEST(MediaSource, WorkedExamplesRecordTheLoopWrapsAndPlayTheirSlices)
{
    struct Case
    {
        bool reversed;
        juce::int64 t;
        int n;
        Segments expected;
    } cases[] = {
        { false, 150, 80, { { 150, 50 }, { 100, 30 } } },
        { false, 150, 280, { { 150, 50 }, { 100, 100 }, { 100, 100 }, { 100, 30 } } },
        { true, 150, 80, { { 150, -50 }, { 200, -30 } } },
        { true, 150, 280, { { 150, -50 }, { 200, -100 }, { 200, -100 }, { 200, -30 } } },
        { false, 50, 100, { { 50, 100 } } },              // enters the loop and stays in it
        { false, 50, 200, { { 50, 150 }, { 100, 50 } } }, // enters and wraps
    };
    WavMedia wav(4000);
    auto media = [&](int c, juce::int64 x) { return wav.samples.getSample(c, (int) x); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "reversed " << c.reversed << " t " << c.t << " n " << c.n);
        MediaSource source(wav.openExtended(true));
        EXPECT_TRUE(source.setLoopRegion(samplesRegion(100, 100)));
        EXPECT_EQ(source.getLoopStartSamples(), 100);
        EXPECT_EQ(source.getLoopLengthSamples(), 100);
        source.setReversed(c.reversed);
        source.setNextReadPosition(c.t);
        EXPECT_TRUE(source.startLooping());
        source.prepareToPlay(512, mediaRate);
        ASSERT_EQ(source.getPlayedSegments(), (Segments { { 0, 0 } })); // one mark, at the end of an empty list

        const auto out = play(source, c.n);
        EXPECT_EQ(source.getPlayedSegments(), c.expected);
        EXPECT_EQ(source.getNextReadPosition(), c.expected.back().end());
        // The block just after startLooping is not faded in at the loop's entry (the stutter stage
        // does not read through the loop while it is not stuttering), nor is one that begins in
        // front of the loop.
        Gains gains { 4000, true, 100, 200, c.reversed, false };
        if (c.t < 100)
            gains.unfadedOutputs = (size_t) c.expected.front().length;
        expectAudio(out, media, c.expected, gains);
        if (c.t < 100)
            continue;

        // The next block is faded in at the loop's entry edge, but for the 3 samples of the
        // resampler's look-ahead, which the looping stage delivered in the first block.
        juce::AudioBuffer<float> next;
        const auto s = playAndRecord(source, 256, next);
        gains.looping = true;
        gains.loopFadeIn = true;
        gains.noFadeInOutputs = 3;
        expectAudio(next, media, s, gains);
    }
}

TEST(MediaSource, LongLoopsAreFadedOver220SamplesInBothDirections)
{
    WavMedia wav(8000);
    auto media = [&](int c, juce::int64 x) { return wav.samples.getSample(c, (int) x); };
    for (bool reversed : { false, true })
    {
        SCOPED_TRACE(reversed ? "reversed" : "forwards");
        MediaSource source(wav.openExtended(true));
        source.setLoopRegion(samplesRegion(1000, 2000));
        source.setReversed(reversed);
        source.setNextReadPosition(reversed ? 3000 : 1000);
        source.startLooping();
        source.prepareToPlay(256, mediaRate);
        Gains gains { 8000, true, 1000, 3000, reversed, true };
        juce::AudioBuffer<float> out;
        int wraps = 0;
        for (int block = 0; block < 20; ++block)
        {
            const auto s = playAndRecord(source, 256, out);
            wraps += s.size() > 1 ? 1 : 0;
            gains.loopFadeIn = block > 0; // the first block after startLooping enters unfaded
            expectAudio(out, media, s, gains);
        }
        EXPECT_EQ(wraps, 2);
    }
}

TEST(MediaSource, FileEdgesAreFadedOver256SamplesAndReversedBlocksPlayBackwards)
{
    constexpr int length = 4099; // blocks of 256 after the resampler's look-ahead of 3 meet the end zone
    WavMedia wav(length);
    auto media = [&](int c, juce::int64 x) { return wav.samples.getSample(c, (int) x); };
    {
        MediaSource source(wav.openExtended(true));
        source.prepareToPlay(256, mediaRate);
        juce::AudioBuffer<float> out;
        juce::int64 t = 0;
        for (; t + 256 <= length; t += 256)
        {
            const auto s = playAndRecord(source, 256, out);
            ASSERT_EQ(s, (Segments { { t, 256 } }));
            expectAudio(out, media, s, { length });
        }
        EXPECT_EQ(out.getSample(0, 0), media(0, t - 256) * Gains { length }.file(t - 256));
        EXPECT_NEAR(out.getSample(0, 255), media(0, length - 4) * (1.0f - 252.0f / 256.0f), 3e-6f);
    }
    {
        MediaSource source(wav.openExtended(true));
        source.setReversed(true);
        source.setNextReadPosition(3000);
        source.prepareToPlay(512, mediaRate);
        juce::AudioBuffer<float> out;
        for (int block = 0; block < 5; ++block)
        {
            const auto s = playAndRecord(source, 512, out);
            ASSERT_EQ(s, (Segments { { 3000 - 512 * block, -512 } }));
            expectAudio(out, media, s, { length });
        }
        EXPECT_EQ(source.getNextReadPosition(), 3000 - 5 * 512);
        EXPECT_TRUE(source.isReversed());
    }
}

TEST(MediaSource, SegmentsMergeAndStutteringLeavesAMark)
{
    WavMedia wav(20000);
    MediaSource source(wav.openExtended(true));
    source.prepareToPlay(512, mediaRate);
    for (int k = 1; k <= 4; ++k)
    {
        play(source, 512);
        ASSERT_EQ(source.getPlayedSegments(), (Segments { { 0, 512 * k } }));
    }

    source.setNextReadPosition(5000);
    play(source, 512);
    EXPECT_EQ(source.getPlayedSegments(), (Segments { { 0, 2048 }, { 5000, 512 } }));
    EXPECT_EQ(source.resetSegments(), 5512);
    play(source, 512); // replaces the mark
    EXPECT_EQ(source.getPlayedSegments(), (Segments { { 5512, 512 } }));

    source.setStuttering(true);
    EXPECT_TRUE(source.isStuttering());
    play(source, 512); // a zero-length piece at the end of the last segment adds nothing
    EXPECT_EQ(source.getPlayedSegments(), (Segments { { 5512, 512 } }));
    source.setNextReadPosition(9000);
    play(source, 512);
    EXPECT_EQ(source.getPlayedSegments(), (Segments { { 5512, 512 }, { 9000, 0 } }));
    EXPECT_EQ(source.getNextReadPosition(), 9000);
    source.setStuttering(false);
    source.setNextReadPosition(6024);
    play(source, 512); // replaces the mark
    EXPECT_EQ(source.getPlayedSegments(), (Segments { { 5512, 512 }, { 6024, 512 } }));
    source.setStuttering(true);
    play(source, 512);
    play(source, 512);
    EXPECT_EQ(source.getNextReadPosition(), 6536);
    source.setStuttering(false);
}

TEST(MediaSource, TheSegmentListStaysWithinItsReserveWhenNothingConsumesIt)
{
    WavMedia wav(2000);
    MediaSource source(wav.openExtended(true));
    source.setLoopRegion(samplesRegion(500, 100));
    source.setNextReadPosition(500);
    source.startLooping();
    source.prepareToPlay(512, mediaRate);
    const auto* storage = source.getPlayedSegments().data();
    juce::AudioBuffer<float> out(2, 512);
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        for (int block = 0; block < 200; ++block) // five wraps a block, far more than the reserve
            source.getNextAudioBlock(juce::AudioSourceChannelInfo(out));
    }
    EXPECT_EQ(source.getPlayedSegments().size(), MediaSource::segmentCapacity);
    EXPECT_EQ(source.getPlayedSegments().data(), storage);
    EXPECT_EQ(source.getNextReadPosition(), source.getPlayedSegments().back().end());
}

TEST(MediaSource, LoopRegionsAreConvertedAndRangeCheckedAgainstTheMedia)
{
    auto* ramp = new test::RampReader(2, 441000, 44100.0);
    MediaSource source(new ExtendedAudioFormatReader(ramp, true, true, false));
    auto* looping = source.getLoopingSource();

    EXPECT_TRUE(source.setLoopRegion({ 1000.0, 500.0 }));
    EXPECT_EQ(looping->getLoopStart(), 44100);
    EXPECT_EQ(looping->getLoopEnd(), 66150);
    looping->setLoopEnd(1);
    EXPECT_FALSE(source.setLoopRegion({ 1000.0, 500.0 }));
    EXPECT_EQ(looping->getLoopEnd(), 66150); // set again even when unchanged
    EXPECT_DOUBLE_EQ(source.getLoopRegion().length, 500.0);

    EXPECT_TRUE(source.setLoopRegion({ 10.0, -5.0 }));
    EXPECT_EQ(source.getLoopLengthSamples(), 0);

    // Regions beyond the media end at the media's end; before it, at 0.
    source.setLoopRegion({ 9000.0, 5000.0 });
    EXPECT_EQ(source.getLoopStartSamples(), 396900);
    EXPECT_EQ(source.getLoopLengthSamples(), 441000 - 396900);
    source.setLoopRegion({ 1.0e15, 1.0e15 });
    EXPECT_EQ(source.getLoopStartSamples(), 441000);
    EXPECT_EQ(source.getLoopLengthSamples(), 0);
    source.setLoopRegion({ -100.0, 200.0 });
    EXPECT_EQ(source.getLoopStartSamples(), 0);
    EXPECT_EQ(source.getLoopLengthSamples(), 4410);

    EXPECT_EQ(source.msToSamplePosition(1000.0), 44100);
    EXPECT_EQ(source.msToSamplePositionClamped(20000.0), 441000);
    EXPECT_EQ(source.msToSamplePositionClamped(-5.0), 0);
    EXPECT_DOUBLE_EQ(source.samplesToMs(22050), 500.0);
    EXPECT_TRUE(source.setBpm(1200.0f));
    EXPECT_EQ(source.getBpm(), 0.0f);
    source.setBpm(128.0f);
    EXPECT_EQ(source.getBpm(), 128.0f);
}

TEST(MediaSource, LoopsPastTwoToThe31SamplesKeepTheirPositions)
{
    // Nearly 19 hours at 44.1 kHz: loop positions no longer fit 32 bits.
    constexpr juce::int64 length = 3'000'000'000LL;
    constexpr juce::int64 loopStart = (1LL << 31) + 44100;
    auto* ramp = new test::RampReader(2, length, 44100.0);
    MediaSource source(new ExtendedAudioFormatReader(ramp, true, true, false));
    source.setLoopRegion({ (double) loopStart * 1000.0 / 44100.0, 1000.0 });
    EXPECT_EQ(source.getLoopStartSamples(), loopStart);
    EXPECT_EQ(source.getLoopLengthSamples(), 44100);
    EXPECT_EQ(source.getLoopingSource()->getLoopStart(), loopStart);

    source.setNextReadPosition(loopStart + 44000);
    source.startLooping();
    source.prepareToPlay(512, 44100.0);
    play(source, 512); // just started: no fade-in
    juce::AudioBuffer<float> out;
    const auto s = playAndRecord(source, 512, out);
    EXPECT_EQ(s, (Segments { { loopStart + 412, 512 } }));
    expectAudio(out, [](int c, juce::int64 x) { return test::RampReader::valueAt(c, x); }, s,
                { length, true, loopStart, loopStart + 44100, false, true });
}

TEST(MediaSource, WithoutAReaderEverythingIsZeroAndSilent)
{
    MediaSource source(nullptr);
    EXPECT_EQ(source.getLengthInMs(), 0.0);
    EXPECT_EQ(source.getPositionMs(), 0.0);
    EXPECT_EQ(source.getPositionRatio(), 0.0);
    EXPECT_FALSE(source.setLoopRegion({ 0.0, 100.0 }));
    EXPECT_EQ(source.msToSamples(1000.0), 0.0);
    EXPECT_EQ(source.getStutterStartMs(), 0.0);
    source.prepareToPlay(256, mediaRate);
    source.startLooping();
    juce::AudioBuffer<float> out(2, 256);
    out.setSample(0, 0, 1.0f);
    out = play(source, 256);
    EXPECT_EQ(out.getMagnitude(0, 256), 0.0f);
    EXPECT_EQ(source.getPositionMs(), 0.0);
}
} // namespace
} // namespace qorv

#include "media/tests/MediaTestSupport.h"
#include "media/tests/TranscodeTestSupport.h"
#include "media/transcode/VideoEncoderQdVideo.h"
#include "media/transcode/WebmFormat.h"

#include <gtest/gtest.h>

namespace transcode
{
namespace
{
using SlideshowContent = WebmFormat::PlannedFrame::Content;

TEST(WebmFormat, PlansFramesWithStrictlyIncreasingIndexesAndTimes)
{
    struct Case
    {
        const char* name;
        std::vector<int> entryTimes;
        juce::int64 audioLength;
        int endCardSeconds;
        std::vector<juce::int64> expectedTimes;
    };
    const Case cases[] = {
        // The end card starts one frame after the closing black frame, then one frame a second.
        { "no entries", {}, 3000, 3, { 0, 40, 3080, 3120, 4120, 5120 } },
        { "no end card", {}, 3000, 0, { 0, 40, 3080 } },
        // Each picture 40 ms into its own section; a time not after the previous frame's is moved on.
        { "entries", { 0, 1000, 1000, 500 }, 2000, 1, { 0, 40, 41, 1040, 1041, 1042, 2080, 2120 } },
        { "no audio length", { 5000 }, 0, 1, { 0, 40, 5040, 5041, 5042 } },
    };
    for (const auto& c : cases)
    {
        juce::Array<VideoFormat::Entry> entries;
        for (int time : c.entryTimes)
            entries.add({ "a", "b", time, {} });
        const auto frames = WebmFormat::planFrames(entries, c.audioLength, c.endCardSeconds);
        std::vector<juce::int64> times;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            times.push_back(frames[i].timeInMs);
            EXPECT_EQ(frames[i].frameIndex, (int) i) << c.name;
        }
        EXPECT_EQ(times, c.expectedTimes) << c.name;
        ASSERT_EQ(frames.size(), 3 + c.entryTimes.size() + (size_t) c.endCardSeconds) << c.name;
        for (size_t i = 0; i < c.entryTimes.size(); ++i)
        {
            EXPECT_EQ(frames[2 + i].content, SlideshowContent::entry) << c.name;
            EXPECT_EQ(frames[2 + i].entryIndex, (int) i) << c.name;
        }
        EXPECT_EQ(frames[2 + c.entryTimes.size()].content, SlideshowContent::black) << c.name;
        if (c.endCardSeconds > 0)
            EXPECT_EQ(frames.back().content, SlideshowContent::endCard) << c.name;
    }
}

TEST(WebmFormat, DrawsThePictureBetweenMarginsBesideTheText)
{
    // A wide red picture shows where it was placed: scaled to the box's width, centred in height.
    juce::Image picture(juce::Image::ARGB, 400, 100, true);
    picture.clear(picture.getBounds(), juce::Colours::red);
    struct Case
    {
        const char* firstLine;
        int left;  // the picture spans [left, right)
        int right; // 77-pixel margins; the text column starts at 640 when there is a first line
    };
    const Case cases[] = { { "Title", 77, 563 }, { "", 77, 1843 } };
    for (const auto& c : cases)
    {
        juce::Image frame(juce::Image::ARGB, WebmFormat::frameWidth, WebmFormat::frameHeight, true);
        frame.clear(frame.getBounds(), juce::Colours::green);
        WebmFormat::drawEntry(frame, { c.firstLine, "", 0, picture });
        const int middle = WebmFormat::frameHeight / 2;
        auto isRed = [&](int x, int y) { return frame.getPixelAt(x, y) == juce::Colours::red; };
        EXPECT_TRUE(isRed(c.left + 1, middle)) << c.firstLine;
        EXPECT_TRUE(isRed(c.right - 2, middle)) << c.firstLine;
        EXPECT_FALSE(isRed(c.left - 2, middle)) << c.firstLine;
        EXPECT_FALSE(isRed(c.right + 1, middle)) << c.firstLine;
        // Kept in proportion: 4:1, so far less than the frame's height, around its middle.
        const int height = (c.right - c.left) / 4;
        EXPECT_TRUE(isRed(c.left + 10, middle - height / 2 + 2)) << c.firstLine;
        EXPECT_FALSE(isRed(c.left + 10, middle - height / 2 - 3)) << c.firstLine;
        // The rest of the frame is cleared to black, not left as it was.
        EXPECT_EQ(frame.getPixelAt(5, 5), juce::Colours::black) << c.firstLine;
    }
}

TEST(VideoEncoderQdVideo, AlignsTheSizeToEvenAndRefusesWhatItCannotWrite)
{
    const auto folder = media::test::freshFolder("encoder");
    VideoEncoderQdVideo never;
    EXPECT_FALSE(never.close());

    // The container (and so the codec) follows the name; every codec takes millisecond times.
    const struct
    {
        const char* name;
        int width, height;
        const char* codec;
    } cases[] = { { "odd.webm", 1279, 719, "vp8" },       { "even.webm", 1280, 720, "vp8" },
                  { "odd.mp4", 1279, 719, "h264" },       { "even.mp4", 1280, 720, "h264" },
                  { "odd.mpg", 1279, 719, "mpeg1video" }, { "even.mpg", 1280, 720, "mpeg1video" },
                  { "odd.m2v", 1279, 719, "mpeg2video" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VideoEncoderQdVideo encoder;
        const auto file = folder.getChildFile(c.name);
        ASSERT_TRUE(encoder.open(file.getFullPathName(), c.width, c.height));
        EXPECT_EQ(encoder.getCodedWidth(), 1280);
        EXPECT_EQ(encoder.getCodedHeight(), 720);
        std::vector<uint8_t> frame((size_t) (c.width * c.height * 4), 0x80);
        EXPECT_TRUE(encoder.encodeFrame(frame.data(), c.width, c.height, 0, 0));
        EXPECT_TRUE(encoder.encodeFrame(frame.data(), c.width, c.height, 40, 1));
        EXPECT_TRUE(encoder.encodeFrame(frame.data(), c.width, c.height, 41, 2));
        // The scaler is made for the first frame's size.
        EXPECT_FALSE(encoder.encodeFrame(frame.data(), 640, 360, 80, 3));
        EXPECT_TRUE(encoder.close());
        EXPECT_EQ(media::test::probe(file, "stream=codec_name,width,height", "v:0"),
                  juce::StringArray({ c.codec, "1280", "720" }));
    }

    std::vector<uint8_t> pixels(64 * 64 * 4, 0x80);
    // No container for the name; a container without a video codec; a folder that is not there.
    for (const char* name : { "x.unknown-extension", "x.wav", "missing/x.webm" })
    {
        VideoEncoderQdVideo refused;
        EXPECT_FALSE(refused.open(folder.getChildFile(name).getFullPathName(), 64, 64)) << name;
        EXPECT_FALSE(refused.encodeFrame(pixels.data(), 64, 64, 0, 0)) << name;
    }
}
} // namespace
} // namespace transcode

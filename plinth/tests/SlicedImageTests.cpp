/*
 * Checks how an image is enlarged by repeating one column and one row, and when the drawn result
 * is cached. The tests paint into a blank image and compare pixels with a source whose colours
 * encode their position. The same mapping is read through toSourceX and toSourceY, so painting and
 * coordinate lookup must agree. The caching test changes source pixels behind the object's back to
 * see whether a paint used them.
 */
#include "plinth/widgets/SlicedImage.h"

#include <gtest/gtest.h>

using plinth::SlicedImage;

namespace
{
// Every pixel tells where it came from: red = 10 x column, green = 20 x row.
juce::Image numberedImage(int width, int height)
{
    // The image must stay within 26 columns and 13 rows, or 10 * x or 20 * y no longer fits in
    // eight bits and two places could share a colour.
    juce::Image image(juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<juce::uint8>(10 * x), static_cast<juce::uint8>(20 * y), 100));
    return image;
}

juce::Image painted(SlicedImage& sliced, int width, int height)
{
    // Cleared to transparent, so an alpha of 0 later means that nothing was drawn there.
    juce::Image out(juce::Image::ARGB, width, height, true);
    juce::Graphics g(out);
    sliced.paint(g, {});
    return out;
}

class SlicedImageTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};
} // namespace

TEST_F(SlicedImageTest, RepeatsTheStretchColumnAndRowAndMovesWhatFollows)
{
    struct Case
    {
        int row, column, targetWidth, targetHeight;
    };
    // A row or column of -1 means no stretching in that direction. In the last case, column 19
    // fills the 5 extra columns and is then drawn once more as itself: 19 + 5 + 1 = 25.
    const Case cases[] = {
        { -1, 5, 30, 10 }, // columns 0-4, column 5 ten times, columns 5-19; the rows unscaled
        { 3, 5, 30, 14 },
        { 3, 5, 20, 10 }, // the image's own size: four pieces, each copied
        { 0, 19, 25, 12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.targetWidth) + "x" + juce::String(c.targetHeight));
        const auto source = numberedImage(20, 10);
        SlicedImage sliced;
        sliced.setImage(source, c.row, c.column, false);
        EXPECT_EQ(sliced.getWidth(), 20) << "the target size starts as the image's";
        sliced.setSize(c.targetWidth, c.targetHeight);
        EXPECT_EQ(sliced.getExtraWidth(), c.targetWidth - 20);
        const auto out = painted(sliced, c.targetWidth, c.targetHeight);
        // Mismatches are counted so that a wrong mapping gives one failure per case, not one per
        // pixel.
        int wrong = 0;
        for (int y = 0; y < c.targetHeight; ++y)
            for (int x = 0; x < c.targetWidth; ++x)
                wrong += out.getPixelAt(x, y) != source.getPixelAt(sliced.toSourceX(x), sliced.toSourceY(y)) ? 1 : 0;
        EXPECT_EQ(wrong, 0);
    }

    SlicedImage sliced;
    sliced.setImage(numberedImage(20, 10), -1, 5, false);
    sliced.setSize(30, 10);
    // Fixed numbers catch an error that painting and toSourceX might share. With 10 extra columns,
    // 5 to 14 map to column 5, and from 15 on the result is x - 10.
    const std::pair<int, int> toSource[] = { { 3, 3 }, { 5, 5 }, { 14, 5 }, { 15, 5 }, { 20, 10 }, { 29, 19 } };
    for (const auto& [x, expected] : toSource)
        EXPECT_EQ(sliced.toSourceX(x), expected) << x;
    EXPECT_EQ(sliced.toSourceY(7), 7) << "no stretch row";
}

TEST_F(SlicedImageTest, WithoutStretchPositionsScalesUpAndDrawsNothingSmaller)
{
    SlicedImage sliced;
    sliced.setImage(numberedImage(20, 10), -1, -1, false);
    sliced.setSize(40, 20);
    auto out = painted(sliced, 40, 20);
    EXPECT_EQ(out.getPixelAt(1, 1).getAlpha(), 255);
    EXPECT_EQ(out.getPixelAt(38, 18).getAlpha(), 255);
    // The last two source columns have red 180 and 190, so the limit of 170 leaves room for
    // smoothing while scaling.
    EXPECT_GT(out.getPixelAt(38, 18).getRed(), 170) << "the last column reaches the right edge";

    sliced.setSize(10, 5);
    out = painted(sliced, 10, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(out.getPixelAt(x, y).getAlpha(), 0);
}

TEST_F(SlicedImageTest, RendersAgainOnlyAfterAChange)
{
    auto source = numberedImage(20, 10);
    SlicedImage sliced;
    sliced.setImage(source, -1, 5, false); // shares the pixels
    sliced.setSize(30, 10);
    // This first paint fills the cache, so it has to come before the source pixel changes.
    EXPECT_EQ(painted(sliced, 30, 10).getPixelAt(0, 0), source.getPixelAt(0, 0));
    source.setPixelAt(0, 0, juce::Colours::yellow);
    EXPECT_NE(painted(sliced, 30, 10).getPixelAt(0, 0), juce::Colour(juce::Colours::yellow)) << "drawn from the cache";
    EXPECT_FALSE(sliced.setSize(30, 10)) << "the same size changes nothing";
    // A new size discards the cached rendering, and the next paint reads the shared source with
    // its yellow pixel.
    EXPECT_TRUE(sliced.setSize(31, 10));
    EXPECT_EQ(painted(sliced, 31, 10).getPixelAt(0, 0), juce::Colour(juce::Colours::yellow));

    sliced.setOverlayColour(juce::Colours::blue);
    EXPECT_EQ(painted(sliced, 31, 10).getPixelAt(0, 0), juce::Colour(juce::Colours::blue))
        << "an overlay renders again";

    SlicedImage copied;
    copied.setImage(source, -1, -1, true);
    source.setPixelAt(1, 0, juce::Colours::red);
    EXPECT_NE(painted(copied, 20, 10).getPixelAt(1, 0), juce::Colour(juce::Colours::red))
        << "a duplicate keeps its own pixels";

    // Cloning comes after pixel 1 turned red and before pixel 2 turns green, so the clone should
    // show the first change and not the second.
    const auto clone = sliced.clone();
    source.setPixelAt(2, 0, juce::Colours::green);
    const auto cloned = painted(*clone, 31, 10);
    EXPECT_EQ(cloned.getPixelAt(0, 0), juce::Colour(juce::Colours::blue)) << "the overlay comes along";
    EXPECT_EQ(clone->getWidth(), 31);
    EXPECT_EQ(clone->toSourceX(7), sliced.toSourceX(7));
    // The opaque overlay hides the image, so it is cleared on both before their pixels are
    // compared.
    sliced.setOverlayColour({});
    clone->setOverlayColour({});
    EXPECT_EQ(painted(*clone, 31, 10).getPixelAt(1, 0), juce::Colour(juce::Colours::red)) << "the image at cloning";
    EXPECT_NE(painted(*clone, 31, 10).getPixelAt(2, 0), juce::Colour(juce::Colours::green)) << "in pixels of its own";

    copied.setImage({}, 3, 3, false);
    EXPECT_EQ(copied.getWidth(), 0);
    EXPECT_EQ(copied.toSourceX(7), 7) << "without an image there are no stretch positions";
}

/*
 * Checks the frame widget and the free drawing functions by their results: pixels, child bounds,
 * rectangle lists and colours. The frame tests paint into an image in memory, so they need no
 * window, while the drawing tests call the functions directly on small images and values chosen to
 * hit size limits and rounding.
 */
#include "plinth/widgets/Drawing.h"
#include "plinth/widgets/Frame.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Whether the frame's top line runs through the gap it leaves before a title.
bool topLineIsWhole(plinth::Frame& frame)
{
    juce::Image image(juce::Image::ARGB, frame.getWidth(), frame.getHeight(), true);
    juce::Graphics g(image);
    // Painting the component straight into the image works without a desktop window.
    frame.paintEntireComponent(g, false);
    const int lineY = juce::roundToInt(frame.getInsets().getTop() / 2.0);
    const int gap = (frame.getInsets().getLeft() + frame.getInsets().getRight()) / 2;
    // With insets of 20 left and right and 15 at the top, the gap is 20, the line is sampled at
    // row 8 and the column is 10 + 20 + 10 = 40. That column is inside even the 60 pixel wide
    // frame of the test below.
    const int inTheGap = juce::roundToInt(frame.getInsets().getLeft() / 2.0) + gap + gap / 2;
    return image.getPixelAt(inTheGap, lineY).getAlpha() > 0;
}
} // namespace

TEST(Frame, DrawsTheTitleOnlyWhereItFits)
{
    juce::ScopedJuceInitialiser_GUI gui;
    struct Case
    {
        const char* title;
        int width;
        // True where the line must be unbroken because no title is drawn, be it too wide or empty.
        bool whole;
    };
    const Case cases[] = {
        { "Associations", 540, false },
        { "Associations", 60, true }, // too wide for the frame: an unbroken line and no title
        { "", 540, true },
    };
    for (const auto& c : cases)
    {
        plinth::Frame frame(nullptr, c.title, plinth::Frame::defaultInsets);
        frame.setSize(c.width, 100);
        EXPECT_EQ(topLineIsWhole(frame), c.whole) << c.title << " in " << c.width;
    }
}

TEST(Frame, PlacesAndReplacesItsContent)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto* content = new juce::Component();
    plinth::Frame frame(content, "Active Transitions", plinth::Frame::defaultInsets);
    frame.setSize(540, 380);
    // The insets come off each side: 540 - 2 * 20 = 500 wide and 380 - 2 * 15 = 350 high.
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(20, 15, 500, 350));
    EXPECT_TRUE(content->isVisible());

    // The content is moved by hand first, so that any new layout would show as a change of these
    // bounds.
    content->setBounds(1, 2, 3, 4);
    frame.setInsets(plinth::Frame::defaultInsets);
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(1, 2, 3, 4)) << "the same insets move nothing";
    frame.setInsets({ 5, 5, 5, 5 });
    EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(5, 5, 530, 370));

    frame.setContent(nullptr);
    EXPECT_EQ(frame.getNumChildComponents(), 0);
    // The frame gives up the old content without deleting it, so the test has to take ownership
    // here or the component would leak.
    std::unique_ptr<juce::Component> removed(content); // removed, not deleted
    EXPECT_EQ(removed->getParentComponent(), nullptr);
}

TEST(Drawing, ImageFunctionsStayInsideEveryImage)
{
    // Each image smaller than the others in turn: nothing outside any image is read or written.
    const juce::Image big(juce::Image::ARGB, 64, 48, true);
    const juce::Image small(juce::Image::ARGB, 16, 8, true);
    // The pixel at (3, 3) lies inside even the smallest image used below, 8 by 8, so one marker
    // serves all the checks. The BitmapData is a temporary, so its write is finished at the end of
    // this statement.
    juce::Image::BitmapData(big, juce::Image::BitmapData::writeOnly).setPixelColour(3, 3, juce::Colours::red);

    juce::Image smallDestination(juce::Image::ARGB, 16, 8, true);
    plinth::compositeImageOver(smallDestination, big);
    EXPECT_EQ(smallDestination.getPixelAt(3, 3), juce::Colours::red);
    juce::Image bigDestination(juce::Image::ARGB, 64, 48, true);
    plinth::compositeImageOver(bigDestination, small);

    juce::Image rgbDestination(juce::Image::RGB, 10, 10, true);
    // Source, mask and destination all differ in size here: 64 by 48, 16 by 8 and 10 by 10. The
    // mask has fewer rows than the destination.
    plinth::cutOutMask(big, small, rgbDestination);
    EXPECT_EQ(rgbDestination.getPixelAt(3, 3), juce::Colours::red) << "a transparent mask cuts nothing";
    plinth::cutOutMask(small, big, bigDestination);
    plinth::cutOutMask(big, big, smallDestination);

    juce::Image rotated(juce::Image::ARGB, 8, 8, true);
    plinth::rotateImage(rotated, big, juce::MathConstants<float>::halfPi, 3.0f, 3.0f);
    EXPECT_EQ(rotated.getPixelAt(3, 3), juce::Colours::red) << "the pivot stays";
    // The pivot (40, 30) itself lies outside the 16 by 8 source.
    plinth::rotateImage(bigDestination, small, 0.5f, 40.0f, 30.0f);
    EXPECT_EQ(bigDestination.getPixelAt(60, 40).getAlpha(), 0) << "outside the source: transparent";
}

TEST(Drawing, ConsolidateRectangles)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        const char* name;
        juce::Array<R> in;
        juce::Array<R> out;
    };
    // In the overlapping case the rows 0 to 12 and 8 to 18 share their columns, so the union is 18
    // high and not 12 + 10 = 22.
    const Case cases[] = {
        { "stacked", { R(0, 0, 10, 10), R(0, 10, 10, 10) }, { R(0, 0, 10, 20) } },
        { "side by side", { R(0, 0, 10, 10), R(10, 0, 5, 10) }, { R(0, 0, 15, 10) } },
        { "overlapping columns", { R(0, 0, 10, 12), R(0, 8, 10, 10) }, { R(0, 0, 10, 18) } },
        // A tall rectangle beside a short one is cut at the short one's edge; the pieces beside it merge.
        { "cut at an edge", { R(0, 0, 10, 5), R(10, 0, 10, 20) }, { R(0, 0, 20, 5), R(10, 5, 10, 15) } },
        { "apart", { R(0, 0, 4, 4), R(20, 20, 4, 4) }, { R(0, 0, 4, 4), R(20, 20, 4, 4) } },
    };
    for (const auto& c : cases)
    {
        // The function works in place, so each run needs its own copy of the constant input. The
        // comparison below also depends on the order of the resulting rectangles.
        juce::Array<R> rectangles = c.in;
        plinth::consolidateRectangles(rectangles);
        EXPECT_EQ(rectangles, c.out) << c.name;
    }
}

TEST(Drawing, Colours)
{
    const juce::Colour base(0xff804020);
    // The last argument runs from full darkening at 0 to full brightening at 1, and 0.5 leaves the
    // colour as it is.
    EXPECT_EQ(plinth::shadeColour(base, 0.5f, 0.3f, 0.0f), base.darker(0.5f));
    EXPECT_EQ(plinth::shadeColour(base, 0.5f, 0.3f, 1.0f), base.brighter(0.3f));
    EXPECT_EQ(plinth::shadeColour(base, 0.5f, 0.3f, 0.5f), base);
    // Each channel is averaged by itself, so the fully transparent colour counts as much as the
    // opaque one. Halves round to the even number: 127.5 gives 128, 1.5 gives 2 and 2.5 gives 2.
    const auto mean = plinth::averageColours(juce::Colour(0xff000000), juce::Colour(0x00ff0305));
    EXPECT_EQ(mean.getRed(), 128);
    EXPECT_EQ(mean.getGreen(), 2);
    EXPECT_EQ(mean.getBlue(), 2);
    EXPECT_NEAR(mean.getFloatAlpha(), 0.5f, 0.01f);
}

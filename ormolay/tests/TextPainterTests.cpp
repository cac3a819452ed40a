/*
 * Checks how a text painter transforms, measures, scrolls and colours its text, partly by reading
 * its state and partly by painting into an image and looking for ink. The usual path is a style
 * from textStyle, then size, then text, then paintText, whose image inkRows and hasInk examine.
 * Ticker positions are checked with times passed in, so no test waits for the clock.
 */
#include "ormolay/style/TextPainter.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
using TextPainterTest = test::ConsoleFixture;

LayoutComponentStyle textStyle(std::initializer_list<std::pair<const char*, const char*>> properties)
{
    LayoutComponentStyle style;
    // Opaque black comes first, so a listed color can replace it; the alpha checks need solid ink,
    // and the state test expects this colour when no state is set.
    style.setProperty("color", "ff000000");
    for (const auto& [name, value] : properties)
        EXPECT_TRUE(style.setProperty(name, value)) << name;
    return style;
}

juce::Image paintText(TextPainter& painter, int width, int height, bool drawIcon = false)
{
    juce::Image canvas(juce::Image::ARGB, width, height, true);
    juce::Graphics g(canvas);
    painter.paint(g, true, drawIcon);
    return canvas;
}

/** The rows holding any ink (first, last), or (-1, -1). */
std::pair<int, int> inkRows(const juce::Image& image)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 64)
            {
                // The first inked row is kept while last moves down, so blank rows between them do
                // not matter. Alpha up to 64 is passed over, which leaves out faint smoothed
                // edges.
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return { first, last };
}

bool hasInk(const juce::Image& image) { return inkRows(image).first >= 0; }
} // namespace

TEST_F(TextPainterTest, TransformsChangeOnlyTheDisplayedText)
{
    const struct
    {
        const char* transform;
        const char* shown;
    } cases[] = {
        { "0", "hello big world" }, { "1", "Hello Big World" }, { "2", "HELLO BIG WORLD" }, { "3", "hello big world" }
    };
    for (const auto& c : cases)
    {
        TextPainter painter;
        painter.applyStyle(textStyle({ { "text-transform", c.transform } }));
        painter.setText("hello big world", false);
        EXPECT_EQ(painter.getDisplayedText(painter.getText()), c.shown) << c.transform;
        EXPECT_EQ(painter.getText(), "hello big world");
    }
    // The shared text is already lower case, so transform 3 would pass above without doing
    // anything; mixed case shows that it works.
    TextPainter lower;
    lower.applyStyle(textStyle({ { "text-transform", "3" } }));
    EXPECT_EQ(lower.getDisplayedText("HeLLo"), "hello");
}

TEST_F(TextPainterTest, ARelativeFontHeightDrawsAtItsShareOfTheHeightButMeasuresAtItsNumber)
{
    TextPainter painter;
    painter.applyStyle(textStyle({ { "font-height", "50%" }, { "text-align", "center center" } }));
    painter.setSize(300, 40);
    painter.setText("HHHH", false);
    // Drawing takes 50% of the height, 0.5 * 40 = 20, whereas the width below is measured with a
    // 50 px font, plus 1.
    EXPECT_FLOAT_EQ(painter.getFontHeight(), 20.0f);
    EXPECT_EQ(painter.getTextWidth(), juce::Font(50.0f).getStringWidth("HHHH") + 1);

    const auto rows = inkRows(paintText(painter, 300, 40));
    const int capitals = rows.second - rows.first + 1;
    // Capitals of a 20 px font are about 14 px high; at 40 px they would be about 28.
    EXPECT_GE(capitals, 10);
    // The range of 10 to 18 rows leaves room for font differences but rejects the 28 or so of a 40
    // px font and the 35 or so of a 50 px one.
    EXPECT_LE(capitals, 18);

    TextPainter unmeasured;
    unmeasured.applyStyle(textStyle({}));
    unmeasured.setText("HHHH", false);
    EXPECT_EQ(unmeasured.getTextWidth(), -1);
}

TEST_F(TextPainterTest, AnUnresolvedPlaceholderPaintsNothingUntilItsArgumentArrives)
{
    TextPainter painter;
    painter.applyStyle(textStyle({ { "font-height", "16" }, { "text-align", "left center" } }));
    painter.setSize(200, 30);
    painter.setText("{{title}}", false);
    EXPECT_FALSE(painter.isResolved());
    EXPECT_TRUE(painter.hasTemplateArguments());
    EXPECT_FALSE(hasInk(paintText(painter, 200, 30)));

    juce::StringPairArray arguments;
    arguments.set("title", "Hello");
    EXPECT_TRUE(painter.setTemplateArguments(arguments));
    EXPECT_EQ(painter.getText(), "Hello");
    EXPECT_TRUE(painter.isResolved());
    EXPECT_TRUE(hasInk(paintText(painter, 200, 30)));
    // The same arguments again leave the text as it is, so the call reports no change.
    EXPECT_FALSE(painter.setTemplateArguments(arguments));
}

TEST_F(TextPainterTest, TheTickerWaitsThenMoves40PointsPerSecondAndWrapsRound)
{
    TextPainter painter;
    painter.applyStyle(
        textStyle({ { "font-height", "20" }, { "text-elipsis", "2" }, { "text-align", "left center" } }));
    painter.setSize(100, 30);
    painter.setText("a ticker text far too long for its box", false);
    (void) paintText(painter, 100, 30); // draws the ticker image once
    ASSERT_TRUE(painter.isTickerNeeded());
    EXPECT_TRUE(painter.isTickerRunning());

    const double imageWidth = painter.getTickerImageWidth();
    EXPECT_EQ(imageWidth, painter.getTextWidth() + 20); // display scale 1, no scroll gap
    // The speed is a share of the image width per second: for an image 400 wide, 40 / 400 = 0.1,
    // one round in 10 s.
    EXPECT_NEAR(painter.getTickerSpeed(), 40.0 / imageWidth, 1e-9);

    const double start = painter.getTickerStart();
    const double period = 1000.0 * imageWidth / 40.0;
    // The offset is 0 until the start, then grows by 40 per second, so 2.5 s gives 100; half a
    // second into the second round it is back at 0.5 * 40 = 20.
    const struct
    {
        double at;
        int offset;
    } times[] = { { start - 1000.0, 0 },
                  { start, 0 },
                  { start + 1000.0, 40 },
                  { start + 2500.0, 100 },
                  { start + period + 500.0, 20 } };
    for (const auto& time : times)
    {
        painter.updateTickerOffset(time.at);
        EXPECT_EQ(painter.getTickerOffset(), time.offset) << time.at - start;
    }
    // Near the end of a cycle the start of the text shows again on the right.
    painter.updateTickerOffset(start + period - 1000.0);
    // One second before the round ends, 40 points of the image are left, so its next copy begins
    // at x = 40. Ink from x = 60 on can therefore come only from that copy.
    const auto canvas = paintText(painter, 100, 30);
    bool inkOnTheRight = false;
    for (int y = 0; y < 30 && !inkOnTheRight; ++y)
        for (int x = 60; x < 100 && !inkOnTheRight; ++x)
            inkOnTheRight = canvas.getPixelAt(x, y).getAlpha() > 64;
    EXPECT_TRUE(inkOnTheRight);

    // A text that fits stays still: the image's 20-point margin is not part of the text.
    TextPainter fits;
    fits.applyStyle(textStyle({ { "font-height", "20" }, { "text-elipsis", "2" }, { "text-align", "left center" } }));
    fits.setSize(400, 30);
    fits.setText("short", false);
    (void) paintText(fits, 400, 30);
    EXPECT_FALSE(fits.isTickerNeeded());
    EXPECT_FALSE(fits.isTickerRunning());
}

TEST_F(TextPainterTest, TheIconIsDrawnExceptWithLeftTopAlignment)
{
    juce::Image icon(juce::Image::ARGB, 8, 8, true);
    icon.clear(icon.getBounds(), juce::Colour(0xffff0000));
    for (const auto& [align, drawn] : { std::pair<const char*, bool>("left top", false), { "left center", true } })
    {
        TextPainter painter;
        // The padding moves the label past the 30 columns searched below, and the label is black
        // anyway, so a pure red pixel there must be the icon's.
        painter.applyStyle(textStyle({ { "font-height", "12" }, { "text-align", align }, { "padding-left", "30" } }));
        painter.setSize(200, 20);
        painter.setIcon(icon);
        painter.setText("label", false);
        const auto canvas = paintText(painter, 200, 20, true);
        bool red = false;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                red = red || canvas.getPixelAt(x, y).getARGB() == 0xffff0000;
        EXPECT_EQ(red, drawn) << align;
    }
}

TEST_F(TextPainterTest, TheColourFollowsTheState)
{
    TextPainter painter;
    painter.applyStyle(textStyle({ { "color-over", "ff000002" },
                                   { "color-active", "ff000003" },
                                   { "color-disabled", "ff000004" },
                                   { "color-active-disabled", "ff000005" } }));
    // Active wins over mouse-over, disabled wins over mouse-over too, and active with disabled has
    // a colour of its own.
    const struct
    {
        bool over, active, disabled;
        juce::uint32 colour;
    } cases[] = { { false, false, false, 0xff000000 },
                  { true, false, false, 0xff000002 },
                  { true, true, false, 0xff000003 },
                  { true, false, true, 0xff000004 },
                  { false, true, true, 0xff000005 } };
    // One painter goes through all the cases, so both setters run each time to replace the state
    // of the case before.
    for (const auto& c : cases)
    {
        painter.setMouseOverAndActive(c.over, c.active);
        painter.setDisabled(c.disabled);
        EXPECT_EQ(painter.getStateColour().getARGB(), c.colour) << c.over << c.active << c.disabled;
    }
}
} // namespace ormolay

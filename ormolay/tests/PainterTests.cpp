/*
 * Checks how slice maps, backgrounds, borders, buttons and shared drawables behave, mostly by
 * painting into clear in-memory images and reading single pixels back. A fixture writes PNG and
 * SVG files into a temporary skin folder, and a source object opened on first use resolves the
 * names that styles give for them. The usual path is pictures to disk, style text into a painter,
 * then size and state, then a paint whose Graphics object is gone before the canvas is read. Where
 * a test repaints, each pass starts on a new canvas, so a change the painter makes to its own
 * stored colours or pictures shows as a different result. Expected colours are compared within a
 * small tolerance because ARGB images hold premultiplied channels.
 */
#include "ormolay/layout/SkinSource.h"
#include "ormolay/style/BackgroundPainter.h"
#include "ormolay/style/BorderPainter.h"
#include "ormolay/style/ImageSliceMap.h"
#include "ormolay/style/SharedDrawables.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace ormolay
{
namespace
{
/** A picture whose pixel at (x, y) has the colour the function gives. */
juce::Image pictureOf(int width, int height, const std::function<juce::Colour(int, int)>& colourAt)
{
    // The image starts cleared. ARGB pixels are stored premultiplied, so a colour with alpha 0
    // comes back with no red, green or blue.
    juce::Image image(juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, colourAt(x, y));
    return image;
}

// The canvas begins fully transparent, so a pixel that still has alpha 0 after a paint was not
// drawn on. Many tests rely on this to prove that nothing was painted outside an area.
juce::Image blankCanvas(int width, int height) { return juce::Image(juce::Image::ARGB, width, height, true); }

/** ARGB text of a painted pixel, premultiplication undone (alpha rounding leaves colour within 1). */
juce::Colour pixel(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y); }

::testing::AssertionResult near(juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    // The channels are promoted to int, so a difference may be negative. Alpha must stay first: a
    // faint expected colour compares the first entry alone.
    const int differences[4] = { actual.getAlpha() - expected.getAlpha(), actual.getRed() - expected.getRed(),
                                 actual.getGreen() - expected.getGreen(), actual.getBlue() - expected.getBlue() };
    // A nearly transparent pixel's colour channels carry no information.
    const int channels = expected.getAlpha() < 16 ? 1 : 4;
    // With expected alpha 0 and tolerance 2, an actual alpha of 2 passes and 3 fails, whatever the
    // other channels hold. From expected alpha 16 upwards each of the four channels has to be
    // within the tolerance.
    for (int index = 0; index < channels; ++index)
        if (std::abs(differences[index]) > tolerance)
            return ::testing::AssertionFailure() << actual.toDisplayString(true).toStdString() << " is not "
                                                 << expected.toDisplayString(true).toStdString();
    return ::testing::AssertionSuccess();
}

// Sets the properties in list order and reports a refused one by name. EXPECT is needed here, as a
// fatal ASSERT can't be used in a function that returns a value; the test goes on with the style
// as far as it was filled.
LayoutComponentStyle styleWith(std::initializer_list<std::pair<const char*, const char*>> properties)
{
    LayoutComponentStyle style;
    for (const auto& [name, value] : properties)
        EXPECT_TRUE(style.setProperty(name, value)) << name;
    return style;
}

// The text is parsed by the array's assignment from a string. Slice maps are written with the four
// vertical cuts first and then the four horizontal ones, which may be left out.
LayoutIntArray intArray(const char* text)
{
    LayoutIntArray array;
    array = juce::String(text);
    return array;
}

/** A one-skin folder package holding PNG pictures and SVG drawings. */
class PainterFixture : public test::ConsoleFixture
{
protected:
    // Both XML files are on disk before any test body runs, and so before source() opens the
    // folder.
    PainterFixture()
    {
        package.write("manifest.xml", "<skin default=\"true\"><name>Painters</name></skin>");
        package.write("application.xml", "<application/>");
    }

    // May be called again with the same name. A failed ASSERT leaves this helper but not the
    // calling test, which then goes on without the picture.
    void writePicture(const juce::String& name, const juce::Image& image)
    {
        auto file = package.getChildFile(name);
        // FileOutputStream opens an existing file at its end, so without this a second picture of
        // the same name would be appended behind the old PNG data.
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }

    // Opens the package on the first call and returns the same object afterwards. The fixture owns
    // it, so the reference is good until the test ends.
    SkinSourceFile& source()
    {
        if (skinSource == nullptr)
            skinSource = std::make_unique<SkinSourceFile>(package.get().getFullPathName(), 0);
        return *skinSource;
    }

    // Declared before skinSource because members are destroyed in reverse order: the source goes
    // first, while its folder still exists.
    test::TemporaryFolder package;
    std::unique_ptr<SkinSourceFile> skinSource;
};

using ImageSliceMapTest = PainterFixture;
using BackgroundPainterTest = PainterFixture;
using BorderPainterTest = PainterFixture;
using ButtonPainterTest = PainterFixture;
using SharedDrawablesTest = PainterFixture;

// One opaque colour for each of the five slices along an axis. They differ strongly, so a pixel
// taken from the wrong slice can't pass within the tolerance.
const juce::Colour bandColours[5] = { juce::Colour(0xffff0000), juce::Colour(0xff00ff00), juce::Colour(0xff0000ff),
                                      juce::Colour(0xffffff00), juce::Colour(0xff00ffff) };
} // namespace

TEST_F(ImageSliceMapTest, CellsStretchTheMiddleColumnsAndCentreColumnTwo)
{
    // Columns coloured by the source cell they fall in: the destination shows where each went.
    const auto picture = pictureOf(400, 400, [](int x, int) { return bandColours[juce::jmin(4, x / 80)]; });
    ImageSliceMap map;
    // The cuts come with the size of the source picture, which closes the last column and row:
    // cell (4, 4) runs from the cut at 320 to the edge at 400.
    map.set(intArray("80 160 240 320 80 160 240 320"), 400, 400);
    // Arguments are column, then row. Column 1 lies between the cuts 80 and 160, and row 0 between
    // the picture's top and the cut at 80.
    EXPECT_EQ(map.getCell(1, 0), juce::Rectangle<int>(80, 0, 80, 80));
    EXPECT_EQ(map.getCell(4, 4), juce::Rectangle<int>(320, 320, 80, 80));

    auto canvas = blankCanvas(600, 400);
    {
        juce::Graphics g(canvas);
        map.drawImage(g, picture, { 0, 0, 600, 400 });
    }
    // Fixed columns 80 wide, columns 1 and 3 stretched to 180, column 2 from x 260.
    const struct
    {
        // Destination pixels, both ends included. Columns 0, 2 and 4 keep 3 x 80 = 240 of the 600,
        // and the remaining 360 is halved between columns 1 and 3. So column 1 ends at 80 + 180 =
        // 260, where column 2 starts.
        int first, last, band;
    } expected[] = { { 0, 79, 0 }, { 80, 259, 1 }, { 260, 339, 2 }, { 340, 519, 3 }, { 520, 599, 4 } };
    // Testing the first and last pixel of each column catches a boundary that is off by one or
    // blurred. The rows include 79 and 80, either side of the first horizontal cut, to catch a gap
    // between cells; the colour itself doesn't depend on y.
    for (const auto& column : expected)
        for (int y : { 0, 79, 80, 200, 399 })
        {
            EXPECT_TRUE(near(pixel(canvas, column.first, y), bandColours[column.band])) << column.first << "," << y;
            EXPECT_TRUE(near(pixel(canvas, column.last, y), bandColours[column.band])) << column.last << "," << y;
        }
}

TEST_F(ImageSliceMapTest, FourValuesLeaveTheWholeHeightToRowFour)
{
    // Bands fill the upper half and white the lower half, so a vertical displacement shows as well
    // as a horizontal one.
    const auto picture = pictureOf(
        400, 400, [](int x, int y) { return y < 200 ? bandColours[juce::jmin(4, x / 80)] : juce::Colours::white; });
    ImageSliceMap map;
    map.set(intArray("80 160 240 320"), 400, 400);
    // The missing horizontal cuts count as 0, so rows 0 to 3 are empty and row 4 runs from 0 to
    // 400.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(map.getCell(0, row).getHeight(), 0) << row;
    EXPECT_EQ(map.getCell(0, 4), juce::Rectangle<int>(0, 0, 80, 400));

    auto canvas = blankCanvas(600, 400);
    {
        juce::Graphics g(canvas);
        map.drawImage(g, picture, { 0, 0, 600, 400 });
    }
    // The columns fall as in an eight-value map: x 300 is in the centred column 2 (260 to 339) and
    // x 100 in the stretched column 1 (80 to 259). White at y 390 shows that the picture's lower
    // half is still at the bottom.
    EXPECT_TRUE(near(pixel(canvas, 300, 10), bandColours[2]));
    EXPECT_TRUE(near(pixel(canvas, 100, 10), bandColours[1]));
    EXPECT_TRUE(near(pixel(canvas, 300, 390), juce::Colours::white));
}

TEST_F(ImageSliceMapTest, ANarrowDestinationOverlapsTheFixedColumnsAndStaysInsideTheClip)
{
    const auto picture = pictureOf(400, 400, [](int x, int) { return bandColours[juce::jmin(4, x / 80)]; });
    ImageSliceMap map;
    map.set(intArray("80 160 240 320 80 160 240 320"), 400, 400);
    // The canvas is 100 pixels wider than the destination, so that drawing past the right edge
    // would leave a trace at x 250.
    auto canvas = blankCanvas(300, 400);
    {
        juce::Graphics g(canvas);
        g.reduceClipRegion(0, 0, 200, 400);
        map.drawImage(g, picture, { 0, 0, 200, 400 });
    }
    // 200 < 240: the stretch columns are skipped and column 4 sits on the right edge.
    EXPECT_TRUE(near(pixel(canvas, 10, 10), bandColours[0]));
    // Column 4 keeps its 80 pixels and covers x 120 to 199, on top of whatever fixed column 2 put
    // there.
    EXPECT_TRUE(near(pixel(canvas, 190, 10), bandColours[4]));
    EXPECT_EQ(pixel(canvas, 250, 10).getAlpha(), 0);

    // A drawable's fixed cells shrink to fit inside the destination.
    const auto layout = map.layOut({ 0.0f, 0.0f, 120.0f, 400.0f }, true);
    // The fixed columns need 240, twice the 120 on offer, so at full size they would pass the
    // right edge. The small allowance is for float rounding.
    for (const auto& cell : layout)
        EXPECT_LE(cell.getRight(), 120.0f + 0.001f);
}

TEST_F(BackgroundPainterTest, ColourFillsFollowTheStateAndTheOpacityWithoutFading)
{
    // One style with a state and the colour it should give at two opposite corners. An expected
    // value of 0 is a marker: the loop works that colour out itself.
    struct Case
    {
        const char* name;
        // An initializer_list doesn't own its elements. Their array lives as long as the local
        // table that is brace-initialised with them; a Case that outlived the table would be left
        // pointing at dead storage.
        std::initializer_list<std::pair<const char*, const char*>> properties;
        bool active, over;
        float opacity;
        juce::uint32 expected;
    };
    const Case cases[] = {
        { "plain", { { "background-color", "ff204080" } }, false, false, 1.0f, 0xff204080 },
        { "half opacity", { { "background-color", "ff204080" } }, false, false, 0.5f, 0x80204080 },
        { "active with over colour only, mouse over",
          { { "background-color", "ffff0000" }, { "background-color-over", "ff00ff00" } },
          true,
          true,
          1.0f,
          0xff00ff00 },
        { "active colour",
          { { "background-color", "ffff0000" }, { "background-color-active", "ff0000ff" } },
          true,
          false,
          1.0f,
          0xff0000ff },
        { "overlay over fill, not faded",
          { { "background-color", "ffff0000" }, { "background-overlay-color", "800000ff" } },
          false,
          false,
          0.5f,
          0 },
    };
    for (const auto& c : cases)
    {
        BackgroundPainter painter;
        painter.applyStyle(styleWith(c.properties), &source());
        painter.setSize(40, 30);
        painter.setActive(c.active);
        painter.setMouseOver(c.over);
        painter.setOpacity(c.opacity);
        // The result has to be the same each time. An opacity of 0.5 multiplied into the stored
        // colour would give alpha 128, then 64, then 32.
        for (int repaint = 0; repaint < 3; ++repaint)
        {
            auto canvas = blankCanvas(40, 30);
            {
                juce::Graphics g(canvas);
                painter.paint(g);
            }
            // In the marker case the opacity of 0.5 applies to the fill but not to the overlay,
            // which gives an alpha of 0.5 + 0.5 x 0.5 = 0.75, about 191. An overlay faded as well
            // would give 0.625, about 159, well outside the tolerance.
            auto expected = juce::Colour(c.expected);
            if (c.expected == 0) // red at half alpha, then half-transparent blue over it
                expected = juce::Colour(0x80ff0000).overlaidWith(juce::Colour(0x800000ff));
            // The tolerance is wider than the default because at alpha 128 one step of rounding in
            // a premultiplied channel becomes about two steps once the premultiplication is
            // undone.
            EXPECT_TRUE(near(pixel(canvas, 0, 0), expected, 4)) << c.name;
            EXPECT_TRUE(near(pixel(canvas, 39, 29), expected, 4)) << c.name;
        }
    }
}

TEST_F(BackgroundPainterTest, AVerticalGradientRunsFromTopToBottom)
{
    BackgroundPainter painter;
    painter.applyStyle(styleWith({ { "background-color", "ff000000" }, { "background-color-gradient", "ffffffff" } }),
                       &source());
    // With 101 rows, row 50 is the exact middle between rows 0 and 100, so black to white should
    // pass about 128 there.
    painter.setSize(10, 101);
    auto canvas = blankCanvas(10, 101);
    {
        juce::Graphics g(canvas);
        painter.paint(g);
    }
    EXPECT_LT(pixel(canvas, 5, 0).getRed(), 8);
    EXPECT_NEAR(pixel(canvas, 5, 50).getRed(), 128, 6);
    EXPECT_GT(pixel(canvas, 5, 100).getRed(), 247);
    // Equal colours at both ends of a row rule out any sideways slant in the gradient.
    EXPECT_EQ(pixel(canvas, 0, 50), pixel(canvas, 9, 50));
}

// A component made active before its style brings a gradient without active colours (a pad's
// button that plays, then takes its playing class) fills with that gradient, as one styled first.
TEST_F(BackgroundPainterTest, AGradientWithoutActiveColoursFillsAnActiveComponentWhicheverCameFirst)
{
    const auto gradientStyle = styleWith({ { "background-color", "ff00fc92" },
                                           { "background-color-gradient", "ff00ff68" },
                                           { "background-color-gradient-is-radial", "true" } });
    // In the first pass the painter is active before and after the style arrives, in the second
    // only after it. Both must end with the same fill.
    for (const bool activeFirst : { true, false })
    {
        BackgroundPainter painter;
        painter.setSize(40, 20);
        if (activeFirst)
            painter.setActive(true);
        painter.applyStyle(gradientStyle, &source());
        painter.setActive(true);
        auto canvas = blankCanvas(40, 20);
        {
            juce::Graphics g(canvas);
            painter.paint(g);
        }
        // The two gradient colours have green values of 0xfc and 0xff, so any mix of them exceeds
        // 240 and the test doesn't depend on where in the gradient this pixel falls. Alpha 255
        // shows that the fill was not skipped.
        const auto middle = pixel(canvas, 20, 10);
        EXPECT_EQ(middle.getAlpha(), 255) << activeFirst;
        EXPECT_GT(middle.getGreen(), 240) << activeFirst;
    }
}

TEST_F(BackgroundPainterTest, PicturesArePlacedByRepeatAlignAndStretch)
{
    // A single solid colour, so the cases below test which area is covered and not whether the
    // picture was tiled or scaled to cover it.
    writePicture("small.png", pictureOf(10, 20, [](int, int) { return juce::Colour(0xffff0000); }));
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> properties;
        juce::Rectangle<int> covered; // in a 100 x 50 area
    };
    // The area is 100 x 50 and the picture 10 x 20. A repeat along one axis keeps the picture's
    // size on the other, hence 20 rows or 10 columns. Centred at its own size it starts at ((100 -
    // 10) / 2, (50 - 20) / 2) = (45, 15).
    const Case cases[] = {
        { "repeat-x covers the top rows only",
          { { "background-image", "small.png" }, { "background-repeat", "repeat-x" } },
          { 0, 0, 100, 20 } },
        { "repeat-y covers the left columns only",
          { { "background-image", "small.png" }, { "background-repeat", "repeat-y" } },
          { 0, 0, 10, 50 } },
        { "repeat stretches over the whole area",
          { { "background-image", "small.png" }, { "background-repeat", "repeat" } },
          { 0, 0, 100, 50 } },
        { "center keeps the size",
          { { "background-image", "small.png" }, { "background-align", "center" } },
          { 45, 15, 10, 20 } },
        { "stretch false with center stretches to fit",
          { { "background-image", "small.png" },
            { "background-align", "center" },
            { "background-stretch-image", "false" } },
          { 0, 0, 100, 50 } },
    };
    for (const auto& c : cases)
    {
        BackgroundPainter painter;
        painter.applyStyle(styleWith(c.properties), &source());
        painter.setSize(100, 50);
        auto canvas = blankCanvas(100, 50);
        {
            juce::Graphics g(canvas);
            painter.paint(g);
        }
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
            {
                // Inside the rectangle the colour may be off by 3, but outside it the alpha must
                // be exactly 0, so a picture that spills over by one pixel fails.
                const bool inside = c.covered.contains(x, y);
                const auto colour = pixel(canvas, x, y);
                // Resampling may soften the outermost edge of a stretched picture by a step or two.
                if (inside ? !near(colour, juce::Colour(0xffff0000), 3) : colour.getAlpha() != 0)
                {
                    ADD_FAILURE() << c.name << ": pixel " << x << "," << y << " is "
                                  << colour.toDisplayString(true).toStdString();
                    // Ends the outer loop too, so a misplaced picture reports its first wrong
                    // pixel instead of up to 5000.
                    y = 50;
                    break;
                }
            }
    }
}

TEST_F(BackgroundPainterTest, OpacityAndTheDisabledStateDrawThePictureAtTheirAlphaOnce)
{
    writePicture("red.png", pictureOf(8, 8, [](int, int) { return juce::Colour(0xffff0000); }));
    struct Case
    {
        bool enabled;
        float opacity;
        // The two factors multiply: disabled at full opacity gives 255 x 0.5, and disabled at
        // opacity 0.5 gives 255 x 0.25, about 64. The comparison allows 2 for rounding.
        int alpha;
    };
    // A disabled painter halves the opacity; the picture is not faded a second time.
    for (const auto& c :
         { Case { false, 1.0f, 128 }, Case { true, 0.5f, 128 }, Case { false, 0.5f, 64 }, Case { true, 1.0f, 255 } })
    {
        BackgroundPainter painter;
        painter.applyStyle(styleWith({ { "background-image", "red.png" }, { "background-repeat", "repeat" } }),
                           &source());
        painter.setSize(8, 8);
        painter.setEnabled(c.enabled);
        painter.setOpacity(c.opacity);
        // The second paint would come out fainter if the first had written its alpha into the held
        // picture.
        for (int repaint = 0; repaint < 2; ++repaint)
        {
            auto canvas = blankCanvas(8, 8);
            {
                juce::Graphics g(canvas);
                painter.paint(g);
            }
            EXPECT_NEAR(pixel(canvas, 4, 4).getAlpha(), c.alpha, 2) << c.enabled << " " << c.opacity;
        }
        EXPECT_EQ(painter.getCurrentImage().getPixelAt(0, 0).getAlpha(), 255); // the held picture unchanged
    }
}

TEST_F(BackgroundPainterTest, PicturesLoadByStateAndOverPicturesNeedAnActiveOne)
{
    writePicture("a.png", pictureOf(4, 4, [](int, int) { return juce::Colour(0xffff0000); }));
    writePicture("b.png", pictureOf(4, 4, [](int, int) { return juce::Colour(0xff00ff00); }));
    writePicture("c.png", pictureOf(4, 4, [](int, int) { return juce::Colour(0xff0000ff); }));

    // Nothing is painted in this test: the picture is chosen from the state alone, so the painters
    // need no size.
    BackgroundPainter withoutActive;
    withoutActive.applyStyle(styleWith({ { "background-image", "a.png" }, { "background-image-over", "b.png" } }),
                             &source());
    withoutActive.setMouseOver(true);
    EXPECT_EQ(withoutActive.getCurrentImage().getPixelAt(0, 0).getARGB(), 0xffff0000u);

    BackgroundPainter withActive;
    withActive.applyStyle(styleWith({ { "background-image", "a.png" },
                                      { "background-image-active", "c.png" },
                                      { "background-image-over", "b.png" } }),
                          &source());
    withActive.setMouseOver(true);
    EXPECT_EQ(withActive.getCurrentImage().getPixelAt(0, 0).getARGB(), 0xff00ff00u);
    withActive.setMouseOver(false);
    withActive.setActive(true);
    EXPECT_EQ(withActive.getCurrentImage().getPixelAt(0, 0).getARGB(), 0xff0000ffu);
    // Active and over without an active-over picture: the over one.
    withActive.setMouseOver(true);
    EXPECT_EQ(withActive.getCurrentImage().getPixelAt(0, 0).getARGB(), 0xff00ff00u);
    // The first value is width over height, 4 / 4 here; a 40 x 20 drawing gives 2.
    EXPECT_FLOAT_EQ(withActive.getImageProportions().first, 1.0f);
    EXPECT_FLOAT_EQ(withActive.getImageProportions().second, 4.0f);
}

TEST_F(BackgroundPainterTest, AnSvgNameLoadsEveryNameAsADrawableAndItsSliceMap)
{
    package.write("knob.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                              "<rect x=\"0\" y=\"0\" width=\"40\" height=\"20\" fill=\"#00FF00\"/></svg>");
    package.write("over.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                              "<rect width=\"10\" height=\"10\" fill=\"#0000FF\"/></svg>");
    BackgroundPainter painter;
    painter.applyStyle(styleWith({ { "background-image", "knob.svg" }, { "background-image-over", "over.svg" } }),
                       &source());
    painter.setSize(80, 20);
    // An SVG is held as a drawable, so there is no bitmap to return, and the image is invalid
    // rather than a rendering of the drawing.
    EXPECT_FALSE(painter.getCurrentImage().isValid());
    EXPECT_EQ(painter.getImagePlacement().getFlags(), 36); // a drawable without "background-align": centred
    auto canvas = blankCanvas(80, 20);
    {
        juce::Graphics g(canvas);
        painter.paint(g);
    }
    // Centred and scaled to fit: 40 x 20 in the middle of 80 x 20.
    EXPECT_TRUE(near(pixel(canvas, 40, 10), juce::Colour(0xff00ff00)));
    // The scale to fit is min(80 / 40, 20 / 20) = 1, so the drawing covers x 20 to 59 and x 5
    // stays clear.
    EXPECT_EQ(pixel(canvas, 5, 10).getAlpha(), 0);
    EXPECT_FLOAT_EQ(painter.getImageProportions().first, 2.0f);
    // The over drawable shows although no active one is named, unlike the bitmap case in the test
    // above.
    painter.setMouseOver(true);
    auto over = blankCanvas(80, 20);
    {
        juce::Graphics g(over);
        painter.paint(g);
    }
    EXPECT_TRUE(near(pixel(over, 40, 10), juce::Colour(0xff0000ff)));
    // The 10 x 10 drawing is scaled by 2 and covers x 30 to 49. The normal one would cover x 25,
    // so a clear pixel there shows that it was replaced and not painted underneath.
    EXPECT_EQ(pixel(over, 25, 10).getAlpha(), 0);
}

TEST_F(BackgroundPainterTest, AnSvgsSliceMapWrittenWithCommasAndBlanksKeepsItsCapAtTheTopOnly)
{
    // A 10 x 40 track: a white cap 4 pixels high at its top, green below; only the rows under
    // the cap stretch. The map is written as the skin's pictures carry it.
    const char* const maps[] = { "0, 0, 10, 10, 4, 20, 20, 36", "0,0,10,10,4,20,20,36", "0 0 10 10 4 20 20 36" };
    // The first four values leave just column 2 with any width, 0 to 10. The last four cut the 40
    // rows into a fixed cap of 4, a stretched 4 to 20, an empty middle row, a stretched 20 to 36
    // and a fixed 36 to 40. At height 100 the fixed rows take 8 and each stretched row gets 46.
    for (const char* map : maps)
    {
        package.write(
            "track.svg",
            juce::String("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"40\" viewBox=\"0 0 10 40\">"
                         "<brennock-data slice-map=\"")
                + map
                + "\"/><rect width=\"10\" height=\"40\" fill=\"#00FF00\"/>"
                  "<rect width=\"10\" height=\"4\" fill=\"#FFFFFF\"/></svg>");
        // A new painter for each spelling of the map, because the drawing is rewritten under the
        // same name while the source object stays the same.
        BackgroundPainter painter;
        painter.applyStyle(styleWith({ { "background-image", "track.svg" }, { "background-stretch-image", "true" } }),
                           &source());
        painter.setSize(10, 100);
        auto canvas = blankCanvas(10, 100);
        {
            juce::Graphics g(canvas);
            painter.paint(g);
        }
        // The cap keeps its 4 rows at the top, so row 1 lies well inside it. The loop below starts
        // at row 6 to stay clear of the softened edge.
        EXPECT_TRUE(near(pixel(canvas, 5, 1), juce::Colours::white)) << map;
        // No copy of the cap further down (a zero read between a comma and its blank cut the
        // picture's top again into the stretched rows).
        for (int y = 6; y < 98; y += 2)
            EXPECT_TRUE(near(pixel(canvas, 5, y), juce::Colour(0xff00ff00))) << map << ": row " << y;
    }
}

TEST_F(BackgroundPainterTest, ASlicedSvgsFixedMiddleRowStaysInsideASmallerArea)
{
    // A slider's horizontal track: a 400 x 400 picture whose bar is its fixed middle row
    // (160-240), squeezed into a strip 32 pixels high. The fixed rows shrink to fit and the bar
    // lands across the strip's middle, over its whole length.
    package.write("track_h.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\" viewBox=\"0 0 400 400\">"
                  "<brennock-data slice-map=\"80, 160, 240, 320, 80, 160, 240, 320\"/>"
                  "<rect x=\"0\" y=\"160\" width=\"400\" height=\"80\" fill=\"#00FF00\"/></svg>");
    BackgroundPainter painter;
    painter.applyStyle(styleWith({ { "background-image", "track_h.svg" }, { "background-stretch-image", "true" } }),
                       &source());
    // Three fixed rows of 80 need 240 but only 32 are there. Shared evenly that is about 10.7
    // each, so the bar covers roughly y 10.7 to 21.3: row 15 is inside it, rows 2 and 30 are
    // outside. The width of 250 still holds the fixed columns at full size.
    painter.setSize(250, 32);
    auto canvas = blankCanvas(250, 32);
    {
        juce::Graphics g(canvas);
        painter.paint(g);
    }
    for (int x : { 2, 60, 125, 190, 247 })
        EXPECT_TRUE(near(pixel(canvas, x, 15), juce::Colour(0xff00ff00))) << "x " << x;
    EXPECT_EQ(pixel(canvas, 125, 2).getAlpha(), 0);
    EXPECT_EQ(pixel(canvas, 125, 30).getAlpha(), 0);
}

TEST_F(BackgroundPainterTest, KeyingReplacesAlphasByChromaDistanceOverACheckerboard)
{
    // Reference chroma: YCbCr bytes (rounded half to even) divided by 255.
    const auto chroma = [](juce::Colour c) {
        const double r = c.getRed() / 255.0, g = c.getGreen() / 255.0, b = c.getBlue() / 255.0;
        // Rounding to a byte before dividing matters. With p0 and p1 only 0.05 apart, one byte
        // step of chroma (1 / 255) moves the alpha by about 20, far more than the 1.5 the
        // comparison allows.
        const double cb = std::nearbyint((-0.1687 * r - 0.3313 * g + 0.5 * b + 0.5) * 255.0) / 255.0;
        const double cr = std::nearbyint((0.5 * r - 0.4187 * g - 0.0813 * b + 0.5) * 255.0) / 255.0;
        return std::pair<double, double>(cb, cr);
    };
    const juce::Colour colours[] = { juce::Colour(0xff00ff00), juce::Colour(0xff20e020), juce::Colour(0xff808080),
                                     juce::Colour(0xffff0000), juce::Colour(0x00000000), juce::Colour(0xff60c040) };
    // The first six pixels of row 0 hold one of each colour, which is why the checks below read
    // just those. As 32 % 6 is 2, each row starts two colours further on.
    const auto picture = pictureOf(32, 32, [&](int x, int y) { return colours[(y * 32 + x) % 6]; });
    writePicture("keyed.png", picture);

    struct Case
    {
        juce::uint32 key;
        float p0, p1;
    };
    // The pairs cover a narrow ramp, a wide one, a different key with a very steep ramp, and both
    // limits at 0, where no distance falls below either limit.
    for (const auto& c : { Case { 0xff00ff00, 0.1f, 0.3f }, Case { 0xff00ff00, 0.05f, 0.6f },
                           Case { 0xffff0000, 0.2f, 0.25f }, Case { 0xff00ff00, 0.0f, 0.0f } })
    {
        BackgroundPainter painter;
        painter.applyStyle(styleWith({ { "background-image", "keyed.png" }, { "background-repeat", "repeat" } }),
                           &source());
        painter.setSize(32, 32);
        painter.setKeying(true);
        painter.setKeyParameter(0, c.p0);
        painter.setKeyParameter(1, c.p1);
        painter.setKeyColour(juce::Colour(c.key));
        const auto keyed = painter.getCurrentImage();
        const auto [keyCb, keyCr] = chroma(juce::Colour(c.key));
        for (int index = 0; index < 6; ++index)
        {
            const auto [cb, cr] = chroma(colours[index]);
            // The distance uses the two chroma values and leaves brightness out. Grey lies about
            // 0.54 from the green key, so limits of 0.05 and 0.6 give it (0.54 - 0.05) / 0.55, an
            // alpha of about 0.88, while limits of 0.1 and 0.3 leave it opaque.
            const double d = std::hypot(keyCb - cb, keyCr - cr);
            const double alpha = d < c.p0 ? 0.0 : d < c.p1 ? (d - c.p0) / (c.p1 - c.p0) : 1.0;
            // The computed alpha replaces the source's own. The transparent colour has the chroma
            // of black, the same as grey, and is expected to get the same alpha as grey.
            EXPECT_NEAR(keyed.getPixelAt(index, 0).getAlpha(), alpha * 255.0, 1.5)
                << juce::String::toHexString(static_cast<int>(c.key)) << " " << c.p0 << " " << c.p1 << " colour "
                << index;
        }
        auto canvas = blankCanvas(32, 32);
        {
            juce::Graphics g(canvas);
            painter.paint(g);
        }
        if (c.p0 == 0.0f && c.p1 == 0.0f)
        {
            // Everything opaque, even the transparent source pixel.
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(keyed.getPixelAt(x, 0).getAlpha(), 255) << x;
            continue;
        }
        // The remaining checks need green fully keyed and run for the first pair alone. Comparing
        // the float exactly is sound because the table holds the same 0.1f literal.
        if (c.key != 0xff00ff00 || c.p0 != 0.1f)
            continue;
        // A fully keyed pixel shows the 16 px checkerboard: white from the origin, D6D6D6 beside it.
        EXPECT_EQ(keyed.getPixelAt(0, 0).getAlpha(), 0);
        // The three points lie in the first square, the next one to the right, and the one
        // diagonally below. The colours alternate, so the diagonal square is white again.
        EXPECT_TRUE(near(pixel(canvas, 0, 0), juce::Colours::white, 3));
        EXPECT_TRUE(near(pixel(canvas, 18, 0), juce::Colour(0xffd6d6d6), 3)); // (18 * 1) % 6 == 0: keyed green
        EXPECT_TRUE(near(pixel(canvas, 16, 16), juce::Colours::white, 3));    // (16 * 32 + 16) % 6 == 0
    }
}

TEST_F(BackgroundPainterTest, KeyingTakesEffectWhenTheKeyChangesAndATransparentKeyKeepsThePicture)
{
    writePicture("green.png", pictureOf(4, 4, [](int, int) { return juce::Colour(0xff00ff00); }));
    BackgroundPainter painter;
    // The limits are set before there is a picture or a key, and must still apply when keying
    // starts.
    painter.setKeyParameter(0, 0.5f);
    painter.setKeyParameter(1, 0.6f);
    painter.applyStyle(styleWith({ { "background-image", "green.png" } }), &source());
    // The setters return whether they changed something, so repeating the same value gives false.
    EXPECT_TRUE(painter.setKeying(true));
    EXPECT_FALSE(painter.setKeying(true));
    EXPECT_EQ(painter.getCurrentImage().getPixelAt(0, 0).getAlpha(), 255); // not keyed yet
    EXPECT_TRUE(painter.setKeyColour(juce::Colour(0xff00ff00)));
    EXPECT_FALSE(painter.setKeyColour(juce::Colour(0xff00ff00)));
    EXPECT_EQ(painter.getCurrentImage().getPixelAt(0, 0).getAlpha(), 0);
    // The parameters are numbered 0 and 1; any change through index 2 is refused.
    EXPECT_FALSE(painter.setKeyParameter(2, 1.0f));
    // A default colour is fully transparent and counts as no key. The green comes back at full
    // alpha, so keying must not destroy the loaded picture.
    EXPECT_TRUE(painter.setKeyColour(juce::Colour()));
    EXPECT_EQ(painter.getCurrentImage().getPixelAt(0, 0).getARGB(), 0xff00ff00u);
}

TEST_F(BackgroundPainterTest, ScriptColourSettersAndTheStateColourList)
{
    BackgroundPainter painter;
    EXPECT_EQ(painter.getBackgroundColour(), juce::Colour());
    painter.setBackgroundColour("ff112233");
    painter.setMouseOver(true);
    painter.setActive(true);
    // Neither the over nor the active state has a colour of its own yet, so the normal colour
    // stands in for both.
    EXPECT_EQ(painter.getBackgroundColour().getARGB(), 0xff112233u);
    painter.setActiveBackgroundColour("ff445566");
    EXPECT_EQ(painter.getBackgroundColour().getARGB(), 0xff445566u);
    // The mouse is still over the component, but with no over colour set the result is the normal
    // one again.
    painter.setActive(false);
    EXPECT_EQ(painter.getBackgroundColour().getARGB(), 0xff112233u);
}

TEST_F(BorderPainterTest, ADashedTopBorderRuns20OnAnd10OffFromTheLeftEdge)
{
    BorderPainter painter;
    painter.applyStyle(styleWith({ { "border-type", "1" }, { "border-top", "2" }, { "border-color", "ff000000" } }));
    painter.setPosition(0, 4);
    painter.setSize(100, 10);
    auto canvas = blankCanvas(100, 20);
    {
        juce::Graphics g(canvas);
        painter.paint(g);
    }
    for (int x = 0; x < 100; ++x)
    {
        // A period is 30 pixels: x 25 falls in a gap, while x 95 gives 95 % 30 = 5 and lies in the
        // dash that starts at 90.
        const bool on = x % 30 < 20;
        for (int y : { 3, 4 }) // the line of width 2 centred on y 4
        {
            const int alpha = pixel(canvas, x, y).getAlpha();
            if (x % 30 == 0 || x % 30 == 19 || x % 30 == 20 || x % 30 == 29 || x == 99)
                continue; // edge pixels may be antialiased
            EXPECT_EQ(alpha, on ? 255 : 0) << x << "," << y;
        }
        // Rows 2 and 5 touch the two-pixel line from above and below, so a thicker or shifted line
        // fails. Row 14 is where the box ends, 4 + 10.
        EXPECT_EQ(pixel(canvas, x, 2).getAlpha(), 0) << x;
        EXPECT_EQ(pixel(canvas, x, 5).getAlpha(), 0) << x;
        EXPECT_EQ(pixel(canvas, x, 14).getAlpha(), 0) << x; // no other side
    }
}

TEST_F(BorderPainterTest, RadiiAreCappedAtHalfTheWidth)
{
    // The box is 20 wide, so a radius of 30 is cut to 10 while 4 passes unchanged.
    for (const auto& [radius, expected] : { std::pair<const char*, float>("4", 4.0f), { "30", 10.0f } })
    {
        BorderPainter painter;
        painter.applyStyle(styleWith({ { "border-type", "solid" },
                                       { "border", "1" },
                                       { "border-radius", radius },
                                       { "border-color", "ff000000" } }));
        EXPECT_TRUE(painter.hasRoundedCorners());
        painter.setPosition(10, 10);
        painter.setSize(20, 100);
        const auto outline = painter.createOutlinePath(false);
        // The outline follows the box itself and is not moved inwards by the border's width.
        EXPECT_EQ(outline.getBounds(), juce::Rectangle<float>(10.0f, 10.0f, 20.0f, 100.0f)) << radius;
        juce::Path::Iterator it(outline);
        // The path starts on the left edge just below the top-left corner and goes round that
        // corner first. For radius 4 it starts at y 14 and its first control point is at y 11.8.
        ASSERT_TRUE(it.next());
        EXPECT_EQ(it.elementType, juce::Path::Iterator::startNewSubPath);
        EXPECT_FLOAT_EQ(it.x1, 10.0f);
        EXPECT_FLOAT_EQ(it.y1, 10.0f + expected) << radius;
        ASSERT_TRUE(it.next());
        EXPECT_EQ(it.elementType, juce::Path::Iterator::cubicTo);
        EXPECT_FLOAT_EQ(it.x1, 10.0f);                    // the first control point on the left edge
        EXPECT_FLOAT_EQ(it.y1, 10.0f + 0.45f * expected); // 0.45 of the radius from the corner
        EXPECT_FLOAT_EQ(it.x3, 10.0f + expected);
        EXPECT_FLOAT_EQ(it.y3, 10.0f);

        auto canvas = blankCanvas(40, 120);
        {
            juce::Graphics g(canvas);
            painter.paint(g);
        }
        EXPECT_LT(pixel(canvas, 10, 10).getAlpha(), 40) << radius; // the corner is cut (a square one: ~190)
        // A line one pixel wide centred on x 10 covers half of this pixel, which gives an alpha of
        // about 128. The check after it reads the middle of the box, which must not be filled.
        EXPECT_GT(pixel(canvas, 10, 60).getAlpha(), 100) << radius;
        EXPECT_EQ(pixel(canvas, 20, 60).getAlpha(), 0) << radius;
    }
}

TEST_F(BorderPainterTest, OnlyABottomBorderIsOneStraightLineAndNoTypeDrawsNothing)
{
    BorderPainter bottom;
    bottom.applyStyle(styleWith({ { "border-type", "solid" }, { "border-bottom", "1" } }));
    bottom.setSize(50, 20);
    const auto line = bottom.createOutlinePath(false);
    juce::Path::Iterator it(line);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::startNewSubPath);
    // The line runs from right to left, the direction the bottom side has when the outline goes
    // clockwise.
    EXPECT_EQ(juce::Point<float>(it.x1, it.y1), juce::Point<float>(50.0f, 20.0f));
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.elementType, juce::Path::Iterator::lineTo);
    EXPECT_EQ(juce::Point<float>(it.x1, it.y1), juce::Point<float>(0.0f, 20.0f));
    EXPECT_FALSE(it.next());
    // Every side for clipping: one sub-path round the rectangle.
    EXPECT_EQ(bottom.createOutlinePath(true).getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 50.0f, 20.0f));

    BorderPainter untyped;
    untyped.applyStyle(styleWith({ { "border-top", "2" }, { "border-color", "ff000000" } }));
    untyped.setSize(50, 20);
    // A width alone makes this true, although without a border type nothing is drawn. It can't be
    // used to tell whether paint() will leave a mark.
    EXPECT_TRUE(untyped.hasBorder());
    auto canvas = blankCanvas(50, 20);
    {
        juce::Graphics g(canvas);
        untyped.paint(g);
    }
    for (int x = 0; x < 50; ++x)
        EXPECT_EQ(pixel(canvas, x, 0).getAlpha(), 0) << x;
}

TEST_F(BorderPainterTest, TheColourFollowsTheStateWithDisabledFirst)
{
    struct Case
    {
        bool enabled, active, over;
        juce::uint32 expected;
    };
    BorderPainter painter;
    painter.applyStyle(styleWith({ { "border-color", "ff000001" }, { "border-color-over", "ff000002" } }));
    // With just a normal and an over colour set, the active and disabled states fall back to
    // these: the mouse being over decides between them, even when disabled.
    for (const auto& c : { Case { true, true, true, 0xff000002 }, Case { true, true, false, 0xff000001 },
                           Case { false, true, true, 0xff000002 } })
    {
        painter.setEnabled(c.enabled);
        painter.setActive(c.active);
        painter.setMouseOver(c.over);
        EXPECT_EQ(painter.getStateColour().getARGB(), c.expected);
    }
    // The same painter goes on with the state the loop left behind, active and with the mouse
    // over, which the checks below depend on.
    painter.applyStyle(
        styleWith({ { "border-color-disabled", "ff000003" }, { "border-color-active-over", "ff000004" } }));
    painter.setEnabled(false);
    EXPECT_EQ(painter.getStateColour().getARGB(), 0xff000003u);
    painter.setEnabled(true);
    EXPECT_EQ(painter.getStateColour().getARGB(), 0xff000004u); // earlier colours kept: unset ones change nothing
    // Still active, but there is no plain active colour, so the choice falls back to the normal
    // one from the first style.
    painter.setMouseOver(false);
    EXPECT_EQ(painter.getStateColour().getARGB(), 0xff000001u);
}

TEST_F(ButtonPainterTest, ButtonAlignPlacesBitmapsOnlyAndOverNeedsADownPicture)
{
    writePicture("knob.png", pictureOf(10, 10, [](int, int) { return juce::Colour(0xffff0000); }));
    writePicture("over.png", pictureOf(10, 10, [](int, int) { return juce::Colour(0xff00ff00); }));
    package.write("knob.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                              "<rect width=\"10\" height=\"10\" fill=\"#0000FF\"/></svg>");

    ButtonPainter bitmap;
    bitmap.applyStyle(styleWith({ { "button-normal", "knob.png" },
                                  { "button-over", "over.png" },
                                  { "button-align", "left top" },
                                  { "background-color", "ff00ff00" } }),
                      &source());
    // In juce::RectanglePlacement flags this is left (1), top (8) and do not resize (768). The 10
    // x 10 picture therefore stays in the corner of the 40 x 40 button: (5, 5) is covered and (30,
    // 30) is not.
    EXPECT_EQ(bitmap.getImagePlacement().getFlags(), 777);
    bitmap.setSize(40, 40);
    bitmap.setMouseOver(true);
    auto canvas = blankCanvas(40, 40);
    {
        juce::Graphics g(canvas);
        bitmap.paint(g);
    }
    EXPECT_EQ(pixel(canvas, 5, 5).getARGB(), 0xffff0000u); // the normal picture: no down picture, no over one
    EXPECT_EQ(pixel(canvas, 30, 30).getAlpha(), 0);        // the background colour is not a button's

    ButtonPainter drawable;
    drawable.applyStyle(styleWith({ { "button-normal", "knob.svg" }, { "button-align", "left top" } }), &source());
    // The same alignment text has no effect on a drawable, which keeps the centred placement.
    EXPECT_EQ(drawable.getImagePlacement().getFlags(), 36);
    drawable.setSize(40, 20);
    auto drawn = blankCanvas(40, 20);
    {
        juce::Graphics g(drawn);
        drawable.paint(g);
    }
    EXPECT_EQ(pixel(drawn, 2, 10).getAlpha(), 0); // centred and scaled to fit: 20 x 20 from x 10
    EXPECT_TRUE(near(pixel(drawn, 20, 10), juce::Colour(0xff0000ff)));
}

TEST_F(SharedDrawablesTest, ACountedDrawableGoesWithItsLastReference)
{
    EXPECT_EQ(RefCountedDrawable(nullptr).getDrawable(), nullptr);
    // The counted wrapper takes ownership of this raw pointer, so the test must not delete it.
    auto* rectangle = new juce::DrawableRectangle();
    // A SafePointer turns null when its component is deleted, so the deletion can be seen without
    // touching the dead object.
    juce::Component::SafePointer<juce::Component> watch(rectangle);
    {
        core::Ref<RefCountedDrawable> first(new RefCountedDrawable(rectangle));
        core::Ref<RefCountedDrawable> second(first);
        // Dropping one of the two references must leave the drawable alive. The second goes at the
        // end of the block and takes the drawable with it.
        first = nullptr;
        EXPECT_EQ(second->getDrawable(), rectangle);
        EXPECT_NE(watch.getComponent(), nullptr);
    }
    EXPECT_EQ(watch.getComponent(), nullptr);
}

TEST_F(SharedDrawablesTest, TheDesaturateEffectDrawsGreyAtTheGivenAlpha)
{
    auto rendering = pictureOf(4, 4, [](int, int) { return juce::Colour(0xffff0000); });
    auto canvas = blankCanvas(4, 4);
    {
        juce::Graphics g(canvas);
        DesaturateEffect effect;
        // The last two arguments are the scale factor and the alpha. The effect takes the
        // rendering by non-const reference, so the picture should not be relied on afterwards.
        effect.applyEffect(rendering, g, 2.0f, 0.5f);
    }
    const auto drawn = pixel(canvas, 1, 1);
    // The opaque source at alpha 0.5 gives 127.5. Equal red, green and blue are enough to show
    // grey; how bright the grey is stays open.
    EXPECT_NEAR(drawn.getAlpha(), 128, 2);
    EXPECT_NEAR(drawn.getRed(), drawn.getGreen(), 2);
    EXPECT_NEAR(drawn.getGreen(), drawn.getBlue(), 2);
}
} // namespace ormolay

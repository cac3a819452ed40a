// Kept pictures against painting: what a kept picture draws, at any origin and under a clip, and
// that a painter's change shows at the next paint.
#include "ormolay/style/BackgroundPainter.h"
#include "ormolay/style/BorderPainter.h"
#include "ormolay/style/KeptPixels.h"
#include "ormolay/style/PaintCache.h"
#include "ormolay/style/TextPainter.h"

#include "ormolay/tests/OrmolayTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace ormolay
{
namespace
{
/** A canvas under a pattern of stripes, so that blending shows. */
juce::Image paintCacheCanvas(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    for (int x = 0; x < width; x += 6)
    {
        g.setColour(juce::Colour(0xff203040).withRotatedHue(static_cast<float>(x) / static_cast<float>(width)));
        g.fillRect(x, 0, 3, height);
    }
    return image;
}

/** The largest difference of one channel of one pixel, and the pixels that differ by more than two. */
std::pair<int, int> paintCacheDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0, beyondTwo = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = a.getPixelAt(x, y), cb = b.getPixelAt(x, y);
            int pixelLargest = 0;
            for (const int difference : { ca.getAlpha() - cb.getAlpha(), ca.getRed() - cb.getRed(),
                                          ca.getGreen() - cb.getGreen(), ca.getBlue() - cb.getBlue() })
                pixelLargest = juce::jmax(pixelLargest, std::abs(difference));
            largest = juce::jmax(largest, pixelLargest);
            beyondTwo += pixelLargest > 2 ? 1 : 0;
        }
    return { largest, beyondTwo };
}

LayoutComponentStyle paintCacheStyle(std::initializer_list<std::pair<const char*, const char*>> properties)
{
    LayoutComponentStyle style;
    for (const auto& [name, value] : properties)
        EXPECT_TRUE(style.setProperty(name, value)) << name;
    return style;
}

/** Paints into a striped canvas at the origin under a clip, painting times. */
juce::Image paintCachePainted(juce::Point<int> origin, juce::Rectangle<int> clip, int paints,
                              const std::function<void(juce::Graphics&)>& paint)
{
    auto canvas = paintCacheCanvas(160, 200);
    for (int i = 0; i < paints; ++i)
    {
        auto fresh = paintCacheCanvas(160, 200);
        juce::Graphics g(fresh);
        g.reduceClipRegion(clip);
        g.setOrigin(origin);
        paint(g);
        canvas = fresh;
    }
    return canvas;
}

using PaintCacheTest = test::ConsoleFixture;
} // namespace

TEST_F(PaintCacheTest, AKeptPictureDrawsWhatPaintingDrawsAtAnyOriginAndUnderAClip)
{
    // A ring (a transparent middle), a filled rounded shape (an opaque middle), soft text, a
    // half-transparent fill, a diagonal line, a fill clipped to a rounded outline, and nothing at
    // all. A pixel the shape's edge covers in part blends once from the picture instead of
    // straight from the shape: the two round apart by up to two levels there, and nowhere else.
    // The renderer rasterises an outline at its device position (a clip to a curved outline
    // covers its corners' pixels by up to 8 % of a pixel differently elsewhere), so the picture
    // is painted where it lies.
    const std::pair<const char*, std::function<void(juce::Graphics&)>> pictures[] = {
        { "ring",
          [](juce::Graphics& g) {
              g.setColour(juce::Colour(0xffe0a040));
              g.drawRoundedRectangle(2.5f, 2.5f, 95.0f, 55.0f, 7.0f, 1.5f);
          } },
        { "filled",
          [](juce::Graphics& g) {
              g.setGradientFill(juce::ColourGradient(juce::Colour(0xff40c080), 50.0f, 30.0f, juce::Colour(0xff102030),
                                                     100.0f, 60.0f, true));
              g.fillRoundedRectangle(0.0f, 0.0f, 100.0f, 60.0f, 6.0f);
          } },
        { "text",
          [](juce::Graphics& g) {
              g.setColour(juce::Colour(0xccffffff));
              g.setFont(13.0f);
              g.drawText("Loop 10", 4, 4, 90, 20, juce::Justification::centredLeft);
          } },
        { "half",
          [](juce::Graphics& g) {
              g.setColour(juce::Colour(0x80ff0000));
              g.fillRect(10, 10, 60, 30);
          } },
        { "edge",
          [](juce::Graphics& g) {
              g.setColour(juce::Colours::white);
              g.drawLine(2.0f, 2.0f, 98.0f, 58.0f, 2.0f);
          } },
        { "clipped",
          [](juce::Graphics& g) {
              juce::Path outline;
              outline.addRoundedRectangle(0.0f, 0.0f, 100.0f, 60.0f, 4.0f);
              g.reduceClipRegion(outline);
              g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3deafc), 50.0f, 30.0f, juce::Colour(0xff33aab7),
                                                     100.0f, 60.0f, true));
              g.fillRect(0, 0, 100, 60);
          } },
        { "nothing", [](juce::Graphics&) {} },
    };
    const std::pair<juce::Point<int>, juce::Rectangle<int>> placements[] = {
        { { 0, 0 }, { 0, 0, 160, 100 } },
        { { 37, 21 }, { 0, 0, 160, 100 } },
        { { 30, 20 }, { 50, 35, 45, 30 } },
        { { 6, 85 }, { 0, 0, 160, 100 } },
    };
    for (const auto& [name, picture] : pictures)
        for (const auto& [origin, clip] : placements)
        {
            const auto& paint = picture;
            const auto painted = paintCachePainted(origin, clip, 1, paint);
            PaintCache cache;
            const PaintCache::Key key { 1 };
            const auto kept = paintCachePainted(origin, clip, 3, [&](juce::Graphics& g) {
                cache.draw(g, { 0, 0, 100, 60 }, key, paint);
            });
            EXPECT_TRUE(cache.holdsPicture()) << name;
            const auto [largest, beyondTwo] = paintCacheDifference(painted, kept);
            EXPECT_LE(largest, 2) << name << " at " << origin.toString();
        }
}

// A window's repaint of a part of itself paints into an image of the part's size. Through the
// window's context it rasterises every shape where the full repaint does, and the pictures kept
// in full repaints are drawn into it as they are.
TEST_F(PaintCacheTest, AWindowsPartialRepaintPaintsThePixelsOfAFullOne)
{
    const juce::Point<int> widget(37, 21);
    const auto paintWidget = [](juce::Graphics& g) {
        juce::Path outline;
        outline.addRoundedRectangle(0.0f, 0.0f, 100.0f, 60.0f, 5.0f);
        g.reduceClipRegion(outline);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3deafc), 50.0f, 30.0f, juce::Colour(0xff33aab7), 100.0f,
                                               60.0f, true));
        g.fillRect(0, 0, 100, 60);
        g.setColour(juce::Colours::white);
        g.setFont(13.0f);
        g.drawText("Loop 10", 6, 4, 90, 20, juce::Justification::centredLeft);
        g.drawRoundedRectangle(0.5f, 0.5f, 99.0f, 59.0f, 5.0f, 1.0f);
    };
    PaintCache cache;
    const auto paintKept = [&](juce::Graphics& g) { cache.draw(g, { 0, 0, 100, 60 }, { 7 }, paintWidget); };

    const auto full = [&](const std::function<void(juce::Graphics&)>& paint) {
        auto window = paintCacheCanvas(160, 100);
        juce::Graphics g(window);
        g.setOrigin(widget);
        paint(g);
        return window;
    };
    // Parts of the window that cut the widget at other offsets than the widget's, one of them
    // inside its right edge. A repaint paints its part into the top left of an image that may be
    // larger (it keeps the largest it needed).
    const juce::Rectangle<int> parts[] = { { 30, 15, 61, 47 }, { 101, 57, 40, 30 }, { 3, 50, 150, 37 } };
    const auto partial = [&](juce::Rectangle<int> part, const std::function<void(juce::Graphics&)>& paint) {
        juce::Image image(juce::Image::ARGB, 160, 100, true);
        {
            juce::Graphics ig(image);
            ig.drawImageAt(paintCacheCanvas(160, 100).getClippedImage(part), 0, 0);
        }
        const auto context = PaintCache::createWindowContext(image, -part.getPosition(),
                                                             juce::RectangleList<int>(part.withZeroOrigin()));
        juce::Graphics g(*context);
        g.setOrigin(widget);
        paint(g);
        return image.getClippedImage(part.withZeroOrigin()).createCopy();
    };

    const auto painted = full(paintWidget);
    full(paintKept);
    const auto kept = full(paintKept);
    ASSERT_TRUE(cache.holdsPicture());
    EXPECT_LE(paintCacheDifference(painted, kept).first, 2);
    for (const auto part : parts)
    {
        const auto expected = painted.getClippedImage(part).createCopy();
        EXPECT_EQ(paintCacheDifference(expected, partial(part, paintWidget)).first, 0) << part.toString();
        EXPECT_LE(paintCacheDifference(expected, partial(part, paintKept)).first, 2) << part.toString();
        EXPECT_TRUE(cache.holdsPicture()) << "a part of the window kept the picture " << part.toString();
    }
}

TEST_F(PaintCacheTest, APictureIsKeptFromItsSecondPaintAndNotInAScaledContext)
{
    PaintCache cache;
    int paints = 0;
    const auto paint = [&](juce::Graphics& g) {
        ++paints;
        g.fillAll(juce::Colours::red);
    };
    juce::Image canvas(juce::Image::ARGB, 20, 20, true);
    const auto drawWith = [&](const PaintCache::Key& key, float scale, juce::Point<int> origin = {}) {
        juce::Graphics g(canvas);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.setOrigin(origin);
        cache.draw(g, { 0, 0, 10, 10 }, key, paint);
    };
    drawWith({ 1 }, 1.0f);
    EXPECT_FALSE(cache.holdsPicture());
    drawWith({ 1 }, 1.0f);
    EXPECT_TRUE(cache.holdsPicture());
    drawWith({ 1 }, 1.0f);
    EXPECT_EQ(paints, 2);
    drawWith({ 2 }, 1.0f); // a new key paints as it is
    EXPECT_FALSE(cache.holdsPicture());
    EXPECT_EQ(paints, 3);
    drawWith({ 2 }, 2.0f);
    drawWith({ 2 }, 2.0f);
    EXPECT_EQ(paints, 5) << "a scaled context paints every time";
    drawWith({ 2 }, 1.0f);
    drawWith({ 2 }, 1.0f);
    ASSERT_TRUE(cache.holdsPicture());
    drawWith({ 2 }, 1.0f, { 3, 4 });
    EXPECT_FALSE(cache.holdsPicture()) << "another place on the device paints afresh";
    drawWith({ 2 }, 1.0f, { 3, 4 });
    EXPECT_TRUE(cache.holdsPicture());
    EXPECT_EQ(paints, 8);

    PaintCache::setEnabled(false);
    drawWith({ 2 }, 1.0f);
    drawWith({ 2 }, 1.0f);
    PaintCache::setEnabled(true);
    EXPECT_EQ(paints, 10);
}

// Kept pixels written straight into the renderer's image are the pixels the renderer's own draw of
// the picture gives, to the level: into ARGB and RGB images, under a clip of rectangles with a hole,
// inside a transparency layer, cut at the image's edge, and (drawn through the renderer) under an
// outline's clip. Two pictures one pixel apart each keep their own pixels.
TEST_F(PaintCacheTest, KeptPixelsAreThePixelsTheRendererDraws)
{
    // Rows of long opaque runs, short runs of every kind, a soft run in a transparent row, and
    // pixels of any kind, each premultiplied.
    juce::Random random(104);
    juce::Image picture(juce::Image::ARGB, 45, 23, true);
    {
        juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const int kinds[] = { 1, (x / 3) % 3, x >= 20 && x < 32 ? 2 : 0, random.nextInt(3) };
                const int kind = kinds[y % 4];
                const auto alpha = static_cast<juce::uint8>(kind == 0 ? 0 : kind == 1 ? 255 : 1 + random.nextInt(254));
                const auto channel = [&] { return static_cast<juce::uint8>(random.nextInt(alpha + 1)); };
                reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y))
                    ->setARGB(alpha, channel(), channel(), channel());
            }
    }
    auto other = picture.createCopy();
    other.setPixelAt(30, 3, juce::Colour(0xff123456));

    struct Case
    {
        const char* name;
        juce::Image::PixelFormat format;
        juce::Point<int> position;
        std::function<void(juce::Graphics&)> clip;
        bool layer, written;
    };
    const auto holed = [](juce::Graphics& g) {
        g.reduceClipRegion(10, 5, 120, 90);
        g.excludeClipRegion({ 30, 12, 9, 7 });
    };
    const auto outline = [](juce::Graphics& g) {
        juce::Path ellipse;
        ellipse.addEllipse(5.0f, 3.0f, 60.0f, 40.0f);
        g.reduceClipRegion(ellipse);
    };
    const auto none = [](juce::Graphics&) {};
    const Case cases[] = {
        { "ARGB", juce::Image::ARGB, { 7, 5 }, none, false, true },
        { "RGB", juce::Image::RGB, { 7, 5 }, none, false, true },
        { "a clip with a hole", juce::Image::ARGB, { 20, 3 }, holed, false, true },
        { "RGB, a clip with a hole", juce::Image::RGB, { 20, 3 }, holed, false, true },
        { "a layer", juce::Image::ARGB, { 11, 9 }, holed, true, true },
        { "the image's edge", juce::Image::ARGB, { 140, 90 }, none, false, true },
        { "an outline", juce::Image::ARGB, { 12, 8 }, outline, false, false },
    };
    for (const auto& c : cases)
        for (const auto* shown : { &picture, &other })
        {
            const auto paint = [&](bool keptPixels) {
                auto canvas = paintCacheCanvas(160, 100).convertedToFormat(c.format);
                juce::Graphics g(canvas);
                c.clip(g);
                if (c.layer)
                    g.beginTransparencyLayer(0.7f);
                g.setColour(juce::Colours::black);
                if (!keptPixels)
                    g.drawImageAt(*shown, c.position.x, c.position.y);
                else
                {
                    // Both are kept; the second one's pixels must not stand in for the first's.
                    const KeptPixels first(picture, c.position), second(other, c.position);
                    const auto& kept = shown == &picture ? first : second;
                    EXPECT_EQ(KeptPixels::writesInto(g), c.written) << c.name;
                    if (KeptPixels::writesInto(g))
                        kept.write(g);
                    else
                        kept.drawThrough(g);
                }
                if (c.layer)
                    g.endTransparencyLayer();
                return canvas;
            };
            const auto drawn = paint(false), kept = paint(true);
            EXPECT_EQ(paintCacheDifference(drawn, kept).first, 0) << c.name;
        }
}

// Each painter keeps its picture after a few paints; a change of its settings, state or size
// shows at the next paint.
TEST_F(PaintCacheTest, APainterChangeShowsAtTheNextPaint)
{
    const auto paintThrice = [](const std::function<void(juce::Graphics&)>& paint) {
        juce::Image canvas;
        for (int i = 0; i < 3; ++i)
        {
            canvas = juce::Image(juce::Image::ARGB, 60, 40, true);
            juce::Graphics g(canvas);
            paint(g);
        }
        return canvas;
    };

    BackgroundPainter background;
    background.applyStyle(paintCacheStyle({ { "background-color", "ff0000ff" },
                                            { "background-color-gradient", "ff0000fe" },
                                            { "background-color-active", "ffff0000" },
                                            { "background-color-gradient-active", "fffe0000" },
                                            { "background-color-gradient-is-radial", "true" } }),
                          nullptr);
    background.setSize(60, 40);
    const auto paintBackground = [&](juce::Graphics& g) { background.paint(g); };
    EXPECT_GT(paintThrice(paintBackground).getPixelAt(30, 20).getBlue(), 250);
    background.setActive(true);
    EXPECT_GT(paintThrice(paintBackground).getPixelAt(30, 20).getRed(), 250);
    background.setSize(30, 40);
    EXPECT_EQ(paintThrice(paintBackground).getPixelAt(45, 20).getAlpha(), 0);

    BorderPainter border;
    border.applyStyle(paintCacheStyle({ { "border-type", "solid" },
                                        { "border", "4" },
                                        { "border-color", "ff00ff00" },
                                        { "border-color-over", "ffff00ff" } }));
    border.setSize(60, 40);
    const auto paintBorder = [&](juce::Graphics& g) { border.paint(g); };
    EXPECT_GT(paintThrice(paintBorder).getPixelAt(30, 1).getGreen(), 250);
    border.setMouseOver(true);
    const auto over = paintThrice(paintBorder).getPixelAt(30, 1);
    EXPECT_GT(over.getRed(), 250);
    EXPECT_LT(over.getGreen(), 5);

    TextPainter text;
    text.applyStyle(
        paintCacheStyle({ { "color", "ffffffff" }, { "font-height", "20" }, { "text-align", "left center" } }));
    text.setSize(60, 40);
    text.setText("I", false);
    const auto paintText = [&](juce::Graphics& g) { text.paint(g, true, false); };
    const auto countLit = [](const juce::Image& image) {
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
        return lit;
    };
    const int narrow = countLit(paintThrice(paintText));
    text.setText("WWW", false);
    EXPECT_GT(countLit(paintThrice(paintText)), narrow * 3);
}
} // namespace ormolay

/*
 * Draws text, lines, gradients, triangles and dashed outlines, mixes colours, combines images
 * pixel by pixel and tidies lists of rectangles. The functions keep no state between calls. Filled
 * and stroked clipped triangles use one path builder, so outline and fill agree. The image
 * functions compute in premultiplied ARGB, with file-local helpers converting other formats on
 * reading and writing; compositeImageOver writes its destination directly instead, which is why it
 * refuses formats other than ARGB.
 */
#include "plinth/widgets/Drawing.h"

#include <cmath>

namespace plinth
{
namespace
{
// The clipped triangle as a polygon: the part of the triangle between the limits.
juce::Path drawingClippedTrianglePath(float apexX, float baseX, float baseTopY, float apexY, float baseBottomY,
                                      float leftLimit, float rightLimit)
{
    // Taking the span with jmin and jmax lets the apex lie on either side of the base. With the
    // apex at (0, 5), the base at x 10 from 0 to 10, and limits 4 and 20, the range is 4 to 10 and
    // the polygon is (4, 3), (10, 0), (10, 10), (4, 7).
    juce::Path path;
    const float spanLeft = juce::jmin(apexX, baseX);
    const float spanRight = juce::jmax(apexX, baseX);
    const float from = juce::jmax(leftLimit, spanLeft);
    const float to = juce::jmin(rightLimit, spanRight);
    // Limits that miss the triangle give an empty path, which draws nothing. Equal apexX and baseX
    // must leave here too, because the two lambdas divide by their difference.
    if (from > to || apexX == baseX)
        return path;

    // The height grows linearly from 0 at the apex to the whole base at baseX.
    const auto topAt = [=](float x) { return apexY + (baseTopY - apexY) * (x - apexX) / (baseX - apexX); };
    const auto bottomAt = [=](float x) { return apexY + (baseBottomY - apexY) * (x - apexX) / (baseX - apexX); };
    const bool apexOnLeft = apexX < baseX;
    const float nearApex = apexOnLeft ? from : to;
    const float nearBase = apexOnLeft ? to : from;

    path.startNewSubPath(nearApex, topAt(nearApex));
    path.lineTo(nearBase, topAt(nearBase));
    path.lineTo(nearBase, bottomAt(nearBase));
    // When the limits leave the apex in, top and bottom meet there and three points are enough; a
    // fourth is needed only where the tip is cut off.
    if (nearApex != apexX)
        path.lineTo(nearApex, bottomAt(nearApex));
    path.closeSubPath();
    return path;
}

void drawingStrokeDashed(juce::Graphics& g, const juce::Path& outline)
{
    const float dashes[] = { 4.0f, 4.0f };
    juce::Path dashed;
    // createDashedStroke yields the outline of the dashes as a shape, so the result is filled
    // rather than stroked.
    juce::PathStrokeType(1.0f).createDashedStroke(dashed, outline, dashes, 2);
    g.fillPath(dashed);
}

juce::PixelARGB drawingReadPixel(const juce::Image::BitmapData& data, int x, int y)
{
    // ARGB pixels are stored premultiplied and are read as they are. For other formats
    // getPixelARGB premultiplies the colour, so callers get one representation.
    if (data.pixelFormat == juce::Image::ARGB)
        return *reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(x, y));
    return data.getPixelColour(x, y).getPixelARGB();
}

void drawingWritePixel(juce::Image::BitmapData& data, int x, int y, juce::PixelARGB pixel)
{
    if (data.pixelFormat == juce::Image::ARGB)
    {
        *reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(x, y)) = pixel;
        return;
    }
    // juce::Colour expects channels that are not premultiplied; without this step translucent
    // pixels would come out too dark.
    pixel.unpremultiply();
    data.setPixelColour(x, y, juce::Colour(pixel));
}

// The factor is 256 minus an alpha, so 1 to 256: 256 returns the channel unchanged, 1 turns even
// 255 into 0, and the result never exceeds the channel.
juce::uint8 drawingScale(int channel, int factor) { return static_cast<juce::uint8>((channel * factor) / 256); }
} // namespace

void drawFittedText(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                    juce::Justification justification, float minimumScale, float maximumScale)
{
    const float height = g.getCurrentFont().getHeight();
    const float lowest = height * minimumScale;
    const float highest = height * maximumScale;

    bool fits = false;
    float textWidth = 0.0f;
    if (highest > lowest)
    {
        // With height 20 and scales 0.5 and 1 the heights tried are 20, 19 and so on down to 11;
        // 10 is the excluded lower bound. Both comparisons with the area are strict, so text
        // exactly as wide or as high as the box does not fit.
        for (float tried = highest;; tried -= 1.0f)
        {
            g.setFont(g.getCurrentFont().withHeight(tried));
            textWidth = g.getCurrentFont().getStringWidthFloat(text);
            if (tried < area.getHeight() && textWidth < area.getWidth())
            {
                fits = true;
                break;
            }
            if (tried - 1.0f <= lowest)
                break;
        }
    }

    if (!fits)
    {
        g.drawText(text, area, justification, true);
        return;
    }

    const juce::Font font = g.getCurrentFont();
    float x = area.getX();
    if (justification.testFlags(juce::Justification::horizontallyCentred))
        x += (area.getWidth() - textWidth) / 2.0f;
    else if (justification.testFlags(juce::Justification::right))
        x += area.getWidth() - textWidth;
    float y = area.getY();
    if (justification.testFlags(juce::Justification::verticallyCentred))
        y += (area.getHeight() - font.getHeight()) / 2.0f;
    else if (justification.testFlags(juce::Justification::bottom))
        y += area.getHeight() - font.getHeight();

    juce::GlyphArrangement glyphs;
    // addLineOfText takes the baseline, not the top, so the ascent (height less descent) is added
    // to y.
    glyphs.addLineOfText(font, text, x, y + font.getHeight() - font.getDescent());
    glyphs.draw(g);
}

void drawScanLines(juce::Graphics& g, bool horizontal, juce::Colour colour, float alpha)
{
    g.setColour(colour.withAlpha(alpha));
    const auto clip = g.getClipBounds();
    const int width = clip.getWidth();
    const int height = clip.getHeight();
    if (horizontal)
        for (int y = 0; y < height; y += 2)
            g.drawHorizontalLine(y, 0.0f, static_cast<float>(width));
    else
        for (int x = 0; x < width; x += 2)
            g.drawVerticalLine(x, 0.0f, static_cast<float>(height));
}

void drawPlaceholder(juce::Component& component, juce::Graphics& g, const juce::String& text)
{
    const auto area = component.getLocalBounds();
    g.drawRect(area, 1);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff000000), 0.0f, 0.0f, juce::Colour(0xff808080), 0.0f,
                                           static_cast<float>(area.getHeight()), false));
    g.fillRect(area);
    g.setColour(juce::Colours::white);
    g.drawRect(area, 1);
    if (text.isEmpty())
        return;
    g.setFont(juce::Font(static_cast<float>(area.getWidth()) / 3.0f, juce::Font::bold));
    g.drawText(text, area, juce::Justification::centred, true);
}

juce::Colour averageColours(juce::Colour first, juce::Colour second)
{
    const auto mean = [](juce::uint8 a, juce::uint8 b) {
        // Dividing by 2.0 rather than 2 keeps the half for rounding: 10 and 13 give 11.5, hence
        // 12.
        return static_cast<juce::uint8>(juce::roundToInt((static_cast<int>(a) + static_cast<int>(b)) / 2.0));
    };
    return juce::Colour(mean(first.getRed(), second.getRed()), mean(first.getGreen(), second.getGreen()),
                        mean(first.getBlue(), second.getBlue()),
                        (first.getFloatAlpha() + second.getFloatAlpha()) / 2.0f);
}

juce::Colour shadeColour(juce::Colour colour, float darkestAmount, float brightestAmount, float t)
{
    // Both amounts shrink to 0 towards t = 0.5, so there is no jump there. With darkestAmount 0.8,
    // t = 0.25 darkens by 0.5 × 0.8 = 0.4.
    if (t < 0.5f)
        return colour.darker((1.0f - 2.0f * t) * darkestAmount);
    if (t > 0.5f)
        return colour.brighter((2.0f * t - 1.0f) * brightestAmount);
    return colour;
}

void fillTriangle(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path path;
    path.addTriangle(a, b, c);
    g.fillPath(path);
}

void fillClippedTriangle(juce::Graphics& g, float apexX, float baseX, float baseTopY, float apexY, float baseBottomY,
                         float leftLimit, float rightLimit)
{
    g.fillPath(drawingClippedTrianglePath(apexX, baseX, baseTopY, apexY, baseBottomY, leftLimit, rightLimit));
}

void strokeClippedTriangle(juce::Graphics& g, float apexX, float baseX, float baseTopY, float apexY, float baseBottomY,
                           float leftLimit, float rightLimit, float thickness)
{
    g.strokePath(drawingClippedTrianglePath(apexX, baseX, baseTopY, apexY, baseBottomY, leftLimit, rightLimit),
                 juce::PathStrokeType(thickness));
}

void drawDashedTriangle(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path path;
    path.addTriangle(a, b, c);
    drawingStrokeDashed(g, path);
}

void drawDashedRectangle(juce::Graphics& g, float x, float y, float width, float height)
{
    juce::Path path;
    path.addRectangle(x, y, width, height);
    drawingStrokeDashed(g, path);
}

// The image functions walk only the pixels that every image involved has, so that a smaller
// image is never read or written beyond its edges.

void compositeImageOver(juce::Image& destination, const juce::Image& source)
{
    if (!destination.isValid() || !source.isValid() || destination.getFormat() != juce::Image::ARGB)
        return;
    const int width = juce::jmin(destination.getWidth(), source.getWidth());
    const int height = juce::jmin(destination.getHeight(), source.getHeight());
    juce::Image::BitmapData target(destination, 0, 0, width, height, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData from(source, 0, 0, width, height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const juce::PixelARGB s = drawingReadPixel(from, x, y);
            auto* d = reinterpret_cast<juce::PixelARGB*>(target.getPixelPointer(x, y));
            // Counting from 256 makes both ends exact: alpha 0 gives 256 and keeps the destination
            // whole, alpha 255 gives 1 and the destination's share truncates to 0. At alpha 128,
            // source red 128 over destination red 200 gives 128 + 200 × 128 / 256 = 228.
            const int keep = 256 - s.getAlpha();
            const auto over = [keep](int sourceChannel, int destinationChannel) {
                return static_cast<juce::uint8>(juce::jmin(255, sourceChannel + (destinationChannel * keep) / 256));
            };
            d->setARGB(over(s.getAlpha(), d->getAlpha()), over(s.getRed(), d->getRed()),
                       over(s.getGreen(), d->getGreen()), over(s.getBlue(), d->getBlue()));
        }
    }
}

void cutOutMask(const juce::Image& source, const juce::Image& mask, juce::Image& destination)
{
    if (!source.isValid() || !mask.isValid() || !destination.isValid())
        return;
    const int width = juce::jmin(source.getWidth(), juce::jmin(mask.getWidth(), destination.getWidth()));
    const int height = juce::jmin(source.getHeight(), juce::jmin(mask.getHeight(), destination.getHeight()));
    const juce::Image::BitmapData from(source, 0, 0, width, height);
    const juce::Image::BitmapData cut(mask, 0, 0, width, height);
    juce::Image::BitmapData target(destination, 0, 0, width, height, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const juce::PixelARGB s = drawingReadPixel(from, x, y);
            // Mask alpha 0 copies the pixel exactly, 255 scales everything to 0, and 128 turns 200
            // into 100. An RGB mask reads as opaque and so clears the whole shared area.
            const int factor = 256 - cut.getPixelColour(x, y).getAlpha();
            juce::PixelARGB result;
            result.setARGB(drawingScale(s.getAlpha(), factor), drawingScale(s.getRed(), factor),
                           drawingScale(s.getGreen(), factor), drawingScale(s.getBlue(), factor));
            drawingWritePixel(target, x, y, result);
        }
    }
}

void rotateImage(juce::Image& destination, const juce::Image& source, float angle, float pivotX, float pivotY)
{
    if (!destination.isValid() || !source.isValid())
        return;
    if (destination.getFormat() != juce::Image::ARGB && destination.getFormat() != juce::Image::RGB)
        return;
    const juce::Image::BitmapData from(source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target(destination, juce::Image::BitmapData::writeOnly);
    const float cosine = std::cos(angle);
    const float sine = std::sin(angle);
    // Walking the destination rather than the source writes each pixel exactly once and leaves no
    // gaps. The two images must not share pixel data, or overwritten pixels would be read back.
    for (int y = 0; y < target.height; ++y)
    {
        for (int x = 0; x < target.width; ++x)
        {
            // The inverse rotation finds where this pixel came from.
            const float dx = static_cast<float>(x) - pivotX;
            const float dy = static_cast<float>(y) - pivotY;
            // Rounding picks the nearest source pixel without blending. With angle π/2 and the
            // pivot at (5, 5), destination (5, 8) reads source (8, 5), so on screen the picture
            // turns clockwise.
            const int sx = juce::roundToInt(pivotX + cosine * dx + sine * dy);
            const int sy = juce::roundToInt(pivotY - sine * dx + cosine * dy);
            juce::PixelARGB pixel;
            pixel.setARGB(0, 0, 0, 0);
            if (juce::isPositiveAndBelow(sx, from.width) && juce::isPositiveAndBelow(sy, from.height))
                pixel = drawingReadPixel(from, sx, sy);
            drawingWritePixel(target, x, y, pixel);
        }
    }
}

// Take (0, 0, 10, 10) and (10, 0, 10, 20), given as x, y, width, height: the second is cut at y
// 10, its upper part joins the first as (0, 0, 20, 10), and (10, 10, 10, 10) remains. An empty
// array stays empty.
void consolidateRectangles(juce::Array<juce::Rectangle<int>>& rectangles)
{
    juce::Array<juce::Rectangle<int>> work(rectangles);

    // Cuts other at the horizontal edge y when y lies strictly inside it; the lower part is added.
    const auto cutAt = [&work](int index, int y) {
        // A copy, because set and add below change the array that the reference points into.
        const auto other = work.getReference(index);
        // Edges on the border are refused, so neither part is ever empty and the cutting comes to
        // an end.
        if (y <= other.getY() || y >= other.getBottom())
            return false;
        work.set(index, other.withBottom(y));
        work.add(other.withTop(y));
        return true;
    };
    // Every cut restarts the search, since index j then holds just the upper part and the new
    // piece at the end may need cutting too.
    for (bool cut = true; cut;)
    {
        cut = false;
        for (int i = 0; i < work.size() && !cut; ++i)
        {
            for (int j = 0; j < work.size() && !cut; ++j)
            {
                const auto a = work.getReference(i);
                const auto b = work.getReference(j);
                if (i == j || (a.getRight() != b.getX() && b.getRight() != a.getX()))
                    continue;
                cut = cutAt(j, a.getY()) || cutAt(j, a.getBottom());
            }
        }
    }

    // Widest first lets wide pieces look for partners first; the stable sort keeps equal widths in
    // their earlier order.
    std::stable_sort(work.begin(), work.end(), [](const juce::Rectangle<int>& a, const juce::Rectangle<int>& b) {
        return a.getWidth() > b.getWidth();
    });

    for (bool merged = true; merged;)
    {
        merged = false;
        for (int i = 0; i < work.size() && !merged; ++i)
        {
            for (int j = i + 1; j < work.size() && !merged; ++j)
            {
                const auto a = work.getReference(i);
                const auto b = work.getReference(j);
                // With the same x and width and touching or overlapping heights, the union adds no
                // area that neither had; row is the same test turned sideways. Duplicates pass and
                // collapse into one.
                const bool column = a.getX() == b.getX() && a.getWidth() == b.getWidth() && a.getY() <= b.getBottom()
                                    && b.getY() <= a.getBottom();
                const bool row = a.getY() == b.getY() && a.getHeight() == b.getHeight() && a.getX() <= b.getRight()
                                 && b.getX() <= a.getRight();
                if (column || row)
                {
                    // j is always above i, so removing it leaves i in place. The search starts
                    // over because the merged rectangle may now line up with one passed earlier.
                    work.set(i, a.getUnion(b));
                    work.remove(j);
                    merged = true;
                }
            }
        }
    }
    rectangles.swapWith(work);
}
} // namespace plinth

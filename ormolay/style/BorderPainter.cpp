/*
 * Merges border settings from styles and strokes them as a solid or dashed line. paint() hands the
 * stroking to a cache keyed by the paint version, so every setting that affects the stroke has to
 * be counted with changed() or a kept picture could go on being drawn. Solid borders follow one
 * path built from the drawn sides, dashed ones are separate straight lines, and a custom path
 * replaces both.
 */
#include "ormolay/style/BorderPainter.h"

namespace ormolay
{
namespace
{
void takeIfSet(LayoutColor& target, const LayoutColor& source)
{
    if (source.isSet())
        target = source;
}

// A zero that the style set is taken too, so a later style can remove a side or a radius; an unset
// property leaves the earlier value.
void takeIfSet(int& target, const LayoutInt& source)
{
    if (source.isSet())
        target = source.getValue();
}

// Control points of a corner arc lie this far along the edges, as a fraction of the radius.
constexpr float cornerHandle = 0.45f;
} // namespace

void BorderPainter::applyStyle(const LayoutComponentStyle& style)
{
    changed();
    takeIfSet(borderColour, style.borderColor);
    takeIfSet(disabledBorderColour, style.borderColorDisabled);
    takeIfSet(activeBorderColour, style.borderColorActive);
    takeIfSet(overBorderColour, style.borderColorOver);
    takeIfSet(activeOverBorderColour, style.borderColorActiveOver);
    takeIfSet(borderType, style.borderType);
    takeIfSet(topWidth, style.borderTop);
    takeIfSet(bottomWidth, style.borderBottom);
    takeIfSet(leftWidth, style.borderLeft);
    takeIfSet(rightWidth, style.borderRight);
    takeIfSet(topLeftRadius, style.borderRadiusTopLeft);
    takeIfSet(bottomLeftRadius, style.borderRadiusBottomLeft);
    takeIfSet(topRightRadius, style.borderRadiusTopRight);
    takeIfSet(bottomRightRadius, style.borderRadiusBottomRight);
    // Both flags come from the merged members, so they hold even when this style sets only some of
    // them. They ignore the border type: with a width set and the type still -1, border is true
    // although paint() draws nothing.
    roundedCorners = topLeftRadius > 0 || bottomLeftRadius > 0 || topRightRadius > 0 || bottomRightRadius > 0;
    border = roundedCorners || topWidth > 0 || bottomWidth > 0 || leftWidth > 0 || rightWidth > 0;
}

void BorderPainter::setBorderColour(const juce::String& text)
{
    borderColour = LayoutColor::parseColour(text);
    borderColour.setSet(true);
    changed();
}

void BorderPainter::setOverBorderColour(const juce::String& text)
{
    overBorderColour = LayoutColor::parseColour(text);
    // The mark is what makes getStateColour() consider this colour while the mouse is over.
    overBorderColour.setSet(true);
    changed();
}

// The first set colour in this order wins. With active and mouseOver both true and no colour for
// the pair, the mouse-over colour goes before the active one. A disabled border without its own
// colour falls through to the other states, and the plain colour is returned without a check that
// it was set.
juce::Colour BorderPainter::getStateColour() const
{
    if (!enabled && disabledBorderColour.isSet())
        return disabledBorderColour.getColour();
    if (active && mouseOver && activeOverBorderColour.isSet())
        return activeOverBorderColour.getColour();
    if (mouseOver && overBorderColour.isSet())
        return overBorderColour.getColour();
    if (active && activeBorderColour.isSet())
        return activeBorderColour.getColour();
    return borderColour.getColour();
}

// Runs clockwise from the top left, so that a side can carry on where the previous one ended.
juce::Path BorderPainter::createOutlinePath(bool allSides) const
{
    const float halfWidth = static_cast<float>(width) * 0.5f;
    // A width of 40 caps a radius of 30 at 20, so two arcs on the top or bottom edge meet in its
    // middle at most.
    const auto cap = [halfWidth](int radius) { return juce::jmin(static_cast<float>(radius), halfWidth); };
    const float rTL = cap(topLeftRadius), rTR = cap(topRightRadius), rBL = cap(bottomLeftRadius),
                rBR = cap(bottomRightRadius);
    const float L = static_cast<float>(x), T = static_cast<float>(y);
    const float R = static_cast<float>(x + width), B = static_cast<float>(y + height);
    const bool top = allSides || topWidth > 0, right = allSides || rightWidth > 0;
    const bool bottom = allSides || bottomWidth > 0, left = allSides || leftWidth > 0;
    // Unless all sides are asked for, a corner next to a missing side stays square, as its arc
    // would bend into a side that is not drawn.
    const auto rounded = [allSides](float radius, bool sideA, bool sideB) {
        return radius > 0.0f && (allSides || (sideA && sideB));
    };
    const bool roundTL = rounded(rTL, top, left), roundTR = rounded(rTR, top, right);
    const bool roundBR = rounded(rBR, bottom, right), roundBL = rounded(rBL, bottom, left);
    const float k = cornerHandle;

    juce::Path outline;
    bool open = false;
    if (top)
    {
        if (roundTL)
        {
            outline.startNewSubPath(L, T + rTL);
            // A radius of 10 starts the arc 10 below the corner and ends it 10 to the right, with
            // both control points 4.5 from the corner.
            outline.cubicTo(L, T + k * rTL, L + k * rTL, T, L + rTL, T);
        }
        else
            outline.startNewSubPath(L, T);
        if (roundTR)
        {
            outline.lineTo(R - rTR, T);
            outline.cubicTo(R - k * rTR, T, R, T + k * rTR, R, T + rTR);
        }
        else
            outline.lineTo(R, T);
        open = true;
    }
    if (right)
    {
        if (!open)
            outline.startNewSubPath(R, T);
        if (roundBR)
        {
            outline.lineTo(R, B - rBR);
            outline.cubicTo(R, B - k * rBR, R - k * rBR, B, R - rBR, B);
        }
        else
            outline.lineTo(R, B);
        open = true;
    }
    if (bottom)
    {
        // open stays true after the top even when the right side is skipped. The path then ends at
        // the top right, and going on from there would draw a diagonal across the component.
        if (!open || (!allSides && !right))
            outline.startNewSubPath(R, B);
        if (roundBL)
        {
            outline.lineTo(L + rBL, B);
            outline.cubicTo(L + k * rBL, B, L, B - k * rBL, L, B - rBL);
        }
        else
            outline.lineTo(L, B);
        open = true;
    }
    if (left)
    {
        if (!open || (!allSides && !bottom))
            outline.startNewSubPath(L, B);
        // Stops where the top left arc began, so the two meet there.
        outline.lineTo(L, roundTL ? T + rTL : T);
    }
    return outline;
}

int BorderPainter::getLineWidth() const noexcept
{
    // Solid sides share one path and so one thickness: widths of 1 at the top and 3 at the left
    // stroke both sides 3 wide.
    return juce::jmax(juce::jmax(topWidth, bottomWidth), juce::jmax(leftWidth, rightWidth));
}

void BorderPainter::paint(juce::Graphics& g)
{
    if (borderType != 0 && borderType != 1)
        return;
    // The stroke reaches half a line past the outline, a mitred corner further.
    const auto outline =
        path.isEmpty() ? juce::Rectangle<int>(x, y, width, height) : path.getBounds().getSmallestIntegerContainer();
    // A custom path has no sides, so the top width alone sets its thickness here and in
    // paintStroke().
    const int lineWidth = path.isEmpty() ? getLineWidth() : topWidth;
    const auto area = outline.expanded(lineWidth + 2);
    const PaintCache::Key key { paintVersion };
    cache.draw(g, area, key, [this](juce::Graphics& target) { paintStroke(target); });
}

void BorderPainter::paintStroke(juce::Graphics& g)
{
    if (borderType == 0)
    {
        g.setColour(getStateColour());
        if (path.isEmpty())
        {
            g.strokePath(createOutlinePath(false), juce::PathStrokeType(static_cast<float>(getLineWidth())));
        }
        else
            g.strokePath(path, juce::PathStrokeType(static_cast<float>(topWidth)));
    }
    else if (borderType == 1)
    {
        g.setColour(getStateColour());
        const float dashes[2] = { 20.0f, 10.0f };
        if (path.isEmpty())
        {
            const float L = static_cast<float>(x), T = static_cast<float>(y);
            const float R = static_cast<float>(x + width), B = static_cast<float>(y + height);
            const auto side = [&](int sideWidth, float x1, float y1, float x2, float y2) {
                if (sideWidth > 0)
                    g.drawDashedLine(juce::Line<float>(x1, y1, x2, y2), dashes, 2, static_cast<float>(sideWidth));
            };
            // Each side keeps its own width here, and radii are not used. Opposite sides run in
            // the same direction, so their dashes line up: a side of 50 has dashes at 0 to 20 and
            // 30 to 50.
            side(topWidth, L, T, R, T);
            side(bottomWidth, L, B, R, B);
            side(leftWidth, L, T, L, B);
            side(rightWidth, R, T, R, B);
        }
        else
        {
            juce::Path dashed;
            // The result is the outline of the dashes, which is why it is filled and not stroked
            // again.
            juce::PathStrokeType(static_cast<float>(topWidth)).createDashedStroke(dashed, path, dashes, 2);
            g.fillPath(dashed);
        }
    }
}
} // namespace ormolay

#pragma once

#include "ormolay/style/LayoutComponentStyle.h"
#include "ormolay/style/PaintCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** Strokes a stylable component's border: widths per side, radii per corner, a colour by state,
    solid or dashed, or a custom outline instead of the rectangle; also builds the rounded outline
    that owners clip their content to. Lines are centred on the outline. The stroke is painted
    once per size and state into an image that later paints only draw. Message thread. */
class BorderPainter
{
public:
    BorderPainter() = default;
    virtual ~BorderPainter() = default;

    /** Takes only the properties the style set; "border-type" left unset means no border. */
    virtual void applyStyle(const LayoutComponentStyle& style);

    void setSize(int newWidth, int newHeight) noexcept
    {
        if (newWidth != width || newHeight != height)
            width = newWidth, height = newHeight, changed();
    }
    void setPosition(int newX, int newY) noexcept
    {
        if (newX != x || newY != y)
            x = newX, y = newY, changed();
    }
    void setEnabled(bool isNowEnabled) noexcept
    {
        if (enabled != isNowEnabled)
            enabled = isNowEnabled, changed();
    }
    void setActive(bool isNowActive) noexcept
    {
        if (active != isNowActive)
            active = isNowActive, changed();
    }
    void setMouseOver(bool isNowOver) noexcept
    {
        if (mouseOver != isNowOver)
            mouseOver = isNowOver, changed();
    }
    bool isEnabled() const noexcept { return enabled; }
    bool isActive() const noexcept { return active; }
    bool isMouseOver() const noexcept { return mouseOver; }

    void setBorderColour(const juce::String& text);
    void setOverBorderColour(const juce::String& text);

    bool hasBorder() const noexcept { return border; }
    bool hasRoundedCorners() const noexcept { return roundedCorners; }
    void setPath(const juce::Path& newPath) { path = newPath, changed(); }

    /** The open outline of the drawn sides (every side with allSides), radii capped at half the width. */
    juce::Path createOutlinePath(bool allSides) const;
    void paint(juce::Graphics& g);

    juce::Colour getStateColour() const;

    /** Counts the changes of what paint() draws (settings, outline, size, position and state). */
    juce::uint32 getPaintVersion() const noexcept { return paintVersion; }

private:
    void changed() noexcept { ++paintVersion; }
    int getLineWidth() const noexcept;
    void paintStroke(juce::Graphics& g);

    int x = 0, y = 0, width = 0, height = 0;
    bool enabled = true, active = false, mouseOver = false;
    LayoutColor borderColour, disabledBorderColour, activeBorderColour, overBorderColour, activeOverBorderColour;
    int borderType = -1;
    int topWidth = 0, bottomWidth = 0, leftWidth = 0, rightWidth = 0;
    int topLeftRadius = 0, bottomLeftRadius = 0, topRightRadius = 0, bottomRightRadius = 0;
    juce::Path path;
    bool border = false, roundedCorners = false;
    juce::uint32 paintVersion = 0;
    PaintCache cache;
};
} // namespace ormolay

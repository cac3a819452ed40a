#pragma once

#include "ormolay/style/LayoutComponentStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** Strokes a stylable component's border: widths per side, radii per corner, a colour by state,
    solid or dashed, or a custom outline instead of the rectangle; also builds the rounded outline
    that owners clip their content to. Lines are centred on the outline. Message thread. */
class BorderPainter
{
public:
    BorderPainter() = default;
    virtual ~BorderPainter() = default;

    /** Takes only the properties the style set; "border-type" left unset means no border. */
    virtual void applyStyle(const LayoutComponentStyle& style);

    void setSize(int newWidth, int newHeight) noexcept { width = newWidth, height = newHeight; }
    void setPosition(int newX, int newY) noexcept { x = newX, y = newY; }
    void setEnabled(bool isNowEnabled) noexcept { enabled = isNowEnabled; }
    void setActive(bool isNowActive) noexcept { active = isNowActive; }
    void setMouseOver(bool isNowOver) noexcept { mouseOver = isNowOver; }
    bool isEnabled() const noexcept { return enabled; }
    bool isActive() const noexcept { return active; }
    bool isMouseOver() const noexcept { return mouseOver; }

    void setBorderColour(const juce::String& text);
    void setOverBorderColour(const juce::String& text);

    bool hasBorder() const noexcept { return border; }
    bool hasRoundedCorners() const noexcept { return roundedCorners; }
    void setPath(const juce::Path& newPath) { path = newPath; }

    /** The open outline of the drawn sides (every side with allSides), radii capped at half the width. */
    juce::Path createOutlinePath(bool allSides) const;
    void paint(juce::Graphics& g);

    juce::Colour getStateColour() const;

private:
    int x = 0, y = 0, width = 0, height = 0;
    bool enabled = true, active = false, mouseOver = false;
    LayoutColor borderColour, disabledBorderColour, activeBorderColour, overBorderColour, activeOverBorderColour;
    int borderType = -1;
    int topWidth = 0, bottomWidth = 0, leftWidth = 0, rightWidth = 0;
    int topLeftRadius = 0, bottomLeftRadius = 0, topRightRadius = 0, bottomRightRadius = 0;
    juce::Path path;
    bool border = false, roundedCorners = false;
};
} // namespace ormolay

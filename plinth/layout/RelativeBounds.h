#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace plinth
{
/** A rectangle placed inside a parent rectangle, each of x, y, width and height with its own mode.
    Text form: four tokens such as "0Cc 10Rr 11 50%" (see RelativeBounds.cpp for the letters). */
class RelativeBounds
{
public:
    // Alignment bits of a position mode: which point of the child sits at the position.
    static constexpr int alignStart = 1;
    static constexpr int alignEnd = 2;    // "r"
    static constexpr int alignCentre = 4; // "c"

    // Anchor bits of a position mode: what the position value is measured from.
    static constexpr int fromStart = 8;
    static constexpr int fromEnd = 16;      // "R": a distance back from the parent's right (bottom) edge
    static constexpr int fromCentre = 32;   // "C": an offset from the parent's centre
    static constexpr int proportional = 64; // "%": a fraction of the parent's extent

    // Size types: how a size value is turned into pixels.
    static constexpr int absoluteSize = 1;
    static constexpr int parentMinus = 2;      // "M": the parent's extent minus the value, never below 0
    static constexpr int proportionalSize = 4; // "%": a fraction of the parent's extent

    /** All numbers 0, start-aligned from the start, absolute sizes: an empty rectangle at the parent's origin. */
    RelativeBounds() = default;
    /** Parses the text form; any text gives a value. */
    explicit RelativeBounds(const juce::String& text);

    bool operator==(const RelativeBounds& other) const noexcept;
    bool operator!=(const RelativeBounds& other) const noexcept { return !operator==(other); }

    /** The four-token text form. */
    juce::String toString() const;

    /** Absolute bounds inside parent, positions rounded to whole pixels (halves to even). */
    juce::Rectangle<double> resolve(juce::Rectangle<double> parent) const;
    /** As resolve, with the positions left unrounded (sizes are whole numbers all the same). */
    void resolveUnrounded(juce::Rectangle<double> parent, double& outX, double& outY, double& outW, double& outH) const;
    /** One axis of resolving; parent start and extent in whole pixels. */
    static void resolveAxis(int mode, int sizeType, int parentStart, double positionValue, double sizeValue,
                            int parentExtent, double& outPosition, double& outSize);

    /** Resolves against (0, 0, the parent's size) and sets the component's bounds. */
    void applyTo(juce::Component& component) const;

    /** Changes the four numbers, keeping all modes, so that the value resolves (unrounded) to bounds. */
    void setFromBounds(juce::Rectangle<double> bounds, juce::Rectangle<double> parent);
    void setFromBounds(juce::Rectangle<double> parent, double x, double y, double w, double h);
    /** One axis of setFromBounds; a proportional value is left unchanged when the parent extent is not positive. */
    static void setFromBoundsAxis(double& positionValue, double& sizeValue, int mode, int sizeType, int parentStart,
                                  double position, double size, int parentExtent);
    /** setFromBounds with the component's bounds in (0, 0, its parent's size), or an all-zero parent. */
    void setFromComponent(juce::Component& component);

    /** Changes the modes, converting the numbers so that the resolved rectangle in parent stays the same. */
    void setModes(int xAlignment, int xAnchor, int widthType, int yAlignment, int yAnchor, int heightType,
                  juce::Rectangle<double> parent);

    int getXAlignment() const noexcept { return xMode & 7; }
    int getYAlignment() const noexcept { return yMode & 7; }
    int getXAnchor() const noexcept { return xMode & 120; }
    int getYAnchor() const noexcept { return yMode & 120; }
    int getWidthType() const noexcept { return widthType; }
    int getHeightType() const noexcept { return heightType; }

    /** True for plain absolute x/y (mode exactly fromStart) and absolute sizes; never true after parsing. */
    bool isPlainAbsolute() const noexcept;

    double x = 0.0; // a fraction in proportional mode, else pixels
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    uint8_t xMode = alignStart | fromStart;
    uint8_t yMode = alignStart | fromStart;
    uint8_t widthType = absoluteSize;
    uint8_t heightType = absoluteSize;

private:
    JUCE_LEAK_DETECTOR(RelativeBounds)
};
} // namespace plinth

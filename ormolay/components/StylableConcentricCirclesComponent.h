#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/style/BackgroundPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** The skin's "concentricCircles": a round gauge showing proportions (0..1) as arcs over a full
    track ring, either drawn over each other on one ring ("overlap") or as nested rings from the
    outside in ("stack"), each in the colour of its position ("circleColor1", "circleColor2" ...).
    Values that lie within the merge tolerance of each other are drawn in "mergedColor". Angles
    start at twelve o'clock and grow clockwise. Message thread. */
class StylableConcentricCirclesComponent : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "concentricCircles";

    enum DrawMode
    {
        overlap = 0,
        stack = 1
    };

    struct Value
    {
        double value;
        juce::Colour colour;
    };

    StylableConcentricCirclesComponent();

    // ComponentAdditionalBehaviour
    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;

    /** Keeps the values whose position (from 1) has a colour, in order. */
    void setValues(const juce::Array<double>& newValues);
    void setMergeTolerance(double tolerance);
    /** At least two values that are not negative, the largest minus the smallest at most the tolerance. */
    bool valuesMerge() const;

    int getDrawMode() const noexcept { return drawMode; }
    const juce::Array<Value>& getValues() const noexcept { return values; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void drawArc(juce::Graphics& g, juce::Colour colour, double proportion, juce::Rectangle<float> area,
                 float hole) const;

    int drawMode = overlap;
    juce::HashMap<int, juce::Colour> circleColours { 101 };
    juce::Colour mergedColour, trackColour;
    float innerCircleProportionalSize = 0.0f;
    float startAngle = 0.0f;
    BackgroundPainter backgroundPainter;
    double mergeTolerance = 0.0;
    juce::Array<Value> values;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableConcentricCirclesComponent)
};
} // namespace ormolay

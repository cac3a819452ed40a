/*
 * Reads the gauge's mode, sizes and colours from the skin's params, then turns the values it is
 * given into arcs. The colour table filled by initialise is read by setValues, which stores each
 * colour beside its value, so the params have to be read before the first values arrive. At paint
 * time valuesMerge decides whether one shared colour replaces the stored ones, and drawArc draws
 * the track rings as well as the value arcs.
 */
#include "ormolay/components/StylableConcentricCirclesComponent.h"

#include "ormolay/components/TimedRepainter.h"

#include <algorithm>

namespace ormolay
{
StylableConcentricCirclesComponent::StylableConcentricCirclesComponent() { setPaintingIsUnclipped(true); }

void StylableConcentricCirclesComponent::initialise(const LayoutComponentStyle& style, const juce::String&,
                                                    SkinSource* source, const juce::XmlElement* element)
{
    if (element != nullptr)
        for (const auto* param : element->getChildWithTagNameIterator("param"))
        {
            // A param without both attributes is skipped, so its setting keeps what it had.
            if (!param->hasAttribute("name") || !param->hasAttribute("value"))
                continue;
            // The digits that end a "circleColor" name are the key: "circleColor2" fills 2. A name
            // without digits fills 0, which setValues never looks up.
            const auto name = param->getStringAttribute("name");
            const auto text = param->getStringAttribute("value");
            if (name == "drawMode")
            {
                // Any other word leaves the mode as it was.
                if (text == "overlap")
                    drawMode = overlap;
                else if (text == "stack")
                    drawMode = stack;
            }
            else if (name == "innerCircleProportionalSize")
                innerCircleProportionalSize = text.getFloatValue();
            else if (name == "startAngle")
                startAngle = text.getFloatValue();
            else if (name == "mergedColor")
                mergedColour = LayoutColor::parseColour(text);
            else if (name == "trackColor")
                trackColour = LayoutColor::parseColour(text);
            else if (name.startsWith("circleColor"))
                circleColours.set(name.getTrailingIntValue(), LayoutColor::parseColour(text));
        }
    applyStyle(style, source, false);
}

void StylableConcentricCirclesComponent::applyStyle(const LayoutComponentStyle& style, SkinSource* source,
                                                    bool repaintNow)
{
    // Without a source the background keeps its earlier style.
    if (source != nullptr)
        backgroundPainter.applyStyle(style, source);
    if (repaintNow)
        TimedRepainter::requestRepaint(this);
}

void StylableConcentricCirclesComponent::setValues(const juce::Array<double>& newValues)
{
    values.clearQuick();
    // With colours for 1 and 3 only, the list 0.2, 0.5, 0.7 keeps 0.2 and 0.7.
    for (int index = 0; index < newValues.size(); ++index)
        if (circleColours.contains(index + 1))
            values.add({ newValues[index], circleColours[index + 1] });
    TimedRepainter::requestRepaint(this);
}

void StylableConcentricCirclesComponent::setMergeTolerance(double tolerance)
{
    mergeTolerance = tolerance;
    TimedRepainter::requestRepaint(this);
}

bool StylableConcentricCirclesComponent::valuesMerge() const
{
    // Negative entries take no part: 0.50, 0.52 and -1 with a tolerance of 0.05 differ by 0.02 and
    // so merge.
    juce::Array<double> positive;
    for (const auto& each : values)
        if (each.value >= 0.0)
            positive.add(each.value);
    if (positive.size() < 2)
        return false;
    const auto [smallest, largest] = std::minmax_element(positive.begin(), positive.end());
    return *largest - *smallest <= mergeTolerance;
}

void StylableConcentricCirclesComponent::resized() { backgroundPainter.setSize(getWidth(), getHeight()); }

void StylableConcentricCirclesComponent::drawArc(juce::Graphics& g, juce::Colour colour, double proportion,
                                                 juce::Rectangle<float> area, float hole) const
{
    juce::Path arc;
    // With a startAngle of 0, a proportion of 0.25 ends the segment at pi/2, a quarter turn.
    arc.addPieSegment(area, startAngle, static_cast<float>(proportion * juce::MathConstants<double>::twoPi), hole);
    g.setColour(colour);
    g.fillPath(arc);
}

void StylableConcentricCirclesComponent::paint(juce::Graphics& g)
{
    const bool over = isMouseOver(false);
    backgroundPainter.setActive(over);
    backgroundPainter.setMouseOver(over);
    backgroundPainter.setEnabled(isEnabled());
    backgroundPainter.paint(g);

    const auto whole = juce::Rectangle<int>(0, 0, getWidth(), getHeight()).toFloat();
    // Returning here also keeps the division by the number of values below from meeting zero.
    if (values.isEmpty())
    {
        drawArc(g, trackColour, 1.0, whole, innerCircleProportionalSize);
        return;
    }
    const bool merged = valuesMerge();
    if (drawMode == overlap)
    {
        // Largest first, so that a shorter arc lands on top of a longer one and both stay visible.
        // This reorders the member itself, so getValues gives the sorted order afterwards, and the
        // merged arc relies on index 0 being the largest.
        std::stable_sort(values.begin(), values.end(),
                         [](const Value& a, const Value& b) { return a.value > b.value; });
        drawArc(g, trackColour, 1.0, whole, innerCircleProportionalSize);
        if (merged)
            drawArc(g, mergedColour, values.getReference(0).value, whole, innerCircleProportionalSize);
        else
            for (const auto& each : values)
                drawArc(g, each.colour, each.value, whole, innerCircleProportionalSize);
        return;
    }
    const int width = getWidth();
    // Ring thickness for "stack": width 100, inner size 0.5 and two values give 50 / 2 = 25. The
    // edge taken from both sides together is rounded down to even, 24, so each side loses a whole
    // 12.
    const int thickness =
        static_cast<int>(width - innerCircleProportionalSize * static_cast<float>(width)) / values.size();
    const int edge = (thickness / 2) * 2;
    juce::Rectangle<int> area(0, 0, width, getHeight());
    for (const auto& each : values)
    {
        // An entry of exactly -1 draws nothing and leaves the area alone, so the next value takes
        // its ring. It still counts in the thickness.
        if (each.value == -1.0)
            continue;
        // The hole is relative to the current ring: 1 - 24/100 = 0.76 for the first, and 1 - 24/76
        // = 0.68 for the second, whose area is 76 wide.
        const float hole =
            area.getWidth() > 0 ? 1.0f - static_cast<float>(edge) / static_cast<float>(area.getWidth()) : 0.0f;
        drawArc(g, trackColour, 1.0, area.toFloat(), hole);
        drawArc(g, merged ? mergedColour : each.colour, each.value, area.toFloat(), hole);
        area = { area.getX() + thickness / 2, area.getY() + thickness / 2, std::max(0, area.getWidth() - edge),
                 std::max(0, area.getHeight() - edge) };
    }
}
} // namespace ormolay

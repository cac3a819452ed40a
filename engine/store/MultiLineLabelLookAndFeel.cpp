/*
 * Paints a label as background, wrapped text and outline; while the label is being edited the text
 * is left to its editor.
 */
#include "engine/store/MultiLineLabelLookAndFeel.h"

namespace tarvelion_engine
{
void MultiLineLabelLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    if (!label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const juce::Font font(getLabelFont(label));
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);
        // The y argument is the first baseline, so passing the ascent puts the top of the first
        // line at the label's top edge.
        g.drawMultiLineText(label.getText(), 0, juce::roundToInt(font.getAscent()), label.getWidth());
        g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour(label.findColour(juce::Label::outlineColourId));
    }
    g.drawRect(label.getLocalBounds());
}
} // namespace tarvelion_engine

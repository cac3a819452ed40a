#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** A plain widget answering a given tag and mouse-handling answer, filling its style's
    background: the layout component's tests use it where no real widget's behaviour matters. */
class PlaceholderWidget : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    PlaceholderWidget(const char* tag, bool handlesMouse) : tag(tag), mouse(handlesMouse) {}
    juce::String getTypeName() const override { return tag; }
    bool handlesMouseEvents() const override { return mouse; }
    juce::String getText() const override { return text; }
    void setText(const juce::String& newText) override { text = newText; }
    void initialise(const LayoutComponentStyle& style, const juce::String& initialText, SkinSource*,
                    const juce::XmlElement*) override
    {
        text = initialText;
        applyStyle(style, nullptr, false);
    }
    /** Until the kind's own painters draw it, the stand-in fills its "background-color". */
    void applyStyle(const LayoutComponentStyle& style, SkinSource*, bool repaintNow) override
    {
        background = style.backgroundColor.isSet() ? style.backgroundColor.getColour() : juce::Colour();
        if (repaintNow)
            repaint();
    }
    void paint(juce::Graphics& g) override { g.fillAll(background); }

private:
    juce::Colour background;
    const char* tag;
    bool mouse;
    juce::String text;
};

} // namespace ormolay

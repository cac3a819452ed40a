#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** Stands in for a widget kind that is not built yet: a plain component answering its tag and
    the kind's mouse-handling answer. Each kind is a class of its own, named as the widget will
    be, so that the factory's table and order stay as they are when the real widgets replace these. */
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

// clang-format off
#define ORMOLAY_PLACEHOLDER(ClassName, tag, handlesMouse)                                        \
    class ClassName : public PlaceholderWidget                                                   \
    {                                                                                            \
    public:                                                                                      \
        static constexpr const char* typeName = tag;                                             \
        ClassName() : PlaceholderWidget(typeName, handlesMouse) {}                               \
    };

ORMOLAY_PLACEHOLDER(StylableCollapsibleComponent, "collapsibleBlock", false)
ORMOLAY_PLACEHOLDER(StylableWebBrowserComponent, "webbrowser", true)

#undef ORMOLAY_PLACEHOLDER
// clang-format on
} // namespace ormolay

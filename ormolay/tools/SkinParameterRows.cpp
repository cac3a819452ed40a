#include "ormolay/tools/SkinParameterRows.h"

namespace ormolay
{
juce::Colour ColourPropertyComponent::parseColour(const juce::String& text)
{
    auto colour = juce::Colour(static_cast<juce::uint32>(text.getHexValue64()));
    if (text.length() == 6)
        colour = colour.withAlpha(1.0f);
    return colour;
}

ColourPropertyComponent::ColourPropertyComponent(const juce::String& displayName, bool showResetButton,
                                                 const juce::String& valueText, const juce::String& defaultText)
    : juce::PropertyComponent(displayName, 25), editor(*this, showResetButton), colour(parseColour(valueText)),
      defaultColour(defaultText.isEmpty() ? colour : parseColour(defaultText))
{
    addAndMakeVisible(editor);
    editor.refresh();
}

void ColourPropertyComponent::setColour(juce::Colour newColour)
{
    colour = newColour;
    refresh();
    sendChangeMessage();
}

ComponentCheckProperty::ComponentCheckProperty(const juce::String& displayName, bool initialState)
    : juce::BooleanPropertyComponent(displayName, {}, {})
{
    state = initialState;
    state.addListener(this);
}

ComponentCheckProperty::~ComponentCheckProperty() { state.removeListener(this); }

void ComponentCheckProperty::setState(bool newState)
{
    if (newState == getState())
        return;
    state = newState; // the value's listener announces it
    refresh();
}
} // namespace ormolay

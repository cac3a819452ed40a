#include "ormolay/tools/StyleSourceOptionComponent.h"

namespace ormolay
{
StyleSourceOptionComponent::StyleSourceOptionComponent(const juce::String& labelText, const juce::String& sourceName,
                                                       bool enabled, StyleSourceListener* listener)
    : name(sourceName), label(labelText)
{
    addAndMakeVisible(enableSwitch);
    // The row is white: the look-and-feel's light switch colours would not show on it.
    enableSwitch.setColour(juce::ToggleButton::textColourId, juce::Colours::black);
    enableSwitch.setColour(juce::ToggleButton::tickColourId, juce::Colours::black);
    enableSwitch.setColour(juce::ToggleButton::tickDisabledColourId, juce::Colours::grey);
    enableSwitch.addListener(this);
    enableSwitch.setToggleState(enabled, juce::dontSendNotification);
    addListener(listener);
}

StyleSourceOptionComponent::~StyleSourceOptionComponent() { enableSwitch.removeListener(this); }

void StyleSourceOptionComponent::addListener(StyleSourceListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere(listener);
}

void StyleSourceOptionComponent::removeListener(StyleSourceListener* listener)
{
    listeners.removeAllInstancesOf(listener);
}

template <typename Call>
void StyleSourceOptionComponent::notifyListeners(Call&& call)
{
    const juce::Component::SafePointer<StyleSourceOptionComponent> self(this);
    for (int index = listeners.size(); --index >= 0;)
    {
        // A listener may have removed itself or others: the size is read again each time.
        if (index >= listeners.size())
        {
            index = listeners.size();
            continue;
        }
        call(*listeners.getUnchecked(index));
        if (self == nullptr)
            return;
    }
}

void StyleSourceOptionComponent::paint(juce::Graphics& g)
{
    const int height = getHeight();
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(static_cast<float>(height) * 0.6f));
    const int left = height + 6;
    const int right = (enableSwitch.isVisible() ? enableSwitch.getX() : getWidth()) - 4;
    g.drawText(label, left, 0, juce::jmax(0, right - left), height, juce::Justification::centredLeft, true);
    g.setColour(juce::Colour(0xffd3d3d3));
    g.fillRect(0, height - 1, getWidth(), 1);
}

void StyleSourceOptionComponent::resized() { enableSwitch.setBounds(getWidth() - 100, 1, 100, getHeight() - 2); }

void StyleSourceOptionComponent::buttonClicked(juce::Button* button)
{
    if (button != &enableSwitch)
        return;
    notifyListeners([this](StyleSourceListener& listener) { listener.styleSourceEnablementChanged(this); });
}

void StyleSourceOptionComponent::mouseUp(const juce::MouseEvent&)
{
    const auto clickedName = name; // the row may go during the walk
    notifyListeners([&clickedName](StyleSourceListener& listener) { listener.styleSourceClicked(clickedName); });
}
} // namespace ormolay

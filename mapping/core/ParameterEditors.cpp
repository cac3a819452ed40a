#include "mapping/core/ParameterEditors.h"

#include "mapping/core/PinNumbers.h"

namespace mapping
{
namespace
{
using ParameterChangedNotification =
    core::NullaryNotification<ParameterEditor, ParameterEditorListener, &ParameterEditorListener::parameterChanged>;
} // namespace

void ParameterEditor::notifyParameterChanged() { listeners.notify(this, ParameterChangedNotification()); }

//==============================================================================
void CustomSlider::setHexadecimal(bool on)
{
    prefix = on ? "0x" : "";
    hexadecimal = on;
    updateText();
}

double CustomSlider::getValueFromText(const juce::String& text)
{
    if (!hexadecimal)
        return juce::Slider::getValueFromText(text);
    const auto digits = text.startsWith(prefix) ? text.substring(prefix.length()) : text;
    return digits.getHexValue32();
}

juce::String CustomSlider::getTextFromValue(double value)
{
    if (!hexadecimal)
        return juce::Slider::getTextFromValue(value);
    return prefix + juce::String::toHexString(juce::roundToInt(value)).toUpperCase();
}

//==============================================================================
ParameterSliderBase::ParameterSliderBase(const juce::String& name, bool hexadecimalDisplay)
    : slider(std::make_unique<CustomSlider>(name)), hexadecimal(hexadecimalDisplay)
{
    addAndMakeVisible(*slider);
    slider->addListener(this);
    slider->setSliderStyle(juce::Slider::RotaryVerticalDrag);
    // Editable, so that the user may type a value. The display kind reaches the slider with the first
    // setRange, which every option editor calls right after construction.
    slider->setTextBoxStyle(juce::Slider::TextBoxLeft, false, 100, 15);
}

ParameterSliderBase::~ParameterSliderBase() { slider->removeListener(this); }

void ParameterSliderBase::resized()
{
    const int width = juce::jmin(getWidth(), 90);
    slider->setBounds((getWidth() - width) / 2, 0, width, getHeight());
}

juce::String ParameterSliderBase::getValueText() const { return writeReal(slider->getValue()); }

void ParameterSliderBase::setValueFromText(const juce::String& text) { setValue(readReal(text)); }

void ParameterSliderBase::setRange(double minimum, double maximum, double step)
{
    slider->setRange(minimum, maximum, step);
    slider->setHexadecimal(hexadecimal);
}

void ParameterSliderBase::sliderValueChanged(juce::Slider*) { notifyParameterChanged(); }

void ParameterSliderBase::setDefaultValue(double value)
{
    slider->setValue(value, juce::dontSendNotification);
    slider->setDoubleClickReturnValue(true, value);
}

void ParameterSliderBase::setValue(double value) { slider->setValue(value, juce::sendNotificationAsync); }

void ParameterSliderBase::setHexadecimal(bool on)
{
    hexadecimal = on;
    slider->setHexadecimal(on);
}

void HexaParameterSlider::setRange(double minimum, double maximum, double)
{
    ParameterSliderBase::setRange(minimum, maximum, 1.0);
}

//==============================================================================
ParameterToggleButton::ParameterToggleButton(const juce::String& text) : toggle(text)
{
    addAndMakeVisible(toggle);
    toggle.addListener(this);
}

ParameterToggleButton::~ParameterToggleButton() { toggle.removeListener(this); }

void ParameterToggleButton::resized() { toggle.setBounds((getWidth() - 70) / 2, 0, 70, getHeight()); }

juce::String ParameterToggleButton::getValueText() const { return getState() ? "on" : "off"; }

void ParameterToggleButton::setValueFromText(const juce::String& text) { setState(text == "on"); }

void ParameterToggleButton::buttonClicked(juce::Button*) { notifyParameterChanged(); }

//==============================================================================
ParameterComponent::ParameterComponent(ParameterEditor* parameterEditor, const juce::String& captionText)
    : editor(parameterEditor)
{
    addAndMakeVisible(*editor);
    if (captionText.isEmpty())
        return;
    caption = std::make_unique<juce::Label>(captionText, captionText + ":");
    caption->setJustificationType(juce::Justification::centred);
    caption->setFont(juce::Font(10.0f, juce::Font::italic));
    addAndMakeVisible(*caption);
}

ParameterComponent::~ParameterComponent() = default;

void ParameterComponent::resized()
{
    if (caption == nullptr)
    {
        editor->setBounds(2, 2, getWidth() - 4, 20);
        return;
    }
    caption->setBounds(2, 2, getWidth() - 4, 10);
    editor->setBounds(2, 14, getWidth() - 4, 20);
}
} // namespace mapping

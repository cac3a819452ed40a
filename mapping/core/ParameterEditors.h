#pragma once

#include "foundation/core/Notifier.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The small controls option editors are built from: a knob with a typed value box, or an on/off
// toggle, each giving its value as text, taking a value from text and announcing a change. Message
// thread only.
namespace mapping
{
class ParameterEditor;

class ParameterEditorListener
{
public:
    virtual ~ParameterEditorListener() = default;
    virtual void parameterChanged(const ParameterEditor* editor) = 0;
};

class ParameterEditor : public juce::Component
{
public:
    virtual juce::String getValueText() const = 0;
    virtual void setValueFromText(const juce::String& text) = 0;

    void addListener(ParameterEditorListener* listener) { listeners.addListener(listener); }
    void removeListener(ParameterEditorListener* listener) { listeners.removeListener(listener); }
    /** Sends parameterChanged with this editor, synchronously. */
    void notifyParameterChanged();

private:
    core::Notifier<ParameterEditor, ParameterEditorListener> listeners;
};

/** A slider that can show and read its value in hexadecimal ("0x3FFF"). */
class CustomSlider : public juce::Slider
{
public:
    explicit CustomSlider(const juce::String& componentName) : juce::Slider(componentName) {}

    void setHexadecimal(bool on);
    bool isHexadecimal() const noexcept { return hexadecimal; }

    /** In hexadecimal: the prefix dropped (exact case), then the hexadecimal digits, others skipped. */
    double getValueFromText(const juce::String& text) override;
    /** In hexadecimal: the prefix and the rounded value in upper-case digits without leading zeros. */
    juce::String getTextFromValue(double value) override;

private:
    bool hexadecimal = false;
    juce::String prefix;
};

/** A knob with an editable value box on its left. Its value text is decimal in both kinds. */
class ParameterSliderBase : public ParameterEditor, public juce::Slider::Listener
{
public:
    ParameterSliderBase(const juce::String& name, bool hexadecimal);
    ~ParameterSliderBase() override;

    void resized() override;
    /** Six significant digits, as a standard output stream writes a double. */
    juce::String getValueText() const override;
    /** The leading decimal number (0 when there is none); notifies asynchronously. */
    void setValueFromText(const juce::String& text) override;
    /** Range and step, then the display kind. */
    virtual void setRange(double minimum, double maximum, double step);
    void sliderValueChanged(juce::Slider* changed) override;

    /** Sets the value without notification; a double-click on the knob returns to it. */
    void setDefaultValue(double value);
    double getValue() const { return slider->getValue(); }
    /** Notifies asynchronously (and only when the value changes). */
    void setValue(double value);
    void setHexadecimal(bool on);
    bool isHexadecimal() const noexcept { return hexadecimal; }
    CustomSlider& getSlider() noexcept { return *slider; }

private:
    std::unique_ptr<CustomSlider> slider;
    bool hexadecimal;
};

class ParameterSlider : public ParameterSliderBase
{
public:
    explicit ParameterSlider(const juce::String& name) : ParameterSliderBase(name, false) {}
};

/** Shows hexadecimal and always steps by 1. */
class HexaParameterSlider : public ParameterSliderBase
{
public:
    explicit HexaParameterSlider(const juce::String& name) : ParameterSliderBase(name, true) {}

    void setRange(double minimum, double maximum, double step) override;
};

/** An on/off toggle whose value text is "on" or "off". */
class ParameterToggleButton : public ParameterEditor, public juce::Button::Listener
{
public:
    explicit ParameterToggleButton(const juce::String& text);
    ~ParameterToggleButton() override;

    void resized() override;
    juce::String getValueText() const override;
    /** On exactly for "on"; no notification. */
    void setValueFromText(const juce::String& text) override;
    void buttonClicked(juce::Button* clicked) override;

    void setState(bool on) { toggle.setToggleState(on, juce::dontSendNotification); }
    bool getState() const { return toggle.getToggleState(); }
    juce::ToggleButton& getToggle() noexcept { return toggle; }

private:
    juce::ToggleButton toggle;
};

/** One row of an option editor: a parameter editor under an optional caption. Owns both. */
class ParameterComponent : public juce::Component
{
public:
    ParameterComponent(ParameterEditor* editor, const juce::String& captionText);
    ~ParameterComponent() override;

    void resized() override;

    ParameterEditor* getEditor() const noexcept { return editor.get(); }
    /** Null for a row without caption. */
    juce::Label* getCaption() const noexcept { return caption.get(); }

private:
    std::unique_ptr<ParameterEditor> editor;
    std::unique_ptr<juce::Label> caption;
};
} // namespace mapping

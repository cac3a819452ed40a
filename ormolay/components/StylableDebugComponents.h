#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** The "debug-" form of a block, built while a skin is laid out: fills itself and writes its id
    and size over it. The fill is the style's "background-color" when it has one, otherwise a new
    random colour at every paint, so each repaint shows. Message thread. */
class StylableDebugComponent : public juce::Component, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "debug-block";

    StylableDebugComponent() = default;
    ~StylableDebugComponent() override;

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    /** Stores the colour; it shows only while the style gives the block a background colour. */
    void setBackgroundColor(const LayoutColor& colour) override;
    void paint(juce::Graphics& g) override;

    bool hasStyleBackground() const noexcept { return backgroundFromStyle; }
    juce::Colour getBackground() const noexcept { return background.getColour(); }

private:
    bool backgroundFromStyle = false;
    LayoutColor background { juce::Colours::transparentBlack };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableDebugComponent)
};

/** The "debug-" form of a button: a plain text button whose clicks reach the action manager. Its
    control value is its toggle state (Logic); a String value sets its text. */
class StylableDebugButtonComponent : public juce::TextButton, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "debug-button";

    StylableDebugButtonComponent() = default;
    ~StylableDebugButtonComponent() override;

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    bool handlesMouseEvents() const override { return true; }
    juce::String getText() const override { return getButtonText(); }
    void setText(const juce::String& text) override { setButtonText(text); }
    /** String: the text; Logic: the toggle state, without notifying; other kinds are ignored. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableDebugButtonComponent)
};

/** The "debug-" form of an edit: a plain text editor whose edits reach the action manager. Its
    control value is its text (String). */
class StylableDebugEditComponent : public juce::TextEditor, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "debug-edit";

    StylableDebugEditComponent();
    ~StylableDebugEditComponent() override;

    // On the widget, the text calls are the editor's.
    using juce::TextEditor::getText;
    using juce::TextEditor::setText;

    juce::String getTypeName() const override { return typeName; }
    /** Takes the element's text and reports it as a text change. */
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    bool handlesMouseEvents() const override { return true; }
    /** String: replaces the text without a change message; other kinds are ignored. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableDebugEditComponent)
};

/** The "debug-" form of the sliders: a plain framework slider with its default range. Only the
    proportion of its length travels as the control value (Normal), so it shows any control in its
    own range. Its moves reach the action manager. */
class StylableDebugSliderComponent : public juce::Slider, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "debugSliderComponent";

    explicit StylableDebugSliderComponent(SliderStyle initialStyle = LinearHorizontal);
    ~StylableDebugSliderComponent() override;

    juce::String getTypeName() const override { return typeName; }
    /** The element's tag picks the style: "slider-vertical", "slider-rotary", else horizontal. */
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    bool handlesMouseEvents() const override { return true; }
    /** The value's number as a proportion of the slider's length, set without notifying. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    /** The current proportion of the length, within 0..1. */
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableDebugSliderComponent)
};

class StylableDebugSliderComponentVertical : public StylableDebugSliderComponent
{
public:
    static constexpr const char* typeName = "debug-slider-vertical";
    StylableDebugSliderComponentVertical() : StylableDebugSliderComponent(LinearVertical) {}
    juce::String getTypeName() const override { return typeName; }
};

class StylableDebugSliderComponentHorizontal : public StylableDebugSliderComponent
{
public:
    static constexpr const char* typeName = "debug-slider-horizontal";
    StylableDebugSliderComponentHorizontal() : StylableDebugSliderComponent(LinearHorizontal) {}
    juce::String getTypeName() const override { return typeName; }
};

class StylableDebugSliderComponentRotary : public StylableDebugSliderComponent
{
public:
    static constexpr const char* typeName = "debug-slider-rotary";
    StylableDebugSliderComponentRotary() : StylableDebugSliderComponent(Rotary) {}
    juce::String getTypeName() const override { return typeName; }
};
} // namespace ormolay

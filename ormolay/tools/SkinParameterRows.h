#pragma once

#include "ormolay/tools/ColourEditors.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** A property row showing a colour in a colour editor; announces every change of the colour. */
class ColourPropertyComponent : public juce::PropertyComponent, public juce::ChangeBroadcaster
{
public:
    /** The editor forwarding its four operations to the row. */
    class ColourPropEditorComponent : public ColourEditorComponent
    {
    public:
        ColourPropEditorComponent(ColourPropertyComponent& row, bool showResetButton)
            : ColourEditorComponent(showResetButton), owner(row)
        {
        }
        void setColour(juce::Colour colour) override { owner.setColour(colour); }
        void resetToDefault() override { owner.resetToDefaultColour(); }
        juce::Colour getColour() const override { return owner.getColour(); }
        juce::Colour getDefaultColour() const override { return owner.getDefaultColour(); }

    private:
        ColourPropertyComponent& owner;
    };

    /** The texts are hexadecimal ARGB; six digits are opaque. An empty default: the value's colour. */
    ColourPropertyComponent(const juce::String& displayName, bool showResetButton, const juce::String& valueText,
                            const juce::String& defaultText);

    void refresh() override { editor.refresh(); }
    virtual void setColour(juce::Colour newColour);
    virtual juce::Colour getColour() const { return colour; }
    virtual juce::Colour getDefaultColour() const { return defaultColour; }
    virtual void resetToDefaultColour() { setColour(defaultColour); }

    ColourPropEditorComponent& getEditor() noexcept { return editor; }
    static juce::Colour parseColour(const juce::String& text);

private:
    ColourPropEditorComponent editor;
    juce::Colour colour, defaultColour;
};

/** A button row; a press sends a change message. */
class ComponentButtonProperty : public juce::ButtonPropertyComponent, public juce::ChangeBroadcaster
{
public:
    explicit ComponentButtonProperty(const juce::String& displayName) : juce::ButtonPropertyComponent(displayName, true)
    {
    }
    void buttonClicked() override { sendChangeMessage(); }
    juce::String getButtonText() const override { return getName(); }
};

/** A check-box row; a change of its state sends a change message. */
class ComponentCheckProperty : public juce::BooleanPropertyComponent,
                               public juce::ChangeBroadcaster,
                               private juce::Value::Listener
{
public:
    ComponentCheckProperty(const juce::String& displayName, bool initialState);
    ~ComponentCheckProperty() override;

    void setState(bool newState) override;
    bool getState() const override { return static_cast<bool>(state.getValue()); }
    juce::String getRowName() const { return getName(); }

private:
    void valueChanged(juce::Value&) override { sendChangeMessage(); }

    juce::Value state;
};
} // namespace ormolay

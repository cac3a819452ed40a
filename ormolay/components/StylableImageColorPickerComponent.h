#pragma once

#include "ormolay/components/StylableGenericComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormolay
{
/** The skin's "imageColorPicker": a block whose background picture is keyed around a key colour,
    and a click or drag on the picture picks that key colour from the picture as it is without
    keying. The key colour is held as juce::Colour text in a hidden editor, and its changes reach
    the editor's listeners (the action manager) as text changes. Scripts set the key colour and
    the two key distances with invokeMethod. Message thread. */
class StylableImageColorPickerComponent : public StylableGenericComponent
{
public:
    static constexpr const char* typeName = "imageColorPicker";

    StylableImageColorPickerComponent();
    ~StylableImageColorPickerComponent() override;

    juce::String getTypeName() const override { return typeName; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    /** A String value sets the key colour and reports it; the rest goes to the block. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    /** A String value of the key colour's text. */
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;
    void invokeMethod(const juce::String& method, const juce::String& argument) override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;

    void addTextEditorListener(juce::TextEditor::Listener* listener);
    void removeTextEditorListener(juce::TextEditor::Listener* listener);
    const juce::TextEditor& getValueEditor() const noexcept { return valueEditor; }
    juce::Colour getKeyColour() const noexcept { return backgroundPainter.getKeyColour(); }

    /** Takes the unkeyed picture's colour at the position (rounded) as the key colour. */
    void pickAt(juce::Point<float> position);

private:
    void updateValue(bool notify);

    juce::Array<juce::TextEditor::Listener*> textEditorListeners;
    juce::TextEditor valueEditor;

    JUCE_DECLARE_WEAK_REFERENCEABLE(StylableImageColorPickerComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableImageColorPickerComponent)
};
} // namespace ormolay

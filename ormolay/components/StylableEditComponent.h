#pragma once

#include "ormolay/components/ComponentAdditionalBehaviour.h"
#include "ormolay/components/StylableCalloutBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
class LayoutComponent;

/** The skin's text field: a text editor coloured and sized by its style, whose control value is its
    text, or a Real number shown with a fixed count of decimals. A tempo filter can clean what is
    typed, and a popover built from a "popover" child opens on a double click. The action manager
    hears the edits as the editor's listener. Message thread. */
class StylableEditComponent : public juce::TextEditor, public ComponentAdditionalBehaviour
{
public:
    static constexpr const char* typeName = "edit";

    StylableEditComponent();
    ~StylableEditComponent() override;

    // ComponentAdditionalBehaviour
    juce::String getTypeName() const override { return typeName; }
    bool handlesMouseEvents() const override { return true; }
    void initialise(const LayoutComponentStyle& style, const juce::String& text, SkinSource* source,
                    const juce::XmlElement* element) override;
    void applyStyle(const LayoutComponentStyle& style, SkinSource* source, bool repaintNow) override;
    /** String: the text; Logic: all selected (true) or the caret at the end (false); Real: the
        number with the decimals. No change message; other types are ignored. */
    void setControlValue(const control::ControlAddress& address, const control::ControlValue& value) override;
    /** The text as a String, or read as a Real number when the edit shows decimals. */
    control::ControlValue getControlValue(const control::ControlAddress& address) const override;
    juce::String getText() const override { return juce::TextEditor::getText(); }
    /** "click" takes the keyboard focus; other methods are ignored. */
    void invokeMethod(const juce::String& method, const juce::String& argument) override;

    int getNumberOfDecimalPlaces() const noexcept { return numberOfDecimalPlaces; }
    bool needsModifierForNewline() const noexcept { return needsModifierToCreateNewline; }
    const LayoutPosition& getFontHeight() const noexcept { return fontHeight; }
    juce::LookAndFeel* getStyleLookAndFeel() const noexcept { return lookAndFeel.get(); }
    LayoutComponent* getPopoverContent() const noexcept { return popoverContent; }
    StylableCalloutBox* getCallout() const noexcept { return callout.get(); }

    /** The tempo filter's rule: "," becomes "." and all but digits, "." and "-" goes. */
    static juce::String filterTempoText(const juce::String& text);

    // juce::TextEditor and juce::Component
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void visibilityChanged() override;

private:
    void readParams(const juce::XmlElement& element);
    void buildPopover(const juce::XmlElement& element);
    void applyFontHeight(int height);

    LayoutComponent* popoverContent = nullptr;
    LayoutComponentStyle popoverStyle;
    std::unique_ptr<StylableCalloutBox> callout;
    LayoutPosition fontHeight;
    std::unique_ptr<juce::LookAndFeel_V3> lookAndFeel;
    int numberOfDecimalPlaces = -1;
    bool needsModifierToCreateNewline = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StylableEditComponent)
};
} // namespace ormolay

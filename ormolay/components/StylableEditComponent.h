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
    hears the edits as the editor's listener.

    The editor is a child made when the field first comes on screen (shown or painted), takes the
    focus or is asked for (getEditor): a framework text editor that exists makes the desktop watch
    the pointer ten times a second, so fields nobody has seen (closed panes, dialogs, popovers) hold
    their text, font and listeners without one. Message thread. */
class StylableEditComponent : public juce::Component, public ComponentAdditionalBehaviour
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
    juce::String getText() const override;
    /** "click" takes the keyboard focus; other methods are ignored. */
    void invokeMethod(const juce::String& method, const juce::String& argument) override;

    /** The editor, made now when it has not been made yet. */
    juce::TextEditor& getEditor();
    bool hasEditor() const noexcept { return editor != nullptr; }
    /** The listener hears the editor's edits, the editor's made later too. */
    void addListener(juce::TextEditor::Listener* listener);
    void removeListener(juce::TextEditor::Listener* listener);

    int getNumberOfDecimalPlaces() const noexcept { return numberOfDecimalPlaces; }
    bool needsModifierForNewline() const noexcept { return needsModifierToCreateNewline; }
    const LayoutPosition& getFontHeight() const noexcept { return fontHeight; }
    juce::LookAndFeel* getStyleLookAndFeel() const noexcept { return lookAndFeel.get(); }
    LayoutComponent* getPopoverContent() const noexcept { return popoverContent; }
    StylableCalloutBox* getCallout() const noexcept { return callout.get(); }

    /** The tempo filter's rule: "," becomes "." and all but digits, "." and "-" goes. */
    static juce::String filterTempoText(const juce::String& text);

    // juce::Component
    void paint(juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void focusGained(FocusChangeType cause) override;
    // The editor's own mouse events, handed on to the holder (holderListening).
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

private:
    class Field;

    void readParams(const juce::XmlElement& element);
    void buildPopover(const juce::XmlElement& element);
    void makeEditorWhenShown();
    void setEditorText(const juce::String& text);
    void fieldResized(juce::TextEditor& field);
    bool fieldKeyPressed(juce::TextEditor& field, const juce::KeyPress& key);
    void fieldDoubleClicked();
    /** The layout component holding this edit, which listens to the edit's mouse events; the
        editor's reach it too, as the edit's own did when the edit was the editor. */
    juce::MouseListener* holderListening() const;
    template <typename Event>
    void forwardFieldMouse(const juce::MouseEvent& event, Event handler);

    std::unique_ptr<Field> editor;
    // What the editor takes when it is made (and keeps up to date until then).
    juce::String text;
    bool selectAllWhenMade = false;
    juce::Font font;
    bool fontSet = false;
    juce::Justification justification { juce::Justification::topLeft };
    bool multiLine = false;
    juce::String textWhenEmpty;
    juce::Colour textWhenEmptyColour;
    std::unique_ptr<juce::TextEditor::InputFilter> inputFilter;
    juce::Array<juce::TextEditor::Listener*> listeners;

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

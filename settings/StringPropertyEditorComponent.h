#pragma once

#include "settings/PropertyComponent.h"
#include "settings/TextEditorContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace settings
{
/** A text field bound to a property value. An edit is written into the value when it is finished:
    on Return, when the field loses focus, or when the user clicks elsewhere while it has focus
    (the field is modal while focused); Escape drops it. Disabled while the value is not editable.
    Message thread. */
class StringPropertyEditorComponent : public PropertyComponent,
                                      public juce::Component,
                                      public juce::TextEditor::Listener,
                                      public juce::SettableTooltipClient,
                                      public TextEditorContainer
{
public:
    enum class Mode
    {
        /** Shows and sets the value's string. */
        string,
        /** Shows the value's text form and parses edits back into the value's own type. */
        textForm
    };

    StringPropertyEditorComponent(PropertyValue& value, Mode mode);
    ~StringPropertyEditorComponent() override;

    void propertyValueChangedAsync(const PropertyValue* value, int code) override;
    void propertyEditionPermissionChanged(const PropertyValue* value) override;

    void resized() override;
    /** A click on another component while the field has focus finishes the edit, as Return does. */
    void inputAttemptWhenModal() override;

    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    /** Goes to the text editor, which covers the component. */
    void setTooltip(const juce::String& newTooltip) override;
    juce::TextEditor* getTextEditor() override;

private:
    class FocusReportingTextEditor;

    void textEditorFocusGained();
    void updateFromValue();
    void updateValue();
    /** Takes focus off the field (whose focus-loss handler then runs) and gives it to the window. */
    void moveFocusAway();

    const bool usesTextForm;
    std::unique_ptr<FocusReportingTextEditor> textEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StringPropertyEditorComponent)
};
} // namespace settings

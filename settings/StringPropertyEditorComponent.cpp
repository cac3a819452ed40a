#include "settings/StringPropertyEditorComponent.h"

namespace settings
{
// The framework's text-editor listener has no focus-gained callback; this subclass supplies it.
class StringPropertyEditorComponent::FocusReportingTextEditor final : public juce::TextEditor
{
public:
    explicit FocusReportingTextEditor(StringPropertyEditorComponent& ownerComponent)
        : juce::TextEditor(juce::String(), 0), owner(ownerComponent)
    {
    }

    void focusGained(FocusChangeType cause) override
    {
        juce::TextEditor::focusGained(cause);
        owner.textEditorFocusGained();
    }

private:
    StringPropertyEditorComponent& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FocusReportingTextEditor)
};

StringPropertyEditorComponent::StringPropertyEditorComponent(PropertyValue& valueToEdit, Mode mode)
    : PropertyComponent(valueToEdit), usesTextForm(mode == Mode::textForm),
      textEditor(std::make_unique<FocusReportingTextEditor>(*this))
{
    addAndMakeVisible(*textEditor);
    updateFromValue();
    setEnabled(value->isEditable());
    textEditor->addListener(this);
}

StringPropertyEditorComponent::~StringPropertyEditorComponent()
{
    textEditor->removeListener(this);
    if (isCurrentlyModal(false))
        exitModalState(0);
}

void StringPropertyEditorComponent::propertyValueChangedAsync(const PropertyValue*, int) { updateFromValue(); }

void StringPropertyEditorComponent::propertyEditionPermissionChanged(const PropertyValue*)
{
    setEnabled(value->isEditable());
}

void StringPropertyEditorComponent::resized() { textEditor->setBounds(getLocalBounds()); }

void StringPropertyEditorComponent::textEditorFocusGained()
{
    // Modal while editing, so that a click anywhere else reaches inputAttemptWhenModal.
    if (!isCurrentlyModal(false))
        enterModalState(true, nullptr, false);
}

void StringPropertyEditorComponent::inputAttemptWhenModal() { textEditorReturnKeyPressed(*textEditor); }

void StringPropertyEditorComponent::textEditorTextChanged(juce::TextEditor&)
{
    // The value is written only when the edit is finished.
}

void StringPropertyEditorComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // The focus loss (reported later, through a posted message) writes the same text once more.
    moveFocusAway();
    updateValue();
}

void StringPropertyEditorComponent::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    // The text editor reports its focus loss through a posted message, so the value is shown again
    // before that report writes the field's text back: the edit is dropped.
    moveFocusAway();
    updateFromValue();
}

void StringPropertyEditorComponent::textEditorFocusLost(juce::TextEditor&)
{
    updateValue();
    if (isCurrentlyModal(false))
        exitModalState(0);
}

void StringPropertyEditorComponent::setTooltip(const juce::String& newTooltip) { textEditor->setTooltip(newTooltip); }

juce::TextEditor* StringPropertyEditorComponent::getTextEditor() { return textEditor.get(); }

void StringPropertyEditorComponent::updateFromValue()
{
    textEditor->setText(usesTextForm ? value->toString() : value->getStringValue(), false);
}

void StringPropertyEditorComponent::updateValue()
{
    // Disabling the field while it has focus ends the edit through a focus loss; by then the value
    // is locked and the unfinished edit must not slip into it.
    if (!value->isEditable())
        return;
    const juce::String text = textEditor->getText();
    if (usesTextForm)
        value->fromString(text);
    else
        *value = text;
}

void StringPropertyEditorComponent::moveFocusAway()
{
    if (juce::Component* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();

    // A top-level component that does not take focus itself would hand it to its first focusable
    // child, which may be this very field; then nothing takes it.
    juce::Component* topLevel = getTopLevelComponent();
    if (topLevel != nullptr && topLevel->getWantsKeyboardFocus())
        topLevel->grabKeyboardFocus();
}
} // namespace settings

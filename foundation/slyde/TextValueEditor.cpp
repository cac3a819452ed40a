/*
 * Ties three JUCE widgets, a toggle button, a combo box and a text field, to a Value.
 * editingStarted and valueDataChanged copy the value into the widget without a change
 * notification, and the widget's listener callbacks carry the user's input back. Callbacks that
 * write test value for null first; editingStarted and valueDataChanged dereference it, so they
 * need an attached value.
 */
#include "foundation/slyde/TextValueEditor.h"

#include "plinth/widgets/ComponentUtilities.h"

namespace slyde
{
LogicValueEditor::LogicValueEditor() : CustomValueEditor<juce::ToggleButton>({})
{
    setToggleState(false, juce::dontSendNotification);
    setEnabled(false);
}

bool LogicValueEditor::canEdit(const Value& v) const { return v.getType()->isLogic(v.getCell()); }

void LogicValueEditor::editingStarted()
{
    setToggleState(value->getLogic(), juce::dontSendNotification);
    setEnabled(true);
    // Registered only for the length of an edit, so buttonClicked gets no calls while the box is
    // detached.
    juce::Button::addListener(this);
}

void LogicValueEditor::editingStopped()
{
    juce::Button::removeListener(this);
    setToggleState(false, juce::dontSendNotification);
    setEnabled(false);
}

void LogicValueEditor::valueDataChanged(const Value*) { setToggleState(value->getLogic(), juce::dontSendNotification); }

void LogicValueEditor::buttonClicked(juce::Button*)
{
    // A click that leaves box and value in agreement writes nothing.
    if (value != nullptr && value->getLogic() != getToggleState())
        value->setLogic(getToggleState());
}

bool PrettyBoolType::Editor::canEdit(const Value& v) const { return v.getType() == &PrettyBoolType::getInstance(); }

PrettyBoolSelectorEditor::PrettyBoolSelectorEditor() : CustomValueEditor<juce::ComboBox>({})
{
    setEditableText(false);
    addItem("No", 1);
    addItem("Yes", 2);
    juce::ComboBox::addListener(this);
}

bool PrettyBoolSelectorEditor::canEdit(const Value& v) const
{
    return v.getType() == &PrettyBoolSelectorType::getInstance();
}

void PrettyBoolSelectorEditor::editingStarted()
{
    setSelectedId(value->getLogic() ? 2 : 1, juce::dontSendNotification);
}

void PrettyBoolSelectorEditor::editingStopped() { setText({}, juce::dontSendNotification); }

void PrettyBoolSelectorEditor::valueDataChanged(const Value*) { editingStarted(); }

void PrettyBoolSelectorEditor::comboBoxChanged(juce::ComboBox*)
{
    if (value == nullptr)
        return;
    // The id decides the value: "Yes" has id 2, and 2 != 1 stores true; "No" has id 1 and stores
    // false.
    value->setData(PrettyBoolSelectorType::getInstance(), ValueCell(getSelectedId() != 1));
    notifyEditingDone();
}

TextValueEditor::TextValueEditor() : CustomValueEditor<juce::TextEditor>({})
{
    juce::TextEditor::addListener(this);
    setMultiLine(true, true);
    setIndents(2, 0);
    setSelectAllWhenFocused(true);
}

void TextValueEditor::showValueText()
{
    setText(valueToText(*value), false);
    moveCaretToEnd();
}

void TextValueEditor::editingStarted()
{
    applyFontToAllText(getStyle().getFont(), true);
    showValueText();
}

void TextValueEditor::valueDataChanged(const Value*)
{
    // The value may have changed to a type that valueToText does not handle; the old text then
    // stays.
    if (canEditType(*value))
        showValueText();
}

// Inside a table the focus goes up to the table's row, elsewhere on to the next field; either way
// the focus loss commits.
void TextValueEditor::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (findParentComponentOfClass<juce::TableListBox>() != nullptr)
        plinth::grabFocusOnFocusableParent(this);
    else
        moveKeyboardFocusToSibling(true);
}

void TextValueEditor::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (value == nullptr)
        return;
    // The text must be put back before the focus moves, because losing the focus commits whatever
    // the field shows.
    showValueText();
    notifyEditingDone();
    plinth::grabFocusOnFocusableParent(this);
}

void TextValueEditor::textEditorFocusLost(juce::TextEditor&)
{
    if (value == nullptr)
        return;
    // Rejected text is replaced by the value's own. value is tested again because it may have
    // become null during textToValue, and showValueText dereferences it.
    if (!textToValue(getText(), *value) && value != nullptr)
        showValueText();
    setCaretPosition(0);
    notifyEditingDone();
}
} // namespace slyde

#pragma once

#include "foundation/slyde/BoolType.h"
#include "foundation/slyde/ValueEditor.h"

namespace slyde
{
/** A check box for a logic value; a click writes the box's state into the value at once. Off and
    disabled while detached. */
class LogicValueEditor : public CustomValueEditor<juce::ToggleButton>, private juce::Button::Listener
{
public:
    LogicValueEditor();

    /** Values of a logic type. */
    bool canEdit(const Value& value) const override;
    void editingStarted() override;
    void editingStopped() override;
    void valueDataChanged(const Value* value) override;

private:
    void buttonClicked(juce::Button*) override;

    JUCE_LEAK_DETECTOR(LogicValueEditor)
};

/** The check box of PrettyBoolType values only. */
class PrettyBoolType::Editor : public LogicValueEditor
{
public:
    bool canEdit(const Value& value) const override;

private:
    JUCE_LEAK_DETECTOR(Editor)
};

/** "No" (id 1) or "Yes" (id 2) for PrettyBoolSelectorType values; a choice is written at once and
    ends the edit. Shows no item while detached. */
class PrettyBoolSelectorEditor : public CustomValueEditor<juce::ComboBox>, private juce::ComboBox::Listener
{
public:
    PrettyBoolSelectorEditor();

    bool canEdit(const Value& value) const override;
    void editingStarted() override;
    void editingStopped() override;
    void valueDataChanged(const Value* value) override;

private:
    void comboBoxChanged(juce::ComboBox*) override;

    JUCE_LEAK_DETECTOR(PrettyBoolSelectorEditor)
};

/** A text field over a value: the value's text is shown, and the field's text is written back when
    the field loses the focus (Return moves the focus on); Escape puts the value's text back. Each
    subclass says which values it edits and how text and value convert. Multi-line with word wrap
    unless a subclass says otherwise; the last text stays shown while detached. */
class TextValueEditor : public CustomValueEditor<juce::TextEditor>, private juce::TextEditor::Listener
{
public:
    TextValueEditor();

    /** canEditType. */
    bool canEdit(const Value& value) const override { return canEditType(value); }
    /** The surface style's font, then the value's text with the caret at its end. */
    void editingStarted() override;
    void valueDataChanged(const Value* value) override;
    void grabEditFocus() override { grabKeyboardFocus(); }

    /** Whether the value's type is the one this editor edits. */
    virtual bool canEditType(const Value& value) const = 0;
    virtual juce::String valueToText(const Value& value) const = 0;
    /** Writes the text into the value; false rejects the text. */
    virtual bool textToValue(const juce::String& text, Value& value) = 0;

private:
    void showValueText();

    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    JUCE_LEAK_DETECTOR(TextValueEditor)
};

/** A TextValueEditor on a single line; abstract like it. */
class InlineTextValueEditor : public TextValueEditor
{
public:
    InlineTextValueEditor() { setMultiLine(false); }

private:
    JUCE_LEAK_DETECTOR(InlineTextValueEditor)
};
} // namespace slyde

#pragma once

#include "foundation/slyde/DateType.h"
#include "foundation/slyde/ValueEditor.h"
#include "plinth/layout/LayoutManager.h"
#include "plinth/widgets/CalendarComponent.h"

namespace slyde
{
/** A duration in three fields, hours, minutes and seconds, written back as whole seconds when
    Return is pressed in a field or a field loses the focus. Fields that still show what the value
    does write nothing, so tabbing through keeps the value's fractions of a second. A
    RelativeTimeMsecType value keeps its type; any other becomes a RelativeTimeType value. */
class RelativeTimeEditor : public CustomValueEditor<juce::Component>, private juce::TextEditor::Listener
{
public:
    RelativeTimeEditor();

    /** Every value: one of another type shows as 0. */
    bool canEdit(const Value&) const override { return true; }
    void editingStarted() override { reload(); }
    void editingStopped() override { reload(); }
    void valueDataChanged(const Value*) override { reload(); }

    /** The fields within the first 248 pixels. */
    void resized() override;
    void parentHierarchyChanged() override;

private:
    void reload();
    void commit();

    void textEditorReturnKeyPressed(juce::TextEditor&) override { commit(); }
    void textEditorFocusLost(juce::TextEditor&) override { commit(); }

    plinth::HorizontalLayoutManager layout;
    juce::TextEditor fields[3]; // hours, minutes, seconds
    juce::Label labels[3];

    JUCE_LEAK_DETECTOR(RelativeTimeEditor)
};

/** A point in time shown as the value presents it and chosen in a calendar that pops up as a menu
    (mouse release, Return, cursor up or down); the chosen day is stored at 12:00 local time as a
    DateType value. The value changes only when the menu closes. */
class DateEditor : public CustomValueEditor<juce::Component>, private plinth::CalendarComponentListener
{
public:
    DateEditor() : DateEditor(DateType::getInstance()) {}

    bool canEdit(const Value&) const override { return true; }
    void editingStarted() override { repaint(); }
    void editingStopped() override { repaint(); }
    void valueDataChanged(const Value*) override { repaint(); }

    void paintSurface(juce::Graphics& g, const Style& style) override;
    void mouseUp(const juce::MouseEvent&) override { chooseDate(); }
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override { repaint(); }

protected:
    /** Stores the chosen day as a value of that type. */
    explicit DateEditor(const TimeType& storedType);

private:
    void chooseDate();
    void dateSelected(plinth::CalendarComponent& calendar) override;

    const TimeType& type;
    Value chosen;                           // collects the day chosen while the menu is open
    juce::ComboBox look { juce::String() }; // only handed to the look-and-feel's combo-box drawing

    JUCE_LEAK_DETECTOR(DateEditor)
};

/** The date editor storing DateAndTimeType values. */
class DateAndTimeEditor : public DateEditor
{
public:
    DateAndTimeEditor();
};

/** A byte count as a whole number and a unit (Bytes, KB, MB, GB: ids 1 to 4). A number and unit
    that still show what the value does write nothing; otherwise a change of unit, Return or
    focus loss writes number x unit as a BytesType value. Escape shows the value again. */
class BytesEditor : public CustomValueEditor<juce::Component>,
                    private juce::ComboBox::Listener,
                    private juce::TextEditor::Listener
{
public:
    BytesEditor();

    bool canEdit(const Value&) const override { return true; }
    void editingStarted() override { reload(); }
    void editingStopped() override { reload(); }
    void valueDataChanged(const Value*) override { reload(); }

    void resized() override;

private:
    void reload();
    void commit();

    void comboBoxChanged(juce::ComboBox*) override { commit(); }
    void textEditorReturnKeyPressed(juce::TextEditor&) override { commit(); }
    void textEditorFocusLost(juce::TextEditor&) override { commit(); }
    void textEditorEscapeKeyPressed(juce::TextEditor&) override { reload(); }

    juce::TextEditor number;
    juce::ComboBox unit;

    JUCE_LEAK_DETECTOR(BytesEditor)
};
} // namespace slyde

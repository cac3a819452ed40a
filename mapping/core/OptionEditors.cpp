/*
 * Implements panels that translate between controls and the texts of a preset map. The
 * constructors create the controls and pass them to addParameterEditor, which makes the panel
 * listen to them; from then on a change in a control arrives at parameterChanged and goes out to
 * the panel's own listeners as optionChanged. writeValues and readValues are counterparts, so a
 * key, scale or special text changed in one must change in the other. The auto-repeat and
 * two-value panels override parameterChanged because a change in one of their controls affects the
 * others.
 */
#include "mapping/core/OptionEditors.h"

#include "mapping/core/PinNumbers.h"

namespace mapping
{
namespace
{
using OptionChangedNotification = core::NullaryNotification<MappingOptionEditor, MappingOptionEditorListener,
                                                            &MappingOptionEditorListener::optionChanged>;

/** The value under the key, or null when the map lacks it. */
const juce::String* optionValueOf(const PresetKeyValues& values, const juce::String& key)
{
    // The pointer refers to the text inside the map, so it is good only while that entry stands.
    const auto found = values.find(key);
    return found != values.end() ? &found->second : nullptr;
}

// The slider comes back without a row or a listener; the constructor that asked for it passes it
// to addParameterEditor.
ParameterSlider* newOptionSlider(const juce::String& name, double minimum, double maximum, double step, double initial)
{
    auto* slider = new ParameterSlider(name);
    slider->setRange(minimum, maximum, step);
    slider->setDefaultValue(initial);
    return slider;
}
} // namespace

//==============================================================================
MappingOptionEditor::MappingOptionEditor(const juce::String& optionTitle)
    : title(optionTitle), column(new plinth::VerticalLayoutManager())
{
    // Rows start below the title bar: 25 of margin, an empty first cell and one gap of 5.
    column->setGaps(0, 5);
    column->setMargins(0, 25);
    column->addEmptyCell(0, 0);
    centring.addLayoutManager(column, 120);
}

MappingOptionEditor::~MappingOptionEditor() = default;

void MappingOptionEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::lightgrey);
    g.setColour(juce::Colours::black);
    g.drawRect(getLocalBounds(), 1);
    // The line closes the title bar, which is 20 high; the column's top margin of 25 keeps the
    // rows clear of it.
    g.drawHorizontalLine(20, 0.0f, static_cast<float>(getWidth()));
    g.setFont(juce::Font(13.0f, juce::Font::bold));
    g.drawText(title, 0, 0, getWidth(), 20, juce::Justification::centred, false);
}

void MappingOptionEditor::resized() { centring.layOut(getLocalBounds()); }

void MappingOptionEditor::parameterChanged(const ParameterEditor*) { notifyOptionChanged(); }

void MappingOptionEditor::notifyOptionChanged() { listeners.notify(this, OptionChangedNotification()); }

// The vector owns the row components, while the column and the component's child list hold plain
// pointers to them. Those pointers survive growth of the vector because each row is a separate
// heap object.
void MappingOptionEditor::addParameterEditor(ParameterEditor* editor, const juce::String& caption)
{
    editor->addListener(this);
    rows.push_back(std::make_unique<ParameterComponent>(editor, caption));
    addAndMakeVisible(*rows.back());
    column->addComponent(rows.back().get(), caption.isNotEmpty() ? 35 : 25);
}

//==============================================================================
LogicOptionEditor::LogicOptionEditor(const juce::String& optionTitle, const juce::String& optionKey)
    : MappingOptionEditor(optionTitle), key(optionKey), toggle(new ParameterToggleButton("Enable"))
{
    addParameterEditor(toggle, {});
}

// The keys are not unique among the panels: InvertOptionEditor and OnTheEdgeOptionEditor both use
// "on". If both write to one map, the first one's value stays.
void LogicOptionEditor::writeValues(PresetKeyValues& values) const { values.emplace(key, toggle->getValueText()); }

void LogicOptionEditor::readValues(const PresetKeyValues& values)
{
    if (const auto* value = optionValueOf(values, key))
        toggle->setValueFromText(*value);
}

//==============================================================================
TakeOverOptionEditor::TakeOverOptionEditor()
    : MappingOptionEditor("TAKE-OVER"), toggle(new ParameterToggleButton("Enable"))
{
    toggle->setState(true);
    addParameterEditor(toggle, {});
}

void TakeOverOptionEditor::writeValues(PresetKeyValues& values) const
{
    values.emplace("action", toggle->getState() ? "SetNormalTakeOver" : "SetNormal");
}

void TakeOverOptionEditor::readValues(const PresetKeyValues& values)
{
    if (const auto* value = optionValueOf(values, "action"))
    {
        // The comparison is exact, and a text other than these two leaves the toggle as it was.
        if (*value == "SetNormalTakeOver")
            toggle->setState(true);
        else if (*value == "SetNormal")
            toggle->setState(false);
    }
}

//==============================================================================
AutoResetOptionEditor::AutoResetOptionEditor()
    : MappingOptionEditor("AUTO-RESET"), slider(newOptionSlider("Time Out", 0.0, 5000.0, 1.0, 0.0))
{
    addParameterEditor(slider, "Time Out");
}

void AutoResetOptionEditor::writeValues(PresetKeyValues& values) const
{
    // The key has no space, unlike the slider's name and caption "Time Out".
    values.emplace("TimeOut", slider->getValueText());
}

void AutoResetOptionEditor::readValues(const PresetKeyValues& values)
{
    if (const auto* value = optionValueOf(values, "TimeOut"))
        slider->setValueFromText(*value);
}

//==============================================================================
AutoRepeatOptionEditor::AutoRepeatOptionEditor()
    : MappingOptionEditor("AUTO-REPEAT"), toggle(new ParameterToggleButton("ON/OFF")),
      repeatTime(newOptionSlider("Repeat Time", 1.0, 5000.0, 1.0, 100.0)),
      startTime(newOptionSlider("First Repeat Time", 1.0, 5000.0, 1.0, 500.0)),
      acceleration(newOptionSlider("Repeat Acceleration", 0.0, 2.0, 0.1, 0.1))
{
    // The toggle starts off without disabling the sliders.
    addParameterEditor(toggle, {});
    addParameterEditor(repeatTime, "Repeat time");
    addParameterEditor(startTime, "First repeat");
    addParameterEditor(acceleration, "Repeat Acceleration");
}

void AutoRepeatOptionEditor::parameterChanged(const ParameterEditor* editor)
{
    // The sliders are switched before the notification goes out, so a listener finds the panel in
    // its new state. A change to one of the sliders goes straight to the notification.
    if (editor == toggle)
    {
        const bool on = toggle->getState();
        repeatTime->setEnabled(on);
        startTime->setEnabled(on);
        acceleration->setEnabled(on);
    }
    notifyOptionChanged();
}

void AutoRepeatOptionEditor::writeValues(PresetKeyValues& values) const
{
    // "0" switches the chip's repeating off.
    values.emplace("Repeat Time", toggle->getState() ? repeatTime->getValueText() : juce::String("0"));
    // These two are written whatever the toggle says, so they are kept in the map while repeating
    // is off. The repeat time is then replaced by "0" and stays only in its slider.
    values.emplace("Start Time", startTime->getValueText());
    values.emplace("Repeat Acceleration", acceleration->getValueText());
}

void AutoRepeatOptionEditor::readValues(const PresetKeyValues& values)
{
    if (const auto* value = optionValueOf(values, "Repeat Time"))
    {
        // Zero stands for the toggle, not for a time, and lies below the slider's minimum of 1. So
        // "0" turns the toggle off and leaves the slider at, say, 100, while "250" sets the slider
        // to 250 and turns the toggle on.
        const bool repeats = readInteger(*value) != 0;
        if (repeats)
            repeatTime->setValueFromText(*value);
        toggle->setState(repeats);
        // Called directly so that the sliders follow even if the toggle already had this state; it
        // starts off with the sliders enabled, and reading "0" must still disable them. The call
        // also sends optionChanged, so reading this key notifies the listeners.
        parameterChanged(toggle);
    }
    if (const auto* value = optionValueOf(values, "Start Time"))
        startTime->setValueFromText(*value);
    if (const auto* value = optionValueOf(values, "Repeat Acceleration"))
        acceleration->setValueFromText(*value);
}

//==============================================================================
RangeOptionEditor::RangeOptionEditor(const juce::String& optionTitle)
    : MappingOptionEditor(optionTitle), begin(newOptionSlider("Range Begin", 0.0, 100.0, 1.0, 0.0)),
      end(newOptionSlider("Range End", 0.0, 100.0, 1.0, 100.0))
{
    addParameterEditor(begin, "Range Begin");
    addParameterEditor(end, "Range End");
}

void RangeOptionEditor::writeValues(PresetKeyValues& values) const
{
    // The sliders hold percent and the map holds fractions: 25 is written as 0.25, and readValues
    // multiplies by 100 to get 25 again.
    values.emplace("range begin", writeReal(begin->getValue() * 0.01));
    values.emplace("range end", writeReal(end->getValue() * 0.01));
}

void RangeOptionEditor::readValues(const PresetKeyValues& values)
{
    if (const auto* value = optionValueOf(values, "range begin"))
        begin->setValue(readReal(*value) * 100.0);
    if (const auto* value = optionValueOf(values, "range end"))
        end->setValue(readReal(*value) * 100.0);
}

//==============================================================================
ValueOptionEditor::ValueOptionEditor(const juce::String& optionTitle, const juce::String& optionKey, double minimum,
                                     double maximum, double step, double valueFactor)
    : MappingOptionEditor(optionTitle), key(optionKey), factor(valueFactor),
      slider(newOptionSlider("Value", minimum, maximum, step, 1.0))
{
    addParameterEditor(slider, "Value");
}

void ValueOptionEditor::writeValues(PresetKeyValues& values) const
{
    // With the factor 0.01 of NormalValueOptionEditor, a slider at 50 writes 0.5, and reading
    // divides 0.5 by 0.01 to get 50 back. Because of that division the factor must not be zero.
    values.emplace(key, writeReal(slider->getValue() * factor));
}

void ValueOptionEditor::readValues(const PresetKeyValues& values)
{
    if (const auto* value = optionValueOf(values, key))
        slider->setValue(readReal(*value) / factor);
}

//==============================================================================
Value2OptionEditorBase::Value2OptionEditorBase(const juce::String& optionTitle, const juce::String& optionKey,
                                               int orderingKind, double minimumValue, double maximumValue,
                                               double stepValue)
    : MappingOptionEditor(optionTitle), key(optionKey), ordering(orderingKind), minimum(minimumValue),
      maximum(maximumValue), step(stepValue)
{
}

// begin and end are null until this has run, and the reading, writing and ordering code uses them
// unchecked, so a subclass has to call it in its constructor. The subclass supplies the sliders
// because their type differs between the panels.
void Value2OptionEditorBase::addSliders(ParameterSliderBase* beginSlider, ParameterSliderBase* endSlider)
{
    begin = beginSlider;
    end = endSlider;
    for (auto* slider : { begin, end })
        slider->setRange(minimum, maximum, step);
    begin->setDefaultValue(minimum);
    end->setDefaultValue(maximum);
    addParameterEditor(begin, "Range Begin");
    addParameterEditor(end, "Range End");
}

// Listeners are told first and may therefore see a pair that is out of order. If the ordering then
// moves a slider, that change comes back here and sends a further optionChanged.
void Value2OptionEditorBase::parameterChanged(const ParameterEditor*)
{
    notifyOptionChanged();
    updateSliderRanges();
}

void Value2OptionEditorBase::updateSliderRanges()
{
    // The work is done on copies taken before any range changes; the results go back to the
    // sliders after the ranges are set.
    double b = begin->getValue();
    double e = end->getValue();
    // For other ordering kinds the ranges stay as they are and both values are written back
    // unchanged.
    if (ordering == 1 || ordering == 2)
    {
        if (ordering == 1 && b > e)
        {
            // Begin gives way to end if end is more than one step above the minimum; otherwise end
            // is raised to begin if there is room above. With 0 to 127 in steps of 1, begin 80 and
            // end 40 become 40 and 40, but begin 80 and end 1 become 80 and 80.
            if (e - step > minimum)
                b = e;
            else if (b + step < maximum)
                e = b;
        }
        else if (ordering == 2 && b < e)
        {
            if (e - step > minimum)
                e = b;
            else if (e + step < maximum)
                b = e;
        }

        // Equal values open the full range to both sliders, so that one can push the other along.
        // With ordering 1, a minimum of 0, steps of 1 and both at 40, dragging end to 30 takes
        // begin down to 30 as well.
        if (b == e)
        {
            begin->setRange(minimum, maximum, step);
            end->setRange(minimum, maximum, step);
        }
        else if (ordering == 1)
        {
            // Each slider's range stops at the other's value: with 0 to 127, begin 20 and end 60,
            // begin may move from 0 to 60 and end from 20 to 127. The outer jmax and jmin leave
            // each range at least one step long when the other value lies at a limit.
            begin->setRange(minimum, juce::jmax(minimum + step, juce::jmin(e, maximum)), step);
            end->setRange(juce::jmin(maximum - step, juce::jmax(b, minimum)), maximum, step);
        }
        else
        {
            // The mirror image for ordering 2: with begin 60 and end 20, begin may move from 20 to
            // 127 and end from 0 to 60.
            begin->setRange(juce::jmin(maximum - step, juce::jmax(e, minimum)), maximum, step);
            end->setRange(minimum, juce::jmax(minimum + step, juce::jmin(b, maximum)), step);
        }
    }
    // Asynchronous: an unchanged value sends nothing, so the exchange between the sliders settles.
    begin->setValue(b);
    end->setValue(e);
}

void Value2OptionEditorBase::writeValues(PresetKeyValues& values) const
{
    values.emplace(key, begin->getValueText() + " " + end->getValueText());
}

void Value2OptionEditorBase::readValues(const PresetKeyValues& values)
{
    const auto* value = optionValueOf(values, key);
    if (value == nullptr)
        return;
    // "10 90" gives begin 10 and end 90. A text without a space is taken as begin alone and sets
    // end to 0.
    const int space = value->indexOfChar(' ');
    begin->setValue(readReal(space < 0 ? *value : value->substring(0, space)));
    end->setValue(space < 0 ? 0.0 : readReal(value->substring(space + 1)));
}

Value2OptionEditor::Value2OptionEditor(const juce::String& optionTitle, const juce::String& optionKey, int orderingKind,
                                       double minimum, double maximum, double step)
    : Value2OptionEditorBase(optionTitle, optionKey, orderingKind, minimum, maximum, step)
{
    addSliders(new ParameterSlider("Range Begin"), new ParameterSlider("Range End"));
}

//==============================================================================
HexaValue2OptionEditor::HexaValue2OptionEditor(const juce::String& optionTitle, const juce::String& optionKey,
                                               double minimum, double maximum, int orderingKind, int allowToggle)
    : Value2OptionEditorBase(optionTitle, optionKey, orderingKind, minimum, maximum, 1.0),
      allowDisplayToggle(allowToggle != 0)
{
    // This constructor takes the limits before the ordering kind, whereas Value2OptionEditor takes
    // the ordering first. Numbers passed in the wrong order would still compile, because int and
    // double convert to each other.
    addSliders(new HexaParameterSlider("Range Begin"), new HexaParameterSlider("Range End"));
}

void HexaValue2OptionEditor::setHexadecimal(bool on)
{
    // The flag and both sliders have to change together, since isHexadecimal and the tick in the
    // menu go by the flag alone.
    hexadecimal = on;
    getBegin().setHexadecimal(on);
    getEnd().setHexadecimal(on);
}

void HexaValue2OptionEditor::mouseDown(const juce::MouseEvent& event)
{
    // Ctrl with the left button counts as a right click. A disabled panel shows no menu.
    if (!allowDisplayToggle || !isEnabled()
        || !(event.mods.isRightButtonDown() || (event.mods.isCtrlDown() && event.mods.isLeftButtonDown())))
        return;
    juce::PopupMenu menu;
    menu.addItem(1, "Hexadecimal", true, hexadecimal);
    // The menu returns at once and the choice arrives later, when the panel may already be gone;
    // the safe pointer is null by then.
    juce::Component::SafePointer<HexaValue2OptionEditor> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options(), [self](int chosen) {
        // Dismissing the menu gives 0, which changes nothing. The flag is read when the choice is
        // made, not when the menu was opened.
        if (chosen == 1 && self != nullptr)
            self->setHexadecimal(!self->hexadecimal);
    });
}
} // namespace mapping

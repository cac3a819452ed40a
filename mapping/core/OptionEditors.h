#pragma once

#include "foundation/core/Notifier.h"
#include "mapping/core/ParameterEditors.h"
#include "mapping/core/PresetParameters.h"
#include "plinth/layout/LayoutManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The panels through which the user sets one option of a mapping preset: a titled column of parameter
// editors whose values move to and from the port-key maps of a parameter set. Message thread only.
namespace mapping
{
class MappingOptionEditor;

class MappingOptionEditorListener
{
public:
    virtual ~MappingOptionEditorListener() = default;
    virtual void optionChanged(const MappingOptionEditor* editor) = 0;
};

class MappingOptionEditor : public juce::Component, public ParameterEditorListener
{
public:
    explicit MappingOptionEditor(const juce::String& title);
    ~MappingOptionEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** Sends optionChanged with this editor. */
    void parameterChanged(const ParameterEditor* editor) override;
    /** Adds this editor's keys to the map; a key already there keeps its value. */
    virtual void writeValues(PresetKeyValues& values) const = 0;
    /** Leaves a control as it is when its key is missing. */
    virtual void readValues(const PresetKeyValues& values) = 0;

    void addListener(MappingOptionEditorListener* listener) { listeners.addListener(listener); }
    void removeListener(MappingOptionEditorListener* listener) { listeners.removeListener(listener); }
    bool isListening(const MappingOptionEditorListener* listener) const { return listeners.isListening(listener); }
    const juce::String& getTitle() const noexcept { return title; }
    int getNumRows() const noexcept { return static_cast<int>(rows.size()); }
    ParameterComponent* getRow(int index) const { return rows[static_cast<size_t>(index)].get(); }

protected:
    /** Listens to the editor and appends it in a new row (35 high with a caption, 25 without). */
    void addParameterEditor(ParameterEditor* editor, const juce::String& caption);
    void notifyOptionChanged();

private:
    const juce::String title;
    std::vector<std::unique_ptr<ParameterComponent>> rows;
    plinth::HorizontallyCentredLayoutManager centring;
    plinth::VerticalLayoutManager* column; // owned by centring
    core::Notifier<MappingOptionEditor, MappingOptionEditorListener> listeners;
};

/** One toggle "Enable" writing "on" or "off" under its key. */
class LogicOptionEditor : public MappingOptionEditor
{
public:
    LogicOptionEditor(const juce::String& title, const juce::String& key);

    void writeValues(PresetKeyValues& values) const override;
    void readValues(const PresetKeyValues& values) override;
    ParameterToggleButton& getToggle() const noexcept { return *toggle; }

private:
    const juce::String key;
    ParameterToggleButton* toggle; // in a row
};

class InvertOptionEditor : public LogicOptionEditor
{
public:
    InvertOptionEditor() : LogicOptionEditor("INVERT", "on") {}
};

class OnTheEdgeOptionEditor : public LogicOptionEditor
{
public:
    OnTheEdgeOptionEditor() : LogicOptionEditor("ON-THE-EDGE", "on") {}
};

/** "action": "SetNormalTakeOver" while on (the start), "SetNormal" while off. */
class TakeOverOptionEditor : public MappingOptionEditor
{
public:
    TakeOverOptionEditor();

    void writeValues(PresetKeyValues& values) const override;
    void readValues(const PresetKeyValues& values) override;
    ParameterToggleButton& getToggle() const noexcept { return *toggle; }

private:
    ParameterToggleButton* toggle;
};

/** "TimeOut" in milliseconds, 0 to 5000. */
class AutoResetOptionEditor : public MappingOptionEditor
{
public:
    AutoResetOptionEditor();

    void writeValues(PresetKeyValues& values) const override;
    void readValues(const PresetKeyValues& values) override;
    ParameterSlider& getSlider() const noexcept { return *slider; }

private:
    ParameterSlider* slider;
};

/** The three ports of the auto-repeat chip; "Repeat Time" 0 while the toggle is off (no repeating). */
class AutoRepeatOptionEditor : public MappingOptionEditor
{
public:
    AutoRepeatOptionEditor();

    /** The toggle also enables or disables the three sliders. */
    void parameterChanged(const ParameterEditor* editor) override;
    void writeValues(PresetKeyValues& values) const override;
    void readValues(const PresetKeyValues& values) override;

    ParameterToggleButton& getToggle() const noexcept { return *toggle; }
    ParameterSlider& getRepeatTime() const noexcept { return *repeatTime; }
    ParameterSlider& getStartTime() const noexcept { return *startTime; }
    ParameterSlider& getAcceleration() const noexcept { return *acceleration; }

private:
    ParameterToggleButton* toggle;
    ParameterSlider* repeatTime;
    ParameterSlider* startTime;
    ParameterSlider* acceleration;
};

/** A begin and an end in percent, written as fractions ("range begin", "range end"). */
class RangeOptionEditor : public MappingOptionEditor
{
public:
    explicit RangeOptionEditor(const juce::String& title);

    void writeValues(PresetKeyValues& values) const override;
    void readValues(const PresetKeyValues& values) override;
    ParameterSlider& getBegin() const noexcept { return *begin; }
    ParameterSlider& getEnd() const noexcept { return *end; }

private:
    ParameterSlider* begin;
    ParameterSlider* end;
};

/** One slider whose value times the factor is written under the key; starts at 1. */
class ValueOptionEditor : public MappingOptionEditor
{
public:
    ValueOptionEditor(const juce::String& title, const juce::String& key, double minimum, double maximum, double step,
                      double factor);

    void writeValues(PresetKeyValues& values) const override;
    void readValues(const PresetKeyValues& values) override;
    ParameterSlider& getSlider() const noexcept { return *slider; }

private:
    const juce::String key;
    const double factor;
    ParameterSlider* slider;
};

/** "normal" in hundredths, from a slider of 0 to 100. */
class NormalValueOptionEditor : public ValueOptionEditor
{
public:
    NormalValueOptionEditor() : ValueOptionEditor("VALUE", "normal", 0.0, 100.0, 1.0, 0.01) {}
};

class IntegerValueOptionEditor : public ValueOptionEditor
{
public:
    IntegerValueOptionEditor(const juce::String& title, const juce::String& key, int minimum, int maximum)
        : ValueOptionEditor(title, key, minimum, maximum, 1.0, 1.0)
    {
    }
};

class SelectorValueOptionEditor : public ValueOptionEditor
{
public:
    SelectorValueOptionEditor(const juce::String& title, const juce::String& key, unsigned minimum, unsigned maximum)
        : ValueOptionEditor(title, key, minimum, maximum, 1.0, 1.0)
    {
    }
};

/** A begin and an end slider written as "begin end"; the ordering kind keeps them in order (1: begin
    not above end, 2: begin not below end, other: no ordering). */
class Value2OptionEditorBase : public MappingOptionEditor
{
public:
    Value2OptionEditorBase(const juce::String& title, const juce::String& key, int ordering, double minimum,
                           double maximum, double step);

    /** Sends optionChanged, then brings the sliders back in order and narrows their ranges. */
    void parameterChanged(const ParameterEditor* editor) override;
    void writeValues(PresetKeyValues& values) const override;
    void readValues(const PresetKeyValues& values) override;

    ParameterSliderBase& getBegin() const noexcept { return *begin; }
    ParameterSliderBase& getEnd() const noexcept { return *end; }

protected:
    /** Adds the two rows; called by the subclass's constructor. */
    void addSliders(ParameterSliderBase* beginSlider, ParameterSliderBase* endSlider);
    void updateSliderRanges();

private:
    const juce::String key;
    const int ordering;
    const double minimum;
    const double maximum;
    const double step;
    ParameterSliderBase* begin = nullptr;
    ParameterSliderBase* end = nullptr;
};

class Value2OptionEditor : public Value2OptionEditorBase
{
public:
    Value2OptionEditor(const juce::String& title, const juce::String& key, int ordering, double minimum, double maximum,
                       double step);
};

/** The two-value editor with hexadecimal sliders; with allowDisplayToggle a pop-up menu switches the
    display to decimal and back. */
class HexaValue2OptionEditor : public Value2OptionEditorBase
{
public:
    HexaValue2OptionEditor(const juce::String& title, const juce::String& key, double minimum, double maximum,
                           int ordering, int allowDisplayToggle);

    void mouseDown(const juce::MouseEvent& event) override;
    bool isHexadecimal() const noexcept { return hexadecimal; }

private:
    void setHexadecimal(bool on);

    bool hexadecimal = true;
    const bool allowDisplayToggle;
};
} // namespace mapping

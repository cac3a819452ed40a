#pragma once

#include "midi/PresetOptionTable.h"

#include <memory>

// Fader, knob and wheel presets: controller and pitch-wheel values set, step or test a control.
namespace midi
{
/** "Direct Fader/Knob": the position sets a normal value, with take-over by default; "CENTER" makes
    the centre range read exactly 0.5. */
class DirectFaderKnobPreset : public OptionTablePreset, public mapping::MappingOptionEditorListener
{
public:
    explicit DirectFaderKnobPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
    /** Nothing when the parameters hold no object; without "action-0" take-over is on. */
    void readOptions(const mapping::PresetParameters& parameters) override;
    bool supportsAutoMidiOut() const override { return isAutoMidiOutSupported(); }
    mapping::MappingOptionEditor* createOptionEditor(int index) override;
    /** "CENTER" enables or disables "CENTER-VALUES". */
    void optionChanged(const mapping::MappingOptionEditor* editor) override;

private:
    void enableCenterValues();
};

/** Fires a trigger while the control is inside a range (on entering it, with "ON-THE-EDGE"). */
class TriggerFaderKnobPreset : public OptionTablePreset
{
public:
    explicit TriggerFaderKnobPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** Sets a logic value from whether the control is inside a range. */
class LogicFaderKnobPreset : public OptionTablePreset
{
public:
    explicit LogicFaderKnobPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** The value of "Logic Fader/Knob" through a switch. */
class HolderFaderKnobPreset : public OptionTablePreset
{
public:
    explicit HolderFaderKnobPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** Toggles a logic value when the control enters the range (leaves it, with "INVERT"). */
class TogglerFaderKnobPreset : public OptionTablePreset
{
public:
    explicit TogglerFaderKnobPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** The relative encoders' step presets: "BACKWARD" and "FORWARD" MIDI value ranges, mapped onto
    1, 2, ... steps forward and -1, -2, ... backward through two hidden output editors. */
class IncDecStepFaderKnobPreset : public OptionTablePreset
{
public:
    int getInputKind() const override { return continuousInput; }
    ~IncDecStepFaderKnobPreset() override;

protected:
    IncDecStepFaderKnobPreset(const juce::String& name, const slyde::Id& id, const char* graphFile, int actionKind,
                              std::vector<PresetOption> options, std::vector<ParameterRange> ranges);
    /** Creates the hidden editors with the first option editor. */
    mapping::MappingOptionEditor* createOptionEditor(int index) override;
    /** The table "map" from the two ranges (and the derived output ranges). */
    void writeMap(mapping::PresetParameters& parameters);
    void readMap(const mapping::PresetParameters& parameters);

    std::unique_ptr<mapping::Value2OptionEditor> backwardOutputEditor;
    std::unique_ptr<mapping::Value2OptionEditor> forwardOutputEditor;
};

/** "Inc.-Dec. Normal Fader/Knob": a relative encoder steps a normal value by "STEP". */
class IncDecFaderKnobPreset : public IncDecStepFaderKnobPreset
{
public:
    explicit IncDecFaderKnobPreset(const slyde::Id& id);
    void writeOptions(mapping::PresetParameters& parameters) override;
    void readOptions(const mapping::PresetParameters& parameters) override;
};

/** "Inc.-Dec. Integer Fader/Knob": a relative encoder adds steps of "STEP" to an integer. */
class IncDecIntegerFaderKnobPreset : public IncDecStepFaderKnobPreset
{
public:
    explicit IncDecIntegerFaderKnobPreset(const slyde::Id& id);
    void writeOptions(mapping::PresetParameters& parameters) override;
    void readOptions(const mapping::PresetParameters& parameters) override;
};

/** The whole travel mapped onto an integer range. */
class IntegerMapFaderKnobPreset : public OptionTablePreset
{
public:
    explicit IntegerMapFaderKnobPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
    /** "Output" with the fixed normal ranges, in the one table "map". */
    void writeOptions(mapping::PresetParameters& parameters) override;
};

/** The wheel sets a polar value, back to 0 a timeout after the last event. */
class PitchWheelPreset : public OptionTablePreset
{
public:
    explicit PitchWheelPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** Each event adds a polar value. */
class PolarWheelPreset : public OptionTablePreset
{
public:
    explicit PolarWheelPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** The movement of a control as integer steps of "STEP", gated by "SENSITIVITY". */
class RelativeIntegerFaderKnobPreset : public OptionTablePreset
{
public:
    explicit RelativeIntegerFaderKnobPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
    /** "SENSITIVITY" s is written as the gate's "gateValue", the integer nearest (1 - s) × 100. */
    void writeOptions(mapping::PresetParameters& parameters) override;
    void readOptions(const mapping::PresetParameters& parameters) override;
};

/** "Relative Normal Fader/Knob": defined on the relative integer graph, but never registered. */
class RelativeFaderKnobPreset : public OptionTablePreset
{
public:
    explicit RelativeFaderKnobPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};
} // namespace midi

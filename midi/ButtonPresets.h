#pragma once

#include "midi/PresetOptionTable.h"

// Button presets: a note's press and release (or, in the "(as Note)" kinds, a controller's non-zero
// and zero values) drive one control.
namespace midi
{
/** "Direct Normal Button": a press sets the normal value of "VALUE". */
class DirectNormalButtonPreset : public OptionTablePreset
{
public:
    explicit DirectNormalButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

/** A press sets the integer of "VALUE" (-100..100). */
class DirectIntegerButtonPresetBase : public OptionTablePreset
{
protected:
    DirectIntegerButtonPresetBase(const juce::String& name, const slyde::Id& id, bool asNote);
    const bool asNote;
};

class DirectIntegerButtonPreset : public DirectIntegerButtonPresetBase
{
public:
    explicit DirectIntegerButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

class NormalAsLogicDirectIntegerButtonPreset : public DirectIntegerButtonPresetBase
{
public:
    explicit NormalAsLogicDirectIntegerButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** A press sets a modifier to "VALUE" (0..7). */
class DirectModifierButtonPresetBase : public OptionTablePreset
{
protected:
    DirectModifierButtonPresetBase(const juce::String& name, const slyde::Id& id, bool asNote);
    const bool asNote;
};

class DirectModifierButtonPreset : public DirectModifierButtonPresetBase
{
public:
    explicit DirectModifierButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

class NormalAsLogicDirectModifierButtonPreset : public DirectModifierButtonPresetBase
{
public:
    explicit NormalAsLogicDirectModifierButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** A press (a release, with "INVERT") toggles a modifier between 0 and "VALUE" (1..7). */
class ModifierTogglerButtonPresetBase : public OptionTablePreset
{
protected:
    ModifierTogglerButtonPresetBase(const juce::String& name, const slyde::Id& id, bool asNote);
    const bool asNote;
};

class ModifierTogglerButtonPreset : public ModifierTogglerButtonPresetBase
{
public:
    explicit ModifierTogglerButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

class NormalAsLogicModifierTogglerButtonPreset : public ModifierTogglerButtonPresetBase
{
public:
    explicit NormalAsLogicModifierTogglerButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** A modifier holds "VALUE" (1..7) while the button is held (0 while held, with "INVERT"). */
class ModifierHolderButtonPresetBase : public OptionTablePreset
{
protected:
    ModifierHolderButtonPresetBase(const juce::String& name, const slyde::Id& id, bool asNote);
    const bool asNote;
};

class ModifierHolderButtonPreset : public ModifierHolderButtonPresetBase
{
public:
    explicit ModifierHolderButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

class NormalAsLogicModifierHolderButtonPreset : public ModifierHolderButtonPresetBase
{
public:
    explicit NormalAsLogicModifierHolderButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** "Holder Button": the control is on while the button is held (off while held with "INVERT"). */
class HolderButtonPreset : public OptionTablePreset
{
public:
    explicit HolderButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
    bool supportsAutoMidiOut() const override { return isAutoMidiOutSupported(); }
};

/** "Toggler Button": each press toggles the control (each release, with "INVERT"). */
class TogglerButtonPreset : public OptionTablePreset
{
public:
    explicit TogglerButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
    bool supportsAutoMidiOut() const override { return isAutoMidiOutSupported(); }
};

/** "Trigger Button": a press fires the control, and again at each auto-repeat while held. */
class TriggerButtonPreset : public OptionTablePreset
{
public:
    explicit TriggerButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
    /** Nothing at all when the parameters hold no object. */
    void readOptions(const mapping::PresetParameters& parameters) override;
};

/** A press adds (or subtracts) "VALUE" to a normal value, repeating while held. */
class NormalIncDecButtonPreset : public OptionTablePreset
{
public:
    int getInputKind() const override { return noteInput; }

protected:
    NormalIncDecButtonPreset(const juce::String& name, const slyde::Id& id, bool decrement);
    const bool decrement;
};

class IncButtonPreset : public NormalIncDecButtonPreset
{
public:
    explicit IncButtonPreset(const slyde::Id& id);
};

class DecButtonPreset : public NormalIncDecButtonPreset
{
public:
    explicit DecButtonPreset(const slyde::Id& id);
};

/** A press adds "VALUE" (-1..1) to a polar value, repeating while held. */
class PolarIncDecButtonPreset : public OptionTablePreset
{
public:
    explicit PolarIncDecButtonPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

/** A press adds "VALUE" (-100..100) to an integer, repeating while held. */
class IncDecPresetBase : public OptionTablePreset
{
protected:
    IncDecPresetBase(const juce::String& name, const slyde::Id& id, bool asNote);
    const bool asNote;
};

class IncDecPreset : public IncDecPresetBase
{
public:
    explicit IncDecPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

class NormalAsLogicIncDecPreset : public IncDecPresetBase
{
public:
    explicit NormalAsLogicIncDecPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** A press sets a modifier to "VALUE" (-7..7), again at each repeat while held. */
class IncDecModifierPresetBase : public OptionTablePreset
{
protected:
    IncDecModifierPresetBase(const juce::String& name, const slyde::Id& id, bool asNote);
    const bool asNote;
};

class IncDecModifierPreset : public IncDecModifierPresetBase
{
public:
    explicit IncDecModifierPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

class NormalAsLogicIncDecModifierPreset : public IncDecModifierPresetBase
{
public:
    explicit NormalAsLogicIncDecModifierPreset(const slyde::Id& id);
    int getInputKind() const override { return continuousInput; }
};

/** The "AUTO-REPEAT" option's ranges, under the object "metronom". */
std::vector<MidiMappingPreset::ParameterRange> autoRepeatRanges();
} // namespace midi

#pragma once

#include "midi/PresetOptionTable.h"

// Trigger presets: they act once on every note message, note-off included ("Trigger": on every
// program change), with no edge detection.
namespace midi
{
/** Every note message sets the integer of "VALUE". */
class DirectIntegerTriggerPreset : public OptionTablePreset
{
public:
    explicit DirectIntegerTriggerPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

/** Every note message adds the integer of "VALUE". */
class IncDecIntegerTriggerPreset : public OptionTablePreset
{
public:
    explicit IncDecIntegerTriggerPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

/** Every note message adds (or subtracts) the normal of "VALUE". */
class IncDecNormalTriggerPreset : public OptionTablePreset
{
public:
    int getInputKind() const override { return noteInput; }

protected:
    IncDecNormalTriggerPreset(const juce::String& name, const slyde::Id& id, bool decrement);
    const bool decrement;
};

class IncNormalTriggerPreset : public IncDecNormalTriggerPreset
{
public:
    explicit IncNormalTriggerPreset(const slyde::Id& id);
};

class DecNormalTriggerPreset : public IncDecNormalTriggerPreset
{
public:
    explicit DecNormalTriggerPreset(const slyde::Id& id);
};

/** Every note message adds the polar value of "VALUE". */
class PolarIncDecTriggerPreset : public OptionTablePreset
{
public:
    explicit PolarIncDecTriggerPreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

/** Every note message fires the control. */
class TriggerNotePreset : public OptionTablePreset
{
public:
    explicit TriggerNotePreset(const slyde::Id& id);
    int getInputKind() const override { return noteInput; }
};

/** Every program change fires the control. */
class TriggerPreset : public OptionTablePreset
{
public:
    explicit TriggerPreset(const slyde::Id& id);
    int getInputKind() const override { return programChangeInput; }
};
} // namespace midi

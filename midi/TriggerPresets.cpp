/*
 * Defines the trigger presets purely as data for OptionTablePreset: a graph file, an action kind,
 * the options, fixed values and parameter ranges. Presets that share a graph file differ in the
 * fixed values that switch its parts on or off.
 */
#include "midi/TriggerPresets.h"

namespace midi
{
namespace
{
// Limits of the editor; the ranges passed by the two integer presets repeat them, so a change
// belongs in the three places.
PresetOption triggerIntegerOption()
{
    return { [] { return makeIntegerOption("VALUE", "integer", -100, 100); }, "action-0" };
}
} // namespace

DirectIntegerTriggerPreset::DirectIntegerTriggerPreset(const slyde::Id& id)
    : OptionTablePreset("Direct Integer Trigger", id, "DirectIntegerTrigger.xml", 1, { triggerIntegerOption() }, {},
                        { { "action-0", "integer", -100, 100 } })
{
}

IncDecIntegerTriggerPreset::IncDecIntegerTriggerPreset(const slyde::Id& id)
    : OptionTablePreset("Inc.-Dec. Integer Trigger", id, "IntegerStepTrigger.xml", 1, { triggerIntegerOption() }, {},
                        { { "action-0", "integer", -100, 100 } })
{
}

// The flag picks the object that the editor and the range refer to, and both must name the same
// one. With dec true that is "sub-normal-action" and "sub-normal" is "on"; otherwise it is
// "add-normal-action" and "off".
IncDecNormalTriggerPreset::IncDecNormalTriggerPreset(const juce::String& name, const slyde::Id& id, bool dec)
    : OptionTablePreset(name, id, "StepTrigger.xml", 3,
                        { { [] { return new mapping::ValueOptionEditor("VALUE", "normal", 0.0, 1.0, 0.01, 1.0); },
                            dec ? "sub-normal-action" : "add-normal-action" } },
                        { { "sub-normal", "on", dec ? "on" : "off" }, { "use-polar", "on", "off" } },
                        { { dec ? "sub-normal-action" : "add-normal-action", "normal", 0, 1 } }),
      decrement(dec)
{
}

IncNormalTriggerPreset::IncNormalTriggerPreset(const slyde::Id& id)
    : IncDecNormalTriggerPreset("Normal Inc. Trigger", id, false)
{
}

DecNormalTriggerPreset::DecNormalTriggerPreset(const slyde::Id& id)
    : IncDecNormalTriggerPreset("Normal Dec. Trigger", id, true)
{
}

// Uses the same graph as the normal steps, with "use-polar" on. The value runs from -1 to 1, so
// its sign gives the direction.
PolarIncDecTriggerPreset::PolarIncDecTriggerPreset(const slyde::Id& id)
    : OptionTablePreset(
        "Polar Inc.-Dec. Trigger", id, "StepTrigger.xml", 4,
        { { [] { return new mapping::ValueOptionEditor("VALUE", "polar", -1.0, 1.0, 0.01, 1.0); }, "polar-action" } },
        { { "use-polar", "on", "on" } }, { { "polar-action", "polar", -1, 1 } })
{
}

// With no options and no fixed values, writeOptions has nothing to write; the graph document alone
// defines this preset's behaviour.
TriggerNotePreset::TriggerNotePreset(const slyde::Id& id)
    : OptionTablePreset("Trigger Note", id, "TriggerNote.xml", 0, {})
{
}

TriggerPreset::TriggerPreset(const slyde::Id& id) : OptionTablePreset("Trigger", id, "Trigger.xml", 0, {}) {}
} // namespace midi

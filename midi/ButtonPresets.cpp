/*
 * Describes button mapping presets as tables handed to OptionTablePreset: an XML file, editors for
 * the user's options, fixed values and the ranges of parameters. The helpers at the top build the
 * entries that several presets share, and the behaviour lies in the base class, apart from
 * TriggerButtonPreset's own readOptions. Presets that exist in a plain and an "as Note" form share
 * a base constructor and differ in name and the note flag. Object and key names tie the tables
 * together, so a name changed in one entry must be changed in the others and in the XML.
 */
#include "midi/ButtonPresets.h"

namespace midi
{
namespace
{
using Range = MidiMappingPreset::ParameterRange;

// Pairs a factory with the name of the object its editor works on. The factory makes a new editor
// on each call, so presets do not share one.
PresetOption buttonInvertOption()
{
    return { [] { return new mapping::InvertOptionEditor(); }, "invert" };
}

PresetOption buttonAutoRepeatOption()
{
    // The spelling "metronom" is the object's key and matches the one in autoRepeatRanges().
    return { [] { return new mapping::AutoRepeatOptionEditor(); }, "metronom" };
}

PresetOption buttonIntegerOption(const char* key, int minimum, int maximum, const char* object)
{
    // The factory runs after this function has returned, so it copies its arguments. For key only
    // the pointer is copied, which is why callers pass string literals.
    return { [=] { return makeIntegerOption("VALUE", key, minimum, maximum); }, object };
}

// Takes the list by value and appends the repeat ranges behind the preset's own, leaving the
// caller's list untouched.
std::vector<Range> buttonWithAutoRepeat(std::vector<Range> ranges)
{
    for (auto& r : autoRepeatRanges())
        ranges.push_back(r);
    return ranges;
}
} // namespace

std::vector<MidiMappingPreset::ParameterRange> autoRepeatRanges()
{
    return { { "metronom", "Repeat Time", 1, 5000, true },
             { "metronom", "Start Time", 1, 5000 },
             { "metronom", "Repeat Acceleration", 0, 2 } };
}

DirectNormalButtonPreset::DirectNormalButtonPreset(const slyde::Id& id)
    : OptionTablePreset("Direct Normal Button", id, "DirectNormalButton.xml", 3,
                        { { [] { return new mapping::NormalValueOptionEditor(); }, "action-0" } }, {},
                        { { "action-0", "normal", 0, 1 } })
{
}

// The limits -100 to 100 stand both in the editor and in the range table; they have to stay equal,
// or the editor would offer values outside the stated range. The note parameter is passed to the
// base because the member asNote is not yet initialised at that point.
DirectIntegerButtonPresetBase::DirectIntegerButtonPresetBase(const juce::String& name, const slyde::Id& id, bool note)
    : OptionTablePreset(name, id, "DirectIntegerButton.xml", 1,
                        { buttonIntegerOption("integer", -100, 100, "action-0") }, { asNoteValue(note) },
                        { { "action-0", "integer", -100, 100 } }),
      asNote(note)
{
}

DirectIntegerButtonPreset::DirectIntegerButtonPreset(const slyde::Id& id)
    : DirectIntegerButtonPresetBase("Direct Integer Button", id, false)
{
}

NormalAsLogicDirectIntegerButtonPreset::NormalAsLogicDirectIntegerButtonPreset(const slyde::Id& id)
    : DirectIntegerButtonPresetBase("Direct Integer Button (as Note)", id, true)
{
}

// Setting a modifier directly allows 0 to 7, whereas the toggler and holder presets below start at
// 1.
DirectModifierButtonPresetBase::DirectModifierButtonPresetBase(const juce::String& name, const slyde::Id& id, bool note)
    : OptionTablePreset(name, id, "DirectModifierButton.xml", 5, { buttonIntegerOption("modifier", 0, 7, "action-0") },
                        { asNoteValue(note) }, { { "action-0", "modifier", 0, 7 } }),
      asNote(note)
{
}

DirectModifierButtonPreset::DirectModifierButtonPreset(const slyde::Id& id)
    : DirectModifierButtonPresetBase("Direct Modifier Button", id, false)
{
}

NormalAsLogicDirectModifierButtonPreset::NormalAsLogicDirectModifierButtonPreset(const slyde::Id& id)
    : DirectModifierButtonPresetBase("Direct Modifier Button (as Note)", id, true)
{
}

ModifierTogglerButtonPresetBase::ModifierTogglerButtonPresetBase(const juce::String& name, const slyde::Id& id,
                                                                 bool note)
    : OptionTablePreset(name, id, "ModifierTogglerButton.xml", 5,
                        { buttonIntegerOption("modifier", 1, 7, "action-0"), buttonInvertOption() },
                        { asNoteValue(note) }, { { "action-0", "modifier", 1, 7 } }),
      asNote(note)
{
}

ModifierTogglerButtonPreset::ModifierTogglerButtonPreset(const slyde::Id& id)
    : ModifierTogglerButtonPresetBase("Modifier Toggler Button", id, false)
{
}

NormalAsLogicModifierTogglerButtonPreset::NormalAsLogicModifierTogglerButtonPreset(const slyde::Id& id)
    : ModifierTogglerButtonPresetBase("Modifier Toggler Button (as Note)", id, true)
{
}

// Here the number is the key "incoming" of the object "modifier-value", not "modifier" of
// "action-0" as in the toggler, so the two range tables cannot be swapped.
ModifierHolderButtonPresetBase::ModifierHolderButtonPresetBase(const juce::String& name, const slyde::Id& id, bool note)
    : OptionTablePreset(name, id, "ModifierHolderButton.xml", 5,
                        { buttonIntegerOption("incoming", 1, 7, "modifier-value"), buttonInvertOption() },
                        { asNoteValue(note) }, { { "modifier-value", "incoming", 1, 7 } }),
      asNote(note)
{
}

ModifierHolderButtonPreset::ModifierHolderButtonPreset(const slyde::Id& id)
    : ModifierHolderButtonPresetBase("Modifier Holder Button", id, false)
{
}

NormalAsLogicModifierHolderButtonPreset::NormalAsLogicModifierHolderButtonPreset(const slyde::Id& id)
    : ModifierHolderButtonPresetBase("Modifier Holder Button (as Note)", id, true)
{
}

// Offers inversion as its only option and has no numeric parameter, so it passes no range table.
HolderButtonPreset::HolderButtonPreset(const slyde::Id& id)
    : OptionTablePreset("Holder Button", id, "HolderButton.xml", 2, { buttonInvertOption() })
{
}

TogglerButtonPreset::TogglerButtonPreset(const slyde::Id& id)
    : OptionTablePreset("Toggler Button", id, "TogglerButton.xml", 2, { buttonInvertOption() })
{
}

TriggerButtonPreset::TriggerButtonPreset(const slyde::Id& id)
    : OptionTablePreset("Trigger Button", id, "TriggerButton.xml", 0, { buttonAutoRepeatOption() }, {},
                        autoRepeatRanges())
{
}

// Parameters without any object are skipped, which leaves the current options as they are.
void TriggerButtonPreset::readOptions(const mapping::PresetParameters& parameters)
{
    if (parameters.getNumObjects() > 0)
        OptionTablePreset::readOptions(parameters);
}

// One constructor serves both directions on the same XML. With dec true it edits
// "sub-normal-action" and sets "sub-normal" to "on"; with dec false it edits "add-normal-action"
// and sets it to "off". The object name is chosen once for the editor and once for the range, and
// both must agree.
NormalIncDecButtonPreset::NormalIncDecButtonPreset(const juce::String& name, const slyde::Id& id, bool dec)
    : OptionTablePreset(name, id, "StepButton.xml", 3,
                        { { [] { return new mapping::ValueOptionEditor("VALUE", "normal", 0.0, 1.0, 0.01, 1.0); },
                            dec ? "sub-normal-action" : "add-normal-action" },
                          buttonAutoRepeatOption() },
                        { { "sub-normal", "on", dec ? "on" : "off" }, { "use-polar", "on", "off" } },
                        buttonWithAutoRepeat({ { dec ? "sub-normal-action" : "add-normal-action", "normal", 0, 1 } })),
      decrement(dec)
{
}

IncButtonPreset::IncButtonPreset(const slyde::Id& id) : NormalIncDecButtonPreset("Normal Inc. Button", id, false) {}

DecButtonPreset::DecButtonPreset(const slyde::Id& id) : NormalIncDecButtonPreset("Normal Dec. Button", id, true) {}

// Uses the same XML as the normal step presets but switches "use-polar" on. The value is signed,
// from -1 to 1, so one preset covers both directions and needs no flag for decreasing.
PolarIncDecButtonPreset::PolarIncDecButtonPreset(const slyde::Id& id)
    : OptionTablePreset(
        "Polar Inc.-Dec. Button", id, "StepButton.xml", 4,
        { { [] { return new mapping::ValueOptionEditor("VALUE", "polar", -1.0, 1.0, 0.01, 1.0); }, "polar-action" },
          buttonAutoRepeatOption() },
        { { "use-polar", "on", "on" } }, buttonWithAutoRepeat({ { "polar-action", "polar", -1, 1 } }))
{
}

// The sign of the integer gives the direction: -5 steps down by 5 and 5 steps up by 5. The options
// list the repeat editor first, while buttonWithAutoRepeat puts the integer range ahead of the
// repeat ranges.
IncDecPresetBase::IncDecPresetBase(const juce::String& name, const slyde::Id& id, bool note)
    : OptionTablePreset(name, id, "IntegerRepeatButton.xml", 1,
                        { buttonAutoRepeatOption(), buttonIntegerOption("integer", -100, 100, "action-0") },
                        { asNoteValue(note) }, buttonWithAutoRepeat({ { "action-0", "integer", -100, 100 } })),
      asNote(note)
{
}

IncDecPreset::IncDecPreset(const slyde::Id& id) : IncDecPresetBase("Inc.-Dec. Button", id, false) {}

NormalAsLogicIncDecPreset::NormalAsLogicIncDecPreset(const slyde::Id& id)
    : IncDecPresetBase("Inc.-Dec. Button (as Note)", id, true)
{
}

// The value is a signed step, hence -7 to 7 rather than the 0 to 7 of the direct modifier preset.
IncDecModifierPresetBase::IncDecModifierPresetBase(const juce::String& name, const slyde::Id& id, bool note)
    : OptionTablePreset(name, id, "ModifierRepeatButton.xml", 5,
                        { buttonAutoRepeatOption(), buttonIntegerOption("modifier", -7, 7, "action-0") },
                        { asNoteValue(note) }, buttonWithAutoRepeat({ { "action-0", "modifier", -7, 7 } })),
      asNote(note)
{
}

IncDecModifierPreset::IncDecModifierPreset(const slyde::Id& id)
    : IncDecModifierPresetBase("Inc.-Dec. Modifier Button", id, false)
{
}

NormalAsLogicIncDecModifierPreset::NormalAsLogicIncDecModifierPreset(const slyde::Id& id)
    : IncDecModifierPresetBase("Inc.-Dec. Modifier Button (as Note)", id, true)
{
}
} // namespace midi

/*
 * Builds the fader, knob and wheel presets, mostly as tables handed to OptionTablePreset: a title,
 * a graph file, a list of options and the limits of their stored values. An option pairs a factory
 * for its editor with the name of the parameter object its values belong to, and the methods here
 * find editors by their position in that list, so the order of the entries matters. Presets whose
 * stored values differ from what the editors show convert them in writeOptions and readOptions.
 * The two encoder presets share writeMap and readMap, which also use the hidden output editors
 * that createOptionEditor makes.
 */
#include "midi/FaderPresets.h"

#include "mapping/core/PinNumbers.h"

#include <cmath>
#include <cstdlib>

namespace midi
{
namespace
{
using Range = MidiMappingPreset::ParameterRange;

PresetOption faderInvertOption()
{
    return { [] { return new mapping::InvertOptionEditor(); }, "invert" };
}

PresetOption faderRangeOption(const char* title)
{
    // The lambda copies the pointer and not the text, so the title has to outlive the option.
    // String literals, as passed below, do.
    return { [=] { return new mapping::RangeOptionEditor(title); }, "range" };
}

// This list and faderWheelLimits are built during static initialisation. A preset constructed by a
// static object of another source file could therefore copy them before they are filled.
const std::vector<Range> faderRangeLimits { { "range", "range begin", 0, 1 }, { "range", "range end", 0, 1 } };

/** The options of the two wheels: the negative and the positive input range, under "map". */
std::vector<PresetOption> faderWheelOptions()
{
    // Both halves go into the one object "map" under different keys. The defaults "0 0.5" and "0.5
    // 1" meet at 0.5, the middle of the normalised travel.
    return { { [] {
                  return initialised(new mapping::Value2OptionEditor("- INPUT", "negativeNormalRange", 1, 0, 1, 0.01),
                                     "negativeNormalRange", "0 0.5");
              },
               "map" },
             { [] {
                  return initialised(new mapping::Value2OptionEditor("+ INPUT", "positiveNormalRange", 1, 0, 1, 0.01),
                                     "positiveNormalRange", "0.5 1");
              },
               "map" } };
}

const std::vector<Range> faderWheelLimits { { "map", "negativeNormalRange", 0, 1 },
                                            { "map", "positiveNormalRange", 0, 1 } };

/** The two numbers of a "begin end" text. */
std::pair<double, double> faderPair(const juce::String& text)
{
    // The text is split at its first space. Without a space the first number comes from the whole
    // text and the second from an empty one.
    return { mapping::readReal(text.upToFirstOccurrenceOf(" ", false, false)),
             mapping::readReal(text.fromFirstOccurrenceOf(" ", false, false)) };
}

juce::String faderValueOf(const mapping::MappingOptionEditor& editor, const juce::String& key)
{
    // An editor hands out its values through a map, so a single key is read by way of a scratch
    // one. A key the editor does not write gives an empty string, which the callers testing for
    // "on" take as off.
    mapping::PresetKeyValues values;
    editor.writeValues(values);
    const auto found = values.find(key);
    return found != values.end() ? found->second : juce::String();
}

/** Half to even, as the mapping chips round. */
int64_t faderRound(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

std::vector<Range> faderStepLimits(std::vector<Range> ranges)
{
    // The input ranges are limited to 0..1 because writeMap stores MIDI values divided by 127. The
    // step outputs are integers and get their own limits of -100..100. Both are appended to the
    // limits the derived preset brings along.
    for (const char* key : { "backwardNormalRange", "forwardNormalRange" })
        ranges.push_back({ "map", key, 0, 1 });
    for (const char* key : { "backwardIntegerRange", "forwardIntegerRange" })
        ranges.push_back({ "map", key, -100, 100 });
    return ranges;
}
} // namespace

// The positions are used by number in the methods below: 0 is the invert option, 1 "CENTER", 2
// "CENTER-VALUES" and 3 the take-over. Reordering the table means changing those indices too.
// Options 1 and 2 share the object "dispatch".
DirectFaderKnobPreset::DirectFaderKnobPreset(const slyde::Id& id)
    : OptionTablePreset("Direct Fader/Knob", id, "DirectFaderKnob.xml", 3,
                        { faderInvertOption(),
                          { [] { return new mapping::LogicOptionEditor("CENTER", "useCenteredCCandPW"); }, "dispatch" },
                          { [] {
                               return initialised(new mapping::HexaValue2OptionEditor(
                                                      "CENTER-VALUES", "centerCCandPWvalueRange", 0, 16383, 1, 0),
                                                  "centerCCandPWvalueRange", "64 64");
                           },
                            "dispatch" },
                          { [] { return new mapping::TakeOverOptionEditor(); }, "action-0" } },
                        {}, { { "dispatch", "centerCCandPWvalueRange", 0, 16383 } })
{
}

mapping::MappingOptionEditor* DirectFaderKnobPreset::createOptionEditor(int index)
{
    // Editors 1 and 2 may be created in either order. Whichever comes second finds the other one
    // in the table and sets the enabled state; while one of them is still absent, nothing is done.
    // Creating 2 after 1, for example, takes "CENTER" from the table and the new editor as the
    // values.
    auto* editor = OptionTablePreset::createOptionEditor(index);
    // The table does not hold the new editor yet: it is passed on here.
    const auto* center = index == 1 ? editor : getOptionEditor(1);
    auto* values = index == 2 ? editor : getOptionEditor(2);
    // Only "CENTER" is listened to, since no other option here affects another editor.
    if (index == 1 && editor != nullptr)
        editor->addListener(this);
    if (center != nullptr && values != nullptr)
        values->setEnabled(faderValueOf(*center, "useCenteredCCandPW") == "on");
    return editor;
}

void DirectFaderKnobPreset::enableCenterValues()
{
    // The same rule as in createOptionEditor, for the time when both editors are in the table. It
    // does nothing until then.
    const auto* center = getOptionEditor(1);
    if (auto* values = getOptionEditor(2); center != nullptr && values != nullptr)
        values->setEnabled(faderValueOf(*center, "useCenteredCCandPW") == "on");
}

void DirectFaderKnobPreset::readOptions(const mapping::PresetParameters& parameters)
{
    // Parameters without any object leave the editors as they are, instead of feeding them empty
    // values.
    if (parameters.getNumObjects() == 0)
        return;
    if (auto* invert = getOptionEditor(0))
        invert->readValues(parameters.getObjectValues("invert"));
    // Both editors read the same object, each taking its own keys from it.
    for (int i : { 2, 1 })
        if (auto* editor = getOptionEditor(i))
            editor->readValues(parameters.getObjectValues("dispatch"));
    // A missing "action-0" is replaced by an explicit action, so the editor gets a definite state
    // and does not keep the one it had before.
    if (auto* takeOver = getOptionEditor(3))
        takeOver->readValues(parameters.hasObjectValues("action-0")
                                 ? parameters.getObjectValues("action-0")
                                 : mapping::PresetKeyValues { { "action", "SetNormalTakeOver" } });
    // Settles the enabled state from the values just read, so it is right whether or not
    // readValues notifies the listeners.
    enableCenterValues();
}

void DirectFaderKnobPreset::optionChanged(const mapping::MappingOptionEditor* editor)
{
    // The null test matters: before "CENTER" is created, getOptionEditor(1) can be null too, and a
    // null argument would then compare equal.
    if (editor != nullptr && editor == getOptionEditor(1))
        enableCenterValues();
}

TriggerFaderKnobPreset::TriggerFaderKnobPreset(const slyde::Id& id)
    : OptionTablePreset("Trigger Fader/Knob", id, "TriggerFaderKnob.xml", 0,
                        { faderInvertOption(),
                          faderRangeOption("RANGE"),
                          { [] { return new mapping::OnTheEdgeOptionEditor(); }, "on-the-edge" } },
                        {}, faderRangeLimits)
{
}

// This preset and the next two have the same options, limits and action number. They differ in
// title and graph file, so what sets their behaviour apart lies in the graphs, and a change to the
// shared helpers reaches all three.
LogicFaderKnobPreset::LogicFaderKnobPreset(const slyde::Id& id)
    : OptionTablePreset("Logic Fader/Knob", id, "LogicFaderKnob.xml", 2,
                        { faderInvertOption(), faderRangeOption("ON-RANGE") }, {}, faderRangeLimits)
{
}

HolderFaderKnobPreset::HolderFaderKnobPreset(const slyde::Id& id)
    : OptionTablePreset("Holder Fader/Knob", id, "HolderFaderKnob.xml", 2,
                        { faderInvertOption(), faderRangeOption("ON-RANGE") }, {}, faderRangeLimits)
{
}

TogglerFaderKnobPreset::TogglerFaderKnobPreset(const slyde::Id& id)
    : OptionTablePreset("Toggler Fader/Knob", id, "TogglerFaderKnob.xml", 2,
                        { faderInvertOption(), faderRangeOption("ON-RANGE") }, {}, faderRangeLimits)
{
}

//======================================================================================================

IncDecStepFaderKnobPreset::IncDecStepFaderKnobPreset(const juce::String& name, const slyde::Id& id,
                                                     const char* graphFile, int action,
                                                     std::vector<PresetOption> options, std::vector<Range> ranges)
    : OptionTablePreset(name, id, graphFile, action, std::move(options), {}, faderStepLimits(std::move(ranges)))
{
}

// The hidden output editors are held by unique_ptr and are deleted here with the preset.
IncDecStepFaderKnobPreset::~IncDecStepFaderKnobPreset() = default;

mapping::MappingOptionEditor* IncDecStepFaderKnobPreset::createOptionEditor(int index)
{
    // The hidden editors are made together on the first call, whatever the index, so testing one
    // of them is enough. They are not part of the option table, and writeMap dereferences them
    // without a check, which is why an option editor has to be created first.
    if (backwardOutputEditor == nullptr)
    {
        backwardOutputEditor =
            std::make_unique<mapping::Value2OptionEditor>("BW Output", "backwardIntegerRange", 0, -100, 100, 1);
        forwardOutputEditor =
            std::make_unique<mapping::Value2OptionEditor>("FW Output", "forwardIntegerRange", 0, -100, 100, 1);
    }
    // The first two editors are built here, which is why the derived tables leave their factories
    // empty. They work in whole MIDI values 0..127, and the defaults split that span into "64 127"
    // backward and "0 63" forward. Other indices use the factory in the table.
    switch (index)
    {
        case 0:
            return initialised(new mapping::HexaValue2OptionEditor("BACKWARD", "backwardNormalRange", 0, 127, 0, 0),
                               "backwardNormalRange", "64 127");
        case 1:
            return initialised(new mapping::HexaValue2OptionEditor("FORWARD", "forwardNormalRange", 0, 127, 0, 0),
                               "forwardNormalRange", "0 63");
        default: return OptionTablePreset::createOptionEditor(index);
    }
}

void IncDecStepFaderKnobPreset::writeMap(mapping::PresetParameters& parameters)
{
    // The four keys are collected first and stored in one call at the end, as they share the
    // object "map".
    mapping::PresetKeyValues map;
    for (const bool forward : { false, true })
    {
        const juce::String normalKey = forward ? "forwardNormalRange" : "backwardNormalRange";
        const juce::String integerKey = forward ? "forwardIntegerRange" : "backwardIntegerRange";
        // getOrCreateOptionEditor also covers options that were never shown, whose defaults are
        // then written. It has to run before the output editors are used below, since creating an
        // option editor creates those as well.
        const auto [a, b] = faderPair(faderValueOf(*getOrCreateOptionEditor(forward ? 1 : 0), normalKey));
        // A range of MIDI values maps onto 1, 2, ... steps (-1, -2, ... backward), its first value one step.
        const auto steps = std::abs(faderRound(b) - faderRound(a)) + 1;
        auto& output = forward ? *forwardOutputEditor : *backwardOutputEditor;
        // The default backward range "64 127" holds 127 - 64 + 1 = 64 values and gives "-1 -64";
        // the forward range "0 63" gives "1 64". A single value such as "5 5" gives one step, "1
        // 1". Because of the absolute value, a range entered in reverse has the same number of
        // steps.
        output.readValues({ { integerKey, forward ? "1 " + juce::String(steps) : "-1 " + juce::String(-steps) } });
        // The stored range is normalised: 64 becomes 64 / 127, about 0.504, and 127 becomes 1.
        // readMap multiplies by 127 to get back.
        map[normalKey] = mapping::writeReal(a / 127.0) + " " + mapping::writeReal(b / 127.0);
        output.writeValues(map);
    }
    parameters.setObjectValues("map", map);
}

void IncDecStepFaderKnobPreset::readMap(const mapping::PresetParameters& parameters)
{
    // A copy, because the ranges are converted in place below and the parameters must stay
    // unchanged.
    auto map = parameters.getObjectValues("map");
    for (const char* key : { "backwardNormalRange", "forwardNormalRange" })
        if (const auto found = map.find(key); found != map.end())
        {
            const auto [a, b] = faderPair(found->second);
            // Rounding restores the exact MIDI value even if the text was shortened: 0.504 × 127 =
            // 64.008 becomes 64. A key that is absent is skipped and not invented.
            found->second = juce::String(faderRound(a * 127.0)) + " " + juce::String(faderRound(b * 127.0));
        }
    if (auto* backward = getOptionEditor(0))
        backward->readValues(map);
    // The stored integer ranges are shown to the hidden editors as they are, but they last only
    // until the next writeMap, which derives them again from the input ranges.
    if (backwardOutputEditor != nullptr)
        backwardOutputEditor->readValues(map);
    if (auto* forward = getOptionEditor(1))
        forward->readValues(map);
    if (forwardOutputEditor != nullptr)
        forwardOutputEditor->readValues(map);
}

// Entries 0 and 1 have no factory because createOptionEditor of the base class builds them. The
// limits of "factor", 0.0001 to 1, equal the editor's 0.01 to 100 times its last argument, 0.01.
IncDecFaderKnobPreset::IncDecFaderKnobPreset(const slyde::Id& id)
    : IncDecStepFaderKnobPreset("Inc.-Dec. Normal Fader/Knob", id, "IncDecNormalFaderKnob.xml", 3,
                                { { {}, "map" },
                                  { {}, "map" },
                                  { [] {
                                       return initialised(
                                           new mapping::ValueOptionEditor("STEP", "factor", 0.01, 100, 0.01, 0.01),
                                           "factor", "0.01");
                                   },
                                    "step" },
                                  faderInvertOption() },
                                { { "step", "factor", 0.0001, 1 } })
{
}

void IncDecFaderKnobPreset::writeOptions(mapping::PresetParameters& parameters)
{
    writeMap(parameters);
    // The first two options are already in "map". The step and the invert option each go into the
    // object named in their table entry, with defaults if their editors did not exist yet.
    for (int i : { 2, 3 })
    {
        mapping::PresetKeyValues values;
        getOrCreateOptionEditor(i)->writeValues(values);
        parameters.setObjectValues(getOptionObject(i), values);
    }
}

void IncDecFaderKnobPreset::readOptions(const mapping::PresetParameters& parameters)
{
    readMap(parameters);
    // Reading fills editors that exist and creates none, unlike writing.
    for (int i : { 2, 3 })
        if (auto* editor = getOptionEditor(i))
            editor->readValues(parameters.getObjectValues(getOptionObject(i)));
}

// Has no invert option, so the step at index 2 is the last one. Its editor and its limits both run
// from 1 to 100.
IncDecIntegerFaderKnobPreset::IncDecIntegerFaderKnobPreset(const slyde::Id& id)
    : IncDecStepFaderKnobPreset(
        "Inc.-Dec. Integer Fader/Knob", id, "IncDecIntegerFaderKnob.xml", 1,
        { { {}, "map" }, { {}, "map" }, { [] { return makeIntegerOption("STEP", "factor", 1, 100); }, "step" } },
        { { "step", "factor", 1, 100 } })
{
}

void IncDecIntegerFaderKnobPreset::writeOptions(mapping::PresetParameters& parameters)
{
    writeMap(parameters);
    mapping::PresetKeyValues values;
    getOrCreateOptionEditor(2)->writeValues(values);
    parameters.setObjectValues("step", values);
}

void IncDecIntegerFaderKnobPreset::readOptions(const mapping::PresetParameters& parameters)
{
    // Nothing to read: the editors keep their values, and the fallback step below is not applied.
    if (parameters.getNumObjects() == 0)
        return;
    readMap(parameters);
    // Parameters that hold other objects but no "step" count as a step of 1.
    if (auto* step = getOptionEditor(2))
        step->readValues(parameters.hasObjectValues("step") ? parameters.getObjectValues("step")
                                                            : mapping::PresetKeyValues { { "factor", "1" } });
}

//======================================================================================================

IntegerMapFaderKnobPreset::IntegerMapFaderKnobPreset(const slyde::Id& id)
    : OptionTablePreset("Integer Map Fader/Knob", id, "IntegerMapFaderKnob.xml", 1,
                        { { [] {
                               return initialised(
                                   new mapping::Value2OptionEditor("Output", "forwardIntegerRange", 0, -100, 100, 1),
                                   "forwardIntegerRange", "-100 100");
                           },
                            "map" } },
                        {}, { { "map", "forwardIntegerRange", -100, 100 } })
{
}

void IntegerMapFaderKnobPreset::writeOptions(mapping::PresetParameters& parameters)
{
    // The backward half is collapsed to zero and the forward half covers the full input 0..1, so
    // the whole travel goes through the forward range alone. The editor adds the missing key,
    // "forwardIntegerRange", and without an editor that key is left out.
    mapping::PresetKeyValues map { { "backwardNormalRange", "0 0" },
                                   { "backwardIntegerRange", "0 0" },
                                   { "forwardNormalRange", "0 1" } };
    if (const auto* output = getOptionEditor(0))
        output->writeValues(map);
    parameters.setObjectValues("map", map);
}

PitchWheelPreset::PitchWheelPreset(const slyde::Id& id)
    : OptionTablePreset(
        "Pitch Wheel", id, "PitchWheel.xml", 4,
        [] {
            // Starts from the two input ranges shared with "Polar Wheel" and appends the
            // sensitivity and the timeout. The lambda is called on the spot, as the base class
            // needs the finished list.
            auto options = faderWheelOptions();
            options.push_back(
                { [] { return new mapping::ValueOptionEditor("SENSITIVITY", "factor", 0.1, 10, 0.1, 1); }, "factor" });
            options.push_back({ [] {
                                   return initialised(
                                       new mapping::ValueOptionEditor("TIMEOUT (ms)", "Repeat Time", 1, 500, 1, 1),
                                       "Repeat Time", "100");
                               },
                                "timeout" });
            return options;
        }(),
        {},
        [] {
            // Works on a copy, so the shared wheel limits stay as they are for "Polar Wheel". The
            // added limits match those of the two editors above.
            auto ranges = faderWheelLimits;
            ranges.push_back({ "factor", "factor", 0.1, 10 });
            ranges.push_back({ "timeout", "Repeat Time", 1, 500 });
            return ranges;
        }())
{
}

// Uses just the two input ranges, without the sensitivity and timeout of "Pitch Wheel".
PolarWheelPreset::PolarWheelPreset(const slyde::Id& id)
    : OptionTablePreset("Polar Wheel", id, "PolarWheel.xml", 4, faderWheelOptions(), {}, faderWheelLimits)
{
}

//======================================================================================================

RelativeIntegerFaderKnobPreset::RelativeIntegerFaderKnobPreset(const slyde::Id& id)
    : OptionTablePreset("Relative Integer Fader/Knob", id, "RelativeIntegerFaderKnob.xml", 1,
                        { { [] { return makeIntegerOption("STEP", "flushValue", 1, 100); }, "sensitivity-gate" },
                          { [] { return new mapping::ValueOptionEditor("SENSITIVITY", "value", 0.01, 1, 0.01, 1); },
                            "sensitivity-gate" },
                          faderInvertOption() },
                        {},
                        { { "sensitivity-gate", "flushValue", 1, 100 }, { "sensitivity-gate", "gateValue", 0, 99 } })
{
}

void RelativeIntegerFaderKnobPreset::writeOptions(mapping::PresetParameters& parameters)
{
    // "STEP" and "SENSITIVITY" belong to the same object, so both are gathered before it is
    // stored.
    mapping::PresetKeyValues gate;
    for (int i : { 0, 1 })
        if (const auto* editor = getOptionEditor(i))
            editor->writeValues(gate);
    if (const auto sensitivity = gate.find("value"); sensitivity != gate.end())
    {
        // A sensitivity of 0.25 is stored as 75, 1 as 0 and 0.01 as 99, which spans the declared
        // limits 0..99. Rounding is needed because 1 - 0.9 comes out slightly below 0.1 in
        // floating point, and plain truncation would give 9 instead of 10.
        gate["gateValue"] = juce::String(faderRound((1.0 - mapping::readReal(sensitivity->second)) * 100.0));
        // "value" is the editor's own key and is dropped once converted, so that the stored object
        // holds "gateValue" in its place.
        gate.erase("value");
    }
    // If neither editor exists, the object is not written at all, and one already in the
    // parameters is not replaced by an empty one.
    if (!gate.empty())
        parameters.setObjectValues("sensitivity-gate", gate);
    if (const auto* invert = getOptionEditor(2))
    {
        mapping::PresetKeyValues values;
        invert->writeValues(values);
        parameters.setObjectValues("invert", values);
    }
}

void RelativeIntegerFaderKnobPreset::readOptions(const mapping::PresetParameters& parameters)
{
    const auto& gate = parameters.getObjectValues("sensitivity-gate");
    if (auto* step = getOptionEditor(0))
        step->readValues(gate);
    // The reverse of writeOptions: 75 gives 1 - 75 / 100.0 = 0.25. The division has to be a real
    // one, as an integer division would turn every value below 100 into 0. Without "gateValue" the
    // editor keeps its sensitivity.
    if (auto* sensitivity = getOptionEditor(1))
        if (const auto found = gate.find("gateValue"); found != gate.end())
            sensitivity->readValues(
                { { "value", mapping::writeReal(1.0 - mapping::readInteger(found->second) / 100.0) } });
    if (auto* invert = getOptionEditor(2))
        invert->readValues(parameters.getObjectValues("invert"));
}

// Names the same graph file as the integer preset, with a different action number. It has no
// overrides for reading and writing, so its options are handled by the table itself, under "step",
// "sensitivity" and "invert", and it declares no limits for them.
RelativeFaderKnobPreset::RelativeFaderKnobPreset(const slyde::Id& id)
    : OptionTablePreset(
        "Relative Normal Fader/Knob", id, "RelativeIntegerFaderKnob.xml", 3,
        { { [] {
               return initialised(new mapping::ValueOptionEditor("STEP", "factor", 1, 100, 1, 0.01), "factor", "0.01");
           },
            "step" },
          { [] { return new mapping::ValueOptionEditor("SENSITIVITY", "factor", 0.01, 1, 0.01, 1); }, "sensitivity" },
          faderInvertOption() })
{
}
} // namespace midi

/*
 * Converts between the option editors of a jog mapping and the "jog" and "stop timer" values of
 * its parameters. The constructors at the end each supply a graph file, event names, an option
 * layout and two flags, touch and tick, which decide what the shared methods write. Editors are
 * made on demand by their position in the layout, and making the first one of a tick kind also
 * makes two tick range editors that are not options. Writing and reading therefore create the
 * option editors before they use the tick ranges, which are recomputed from the value ranges in
 * both directions.
 */
#include "midi/JogPresets.h"

#include "mapping/core/PinNumbers.h"
#include "midi/PresetOptionTable.h"

#include <cmath>
#include <cstdlib>

namespace midi
{
namespace
{
using Option = JogPreset::Option;

// Writing, reading and the range table all use these two names as keys, so an object renamed here
// would no longer be found in parameters written earlier.
const char* const jogObject = "jog";
const char* const jogStopTimerObject = "stop timer";

// Reads one value by letting the editor write everything into a temporary map. A key the editor
// does not write gives an empty string, which callers comparing with "on" take as off.
juce::String jogValueOf(const mapping::MappingOptionEditor& editor, const juce::String& key)
{
    mapping::PresetKeyValues values;
    editor.writeValues(values);
    const auto found = values.find(key);
    return found != values.end() ? found->second : juce::String();
}

/** |b - a| + 1 of a "a b" value range: the most ticks its second value moves. */
int64_t jogRangeTicks(const juce::String& range)
{
    // The text before the first space is a and the text after it is b. For "0 16383" the result is
    // 16383 + 1 = 16384; for the descending "127 65" it is 62 + 1 = 63, since the order of the
    // ends does not matter.
    const auto a = mapping::readReal(range.upToFirstOccurrenceOf(" ", false, false));
    const auto b = mapping::readReal(range.fromFirstOccurrenceOf(" ", false, false));
    return static_cast<int64_t>(std::nearbyint(std::abs(b - a))) + 1;
}

// Makes a new editor for one option, with its value key and limits. The keys must stay equal to
// those used by jogValueOf, readOptions and getParameterRanges, which look values up by the same
// text.
mapping::MappingOptionEditor* jogCreate(Option option)
{
    switch (option)
    {
        case Option::backward:
            return initialised(new mapping::HexaValue2OptionEditor("BACKWARD", "Backward Value Range", 0, 16383, 0, 1),
                               "Backward Value Range", "0 16383");
        case Option::forward:
            return initialised(new mapping::HexaValue2OptionEditor("FORWARD", "Forward Value Range", 0, 16383, 0, 1),
                               "Forward Value Range", "0 16383");
        case Option::ticksPerTurn:
            return initialised(new mapping::ValueOptionEditor("TICKS / TURN", "Ticks Per Turn", 1, 5000, 1, 1),
                               "Ticks Per Turn", "300");
        case Option::msPerTick: return new mapping::ValueOptionEditor("MS / TICK", "Ms Per Tick", 0.001, 100, 0.001, 1);
        case Option::sensitivity: return new mapping::ValueOptionEditor("SENSITIVITY", "Sensitivity", 0.1, 10, 0.1, 1);
        case Option::stopTimer:
            return initialised(new mapping::ValueOptionEditor("STOP TIMER", "Repeat Time", 1, 500, 1, 1), "Repeat Time",
                               "100");
        case Option::freeSpin: return new mapping::LogicOptionEditor("FREE SPIN?", "Move till Stop");
        case Option::noTouchBend: return new mapping::LogicOptionEditor("NO TOUCH = BEND", "Pitch Bend when No Touch");
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return nullptr;
}
} // namespace

// The order of the layout defines the option indices. A tick layout must hold backward, forward
// and ticksPerTurn, any other one msPerTick; a touch layout also needs freeSpin and noTouchBend.
// Sensitivity and stopTimer are needed by all kinds, because writeOptions uses these editors
// without a null check.
JogPreset::JogPreset(const juce::String& name, const slyde::Id& id, const char* graphFile, juce::StringArray eventNames,
                     std::vector<Option> options, bool touchKind, bool tickKind)
    : MidiMappingPreset(name, id, getPresetGraphDocument(graphFile)), events(std::move(eventNames)),
      layout(std::move(options)), touch(touchKind), tick(tickKind)
{
    jassert(getGraphDocument().isNotEmpty());
}

JogPreset::~JogPreset() = default;

bool JogPreset::acceptsExtraEvent(const juce::String& category) const
{
    return category == "ScratchJog" || category == "CdJog" || category == "ComboJog";
}

int JogPreset::indexOf(Option option) const
{
    for (size_t i = 0; i < layout.size(); ++i)
        if (layout[i] == option)
            return static_cast<int>(i);
    return -1;
}

// Returns null for an option the layout lacks; otherwise the editor is created if it does not
// exist yet.
mapping::MappingOptionEditor* JogPreset::editorOf(Option option)
{
    const int index = indexOf(option);
    return index >= 0 ? getOrCreateOptionEditor(index) : nullptr;
}

mapping::MappingOptionEditor* JogPreset::createOptionEditor(int index)
{
    if (index < 0 || index >= getNumOptions())
        return nullptr;
    // The tick range editors have no option index, so they are made along with whichever option
    // editor comes first. Later calls find them present and keep them.
    if (tick && backwardTicksEditor == nullptr)
    {
        backwardTicksEditor =
            std::make_unique<mapping::Value2OptionEditor>("BW TICKS", "Backward Tick Increment Range", 0, -127, 0, 1);
        forwardTicksEditor =
            std::make_unique<mapping::Value2OptionEditor>("FW TICKS", "Forward Tick Increment Range", 0, 0, 127, 1);
    }
    const auto option = layout[static_cast<size_t>(index)];
    auto* editor = jogCreate(option);
    // Only touch kinds tie the stop timer to free spin. Either editor may be created first, so the
    // rule is tried at both creations and takes effect at the second, when both exist.
    if (touch && (option == Option::freeSpin || option == Option::stopTimer))
    {
        if (option == Option::freeSpin)
            editor->addListener(this);
        // The table does not hold the new editor yet.
        const int spin = indexOf(Option::freeSpin), timer = indexOf(Option::stopTimer);
        // The editor just made stands in for its own table entry, and the other one is looked up
        // without being created. Creating it here would lead back into this method.
        const auto* freeSpin = option == Option::freeSpin ? editor : getOptionEditor(spin);
        auto* stopTimer = option == Option::stopTimer ? editor : getOptionEditor(timer);
        if (freeSpin != nullptr && stopTimer != nullptr)
            stopTimer->setEnabled(jogValueOf(*freeSpin, "Move till Stop") == "on");
    }
    return editor;
}

// Repeats the rule of createOptionEditor for editors already in the table. It changes nothing for
// kinds without touch or while either editor is missing.
void JogPreset::enableStopTimer()
{
    const int spin = indexOf(Option::freeSpin), timer = indexOf(Option::stopTimer);
    const auto* freeSpin = getOptionEditor(spin);
    if (auto* stopTimer = getOptionEditor(timer); touch && freeSpin != nullptr && stopTimer != nullptr)
        stopTimer->setEnabled(jogValueOf(*freeSpin, "Move till Stop") == "on");
}

void JogPreset::optionChanged(const mapping::MappingOptionEditor* editor)
{
    // The null test keeps a null argument from matching a free spin editor that has not been
    // created. Changes to value ranges are not followed here; the tick ranges catch up at the next
    // write or read.
    if (touch && editor != nullptr && editor == getOptionEditor(indexOf(Option::freeSpin)))
        enableStopTimer();
}

// Needs both tick range editors, so at least one option editor must have been created before. With
// a forward range of "1 63" the forward ticks become "1 63"; with a backward range of "127 65" the
// backward ticks become "-1 -63".
void JogPreset::deriveTickRanges()
{
    if (!tick)
        return;
    // The first value of a range moves one tick, the second the most.
    const auto forward = jogRangeTicks(jogValueOf(*editorOf(Option::forward), "Forward Value Range"));
    const auto backward = jogRangeTicks(jogValueOf(*editorOf(Option::backward), "Backward Value Range"));
    forwardTicksEditor->readValues({ { "Forward Tick Increment Range", "1 " + juce::String(forward) } });
    backwardTicksEditor->readValues({ { "Backward Tick Increment Range", "-1 " + juce::String(-backward) } });
}

void JogPreset::writeOptions(mapping::PresetParameters& parameters)
{
    // Creates the editors the user never opened, so that their starting values are written too.
    // This also brings the tick range editors into being before deriveTickRanges dereferences
    // them.
    for (int i = 0; i < getNumOptions(); ++i)
        getOrCreateOptionEditor(i);
    mapping::PresetKeyValues jog;
    if (tick)
    {
        // Must come before the tick ranges are written below, or they would still reflect the
        // value ranges of an earlier write or read.
        deriveTickRanges();
        editorOf(Option::backward)->writeValues(jog);
        backwardTicksEditor->writeValues(jog);
        editorOf(Option::forward)->writeValues(jog);
        forwardTicksEditor->writeValues(jog);
    }
    jog.emplace("Has Null Value", "off");
    editorOf(Option::sensitivity)->writeValues(jog);
    // Kinds without a touch sensor have no free spin editor, so the value is fixed to "on" for
    // them.
    if (touch)
        editorOf(Option::freeSpin)->writeValues(jog);
    else
        jog.emplace("Move till Stop", "on");
    // Tick kinds give their speed as ticks per turn together with a fixed "Ms Per Turn"; position
    // kinds give only the milliseconds per tick.
    editorOf(tick ? Option::ticksPerTurn : Option::msPerTick)->writeValues(jog);
    if (tick)
        jog.emplace("Ms Per Turn", "1800");
    jog.emplace("Built-in Period", "0");
    if (touch)
        editorOf(Option::noTouchBend)->writeValues(jog);
    parameters.setObjectValues(jogObject, jog);

    mapping::PresetKeyValues stopTimer;
    editorOf(Option::stopTimer)->writeValues(stopTimer);
    parameters.setObjectValues(jogStopTimerObject, stopTimer);
}

// Creates any missing editor while filling it, so this works on a preset whose options were never
// shown.
void JogPreset::readOptions(const mapping::PresetParameters& parameters)
{
    const auto& jog = parameters.getObjectValues(jogObject);
    for (int i = 0; i < getNumOptions(); ++i)
    {
        auto* editor = getOrCreateOptionEditor(i);
        const auto option = layout[static_cast<size_t>(i)];
        // The stop timer has its own parameter object. Parameters without a bend value set the
        // option to "off" explicitly, so the editor does not keep what an earlier read left in it.
        if (option == Option::stopTimer)
            editor->readValues(parameters.getObjectValues(jogStopTimerObject));
        else if (option == Option::noTouchBend && jog.count("Pitch Bend when No Touch") == 0)
            editor->readValues({ { "Pitch Bend when No Touch", "off" } });
        else
            editor->readValues(jog);
    }
    if (tick)
    {
        backwardTicksEditor->readValues(jog);
        forwardTicksEditor->readValues(jog);
    }
    // Runs after the loop because free spin can come after the stop timer in the layout, and the
    // rule needs both values as read.
    enableStopTimer();
    // Replaces the tick ranges just read, so the value ranges decide when the two disagree.
    deriveTickRanges();
}

// The same list serves every kind, so it includes keys a given kind does not write, such as "Ms
// Per Tick" for tick kinds. The limits repeat those of the editors and have to be changed together
// with them.
std::vector<MidiMappingPreset::ParameterRange> JogPreset::getParameterRanges() const
{
    return { { jogObject, "Backward Value Range", 0, 16383 },
             { jogObject, "Forward Value Range", 0, 16383 },
             { jogObject, "Backward Tick Increment Range", -127, 0 },
             { jogObject, "Forward Tick Increment Range", 0, 127 },
             { jogObject, "Ticks Per Turn", 1, 5000 },
             { jogObject, "Ms Per Tick", 0.001, 100 },
             { jogObject, "Sensitivity", 0.1, 10 },
             { jogStopTimerObject, "Repeat Time", 1, 500 } };
}

//======================================================================================================

TickJogPreset::TickJogPreset(const slyde::Id& id)
    : JogPreset("Basic", id, "BasicJog.xml", { "Move" },
                { Option::backward, Option::forward, Option::ticksPerTurn, Option::sensitivity, Option::stopTimer },
                false, true)
{
}

Tick2EventsJogPreset::Tick2EventsJogPreset(const slyde::Id& id)
    : JogPreset("Bidirectional", id, "BidirectionalJog.xml", { "Move Forward", "Move Backward" },
                { Option::backward, Option::forward, Option::ticksPerTurn, Option::sensitivity, Option::stopTimer },
                false, true)
{
}

// With tick false, no value or tick ranges are written and no tick range editors are made.
PositionJogPreset::PositionJogPreset(const slyde::Id& id)
    : JogPreset("Position", id, "PositionJog.xml", { "Position" },
                { Option::msPerTick, Option::sensitivity, Option::stopTimer }, false, false)
{
}

TouchTickJogPreset::TouchTickJogPreset(const slyde::Id& id)
    : TouchTickJogPreset("Touch", id, "TouchJog.xml", { "Touch", "Move" })
{
}

// Shared with the alternate event kind, which differs only in name, graph file and events. Free
// spin comes last here, so its creation is what first sets the state of the stop timer when
// editors are made in order.
TouchTickJogPreset::TouchTickJogPreset(const juce::String& name, const slyde::Id& id, const char* graphFile,
                                       juce::StringArray eventNames)
    : JogPreset(name, id, graphFile, std::move(eventNames),
                { Option::backward, Option::forward, Option::ticksPerTurn, Option::sensitivity, Option::stopTimer,
                  Option::noTouchBend, Option::freeSpin },
                true, true)
{
}

// Free spin precedes the stop timer here, unlike in TouchTickJogPreset, so option indices cannot
// be carried over between the two; indexOf gives the right one.
TouchTick2EventsJogPreset::TouchTick2EventsJogPreset(const slyde::Id& id)
    : JogPreset("Bidirectional Touch", id, "BidirectionalTouchJog.xml", { "Touch", "Move Forward", "Move Backward" },
                { Option::backward, Option::forward, Option::ticksPerTurn, Option::sensitivity, Option::freeSpin,
                  Option::stopTimer, Option::noTouchBend },
                true, true)
{
}

TouchTickWithAlternateEventJogPreset::TouchTickWithAlternateEventJogPreset(const slyde::Id& id)
    : TouchTickJogPreset("Touch Alt.", id, "TouchAltJog.xml", { "Touch", "Move", "Move alt." })
{
}

// Combines touch with tick false: free spin and bend are written from editors, but no value or
// tick ranges are.
TouchPositionJogPreset::TouchPositionJogPreset(const slyde::Id& id)
    : JogPreset("Touch Position", id, "TouchPositionJog.xml", { "Touch", "Position" },
                { Option::msPerTick, Option::sensitivity, Option::freeSpin, Option::stopTimer, Option::noTouchBend },
                true, false)
{
}
} // namespace midi

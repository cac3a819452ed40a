/*
 * Keeps one shared instance of each registered MIDI preset kind and picks those a learn dialog
 * offers for a control and an event. registerMidiPresets has to fill the catalogue before a list
 * model is used, since the model walks it by position and filters on the control's value type, the
 * event's status byte or the control's category. The chosen ids go to the base list, and the
 * adaptor turns ids back into presets. Because the instances are shared, options and MIDI out
 * state written through one model show in the others.
 */
#include "midi/MidiPresetCatalogue.h"

#include "control/ControlCenter.h"
#include "midi/ButtonPresets.h"
#include "midi/FaderPresets.h"
#include "midi/JogPresets.h"
#include "midi/TriggerPresets.h"

#include <memory>
#include <mutex>

namespace midi
{
// The deque's reference keeps the preset alive; the maps hold bare pointers to it. try_emplace
// does not overwrite, so a second preset with id 5 still gets a position, while findPresetById(5)
// goes on returning the first.
int MidiPresetCatalogue::addPreset(MidiMappingPreset* preset)
{
    presets.emplace_back(preset);
    const auto id = preset->getId().getValue();
    byId.try_emplace(id, preset);
    idOf.try_emplace(preset, id);
    byName.try_emplace(preset->getName(), preset);
    nameOf.try_emplace(preset, preset->getName());
    members.insert(preset);
    return static_cast<int>(presets.size()) - 1;
}

MidiMappingPreset* MidiPresetCatalogue::getPreset(int position) const
{
    return position >= 0 && position < getNumPresets() ? presets[static_cast<size_t>(position)].get() : nullptr;
}

MidiMappingPreset* MidiPresetCatalogue::findPresetById(const slyde::Id& id) const
{
    if (id.isNull())
        return nullptr;
    const auto found = byId.find(id.getValue());
    return found == byId.end() ? nullptr : found->second;
}

MidiMappingPreset* MidiPresetCatalogue::findPresetByName(const juce::String& name) const
{
    if (name.isEmpty())
        return nullptr;
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

void registerMidiPresets(MidiPresetCatalogue& catalogue)
{
    // One id counter from 1 serves the MIDI and the keyboard kinds at start-up: the eight keyboard
    // presets take 26 to 33, between the two runs below.
    uint64_t id = 0;
    // Counts up before making, so the first preset gets 1. The id follows from the place in the
    // list alone: a line inserted or moved shifts the ids after it in the same run, and a 26th
    // line in the first run would take a keyboard preset's id. At the very end the next free id is
    // 53.
    const auto add = [&](auto make) { catalogue.addPreset(make(slyde::Id(++id))); };
    add([](auto i) { return new TriggerPreset(i); });
    add([](auto i) { return new TriggerButtonPreset(i); });
    add([](auto i) { return new HolderButtonPreset(i); });
    add([](auto i) { return new TogglerButtonPreset(i); });
    add([](auto i) { return new IncDecPreset(i); });
    add([](auto i) { return new DirectNormalButtonPreset(i); });
    add([](auto i) { return new IncButtonPreset(i); });
    add([](auto i) { return new DecButtonPreset(i); });
    add([](auto i) { return new DirectIntegerButtonPreset(i); });
    add([](auto i) { return new DirectFaderKnobPreset(i); });
    add([](auto i) { return new TriggerFaderKnobPreset(i); });
    add([](auto i) { return new LogicFaderKnobPreset(i); });
    add([](auto i) { return new TickJogPreset(i); });
    add([](auto i) { return new Tick2EventsJogPreset(i); });
    add([](auto i) { return new PositionJogPreset(i); });
    add([](auto i) { return new TouchTickJogPreset(i); });
    add([](auto i) { return new TouchTick2EventsJogPreset(i); });
    add([](auto i) { return new TouchTickWithAlternateEventJogPreset(i); });
    add([](auto i) { return new TouchPositionJogPreset(i); });
    add([](auto i) { return new IncDecFaderKnobPreset(i); });
    add([](auto i) { return new HolderFaderKnobPreset(i); });
    add([](auto i) { return new TogglerFaderKnobPreset(i); });
    add([](auto i) { return new TriggerNotePreset(i); });
    add([](auto i) { return new PitchWheelPreset(i); });
    add([](auto i) { return new PolarIncDecButtonPreset(i); });
    // One below the wanted id because add counts up first: 33 here gives PolarWheelPreset 34,
    // where the run above would have gone on with 26.
    id = firstMidiPresetIdAfterKeyboard - 1;
    add([](auto i) { return new PolarWheelPreset(i); });
    add([](auto i) { return new IncDecIntegerTriggerPreset(i); });
    add([](auto i) { return new DirectIntegerTriggerPreset(i); });
    add([](auto i) { return new IncDecIntegerFaderKnobPreset(i); });
    add([](auto i) { return new IncNormalTriggerPreset(i); });
    add([](auto i) { return new DecNormalTriggerPreset(i); });
    add([](auto i) { return new PolarIncDecTriggerPreset(i); });
    add([](auto i) { return new RelativeIntegerFaderKnobPreset(i); });
    add([](auto i) { return new NormalAsLogicIncDecPreset(i); });
    add([](auto i) { return new NormalAsLogicDirectIntegerButtonPreset(i); });
    add([](auto i) { return new IntegerMapFaderKnobPreset(i); });
    add([](auto i) { return new IncDecModifierPreset(i); });
    add([](auto i) { return new DirectModifierButtonPreset(i); });
    add([](auto i) { return new ModifierHolderButtonPreset(i); });
    add([](auto i) { return new ModifierTogglerButtonPreset(i); });
    add([](auto i) { return new NormalAsLogicIncDecModifierPreset(i); });
    add([](auto i) { return new NormalAsLogicDirectModifierButtonPreset(i); });
    add([](auto i) { return new NormalAsLogicModifierHolderButtonPreset(i); });
    add([](auto i) { return new NormalAsLogicModifierTogglerButtonPreset(i); });
}

//======================================================================================================

MidiMappingPreset* MidiPresetListAdaptor::getPresetById(int id) const
{
    // The unsigned cast keeps the sign from spreading into the upper half: -1 is looked up as
    // 4294967295.
    return catalogue.findPresetById(slyde::Id(static_cast<uint32_t>(id)));
}

// The adaptor refers to the catalogue, so the model must not be used after
// deleteMidiPresetCatalogue. The action and category filters read the mapping copied here, also
// after setMapping is called with another one.
MidiPresetListModel::MidiPresetListModel(control::ControlCenter& controlCentre, const control::EventMapping& shown)
    : PresetListModel(new MidiPresetListAdaptor(tarvelion_engine::getMidiPresetCatalogue())), centre(controlCentre),
      mapping(shown)
{
    control::ControlDescription description;
    if (mapping.getNumCommands() > 0 && centre.findControlDescription(mapping.getFirstCommand().address, description))
        controlIsOutput = description.direction.isOutput();
}

// Translates between two numberings: an integer control accepts action kind 1 alone, a logic
// control kind 2. A value type missing from the table matches no preset.
bool MidiPresetListModel::acceptsActionKind(int actionKind) const
{
    if (mapping.getNumCommands() == 0)
        return false;
    // Trigger, Logic, Integer, Normal, Polar and Modifier controls take one action kind each.
    static const std::map<int, int> presetActionKindOfType {
        { control::ControlValue::triggerType, 0 }, { control::ControlValue::logicType, 2 },
        { control::ControlValue::integerType, 1 }, { control::ControlValue::normalType, 3 },
        { control::ControlValue::polarType, 4 },   { control::ControlValue::modifierType, 5 }
    };
    const auto wanted = presetActionKindOfType.find(centre.getControlValueType(mapping.getFirstCommand().address));
    return wanted != presetActionKindOfType.end() && wanted->second == actionKind;
}

bool MidiPresetListModel::acceptsInputKind(const control::Event& event, int inputKind)
{
    const auto* midiEvent = dynamic_cast<const MidiEvent*>(&event);
    if (midiEvent == nullptr || midiEvent->getMessage().getRawDataSize() == 0)
        return false;
    // The low four bits of a channel message hold the channel and are masked off: 0xb3 becomes
    // 0xb0, a control change on whichever channel. 0xe0 is the pitch wheel, 0x80 and 0x90 are note
    // off and on. Pressure messages (0xa0, 0xd0) match no input kind.
    const int status = midiEvent->getMessage().getRawData()[0] & 0xf0;
    switch (inputKind)
    {
        case MidiMappingPreset::continuousInput: return status == 0xb0 || status == 0xe0;
        case MidiMappingPreset::noteInput: return status == 0x80 || status == 0x90;
        case MidiMappingPreset::programChangeInput: return status == 0xc0;
        default: return false;
    }
}

// Presets with extra events are left to listPresetsForCategory. The ids keep the catalogue's
// order.
void MidiPresetListModel::listPresetsForEvent(const control::Event& event)
{
    auto& catalogue = tarvelion_engine::getMidiPresetCatalogue();
    std::vector<slyde::Id> ids;
    for (int i = 0; i < catalogue.getNumPresets(); ++i)
    {
        auto* preset = catalogue.getPreset(i);
        if (preset->hasExtraEvents() || !acceptsActionKind(preset->getActionKind())
            || !acceptsInputKind(event, preset->getInputKind()))
            continue;
        // This writes into the shared instance, so the model that listed last determines the
        // state.
        preset->setAutoMidiOutState(controlIsOutput, autoMidiOutDefault);
        ids.push_back(preset->getId());
    }
    setPresetIds(ids);
}

// The early returns leave the previous list and mode in place. With a category that no preset
// accepts, the mode is still switched on and the list is empty.
void MidiPresetListModel::listPresetsForCategory()
{
    if (mapping.getNumCommands() == 0)
        return;
    const auto category = centre.getControlCategory(mapping.getFirstCommand().address);
    if (category.isEmpty())
        return;
    auto& catalogue = tarvelion_engine::getMidiPresetCatalogue();
    std::vector<slyde::Id> ids;
    for (int i = 0; i < catalogue.getNumPresets(); ++i)
        if (auto* preset = catalogue.getPreset(i); preset->hasExtraEvents() && preset->acceptsExtraEvent(category))
            ids.push_back(preset->getId());
    categoryMode = true;
    setPresetIds(ids);
}

int MidiPresetListModel::rowOf(const mapping::PresetParameters& parameters) const
{
    return parameters.getPreset() != nullptr ? indexOf(parameters.getPresetId()) : -1;
}

// The feedback default is stored first because listing hands it to the presets, and the list is
// built before rowOf searches it. Without an event the previous list stays.
void MidiPresetListModel::setMapping(const control::EventMapping& shown, const mapping::PresetParameters& parameters)
{
    autoMidiOutDefault = shown.getFeedback();
    if (shown.getNumEvents() > 0)
        listPresetsForEvent(shown.getFirstEvent());
    const int row = rowOf(parameters);
    // Selected silently first, so that the preset has read this mapping's options by the time the
    // second call announces it.
    selectRow(row, false);
    if (auto* preset = getSelectedPreset())
        preset->readOptions(parameters);
    selectRow(row, true);
}

void MidiPresetListModel::selectPresetOf(const mapping::PresetParameters& parameters)
{
    selectedRowsChanged(rowOf(parameters));
    if (auto* preset = getSelectedPreset())
        preset->readOptions(parameters);
}
} // namespace midi

//======================================================================================================

namespace tarvelion_engine
{
namespace
{
// Guards creation and deletion only; reading through the returned reference takes no lock.
std::mutex midiPresetCatalogueLock;
std::unique_ptr<midi::MidiPresetCatalogue> midiPresetCatalogueInstance;
} // namespace

// A new catalogue is empty until registerMidiPresets is called on it, and so is the one made by a
// call after deleteMidiPresetCatalogue.
midi::MidiPresetCatalogue& getMidiPresetCatalogue()
{
    const std::lock_guard<std::mutex> guard(midiPresetCatalogueLock);
    if (midiPresetCatalogueInstance == nullptr)
        midiPresetCatalogueInstance = std::make_unique<midi::MidiPresetCatalogue>();
    return *midiPresetCatalogueInstance;
}

void deleteMidiPresetCatalogue()
{
    // Presets without another reference are destroyed while this non-recursive lock is held, so
    // their destructors must not call getMidiPresetCatalogue. References handed out earlier dangle
    // afterwards.
    const std::lock_guard<std::mutex> guard(midiPresetCatalogueLock);
    midiPresetCatalogueInstance.reset();
}
} // namespace tarvelion_engine

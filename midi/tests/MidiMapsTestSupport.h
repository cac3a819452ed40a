#pragma once

// The MIDI mapping tests' world: the keyboard tests' control centre and session stand-in (pads,
// columns, aliases) with modifier 1 ("ShiftLogic", a latch), a Session control 0x70, a fader, an
// output-only meter, a real control, an input-only logic control, a scratch control of the category
// "ScratchJog", an integer, a polar and a trigger control, the mapped plug-in and the MIDI preset
// catalogue with every registered kind.

#include "control/tests/KeyboardTestSupport.h"
#include "midi/ButtonPresets.h"
#include "midi/MidiMappingTable.h"
#include "midi/MidiPresetCatalogue.h"

#include <array>
#include <vector>

namespace midi::test
{
/** The catalogue ends with the run, before the leak detector counts. */
inline const bool mapsCatalogueEndsWithTheRun = tarvelion::test::atEndOfRun(
    tarvelion::test::EndStage::objects, [] { tarvelion_engine::deleteMidiPresetCatalogue(); });

/** A preset kind of the test's own, for the catalogue's bookkeeping. */
class MapsStandInPreset : public MidiMappingPreset
{
public:
    MapsStandInPreset(const juce::String& name, uint64_t id, const juce::String& document, int inputKind,
                      int actionKind)
        : MidiMappingPreset(name, slyde::Id(id), document), input(inputKind), action(actionKind)
    {
    }
    int getInputKind() const override { return input; }
    int getActionKind() const override { return action; }
    int getNumOptions() const override { return 0; }
    void writeOptions(mapping::PresetParameters&) override {}
    void readOptions(const mapping::PresetParameters&) override {}
    mapping::MappingOptionEditor* createOptionEditor(int) override { return nullptr; }

private:
    const int input, action;
};

inline void mapsFillCatalogue()
{
    auto& catalogue = tarvelion_engine::getMidiPresetCatalogue();
    if (catalogue.getNumPresets() > 0)
        return;
    registerMidiPresets(catalogue);
}

struct MapsWorld
{
    static constexpr uint8_t sessionFamily = 1;

    MapsWorld()
        : keyboard([](control::test::SessionStandIn& session) {
              session.add(heldBackAddress(), "HeldBack", "Session", control::ControlValue::logicType);
              session.add(faderAddress(), "Volume", "Mixer", control::ControlValue::normalType);
              session.add(control::ControlAddress(40, 1, 1), "Level", "Meter", control::ControlValue::normalType,
                          control::ControlDirection::Out);
              session.add(control::ControlAddress(41, 1, 1), "Scratch", "Deck", control::ControlValue::realType);
              session.add(inputOnlyAddress(), "Arm", "Recorder", control::ControlValue::logicType,
                          control::ControlDirection::In);
              session.add(platterAddress(), "Platter", "Turntable", control::ControlValue::scratchType).category =
                  "ScratchJog";
              session.add(counterAddress(), "Amount", "Counter", control::ControlValue::integerType);
              session.add(pannerAddress(), "Balance", "Panner", control::ControlValue::polarType);
              session.add(launcherAddress(), "Fire", "Launcher", control::ControlValue::triggerType);
          })
    {
        mapsFillCatalogue();
        keyboard.centre.defineModifier(1, "ShiftLogic", "Shift Logic ", control::ControlValue::logicType);
        keyboard.aliases.addAlias("mod(ShiftLogic)", shiftAddress());
        control::ModifierMask::setModifierKind(1, control::ModifierKind::Latch);
    }
    ~MapsWorld() { control::ModifierMask::setModifierKind(1, control::ModifierKind::None); }

    static control::ControlAddress heldBackAddress() { return control::ControlAddress(sessionFamily, 1, 0x70); }
    static control::ControlAddress faderAddress() { return control::ControlAddress(42, 1, 1); }
    /** A logic control that reports no state. */
    static control::ControlAddress inputOnlyAddress() { return control::ControlAddress(43, 1, 1); }
    /** A scratch control of the jog category, an integer, a polar and a trigger control. */
    static control::ControlAddress platterAddress() { return control::ControlAddress(44, 1, 1); }
    static control::ControlAddress counterAddress() { return control::ControlAddress(45, 1, 1); }
    static control::ControlAddress pannerAddress() { return control::ControlAddress(46, 1, 1); }
    static control::ControlAddress launcherAddress() { return control::ControlAddress(47, 1, 1); }
    static control::ControlAddress shiftAddress() { return control::ControlAddress(control::Channel<control::Mod>(1)); }
    static control::ControlAddress pad(int column, int row) { return control::test::padAddress(column, row); }

    /** Parameters of the catalogue's preset with the values (object, key, value). */
    static mapping::PresetParameters preset(const juce::String& name,
                                            const std::vector<std::array<const char*, 3>>& values = {})
    {
        mapping::PresetParameters parameters;
        parameters.setPreset(tarvelion_engine::getMidiPresetCatalogue().findPresetByName(name));
        for (const auto& [object, key, value] : values)
            parameters.getValues()[object][key] = value;
        return parameters;
    }

    control::ControlCenter& centre() { return keyboard.centre; }
    control::AliasTable& aliases() { return keyboard.aliases; }
    control::test::SessionStandIn& session() { return keyboard.session; }

    juce::ScopedJuceInitialiser_GUI gui;
    control::test::KeyboardWorld keyboard;
};

inline MidiEvent mapsNote(int note, int velocity, int channel = 1, uint32_t modifiers = 0)
{
    const auto message = velocity > 0 ? juce::MidiMessage::noteOn(channel, note, static_cast<uint8_t>(velocity))
                                      : juce::MidiMessage::noteOff(channel, note);
    return MidiEvent(message, control::ModifierMask(modifiers), MidiEvent::single);
}

inline MidiEvent mapsController(int controller, int value, int channel = 1, uint32_t modifiers = 0)
{
    return MidiEvent(juce::MidiMessage::controllerEvent(channel, controller, value), control::ModifierMask(modifiers),
                     MidiEvent::single);
}

/** A record of one event and one command on the address. */
inline control::EventMapping mapsRecord(const MidiEvent& event, const control::ControlAddress& address)
{
    control::EventMapping record;
    record.addEvent(&event);
    record.addCommand(control::ControlCommand(address));
    return record;
}

/** The lookup key of the address: one command, no events. */
inline control::EventMapping mapsKey(const control::ControlAddress& address)
{
    control::EventMapping key;
    key.addCommand(control::ControlCommand(address));
    return key;
}

/** Collects the commands a mapping table issues. */
struct MapsCommands
{
    static void receive(const control::ControlCommand& command, void* self)
    {
        static_cast<MapsCommands*>(self)->commands.push_back(command);
    }
    std::vector<control::ControlCommand> commands;
};

inline juce::String mapsSingleLine(const juce::XmlElement& element)
{
    return element.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace midi::test

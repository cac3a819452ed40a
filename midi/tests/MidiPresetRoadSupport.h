#pragma once

// The preset tests' road: a loopback device's bytes through the MIDI input, the event queue and a
// mapping set read from a document of one mapping, to the commands the set issues. A sentinel
// mapping (note 0x7F on channel 16, a Holder Button on the pad of column 8, row 4) marks where the
// bytes of one play end.

#include "mapping/core/TimingChips.h"
#include "midi/MidiEventMappingSet.h"
#include "midi/MidiEventQueue.h"
#include "midi/tests/MidiMapsTestSupport.h"
#include "midi/tests/MidiTestSupport.h"

#include <vector>

namespace midi::test
{
/** The commands leaving the set. */
struct RoadCommandLog : mapping::ChipPinListener
{
    explicit RoadCommandLog(MidiEventMappingSet& s) : set(s) { set.getCommandPin()->addListener(this); }
    ~RoadCommandLog() override { set.getCommandPin()->removeListener(this); }
    void pinTraversed(const mapping::ChipPin* pin) override
    {
        commands.push_back(static_cast<const control::ControlCommandPin*>(pin)->getCommand());
    }

    MidiEventMappingSet& set;
    std::vector<control::ControlCommand> commands;
};

/** "SetLogic true", "AddInteger -3", "SetNormal 0.5", "Trigger": one command. */
inline juce::String roadCommandText(const control::ControlCommand& command)
{
    const auto& value = command.action.getParameterRef();
    juce::String text = control::ControlAction::getKindName(command.action.getKind());
    switch (value.getType())
    {
        case control::ControlValue::logicType: return text + (value.getLogic() ? " true" : " false");
        case control::ControlValue::integerType: return text + " " + juce::String(value.getInteger());
        case control::ControlValue::modifierType: return text + " " + juce::String(value.getModifier());
        case control::ControlValue::normalType: return text + " " + juce::String(value.getNormal(), 6);
        case control::ControlValue::polarType: return text + " " + juce::String(value.getPolar(), 6);
        default: return text;
    }
}

/** The commands joined with "; ". */
inline juce::String roadText(const std::vector<control::ControlCommand>& commands)
{
    juce::StringArray texts;
    for (const auto& c : commands)
        texts.add(roadCommandText(c));
    return texts.joinIntoString("; ");
}

inline juce::String roadNoteEvent() { return R"(<midi type="Note" parameter="0x38" channel="0x1" value="%"/>)"; }
inline juce::String roadControllerEvent() { return R"(<midi type="CC" parameter="0x38" channel="0x1" value="%"/>)"; }

inline juce::MidiMessage roadNote(int velocity) { return makeRawMidiMessage(3, 0x90, 0x38, (uint8_t) velocity); }
inline juce::MidiMessage roadNoteOff() { return makeRawMidiMessage(3, 0x80, 0x38, 0); }
inline juce::MidiMessage roadController(int value) { return makeRawMidiMessage(3, 0xb0, 0x38, (uint8_t) value); }
inline juce::MidiMessage roadProgram() { return makeRawMidiMessage(2, 0xc0, 0x38, 0); }

class PresetRoadTest : public miditest::LoopbackTest
{
protected:
    PresetRoadTest()
    {
        backend.addInput("Keys", 20);
        inputs().startScanning(true);
        queue->getOutputPin()->connect(set.getInputPin());
        world.centre().addEventQueue(*queue);
        queue->getInputNamePin()->setValue("Keys");
    }
    ~PresetRoadTest() override { world.centre().removeEventQueue(*queue); }

    static control::ControlAddress sentinel() { return MapsWorld::pad(8, 4); }

    /** Replaces the set's mappings with the one mapping (its events' elements, the control's alias,
        the preset and its "parameter" elements) and the sentinel; false when one was dropped. */
    bool map(const juce::String& events, const juce::String& alias, const juce::String& preset,
             const juce::String& parameters = {})
    {
        const auto document = "<input-mappings><mapping><events>" + events + "</events><controls><control alias=\""
                              + alias + "\"/></controls><preset name=\"" + preset + "\"><parameters>" + parameters
                              + "</parameters></preset></mapping>"
                              + R"(<mapping><events><midi type="Note" parameter="0x7f" channel="0x10" value="%"/>)"
                              + R"(</events><controls><control alias="fam(PadColumn8)[0x4].State"/></controls>)"
                              + R"(<preset name="Holder Button"><parameters/></preset></mapping></input-mappings>)";
        set.readMappings(*juce::parseXML(document), &world.aliases());
        return set.getTable().getDroppedMappings().empty() && set.getTable().getNumMappings() == 2;
    }

    /** Injects the messages and then the sentinel's note; the commands issued before the sentinel's. */
    std::vector<control::ControlCommand> play(const std::vector<juce::MidiMessage>& messages)
    {
        out.commands.clear();
        for (const auto& message : messages)
            backend.inject("Keys", message);
        backend.inject("Keys", makeRawMidiMessage(3, 0x9f, 0x7f, 0x7f));
        EXPECT_TRUE(backend.waitUntilDelivered());
        const auto isSentinel = [](const control::ControlCommand& c) { return c.address == sentinel(); };
        EXPECT_TRUE(tarvelion::test::pumpUntil(
            [&] { return std::any_of(out.commands.begin(), out.commands.end(), isSentinel); }));
        std::vector<control::ControlCommand> before;
        for (const auto& c : out.commands)
        {
            if (isSentinel(c))
                break;
            before.push_back(c);
        }
        out.commands.clear();
        return before;
    }

    /** The chip of the graph object of the mapping on the address. */
    template <typename ChipClass>
    ChipClass* chipOf(const control::ControlAddress& address, const char* object)
    {
        auto* mapping = set.getTable().getMapping(mapsKey(address), 0);
        if (mapping == nullptr || mapping->getCircuit().getGraph() == nullptr)
            return nullptr;
        const auto graphObject = mapping->getCircuit().getGraph()->getObjectByName(object);
        return graphObject == nullptr
                   ? nullptr
                   : dynamic_cast<ChipClass*>(static_cast<mapping::Chip*>(graphObject->getEngineObject()));
    }

    MapsWorld world;
    MidiEventMappingSet set { world.centre() };
    core::Ref<MidiEventQueue> queue { new MidiEventQueue() };
    RoadCommandLog out { set };
};

/** A metronome driven by hand: its clock, and the intervals it arms in turn. */
struct HandDrivenMetronom : mapping::ChipPinListener
{
    explicit HandDrivenMetronom(mapping::Metronom& chip) : metronom(chip)
    {
        metronom.setClock([this] { return now; });
        metronom.getOutputPin("Current Repeat Time")->addListener(this);
    }
    ~HandDrivenMetronom() override { metronom.getOutputPin("Current Repeat Time")->removeListener(this); }
    void pinTraversed(const mapping::ChipPin* pin) override
    {
        intervals.push_back(static_cast<const mapping::DoublePin*>(pin)->getValue());
    }
    /** Lets the last interval pass and calls the timer, as many times as asked. The framework's
        timer keeps running meanwhile; one armed for 1 ms would fire against the held clock, so it is
        stopped then. */
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            now += intervals.empty() ? 0.0 : intervals.back();
            metronom.timerCallback();
        }
        if (!intervals.empty() && intervals.back() <= 1.0)
            metronom.stopTimer();
    }

    mapping::Metronom& metronom;
    double now = 1.0e6;
    std::vector<double> intervals;
};
} // namespace midi::test

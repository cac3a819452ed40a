// The fader, knob and wheel presets on their graphs: controller and pitch-wheel values into commands.
#include "midi/tests/MidiPresetRoadSupport.h"

#include <gtest/gtest.h>

namespace
{
using midi::test::MapsWorld;

// Marked as single so that controller 7 is handled as a complete 7-bit value and not as the upper
// half of a pair.
midi::MidiEvent faderCc(int value, int controller = 7)
{
    return midi::MidiEvent(juce::MidiMessage::controllerEvent(1, controller, value), midi::MidiEvent::single);
}

/** A 14-bit pair on controllers 0x10 and 0x30. */
midi::MidiEvent faderCc14(int value)
{
    // Splits the value into seven upper and seven lower bits: 8192 gives 64 and 0. Bits above the
    // fourteenth are masked away, so the range is 0 to 16383.
    const midi::MidiEvent msb(juce::MidiMessage::controllerEvent(1, 0x10, (value >> 7) & 0x7f));
    return midi::MidiEvent(juce::MidiMessage::controllerEvent(1, 0x30, value & 0x7f), msb);
}

/** The written parameters of the kind with its editors showing the values. */
mapping::PresetParameters faderWritten(const char* name, const mapping::PresetObjectValues& shown = {})
{
    // The preset belongs to the catalogue and is shared by later calls. Its editors are deleted
    // first so that values shown by an earlier call can't turn up in these parameters.
    auto* preset = tarvelion_engine::getMidiPresetCatalogue().findPresetByName(name);
    preset->deleteOptionEditors();
    for (int i = 0; i < preset->getNumOptions(); ++i)
        preset->getOrCreateOptionEditor(i);
    // With nothing to show, the editors keep the state they were created in, and that state is
    // what gets written.
    if (!shown.empty())
    {
        mapping::PresetParameters show;
        show.setValues(shown);
        preset->readOptions(show);
    }
    mapping::PresetParameters written;
    preset->fillParameters(written);
    return written;
}

/** A mapping of the event and the address with the parameters; its commands collected. */
struct FaderRig
{
    FaderRig(const midi::MidiEvent& event, const control::ControlAddress& address,
             const mapping::PresetParameters& parameters)
        : mapping(midi::test::mapsRecord(event, address), parameters, &midi::test::MapsCommands::receive, &out)
    {
    }
    juce::String drive(const std::vector<midi::MidiEvent>& events)
    {
        // Starts from an empty list, so the text returned covers just the events of this call. The
        // state inside the mapping is kept between calls.
        out.commands.clear();
        for (const auto& e : events)
            mapping.processEvent(e);
        return midi::test::roadText(out.commands);
    }
    template <typename ChipClass>
    ChipClass* chip(const char* object)
    {
        // Finds a chip by its name in the mapping's own graph. The name must exist there, as the
        // result is used straight away; a chip of another class gives null.
        const auto graphObject = mapping.getCircuit().getGraph()->getObjectByName(object);
        return dynamic_cast<ChipClass*>(static_cast<mapping::Chip*>(graphObject->getEngineObject()));
    }

    // Has to stay declared above the mapping, which is given its address on construction and is
    // destroyed first.
    midi::test::MapsCommands out;
    midi::MidiMapping mapping;
};
} // namespace

TEST(MidiFaderPresets, EachKindTurnsPositionsIntoItsCommands)
{
    MapsWorld world;
    const auto fader = MapsWorld::faderAddress();
    const auto counter = MapsWorld::counterAddress();
    const auto pad = MapsWorld::pad(1, 1);
    struct Case
    {
        const char* what;
        control::ControlAddress address;
        // faderWritten goes through the option editors, while MapsWorld::preset takes the
        // document's values. For the logic fader they differ: value 10 sends true with the editors
        // as made and false with the document's own range.
        mapping::PresetParameters parameters;
        // Must not be empty, because the first event also serves as the one the mapping is made
        // for.
        std::vector<midi::MidiEvent> events;
        // Commands in sending order, joined by semicolons, or an empty text when nothing may be
        // sent.
        const char* sent;
    };
    // Centring makes 64 exactly 0.5, while 63 stays 63 / 127 = 0.496063. Without it 64 is 64 / 127
    // = 0.503937, which inverts to 0.496063. For the inc.-dec. kinds, values from 0 count up from
    // 1 and values from 64 count down from -1: 1 gives 2, 127 gives -64, and with a step of 0.01 a
    // 1 gives 0.02. The integer map puts 64 at -100 + 200 * 64 / 127 = 0.79, sent as 1. The
    // wheel's 8192 lies just above the middle of 0 to 16383, hence 0.000061.
    const Case cases[] = {
        { "direct, centred 64 64",
          fader,
          faderWritten("Direct Fader/Knob", { { "dispatch", { { "useCenteredCCandPW", "on" } } },
                                              { "action-0", { { "action", "SetNormal" } } } }),
          { faderCc(64), faderCc14(8192), faderCc(63), faderCc(127) },
          "SetNormal 0.500000; SetNormal 0.500000; SetNormal 0.496063; SetNormal 1.000000" },
        { "direct, inverted, take-over",
          fader,
          faderWritten("Direct Fader/Knob", { { "invert", { { "on", "on" } } },
                                              { "dispatch", { { "useCenteredCCandPW", "off" } } },
                                              { "action-0", { { "action", "SetNormalTakeOver" } } } }),
          { faderCc(0), faderCc(64) },
          "SetNormalTakeOver 1.000000; SetNormalTakeOver 0.496063" },
        { "inc.-dec. integer",
          counter,
          faderWritten("Inc.-Dec. Integer Fader/Knob"),
          { faderCc(1), faderCc(0), faderCc(64), faderCc(127) },
          "AddInteger 2; AddInteger 1; AddInteger -1; AddInteger -64" },
        { "inc.-dec. normal, step 0.01",
          fader,
          faderWritten("Inc.-Dec. Normal Fader/Knob"),
          { faderCc(1), faderCc(64) },
          "AddNormal 0.020000; SubNormal 0.010000" },
        { "inc.-dec. normal inverted",
          fader,
          faderWritten("Inc.-Dec. Normal Fader/Knob", { { "invert", { { "on", "on" } } } }),
          { faderCc(1) },
          "SubNormal 0.020000" },
        { "integer map -100..100",
          counter,
          faderWritten("Integer Map Fader/Knob"),
          { faderCc(0), faderCc(127), faderCc(64) },
          "SetInteger -100; SetInteger 100; SetInteger 1" },
        { "trigger on the edge",
          MapsWorld::launcherAddress(),
          faderWritten("Trigger Fader/Knob", { { "range", { { "range begin", "0.5" }, { "range end", "1" } } },
                                               { "on-the-edge", { { "on", "on" } } },
                                               { "invert", { { "on", "off" } } } }),
          { faderCc(10), faderCc(100), faderCc(110), faderCc(20), faderCc(120) },
          "Trigger; Trigger" },
        { "trigger inside the range",
          MapsWorld::launcherAddress(),
          faderWritten("Trigger Fader/Knob", { { "range", { { "range begin", "0.5" }, { "range end", "1" } } },
                                               { "on-the-edge", { { "on", "off" } } } }),
          { faderCc(100), faderCc(110), faderCc(20) },
          "Trigger; Trigger" },
        { "logic, editors as made",
          pad,
          faderWritten("Logic Fader/Knob"),
          { faderCc(0), faderCc(127) },
          "SetLogic true; SetLogic true" },
        { "logic, the document's own range",
          pad,
          MapsWorld::preset("Logic Fader/Knob"),
          { faderCc(10), faderCc(100) },
          "SetLogic false; SetLogic true" },
        { "holder, editors as made",
          pad,
          faderWritten("Holder Fader/Knob"),
          { faderCc(0), faderCc(127) },
          "SetLogic true; SetLogic true" },
        { "toggler enters the range",
          pad,
          faderWritten("Toggler Fader/Knob", { { "range", { { "range begin", "0.5" }, { "range end", "1" } } },
                                               { "invert", { { "on", "off" } } } }),
          { faderCc(100), faderCc(110), faderCc(10), faderCc(120) },
          "ToggleLogic; ToggleLogic" },
        { "toggler inverted leaves it",
          pad,
          faderWritten("Toggler Fader/Knob", { { "range", { { "range begin", "0.5" }, { "range end", "1" } } },
                                               { "invert", { { "on", "on" } } } }),
          { faderCc(10), faderCc(100), faderCc(10) },
          "ToggleLogic" },
        { "polar wheel",
          MapsWorld::pannerAddress(),
          faderWritten("Polar Wheel"),
          { faderCc(0), faderCc(127) },
          "AddPolar -1.000000; AddPolar 1.000000" },
        { "pitch wheel",
          MapsWorld::pannerAddress(),
          faderWritten("Pitch Wheel"),
          { midi::MidiEvent(juce::MidiMessage::pitchWheel(1, 8192), midi::MidiEvent::single),
            midi::MidiEvent(juce::MidiMessage::pitchWheel(1, 0), midi::MidiEvent::single) },
          "SetPolar 0.000061; SetPolar -1.000000" },
        { "a note moves no fader",
          fader,
          faderWritten("Direct Fader/Knob"),
          { midi::MidiEvent(juce::MidiMessage::noteOn(1, 7, (juce::uint8) 100), midi::MidiEvent::single) },
          "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The mapping is handed events directly and does not pick them by controller: the pair on
        // 0x10 moves a fader made for controller 7. In the last case the note is the mapped event
        // itself and still sends nothing.
        FaderRig rig(c.events.front(), c.address, c.parameters);
        // Building a mapping must not move the control; commands may come from events alone.
        EXPECT_TRUE(rig.out.commands.empty());
        // The events share one rig because the edge kinds depend on the position before. With a
        // range from 0.5, the values 10, 100, 110, 20, 120 enter it at 100 and at 120, so two
        // triggers go out and 110 adds none. Off the edge, 100 and 110 both trigger. The inverted
        // toggler fires on the way out, and its first 10 does not count as leaving.
        EXPECT_EQ(rig.drive(c.events), c.sent);
    }
}

TEST(MidiFaderPresets, APitchWheelReturnsToZeroOnceItsTimeoutAfterTheLastEvent)
{
    MapsWorld world;
    FaderRig rig(midi::MidiEvent(juce::MidiMessage::pitchWheel(1, 0), midi::MidiEvent::single),
                 MapsWorld::pannerAddress(), faderWritten("Pitch Wheel"));
    auto* timeout = rig.chip<mapping::Metronom>("timeout");
    ASSERT_NE(timeout, nullptr);
    // Takes over the timer before the first event, so that the starts are recorded and the timeout
    // comes when the test asks for it, without waiting.
    midi::test::HandDrivenMetronom hand(*timeout);
    rig.drive({ midi::MidiEvent(juce::MidiMessage::pitchWheel(1, 12000), midi::MidiEvent::single),
                midi::MidiEvent(juce::MidiMessage::pitchWheel(1, 14000), midi::MidiEvent::single) });
    EXPECT_EQ(hand.intervals, (std::vector<double> { 100, 100 })); // each event starts it again
    // Drops the two positions already sent, leaving the list free for what the timeout sends by
    // itself.
    rig.out.commands.clear();
    hand.tick();
    // A true zero, which no wheel position gives: 8192 would send 0.000061.
    EXPECT_EQ(midi::test::roadText(rig.out.commands), "SetPolar 0.000000");
    // The timeout fires once and stops; otherwise the zero would be sent again and again while the
    // wheel rests.
    EXPECT_FALSE(timeout->isTimerRunning());
}

TEST(MidiFaderPresets, ARelativeKnobReadsALargeJumpAgainstItsLastDirectionAsAWrap)
{
    MapsWorld world;
    mapping::PresetParameters parameters =
        MapsWorld::preset("Relative Integer Fader/Knob", { { "sensitivity-gate", "flushValue", "2" },
                                                           { "sensitivity-gate", "gateValue", "1" },
                                                           { "invert", "on", "off" } });
    struct Case
    {
        const char* what;
        std::vector<int> values;
        // What the graph's difference chip holds after the last value, before it is reduced to a
        // step of fixed size.
        int difference;
        const char* sent;
    };
    // Both runs end with 126 to 1, a raw difference of -125. After the rise from 100 to 126 this
    // is read as passing the top, and -125 + 128 = 3 keeps the direction up. After the fall from
    // 127 to 126 it already agrees with the direction and stays -125. The size of the movement
    // does not reach the command: 26 and 3 both send 2.
    const Case cases[] = {
        { "after a rise", { 100, 126, 1 }, 3, "AddInteger 2; AddInteger 2; AddInteger 2" },
        { "after a fall", { 127, 126, 1 }, -125, "AddInteger 2; AddInteger -2; AddInteger -2" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new rig for each case, since the last value and the last direction live in the graph
        // and would decide how the next case reads its jump.
        FaderRig rig(faderCc(0), MapsWorld::counterAddress(), parameters);
        std::vector<midi::MidiEvent> events;
        for (int v : c.values)
            events.push_back(faderCc(v));
        EXPECT_EQ(rig.drive(events), c.sent);
        // The plain Chip type is enough here, as just its output pin is read.
        auto* difference = rig.chip<mapping::Chip>("Untitled-1");
        EXPECT_EQ(static_cast<mapping::IntPin*>(difference->getOutputPin("output"))->getValue(), c.difference);
    }

    // Sensitivity 1 lets every movement through; the same value again is no movement and sends nothing.
    FaderRig open(faderCc(0), MapsWorld::counterAddress(),
                  faderWritten("Relative Integer Fader/Knob", { { "invert", { { "on", "off" } } } }));
    // The first 5 is a rise and sends 1, the repeated 5 has a difference of 0, and 4 is a fall and
    // sends -1.
    EXPECT_EQ(open.drive({ faderCc(5), faderCc(5), faderCc(4) }), "AddInteger 1; AddInteger -1");
}

TEST(MidiFaderPresets, TheTakeOverSwitchRewritesEveryDirectFaderMapping)
{
    MapsWorld world;
    midi::test::MapsCommands out;
    // The table receives the address of out, so out is declared first and outlives it. The last
    // argument is a callback taking an address, which this test leaves without effect.
    midi::MidiMappingTable table { &midi::test::MapsCommands::receive, &out, [](const control::ControlAddress&) {} };
    const auto direct = MapsWorld::preset("Direct Fader/Knob", { { "action-0", "action", "SetNormal" } });
    // The three mappings listen to controllers 7, 8 and 9, so that a single event can later be
    // traced to one of them.
    table.addMapping(midi::test::mapsRecord(faderCc(0, 7), MapsWorld::faderAddress()), -1, direct);
    table.addMapping(midi::test::mapsRecord(faderCc(0, 8), control::ControlAddress(42, 1, 2)), -1, direct);
    table.addMapping(midi::test::mapsRecord(faderCc(0, 9), MapsWorld::pad(1, 1)), -1,
                     MapsWorld::preset("Logic Fader/Knob"));
    table.setTakeOverMode(true);
    // Both direct faders were added with "SetNormal", so the new name can come only from the
    // switch, which reaches mappings of different addresses.
    for (const auto& address : { MapsWorld::faderAddress(), control::ControlAddress(42, 1, 2) })
        EXPECT_EQ(table.getParameters(midi::test::mapsKey(address), 0).getObjectValues("action-0").at("action"),
                  "SetNormalTakeOver");
    // The logic mapping has no such object in its parameters, and the switch must not create one
    // there.
    EXPECT_FALSE(table.getParameters(midi::test::mapsKey(MapsWorld::pad(1, 1)), 0).hasObjectValues("action-0"));
    // Checks the working mapping as well as the stored parameters: the command sent is already the
    // take-over one. A single command also shows that the mappings on controllers 7 and 9 stayed
    // silent.
    table.processEvent(faderCc(127, 8), false);
    EXPECT_EQ(midi::test::roadText(out.commands), "SetNormalTakeOver 1.000000");
}

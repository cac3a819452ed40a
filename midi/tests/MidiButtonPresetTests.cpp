// The Holder and Toggler buttons run through a MIDI mapping's circuit on the real mapped plug-in.
#include "midi/tests/MidiMapsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using midi::test::MapsWorld;

/** What the mapping issued, one letter per command: T/F SetLogic true/false, X ToggleLogic. */
juce::String buttonCommandLetters(const std::vector<control::ControlCommand>& commands)
{
    // Each command adds exactly one letter, so the string gives both their number and their order.
    // A kind other than the two logic ones becomes "?", which makes the comparison fail instead of
    // passing unseen. No commands give an empty string, and the cases use that to assert silence.
    juce::String letters;
    for (const auto& c : commands)
        letters << (c.action.getKind() == control::ControlAction::toggleLogicKind ? "X"
                    : c.action.getKind() == control::ControlAction::setLogicKind
                        ? (c.action.getParameterRef().getLogic() ? "T" : "F")
                        : "?");
    return letters;
}
} // namespace

TEST(MidiButtonPreset, HolderAndTogglerAnswerPressesAndReleasesAsTheirInvertOptionSays)
{
    MapsWorld world;
    const auto press = midi::test::mapsNote(0x38, 127);
    const auto noteOff = midi::test::mapsNote(0x38, 0);
    // Built straight from a note-on message, so velocity 0 reaches the mapping as a raw event of
    // its own, beside the event from mapsNote.
    const auto zeroVelocity = midi::MidiEvent(juce::MidiMessage::noteOn(1, 0x38, (juce::uint8) 0), 0);
    // Uses the same number 0x38 as the notes, so the kind of message is what keeps it from
    // matching.
    const auto controller = midi::test::mapsController(0x38, 127);
    struct Case
    {
        const char* preset;
        const char* invert;
        std::vector<midi::MidiEvent> events;
        const char* issued;
    };
    // The Toggler needs a release before it answers another press: press, press, release, press
    // gives X, nothing, nothing, X. Inverted, the toggle moves to the release, so press, release,
    // press gives one X, from the middle event.
    const Case cases[] = {
        { "Holder Button", "off", { press, noteOff }, "TF" },
        { "Holder Button", "off", { press, zeroVelocity }, "TF" }, // a note on with velocity 0 releases
        { "Holder Button", "off", { press, press }, "TT" },        // every press counts
        { "Holder Button", "off", { noteOff }, "F" },              // a release without its press
        { "Holder Button", "on", { press, noteOff }, "FT" },
        { "Holder Button", "off", { controller }, "" }, // no controller reaches a button
        { "Toggler Button", "off", { press, press, noteOff, press }, "XX" },
        { "Toggler Button", "on", { noteOff }, "" }, // a release without its press
        { "Toggler Button", "on", { press, noteOff, press }, "X" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.preset) + " invert " + c.invert + " -> " + c.issued);
        midi::test::MapsCommands out;
        // Every case builds its own mapping, so no press remembered by an earlier case can change
        // the result. The receiver gets a pointer to out, which is declared first and therefore
        // outlives the mapping.
        midi::MidiMapping mapping(midi::test::mapsRecord(press, MapsWorld::pad(1, 1)),
                                  MapsWorld::preset(c.preset, { { "invert", "on", c.invert } }),
                                  &midi::test::MapsCommands::receive, &out);
        EXPECT_TRUE(out.commands.empty()); // building performs nothing
        for (const auto& event : c.events)
            mapping.processEvent(event);
        EXPECT_EQ(buttonCommandLetters(out.commands), c.issued);
        for (const auto& command : out.commands)
        {
            // Commands carry the address given in the mapping's record, whichever event caused
            // them.
            EXPECT_EQ(command.address, MapsWorld::pad(1, 1));
            EXPECT_EQ(command.fromUser, 0);
        }
    }
}

TEST(MidiButtonPreset, TheCircuitHoldsTheMappingsEventAndCommandAndStampsTheCommandWithTheKey)
{
    MapsWorld world;
    const auto press = midi::test::mapsNote(0x38, 127, 2);
    midi::test::MapsCommands out;
    midi::MidiMapping mapping(midi::test::mapsRecord(press, MapsWorld::pad(2, 1)), MapsWorld::preset("Holder Button"),
                              &midi::test::MapsCommands::receive, &out);
    // This reference is for the Holder's circuit and is used before setParameters below replaces
    // that circuit.
    auto& circuit = mapping.getCircuit();
    EXPECT_EQ(circuit.getEvent(0).getId(), press.getId());
    EXPECT_EQ(circuit.getAction(0).address, MapsWorld::pad(2, 1));
    EXPECT_EQ(mapping.getAddress(), MapsWorld::pad(2, 1));
    // The Holder has one event and one action, both at index 0. Asking for index 1 yields null.
    EXPECT_EQ(circuit.getEventSource(1), nullptr);
    EXPECT_EQ(circuit.findActionChip(1), nullptr);

    // Computing a command runs the graph without performing anything.
    const auto computed = mapping.computeCommand(press);
    EXPECT_TRUE(out.commands.empty());
    EXPECT_EQ(computed.action,
              control::ControlAction(control::ControlAction::setLogicKind, control::ControlValue::logic(true)));
    // The take-over state names the key the mapping was recorded with. The command sent by the
    // release further down is compared with the same press id, so press and release of one key
    // carry one stamp.
    EXPECT_EQ(computed.action.getTakeOverState(), press.getId());

    mapping.processEvent(midi::test::mapsNote(0x38, 0, 2));
    ASSERT_EQ(out.commands.size(), 1u);
    EXPECT_EQ(out.commands[0].action.getTakeOverState(), press.getId());
    EXPECT_EQ(out.commands[0].fromUser, 0);

    // Another preset builds a new circuit; the mapping keeps its name.
    mapping.setName("pad 2");
    mapping.setParameters(MapsWorld::preset("Toggler Button"), &midi::test::MapsCommands::receive, &out);
    EXPECT_EQ(mapping.getParameters().getPresetName(), "Toggler Button");
    EXPECT_EQ(mapping.getName(), "pad 2");
    // Drops the command left by the Holder's release, so the letters below come from the Toggler
    // alone.
    out.commands.clear();
    mapping.processEvent(press);
    EXPECT_EQ(buttonCommandLetters(out.commands), "X");
}

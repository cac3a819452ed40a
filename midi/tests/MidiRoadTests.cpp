// The MIDI input road end to end: a loopback device's notes through the input, the event queue and
// a mapping set read from a controller document, to the commands the control centre performs.
#include "midi/MidiEventMappingSet.h"
#include "midi/MidiEventQueue.h"
#include "midi/tests/MidiMapsTestSupport.h"
#include "midi/tests/MidiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using midi::test::MapsWorld;

/** The commands leaving the set, each with whether it left on the message thread. */
struct RoadCommands : mapping::ChipPinListener
{
    // Registers on the set's command pin and unregisters in the destructor, so the set must
    // outlive this object. The fixture gets that by declaring out after set, since members are
    // destroyed in reverse order.
    explicit RoadCommands(midi::MidiEventMappingSet& s) : set(s) { set.getCommandPin()->addListener(this); }
    ~RoadCommands() override { set.getCommandPin()->removeListener(this); }
    void pinTraversed(const mapping::ChipPin* pin) override
    {
        // The cast is unchecked; it holds because this listener is only added to the set's command
        // pin.
        commands.push_back(static_cast<const control::ControlCommandPin*>(pin)->getCommand());
        // The flag accumulates: one command arriving off the message thread leaves it false for
        // the rest of the test.
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    midi::MidiEventMappingSet& set;
    std::vector<control::ControlCommand> commands;
    bool onMessageThread = true;
};

// Both mappings take note 0x38 on channel 1 and differ only in the ML1 modifier, so the latch
// state alone decides which pad a press reaches. With invert off, a press sets the State to true
// and a release to false.
const char* const roadDocument =
    R"(<input-mappings><mapping><events><midi type="Note" parameter="0x38" channel="0x1" value="127"/></events>)"
    R"(<controls><control alias="fam(PadColumn1)[0x1].State"/></controls><preset name="Holder Button"><parameters>)"
    R"(<parameter object="invert" key="on" value="off"/></parameters></preset></mapping>)"
    // The same note under latch 1 drives the second column's pad.
    R"(<mapping><events><midi type="Note" parameter="0x38" modifiers="ML1" channel="0x1" value="127"/></events>)"
    R"(<controls><control alias="fam(PadColumn2)[0x1].State"/></controls><preset name="Holder Button"><parameters>)"
    R"(<parameter object="invert" key="on" value="off"/></parameters></preset></mapping></input-mappings>)";

class MidiRoadTest : public miditest::LoopbackTest
{
protected:
    // Builds the road from the device to the centre. The device is added and the document read
    // before the queue is joined to the set and the centre, and the input name is chosen last, so
    // no note can enter a half-built chain.
    MidiRoadTest()
    {
        backend.addInput("Keys", 20);
        inputs().startScanning(true);
        EXPECT_TRUE(set.readMappings(*juce::parseXML(roadDocument), &world.aliases()));
        EXPECT_TRUE(set.getTable().getDroppedMappings().empty());
        queue->getOutputPin()->connect(set.getInputPin());
        world.centre().addEventQueue(*queue);
        queue->getInputNamePin()->setValue("Keys");
    }
    ~MidiRoadTest() override { world.centre().removeEventQueue(*queue); }

    /** Injects the bytes and waits until the set has issued that many commands in all. */
    bool play(const juce::MidiMessage& message, size_t commandsAfter)
    {
        // Delivery and command are two separate waits: the backend hands the bytes over first,
        // then the message loop has to turn before the set issues its command. commandsAfter is a
        // running total because out.commands is never cleared, and a surplus also passes here, so
        // the tests compare the list itself.
        backend.inject("Keys", message);
        return backend.waitUntilDelivered()
               && tarvelion::test::pumpUntil([&] { return out.commands.size() >= commandsAfter; });
    }

    void setLatch(bool on)
    {
        // The latch goes straight to the centre and not through the set, so it adds nothing to
        // out.commands and leaves the totals given to play() unaffected.
        world.centre().performCommand(
            control::ControlCommand(
                MapsWorld::shiftAddress(),
                control::ControlAction(control::ControlAction::setLogicKind, control::ControlValue::logic(on))),
            control::Modifiers());
    }

    MapsWorld world;
    midi::MidiEventMappingSet set { world.centre() };
    core::Ref<midi::MidiEventQueue> queue { new midi::MidiEventQueue() };
    RoadCommands out { set };
};

juce::MidiMessage roadBytes(uint8_t status, uint8_t first, uint8_t second)
{
    // Raw status bytes keep a note-off (0x80) distinct from a note-on with velocity 0 (0x90),
    // which the test sends as two different forms of release.
    return midi::makeRawMidiMessage(3, status, first, second);
}

juce::String roadSummary(const std::vector<control::ControlCommand>& commands)
{
    // Compares commands as text, so that a mismatch prints readable addresses and actions.
    juce::String text;
    for (const auto& c : commands)
        text << c.address.toString() << " " << c.action.toString() << ";";
    return text;
}
} // namespace

TEST_F(MidiRoadTest, NotesFromTheDeviceSetTheMappedPadOnTheMessageThread)
{
    const auto pad1 = MapsWorld::pad(1, 1);
    const auto on = control::ControlAction(control::ControlAction::setLogicKind, control::ControlValue::logic(true));
    const auto off = control::ControlAction(control::ControlAction::setLogicKind, control::ControlValue::logic(false));
    ASSERT_TRUE(play(roadBytes(0x90, 0x38, 0x7f), 1));
    ASSERT_TRUE(play(roadBytes(0x80, 0x38, 0x00), 2));
    // A note-on with velocity 0 also counts as a release. The pad is already off by then, yet a
    // second off command is expected: repeats are not filtered out.
    ASSERT_TRUE(play(roadBytes(0x90, 0x38, 0x00), 3));
    const std::vector<control::ControlCommand> expected { { pad1, on }, { pad1, off }, { pad1, off } };
    EXPECT_EQ(roadSummary(out.commands), roadSummary(expected));
    EXPECT_TRUE(out.onMessageThread);
    const auto performed = world.session().performedOn(pad1);
    ASSERT_EQ(performed.size(), 3u);
    EXPECT_EQ(performed[0].action, on);
    EXPECT_EQ(performed[0].origin, control::CommandOrigin::midiController);

    // A press under latch 1 and its release after the latch was let go both reach the ML1 mapping.
    const auto pad2 = MapsWorld::pad(2, 1);
    setLatch(true);
    ASSERT_TRUE(play(roadBytes(0x90, 0x38, 0x7f), 4));
    setLatch(false);
    ASSERT_TRUE(play(roadBytes(0x80, 0x38, 0x00), 5));
    // The first three commands belong to pad 1, so the comparison starts at the fourth.
    EXPECT_EQ(roadSummary({ out.commands.begin() + 3, out.commands.end() }),
              roadSummary({ { pad2, on }, { pad2, off } }));
    // Still three: neither the latched press nor its late release leaked into the mapping without
    // a modifier.
    EXPECT_EQ(world.session().performedOn(pad1).size(), 3u);

    // Input disabled: the device's notes are dropped.
    queue->getEnablingPin()->setValue(false);
    // Injected directly, because play() would wait for a command that must not come. The short
    // pump after delivery gives a wrongly issued command time to show up.
    backend.inject("Keys", roadBytes(0x90, 0x38, 0x7f));
    ASSERT_TRUE(backend.waitUntilDelivered());
    tarvelion::test::pump(50);
    EXPECT_EQ(out.commands.size(), 5u);
}

TEST_F(MidiRoadTest, TheDocumentsPairTableJoinsTheFadersControllersOnTheInput)
{
    const auto document =
        juce::parseXML(R"(<input-mappings><fourteenBitsMidiTable><pair msb="0x10" lsb="0x30"/></fourteenBitsMidiTable>)"
                       R"(<mapping><events><midi type="CC" parameter="0x10" channel="0x1" value="%"/></events>)"
                       R"(<controls><control alias="fam(Mixer)[0x1].Volume"/></controls>)"
                       R"(<preset name="Direct Fader/Knob"><parameters/></preset></mapping></input-mappings>)");
    ASSERT_TRUE(set.readMappings(*document, &world.aliases()));
    queue->getHiResPin()->setValue(true);
    const auto input = queue->getInput();
    ASSERT_NE(input, nullptr);
    // The pair table read from the document sits in the set; this call hands it to the input,
    // which does the joining.
    set.applyPairsTo(*input);

    // Controllers 16 and 48 are 0x10 and 0x30 of the pair. The high half alone already issues a
    // command with 100 x 128 = 12800; the low half then adds 5 for 12805, both out of 16383.
    ASSERT_TRUE(play(juce::MidiMessage::controllerEvent(1, 16, 100), 1));
    ASSERT_TRUE(play(juce::MidiMessage::controllerEvent(1, 48, 5), 2));
    ASSERT_EQ(out.commands.size(), 2u);
    EXPECT_EQ(out.commands[0].address, MapsWorld::faderAddress());
    EXPECT_NEAR(out.commands[0].action.getParameterRef().getNormal(), 12800.0 / 16383.0, 1e-6);
    EXPECT_NEAR(out.commands[1].action.getParameterRef().getNormal(), 12805.0 / 16383.0, 1e-6);
}

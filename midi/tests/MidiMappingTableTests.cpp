// The mapping table's routing of events to mappings, and the event mapping set around it.
#include "midi/MidiEventMappingSet.h"
#include "midi/MidiEventModifierDecorator.h"
#include "midi/tests/MidiMapsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using midi::test::mapsController;
using midi::test::mapsNote;
using midi::test::mapsRecord;
using midi::test::MapsWorld;

constexpr uint32_t tableLatch1 = 1; // ML1

/** A table whose commands and take-over resets are recorded. */
struct TableRig
{
    // Clears both recordings first, so the returned text and a following resetText() tell of this
    // one event only. Commands are listed in the order they were sent, each as address, action and
    // a semicolon.
    juce::String drive(const midi::MidiEvent& event, bool modifiersOnly = false)
    {
        out.commands.clear();
        resets.clear();
        table.processEvent(event, modifiersOnly);
        juce::String text;
        for (const auto& c : out.commands)
            text << c.address.toString() << " " << c.action.toString() << ";";
        return text;
    }
    juce::String resetText() const
    {
        juce::String text;
        for (const auto& a : resets)
            text << a.toString() << ";";
        return text;
    }

    midi::test::MapsCommands out;
    std::vector<control::ControlAddress> resets;
    // The table holds the address of out and the callback holds this, so a rig must stay where it
    // was built. Both recordings are declared before the table and so outlive it.
    midi::MidiMappingTable table { &midi::test::MapsCommands::receive, &out,
                                   [this](const control::ControlAddress& a) { resets.push_back(a); } };
};

// Uses the same format as drive(), so the expected text for several commands is made by joining
// the single ones in order.
juce::String tableCommand(const control::ControlAddress& address, const control::ControlAction& action)
{
    return address.toString() + " " + action.toString() + ";";
}

const control::ControlAction tableOn(control::ControlAction::setLogicKind, control::ControlValue::logic(true));
const control::ControlAction tableOff(control::ControlAction::setLogicKind, control::ControlValue::logic(false));

class SetListener : public control::EventMappingSetListener
{
public:
    void mappingChanged(const control::EventMappingSet*) override { ++changes; }
    int changes = 0;
};
} // namespace

// Covers when an event carrying modifiers uses a mapping of its own and when it falls back to the
// plain one. The resets show which targets of the same control were left behind by a move.
TEST(MidiMappingTable, AnEventUnderModifiersFallsBackAndTheControlsOtherTargetsArePickedUpAgain)
{
    MapsWorld world;
    TableRig rig;
    const auto plain = MapsWorld::faderAddress();
    const control::ControlAddress shifted(42, 1, 2);
    const auto fader = MapsWorld::preset("Direct Fader/Knob", { { "action-0", "action", "SetNormal" } });
    rig.table.addMapping(mapsRecord(mapsController(7, 0), plain), -1, fader);
    // The same controller under ML1 is a key of its own, so both fader mappings exist side by side
    // and not as shared events.
    rig.table.addMapping(mapsRecord(mapsController(7, 0, 1, tableLatch1), shifted), -1, fader);
    rig.table.addMapping(mapsRecord(mapsNote(0x38, 127), MapsWorld::pad(1, 1)), -1, MapsWorld::preset("Holder Button"));
    // Controller value 127 arrives as the normal value 1.0, the top of the range.
    const auto half = control::ControlAction(control::ControlAction::setNormalKind, control::ControlValue::normal(1.0));

    // Under ML1 only the ML1 mapping moves; the fader's plain target must be picked up again.
    EXPECT_EQ(rig.drive(mapsController(7, 127, 1, tableLatch1)), tableCommand(shifted, half));
    EXPECT_EQ(rig.resetText(), plain.toString() + ";");
    EXPECT_EQ(rig.drive(mapsController(7, 127)), tableCommand(plain, half));
    // The reverse of the step before: the plain target moved, so now the ML1 target has to be
    // picked up again.
    EXPECT_EQ(rig.resetText(), shifted.toString() + ";");

    // A note under ML1 with no ML1 mapping drives the note's plain mapping.
    EXPECT_EQ(rig.drive(mapsNote(0x38, 127, 1, tableLatch1)), tableCommand(MapsWorld::pad(1, 1), tableOn));
    EXPECT_EQ(rig.resetText(), "");

    // Without the ML1 mapping the fader under ML1 falls back too.
    rig.table.removeMapping(midi::test::mapsKey(shifted), 0);
    // With a single target left for the controller there is no other one to reset, so the list
    // stays empty.
    EXPECT_EQ(rig.drive(mapsController(7, 127, 1, tableLatch1)), tableCommand(plain, half));
    EXPECT_EQ(rig.resetText(), "");

    // A group of two notes falls back only while its other note has no mapping under ML1 of its own.
    control::EventMapping group;
    for (const int note : { 0x40, 0x41 })
    {
        const auto event = mapsNote(note, 127);
        group.addEvent(&event);
    }
    group.addCommand(control::ControlCommand(MapsWorld::pad(3, 1)));
    rig.table.addMapping(group, -1, MapsWorld::preset("Holder Button"));
    EXPECT_EQ(rig.drive(mapsNote(0x40, 127, 1, tableLatch1)), tableCommand(MapsWorld::pad(3, 1), tableOn));
    // Gives the group's other note, 0x41, an ML1 mapping of its own.
    rig.table.addMapping(mapsRecord(mapsNote(0x41, 127, 1, tableLatch1), MapsWorld::pad(4, 1)), -1,
                         MapsWorld::preset("Holder Button"));
    // Note 0x40 still has no ML1 mapping, but the one for 0x41 now keeps the whole group from
    // serving as the fallback, so nothing is sent.
    EXPECT_EQ(rig.drive(mapsNote(0x40, 0, 1, tableLatch1)), "");
    EXPECT_EQ(rig.resetText(), "");

    // Nothing mapped and no modifiers: nothing at all; modifiersOnly drives only modifier mappings.
    EXPECT_EQ(rig.drive(mapsController(8, 10)), "");
    // The note is mapped, but to a pad and not to a modifier, so it is passed over.
    EXPECT_EQ(rig.drive(mapsNote(0x38, 127), true), "");
    EXPECT_EQ(rig.resetText(), "");
}

// One event serves two mappings. This checks their order, the queries for shared events and what
// removing one of them does to the Auto MIDI OUT entry.
TEST(MidiMappingTable, SharedEventsDriveEveryMappingInTheOrderTheyWereAdded)
{
    MapsWorld world;
    TableRig rig;
    const auto note = mapsNote(0x38, 127);
    auto mirrored = MapsWorld::preset("Holder Button");
    mirrored.setAutoMidiOut(true);
    // Pad (2, 1) is added before pad (1, 1) so that the order of adding can be told from an order
    // by address.
    rig.table.addMapping(mapsRecord(note, MapsWorld::pad(2, 1)), -1, mirrored);
    rig.table.addMapping(mapsRecord(note, MapsWorld::pad(1, 1)), -1, MapsWorld::preset("Holder Button"));

    EXPECT_EQ(rig.drive(note),
              tableCommand(MapsWorld::pad(2, 1), tableOn) + tableCommand(MapsWorld::pad(1, 1), tableOn));
    EXPECT_EQ(rig.resetText(), "");
    ASSERT_TRUE(rig.table.hasSharedEvents());
    const auto shared = rig.table.getSharedEvents();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]->getId(), note.getId());
    // The shared event stands for the key and not for the value 127 it was mapped with.
    EXPECT_TRUE(shared[0]->matchesAnyValue());
    std::vector<control::EventMapping> records;
    std::vector<int> indices;
    // Asked with value 0, it still finds the mappings made with 127, because the value does not
    // take part in the key.
    ASSERT_TRUE(rig.table.getMappingsForEvent(mapsNote(0x38, 0), records, indices));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].getFirstCommand().address, MapsWorld::pad(1, 1));
    // Each index counts within the mapping's own set of commands. The two pads are different sets,
    // so both indices are 0.
    EXPECT_EQ(indices, (std::vector<int> { 0, 0 }));

    // The Auto MIDI OUT entry of the key goes with either mapping of it.
    ASSERT_EQ(rig.table.getAutoMidiOutEntries().count(note.getId()), 1u);
    EXPECT_TRUE(rig.table.getAutoMidiOutEntries().at(note.getId()).enabled);
    EXPECT_EQ(rig.table.getAutoMidiOutEntries().at(note.getId()).address, MapsWorld::pad(2, 1));
    // The mapping removed here is the one without Auto MIDI OUT, yet the entry made by the other
    // disappears with it.
    rig.table.removeMapping(midi::test::mapsKey(MapsWorld::pad(1, 1)), -1);
    EXPECT_TRUE(rig.table.getAutoMidiOutEntries().empty());
    EXPECT_FALSE(rig.table.hasSharedEvents());
    // The remaining mapping still responds to the release.
    EXPECT_EQ(rig.drive(mapsNote(0x38, 0)), tableCommand(MapsWorld::pad(2, 1), tableOff));
}

TEST(MidiMappingTable, TheSessionControl0x70IsSwitchedOnFirstAndOffLast)
{
    MapsWorld world;
    TableRig rig;
    const auto note = mapsNote(0x38, 127);
    rig.table.addMapping(mapsRecord(note, MapsWorld::pad(1, 1)), -1, MapsWorld::preset("Holder Button"));
    // Added between the two pads, so neither its first place when switching on nor its last place
    // when switching off can come from the order of adding.
    rig.table.addMapping(mapsRecord(note, MapsWorld::heldBackAddress()), -1, MapsWorld::preset("Holder Button"));
    rig.table.addMapping(mapsRecord(note, MapsWorld::pad(2, 1)), -1, MapsWorld::preset("Holder Button"));

    EXPECT_EQ(rig.drive(note), tableCommand(MapsWorld::heldBackAddress(), tableOn)
                                   + tableCommand(MapsWorld::pad(1, 1), tableOn)
                                   + tableCommand(MapsWorld::pad(2, 1), tableOn));
    // The pads keep their order of adding in both directions; only the session control changes its
    // place.
    EXPECT_EQ(rig.drive(mapsNote(0x38, 0)), tableCommand(MapsWorld::pad(1, 1), tableOff)
                                                + tableCommand(MapsWorld::pad(2, 1), tableOff)
                                                + tableCommand(MapsWorld::heldBackAddress(), tableOff));
}

// Triggers the two pins that switch take-over on and off for the whole set, then checks the stored
// parameters and the command that really reaches the centre.
TEST(MidiEventMappingSet, TakeOverTriggersSwitchOnlyTheDirectFadersAndNotifyOnce)
{
    MapsWorld world;
    midi::MidiEventMappingSet set(world.centre());
    SetListener heard;
    set.addListener(&heard);
    // The "stale" entry and the "dispatch" object show how far the switch reaches: the first must
    // vanish, the second must survive.
    set.addMapping(mapsRecord(mapsController(7, 0), MapsWorld::faderAddress()),
                   MapsWorld::preset("Direct Fader/Knob", { { "action-0", "action", "SetNormal" },
                                                            { "action-0", "stale", "1" },
                                                            { "dispatch", "useCenteredCCandPW", "on" } }),
                   -1);
    set.addMapping(mapsRecord(mapsNote(0x38, 127), MapsWorld::pad(1, 1)),
                   MapsWorld::preset("Holder Button", { { "invert", "on", "off" } }), -1);
    // Kept from before the trigger, to show that a preset without a fader action is left exactly
    // as it was.
    const auto holderBefore = set.getTable().getParameters(midi::test::mapsKey(MapsWorld::pad(1, 1)), 0);
    // Adding the mappings may have notified already, so the count starts again from here.
    heard.changes = 0;

    set.getAllTakeOverPin()->trigger();
    EXPECT_EQ(heard.changes, 1);
    const auto faderKey = midi::test::mapsKey(MapsWorld::faderAddress());
    const auto switched = set.getTable().getParameters(faderKey, 0);
    // The values of "action-0" are replaced as a whole and not merged, so the "stale" key is gone.
    EXPECT_EQ(switched.getObjectValues("action-0"), (mapping::PresetKeyValues { { "action", "SetNormalTakeOver" } }));
    EXPECT_EQ(switched.getObjectValues("dispatch").at("useCenteredCCandPW"), "on");
    EXPECT_TRUE(set.getTable().getParameters(midi::test::mapsKey(MapsWorld::pad(1, 1)), 0) == holderBefore);

    // The graph acts on it: the fader's command now takes over, and is performed by the centre.
    set.getInputPin()->pushEvent(mapsController(7, 64));
    const auto performed = world.keyboard.lastOn(MapsWorld::faderAddress());
    EXPECT_EQ(performed.action.getKind(), control::ControlAction::setNormalTakeOverKind);
    EXPECT_EQ(performed.origin, control::CommandOrigin::midiController);

    set.getNoTakeOverPin()->trigger();
    // The second trigger adds exactly one more notification, however many mappings the set holds.
    EXPECT_EQ(heard.changes, 2);
    EXPECT_EQ(set.getTable().getParameters(faderKey, 0).getObjectValues("action-0").at("action"), "SetNormal");
    // The listener is declared after the set and so is destroyed first; it must be removed while
    // both still exist.
    set.removeListener(&heard);
}

// Reads the same document twice and then resolves its waiting mapping. Reading notifies the
// listeners; resolving does not.
TEST(MidiEventMappingSet, ReadingStartsFromAnEmptyTableAndReloadAddsWaitingMappingsSilently)
{
    MapsWorld world;
    midi::MidiEventMappingSet set(world.centre());
    SetListener heard;
    set.addListener(&heard);
    // The first alias is known to the world from the start, the second is not, so one mapping
    // works at once and the other waits.
    const auto document = juce::parseXML(
        R"(<input-mappings><mapping><events><midi type="Note" parameter="0x38" channel="0x1" value="127"/></events>)"
        R"(<controls><control alias="fam(PadColumn1)[0x1].State"/></controls>)"
        R"(<preset name="Holder Button"><parameters><parameter object="invert" key="on" value="off"/></parameters></preset></mapping>)"
        R"(<mapping><events><midi type="Note" parameter="0x39" channel="0x1" value="127"/></events>)"
        R"(<controls><control alias="fam(Soon)[0x1].State"/></controls>)"
        R"(<preset name="Toggler Button"><parameters/></preset></mapping></input-mappings>)");
    EXPECT_TRUE(set.readMappings(*document, &world.aliases()));
    // Without a fresh start, this second read would leave two mappings and two waiting ones
    // instead of one of each.
    EXPECT_TRUE(set.readMappings(*document, &world.aliases()));
    EXPECT_EQ(set.getTable().getNumMappings(), 1);
    EXPECT_EQ(set.getTable().getNumPendingMappings(), 1);
    const int changesAfterReading = heard.changes;
    // At least one notification for each of the two reads. The exact number is left open, and only
    // a later change to it matters.
    EXPECT_GE(changesAfterReading, 2);

    world.aliases().addAlias("fam(Soon)[0x1].State", MapsWorld::pad(4, 1));
    set.resolvePendingMappings(1, &world.aliases());
    EXPECT_EQ(set.getTable().getNumMappings(), 2);
    // The count is still that of the reading, although a mapping has been added.
    EXPECT_EQ(heard.changes, changesAfterReading);

    // Both mappings perform through the control centre with the MIDI-controller origin.
    set.processEvent(mapsNote(0x39, 127));
    set.getInputPin()->pushEvent(mapsNote(0x38, 127));
    EXPECT_EQ(world.keyboard.lastOn(MapsWorld::pad(4, 1)).action.getKind(), control::ControlAction::toggleLogicKind);
    const auto pad1 = world.keyboard.lastOn(MapsWorld::pad(1, 1));
    EXPECT_EQ(pad1.action, tableOn);
    EXPECT_EQ(pad1.origin, control::CommandOrigin::midiController);
    set.removeListener(&heard);
}

// The decorator writes the current modifiers into an event and remembers them for a held note, so
// a release gets those of its press even if the latch has changed in between.
TEST(MidiEventModifierDecorator, AReleaseCarriesTheModifiersOfItsPress)
{
    MapsWorld world;
    // Modifier kinds are set for the whole process and not for one decorator. This one is set back
    // to None on the last line, which is reached because the test uses only EXPECTs.
    control::ModifierMask::setModifierKind(1, control::ModifierKind::Latch);
    midi::MidiEventModifierDecorator decorator;
    // Velocity 0 makes this note on a release by MIDI convention, so the decorator must treat it
    // like a note off.
    const auto zeroVelocity = midi::MidiEvent(juce::MidiMessage::noteOn(1, 0x38, (juce::uint8) 0), 0);
    // A note off and a note on with velocity 0 are both releases.
    for (const auto& releaseKind : { mapsNote(0x38, 0), zeroVelocity })
    {
        decorator.setLatch(1, true);
        auto press = mapsNote(0x38, 127);
        // decorate() changes the event in place and returns true when it has put modifiers on it.
        EXPECT_TRUE(decorator.decorate(press));
        // The latch goes off while the note is held, so ML1 on the release can come only from the
        // remembered press.
        decorator.setLatch(1, false);
        auto release = releaseKind;
        EXPECT_TRUE(decorator.decorate(release));
        EXPECT_EQ(press.getModifiers().toString(), "ML1");
        EXPECT_EQ(release.getModifiers().toString(), "ML1");
        EXPECT_EQ(release.getId(), press.getId()); // so the release reaches the press's mapping

        auto again = releaseKind; // its press is forgotten: a second release stays plain
        EXPECT_FALSE(decorator.decorate(again));
        EXPECT_TRUE(again.getModifiers().isEmpty());
    }
    // A plain press released under a latch stays plain: it goes to the mapping that took the press,
    // so what the press started ends, though the latch has a mapping of its own for the note.
    TableRig rig;
    rig.table.addMapping(mapsRecord(mapsNote(0x38, 127), MapsWorld::pad(1, 1)), -1, MapsWorld::preset("Holder Button"));
    // Without the remembered press, the release under the latch would go to this mapping and pad
    // (1, 1) would stay on.
    rig.table.addMapping(mapsRecord(mapsNote(0x38, 127, 1, tableLatch1), MapsWorld::pad(2, 1)), -1,
                         MapsWorld::preset("Holder Button"));
    for (const auto& releaseKind : { mapsNote(0x38, 0), zeroVelocity })
    {
        auto press = mapsNote(0x38, 127);
        EXPECT_FALSE(decorator.decorate(press));
        EXPECT_EQ(rig.drive(press), tableCommand(MapsWorld::pad(1, 1), tableOn));
        // The latch goes on between press and release, the opposite case of the first loop.
        decorator.setLatch(1, true);
        auto release = releaseKind;
        EXPECT_FALSE(decorator.decorate(release));
        EXPECT_TRUE(release.getModifiers().isEmpty());
        EXPECT_EQ(rig.drive(release), tableCommand(MapsWorld::pad(1, 1), tableOff));
        // Off again, so that the next round also begins with a plain press.
        decorator.setLatch(1, false);
    }
    // Each release has removed its press, for both kinds of release, and nothing piles up.
    EXPECT_EQ(decorator.getNumHeldPresses(), 0u);

    // A controller has no press and release, so it takes the modifiers that hold at the moment:
    // none at first, then ML1 for the same event once the latch is on.
    auto controller = mapsController(7, 1);
    EXPECT_FALSE(decorator.decorate(controller));
    decorator.setLatch(1, true);
    EXPECT_TRUE(decorator.decorate(controller));
    EXPECT_EQ(controller.getModifiers().toString(), "ML1");
    control::ModifierMask::setModifierKind(1, control::ModifierKind::None);
}

/*
 * Checks how a MidiOutMappingSet turns control states into MIDI. A test reads an XML document into
 * the set, pushes states into its input pin and takes the resulting messages from the output bench
 * as hex text. The same set sends device events such as "Startup", changes tables with modifier 1,
 * keeps mappings with an unknown alias for later and adds pairs from the input mappings. It
 * remembers the last states, so the order of the steps within a test matters.
 */
#include "midi/MidiMessageInvoker.h"
#include "midi/MidiOutMappingSet.h"
#include "midi/tests/MidiMapsTestSupport.h"
#include "midi/tests/MidiOutputTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

namespace midi::test
{
namespace
{
const char* const outMute = "fam(Column)[0x1].ColumnMute";
const char* const outFader = "fam(Mixer)[0x1].Volume";
const char* const outScratch = "fam(Deck)[0x1].Scratch";

struct OutMappingsTest : ::testing::Test
{
    OutMappingsTest()
    {
        EXPECT_TRUE(set->getOutputPin()->connect(bench.received));
        control::ControlAddress address;
        for (const char* alias : { outMute, outFader, outScratch })
            EXPECT_TRUE(world.aliases().translate(alias, address)) << alias;
    }

    bool read(const char* document)
    {
        const auto element = juce::parseXML(document);
        return element != nullptr && set->readMappings(*element, &world.aliases());
    }
    // The result of translate() is not passed on. The constructor has checked the three constants,
    // and any other alias has to be added before.
    control::ControlAddress address(const char* alias)
    {
        control::ControlAddress found;
        world.aliases().translate(alias, found);
        return found;
    }
    /** Delivers a state as the state-out thread does, and what it sent. */
    std::vector<std::string> state(const char* alias, const control::ControlValue& value)
    {
        set->getInputPin()->setState(control::ControlState(address(alias), value));
        return bench.take();
    }
    std::unique_ptr<juce::XmlElement> written()
    {
        return std::unique_ptr<juce::XmlElement>(set->writeMappings(&world.aliases()));
    }

    // The set is declared last and so goes first, while the bench its pin is connected to and the
    // centre it was made with still exist.
    MapsWorld world;
    OutputBench bench;
    core::Ref<MidiOutMappingSet> set { new MidiOutMappingSet(world.centre()) };
};

// Four entries apply without modifiers and one, with ML1, under modifier 1. The fader has both a
// percent entry and one for the exact value 2, to show which of them a state picks.
const char* const outDocument = R"(<output-mappings>
  <mapping><control alias="fam(Column)[0x1].ColumnMute" value="true"/>
    <midi type="Note" parameter="0x30" channel="0x1" value="127"/></mapping>
  <mapping><control alias="fam(Column)[0x1].ColumnMute" value="false"/>
    <midi type="Note" parameter="0x30" channel="0x1" value="0"/></mapping>
  <mapping><control alias="fam(Column)[0x1].ColumnMute" modifiers="ML1" value="true"/>
    <midi type="Note" parameter="0x31" channel="0x1" value="127"/></mapping>
  <mapping><control alias="fam(Mixer)[0x1].Volume" value="%"/>
    <midi type="CC" parameter="0x7" channel="0x1" value="%"/></mapping>
  <mapping><control alias="fam(Mixer)[0x1].Volume" value="2"/>
    <midi type="CC" parameter="0x8" channel="0x1" value="1"/></mapping>
</output-mappings>)";
} // namespace

TEST_F(OutMappingsTest, StatesSendTheMessagesOfTheMatchingEntry)
{
    ASSERT_TRUE(read(outDocument));
    EXPECT_TRUE(set->getDroppedMappings().empty());
    EXPECT_EQ(state(outMute, control::ControlValue::logic(true)), std::vector<std::string> { "90 30 7F" });
    EXPECT_EQ(state(outMute, control::ControlValue::logic(false)), std::vector<std::string> { "90 30 00" });
    EXPECT_TRUE(state(outMute, control::ControlValue::integer(1)).empty()) << "no equal entry";
    // 0.5 of 127 is 63.5 and goes out as 63, 0x3F; rounding up would give 0x40.
    EXPECT_EQ(state(outFader, control::ControlValue::normal(0.5)), std::vector<std::string> { "B0 07 3F" })
        << "a normal value takes only the percent entry";
    EXPECT_EQ(state(outFader, control::ControlValue::integer(2)), std::vector<std::string> { "B0 08 01" });

    // Under modifier 1 the table of ML1 applies, at once with the last state.
    set->modifierChanged(nullptr, control::Channel<control::Mod>(1), control::ControlValue::logic(true));
    EXPECT_TRUE(bench.take().empty()) << "the last state (false) has no entry under ML1";
    EXPECT_EQ(state(outMute, control::ControlValue::logic(true)), std::vector<std::string> { "90 31 7F" });
    // Nothing is sent, but the state is remembered and turns up when the modifier goes.
    EXPECT_TRUE(state(outFader, control::ControlValue::normal(0.5)).empty());
    set->modifierChanged(nullptr, control::Channel<control::Mod>(1), control::ControlValue::logic(false));
    // Two addresses with two entries each give four messages. The last states, ColumnMute true and
    // Volume 0.5, both arrived under the modifier, and each is sent once for each entry, so the
    // same message comes twice.
    EXPECT_EQ(bench.take(), (std::vector<std::string> { "90 30 7F", "90 30 7F", "B0 07 3F", "B0 07 3F" }))
        << "back without modifiers, each last state again, once per entry of its address";

    // Output switched off: "Shutdown" at once, the enabled flag only on the message thread.
    EXPECT_TRUE(set->getEnabledPin()->getValue() == false);
    set->getEnablingInputPin()->setValue(false);
    set->getEnablingInputPin()->setValue(true);
    EXPECT_TRUE(set->getEnabledPin()->getValue());
    bench.take();
    set->getEnablingInputPin()->setValue(false);
    EXPECT_TRUE(set->getEnabledPin()->getValue());
    // The document has no "Shutdown" of its own, so the reset events are sent, including the one
    // of the ML1 entry though no modifier is on. take() is all that runs between the two checks of
    // the enabled pin, so it is here that the message thread gets its turn.
    EXPECT_EQ(bench.take(), (std::vector<std::string> { "90 30 00", "90 31 00", "B0 07 00", "B0 08 00" }));
    EXPECT_FALSE(set->getEnabledPin()->getValue());
    EXPECT_TRUE(state(outMute, control::ControlValue::logic(true)).empty()) << "no states while off";
}

TEST_F(OutMappingsTest, ResetEventsStandInForMissingDeviceEventsAndAreWrittenBack)
{
    ASSERT_TRUE(read(outDocument));
    // One zero message for each key: the true and false entries for note 0x30 fall together, and
    // so five mappings give four messages.
    const std::vector<std::string> resets { "90 30 00", "90 31 00", "B0 07 00", "B0 08 00" };
    set->sendDeviceEvent("Startup", false);
    EXPECT_EQ(bench.take(), resets) << "each key once, in key order";
    set->sendDeviceEvent("Shutdown", false);
    EXPECT_EQ(bench.take(), resets);
    set->sendDeviceEvent("StateRequest", false);
    set->sendDeviceEvent("Other", false);
    EXPECT_TRUE(bench.take().empty());

    const auto element = written();
    // Two device events and five mappings. The reset events that stood in are written out as if
    // the document had held them, in the order of their names.
    ASSERT_EQ(element->getNumChildElements(), 7);
    EXPECT_EQ(element->getChildElement(0)->getStringAttribute("name"), "Shutdown");
    EXPECT_EQ(element->getChildElement(1)->getStringAttribute("name"), "Startup");
    EXPECT_EQ(element->getChildElement(1)->getNumChildElements(), 4);
    core::Ref<MidiOutMappingSet> again(new MidiOutMappingSet(world.centre()));
    ASSERT_TRUE(again->readMappings(*element, &world.aliases()));
    EXPECT_EQ(mapsSingleLine(*std::unique_ptr<juce::XmlElement>(again->writeMappings(&world.aliases()))),
              mapsSingleLine(*element));

    // A document's own "Startup" plays; "StateRequest" is kept; an unknown name is not.
    ASSERT_TRUE(read(R"(<output-mappings>
      <device-event name="Startup"><midi type="CC" parameter="0x1" channel="0x1" value="5"/></device-event>
      <device-event name="StateRequest"><midi type="CC" parameter="0x2" channel="0x1" value="6"/></device-event>
      <device-event name="Other"><midi type="CC" parameter="0x3" channel="0x1" value="7"/></device-event>
      <mapping><control alias="fam(Column)[0x1].ColumnMute" value="true"/>
        <midi type="Note" parameter="0x30" channel="0x1" value="127"/></mapping></output-mappings>)"));
    set->sendDeviceEvent("Startup", false);
    EXPECT_EQ(bench.take(), std::vector<std::string> { "B0 01 05" });
    set->sendDeviceEvent("Shutdown", false);
    // Only the mapping's note is reset; the controllers 1 and 2 of the device events add no reset
    // message.
    EXPECT_EQ(bench.take(), std::vector<std::string> { "90 30 00" });
    const auto mine = written();
    juce::StringArray names;
    for (const auto* event : mine->getChildWithTagNameIterator("device-event"))
        names.add(event->getStringAttribute("name"));
    EXPECT_EQ(names.joinIntoString(","), "Shutdown,Startup,StateRequest");
}

TEST_F(OutMappingsTest, PercentEntriesFollowTheValueModuloARealControlsRing)
{
    // "%360" makes one turn of 360 the full range, and the four messages are on and off for two
    // elements. 720 is two turns and leaves 0, while -90 wraps to 270, which is 270 / 360 = 0.75.
    ASSERT_TRUE(read(R"(<output-mappings>
      <mapping><control alias="fam(Deck)[0x1].Scratch" value="%360"/>
        <midi map="1"/><midi type="Note" parameter="0x1" channel="0x1" value="1"/>
        <midi type="Note" parameter="0x2" channel="0x1" value="1"/>
        <midi type="Note" parameter="0x1" channel="0x1" value="0"/>
        <midi type="Note" parameter="0x2" channel="0x1" value="0"/></mapping>
      <mapping><control alias="fam(Mixer)[0x1].Volume" value="0%100"/>
        <midi type="CC" parameter="0x7" channel="0x1" value="123"/></mapping></output-mappings>)"));
    EXPECT_EQ(state(outScratch, control::ControlValue::real(720)),
              (std::vector<std::string> { "90 01 00", "90 02 00" }))
        << "a whole turn is 0: no element on";
    EXPECT_EQ(state(outScratch, control::ControlValue::real(-90)),
              (std::vector<std::string> { "90 01 01", "90 02 00" }))
        << "0.75 of the ring selects element 0 of 2";
    // As a percent value 0.2 would give 25, 0x19; the entry's own 123, 0x7B, is sent instead.
    EXPECT_EQ(state(outFader, control::ControlValue::normal(0.2)), std::vector<std::string> { "B0 07 7B" })
        << "literal values go out unchanged";

    const auto element = written();
    juce::StringArray values;
    for (const auto* mapping : element->getChildWithTagNameIterator("mapping"))
        values.add(mapping->getChildByName("control")->getStringAttribute("value"));
    // The "0%100" read for the fader is written as a plain "%", since Volume is a normal value and
    // not a real one.
    EXPECT_EQ(values.joinIntoString(","), "%360,%") << "a modulus only for a real control";
}

TEST_F(OutMappingsTest, UnknownAliasesWaitAndWhatCannotBeUsedIsRecorded)
{
    // The delimiter x is needed because the alias later(Volume) ends in a bracket followed by a
    // quotation mark, which would end a plain raw string. Two entries wait for their alias. The
    // other five are dropped: a control that reports no state, a value that cannot be read, a
    // Sysex message, a control without an alias and an empty mapping.
    ASSERT_TRUE(read(R"x(<output-mappings>
      <mapping><control alias="later(Volume)" value="%"/><midi type="CC" parameter="0x9" channel="0x1" value="%"/></mapping>
      <mapping><control alias="later(Volume)" value=""/><midi type="CC" parameter="0xA" channel="0x1" value="%"/></mapping>
      <mapping><control alias="fam(Recorder)[0x1].Arm" value="true"/><midi type="Note" parameter="1" channel="1" value="1"/></mapping>
      <mapping><control alias="fam(Column)[0x1].ColumnMute" value="nonsense("/><midi type="Note" parameter="1" channel="1" value="1"/></mapping>
      <mapping><control alias="fam(Column)[0x1].ColumnMute" value="true"/><midi type="Sysex"/></mapping>
      <mapping><control value="true"/></mapping>
      <mapping/></output-mappings>)x"));
    EXPECT_EQ(set->getNumPendingMappings(), 2);
    EXPECT_EQ(set->getDroppedMappings().size(), 5u);
    EXPECT_EQ(set->getDroppedMappings()[0].alias, "fam(Recorder)[0x1].Arm");
    EXPECT_EQ(set->getNumMappings(0), 0);
    EXPECT_EQ(written()->getNumChildElements(), 2) << "the waiting mappings are written back as read";

    world.aliases().addAlias("later(Volume)", MapsWorld::faderAddress());
    set->resolvePendingMappings(3, &world.aliases());
    EXPECT_EQ(set->getNumPendingMappings(), 1) << "the one without a value keeps waiting";
    EXPECT_EQ(set->getNumMappings(0), 1);
    EXPECT_EQ(state(outFader, control::ControlValue::normal(1)), std::vector<std::string> { "B0 09 7F" });
    const auto resets = set->getResetEvents();
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(outputHex(resets[0].getMessage()), "B0 09 00");
}

TEST_F(OutMappingsTest, AutoMidiOutPairsFollowTheInputMappingsFlags)
{
    ASSERT_TRUE(read("<output-mappings/>"));
    const auto mute = address(outMute);
    const auto note = mapsNote(0x40, 127);
    // Each item is an address, the input event mapped to it and whether it feeds back. The event
    // gives the type, channel and number of the message sent. Its value does not count, so the
    // controller recorded with 3 sends 127 for a full fader.
    set->syncAutoOutputs({ { mute, note, true }, { address(outFader), mapsController(0x10, 3), true } });
    EXPECT_TRUE(set->hasAutoOutputPair(mute, note));
    EXPECT_EQ(state(outMute, control::ControlValue::logic(true)), std::vector<std::string> { "90 40 7F" });
    EXPECT_EQ(state(outMute, control::ControlValue::logic(false)), std::vector<std::string> { "90 40 00" });
    EXPECT_EQ(state(outFader, control::ControlValue::normal(1)), std::vector<std::string> { "B0 10 7F" });
    EXPECT_TRUE(set->getFedBackAddresses().count(mute) > 0);

    auto record = mapsRecord(note, mute);
    EXPECT_TRUE(set->updateAutoOutputFlag(record));
    EXPECT_TRUE(record.getFeedback());
    auto fader = mapsRecord(mapsController(0x10, 3), address(outFader));
    EXPECT_FALSE(set->updateAutoOutputFlag(fader)) << "a controller never counts as a pair";

    // The list holds changes and not the whole state: the fader is not named in it and its pair
    // stays, which is why one reset event is left below.
    set->syncAutoOutputs({ { mute, note, false } });
    EXPECT_FALSE(set->hasAutoOutputPair(mute, note));
    EXPECT_TRUE(state(outMute, control::ControlValue::logic(true)).empty());
    EXPECT_EQ(set->getResetEvents().size(), 1u) << "the note's reset event went with the pair";

    set->syncAutoOutputs({ { MapsWorld::inputOnlyAddress(), note, true } });
    EXPECT_FALSE(set->hasAutoOutputPair(MapsWorld::inputOnlyAddress(), note)) << "only for controls that report";
}

TEST_F(OutMappingsTest, TheInvokerKnowsWhichStatesToRefresh)
{
    core::Ref<MidiMessageInvoker> invoker(new MidiMessageInvoker(&world.centre()));
    set->setMessageInvoker(invoker.get());
    ASSERT_TRUE(read(outDocument));
    EXPECT_EQ(invoker->getRefreshAddresses(),
              (std::set<control::ControlAddress> { address(outMute), address(outFader) }));
    set->clearMappings();
    EXPECT_TRUE(invoker->getRefreshAddresses().empty());
    // The set belongs to the fixture and outlives this test's reference to the invoker, so it is
    // told to let go first.
    set->setMessageInvoker(nullptr);
}

TEST_F(OutMappingsTest, ADisplayTextShowsStringStates)
{
    world.aliases().addAlias("text(Title)", MapsWorld::faderAddress());
    ASSERT_TRUE(read(R"x(<output-mappings><mapping><control alias="text(Title)" value="MIDITEXT"/>
      <miditext kind="DENONHC4500_1" channel="2"/></mapping></output-mappings>)x"));
    const auto sent = state("text(Title)", control::ControlValue::string("A"));
    // One letter still takes the full 24 messages, as many as the blank line has, so the length of
    // the text does not change the count. The status 0xB1 is a controller on channel 2.
    ASSERT_EQ(sent.size(), 24u);
    EXPECT_EQ(sent[0], "B1 01 04");
    EXPECT_EQ(set->getResetEvents().size(), 24u) << "the blank line";
    const auto element = written();
    const auto* mapping = element->getChildByName("mapping");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->getChildByName("control")->getStringAttribute("value"), "miditext");
    EXPECT_EQ(mapping->getChildByName("miditext")->getStringAttribute("channel"), "2");
}

TEST_F(OutMappingsTest, StatesOnTheirOwnThreadMeetTablesBeingRebuilt)
{
    ASSERT_TRUE(read(outDocument));
    std::atomic<bool> done { false };
    // Translated before the thread starts, so that it never uses the alias table while read()
    // does.
    const auto mute = address(outMute), fader = address(outFader);
    std::thread states([&] {
        for (int i = 0; !done; ++i)
        {
            set->getInputPin()->setState(control::ControlState(mute, control::ControlValue::logic(i % 2 == 0)));
            set->getInputPin()->setState(control::ControlState(fader, control::ControlValue::normal((i % 10) / 10.0)));
        }
    });
    // The ASSERT_TRUE in the loop can leave the test while the thread still runs; the joiner, told
    // how to stop it, is there for that way out.
    tarvelion::test::ThreadJoiner joinStates(states, [&] { done.store(true); });
    for (int i = 0; i < 30; ++i)
    {
        ASSERT_TRUE(read(outDocument));
        set->modifierChanged(nullptr, control::Channel<control::Mod>(1), control::ControlValue::logic(i % 2 == 0));
        tarvelion::test::pump(2);
    }
    done = true;
    states.join();
    bench.take();
    // 31 readings of the same document leave just the four entries without modifiers, since
    // reading replaces the tables and does not add to them.
    EXPECT_EQ(set->getNumMappings(0), 4);
}
} // namespace midi::test

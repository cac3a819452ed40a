/*
 * Feeds controller messages straight into a MidiIn, and loopback devices into MidiInputs, and
 * checks what reaches recording consumers. A device found by a scan is registered as a named input
 * but opens only once addCallback gives it a route, and it closes when its last route goes.
 * Injected messages arrive on the backend's delivery thread, so a test waits for delivery before
 * it reads a consumer. Device changes reach the inputs pin through the message loop, so a test
 * pumps until the pin shows them.
 */
#include "midi/tests/MidiTestSupport.h"
#include "settings/ProgramServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using midi::MidiEvent;
using miditest::cc;
using miditest::RecordingConsumer;

/** "kind:value" of each event: 0 single (its 7-bit value), 1 most-significant only, 2 pair (its
    14-bit value). */
std::vector<std::string> inputsKinds(const std::vector<MidiEvent>& events)
{
    std::vector<std::string> kinds;
    for (const auto& event : events)
        kinds.push_back(std::to_string(event.getFourteenBitsKind()) + ":"
                        + std::to_string(event.isPair() ? event.getFourteenBitsValue() : event.getSecondDataByte()));
    return kinds;
}

// One run of a MidiIn: the messages go in one by one, and kinds lists the events expected out, in
// the same order. The name only labels a failure.
struct InputsPairCase
{
    const char* name;
    bool hiRes;
    std::vector<juce::MidiMessage> messages;
    std::vector<std::string> kinds;
};

using MidiInputsTest = miditest::LoopbackTest;
} // namespace

TEST(MidiIn, JoinsControllerPairsIntoFourteenBitEventsWhileHiResIsOn)
{
    // Declared first so that JUCE's message manager is destroyed last, after the inputs and
    // consumers.
    juce::ScopedJuceInitialiser_GUI gui;
    // The standard pairs put the least-significant half 32 above the most-significant one: 7 with
    // 39, 31 with 63. The value is msb x 128 + lsb, so 100 and 5 give 12805, and 1 and 1 give 129.
    // A half that comes without its msb counts that as 0, hence "2:5"; the msb of channel 2 does
    // not help channel 3 either.
    const InputsPairCase cases[] = {
        { "msb then lsb", true, { cc(1, 7, 100), cc(1, 39, 5) }, { "1:100", "2:12805" } },
        { "hiRes off", false, { cc(1, 7, 100), cc(1, 39, 5) }, { "0:100", "0:5" } },
        { "lsb first", true, { cc(1, 39, 5) }, { "2:5" } },
        { "each channel has its own values", true, { cc(2, 7, 100), cc(3, 39, 5) }, { "1:100", "2:5" } },
        { "outside every pair", true, { cc(1, 64, 127) }, { "0:127" } },
        { "pair 31 and 63", true, { cc(16, 31, 1), cc(16, 63, 1) }, { "1:1", "2:129" } },
        { "notes pass alone", true, { juce::MidiMessage::noteOn(1, 7, (juce::uint8) 3) }, { "0:3" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingConsumer consumer;
        // A new input for each case, because a MidiIn remembers the last most-significant values.
        // The consumer is declared before it and so outlives it.
        const core::Ref<midi::MidiIn> input(new midi::MidiIn("Keys", &consumer, c.hiRes));
        for (const auto& message : c.messages)
            input->handleIncomingMidiMessage(nullptr, message);
        EXPECT_EQ(inputsKinds(consumer.received()), c.kinds);
    }

    // Pairs of the mapping's own: reverse order, a pair refused for a taken number, a removed pair.
    RecordingConsumer consumer;
    const core::Ref<midi::MidiIn> input(new midi::MidiIn("Keys", &consumer, true));
    // Drops the standard pairs; from here only the pairs added below join, and controller 7 comes
    // out as a single.
    input->clearControllerPairs();
    input->addControllerPair(1, 20, 52, true);
    input->addControllerPair(1, 21, 53, false);
    input->addControllerPair(1, 21, 54, false); // 21 is taken: 54 pairs with nothing
    input->handleIncomingMidiMessage(nullptr, cc(1, 20, 9));
    input->handleIncomingMidiMessage(nullptr, cc(1, 52, 4));
    input->handleIncomingMidiMessage(nullptr, cc(1, 7, 9)); // the standard pairs are gone
    input->handleIncomingMidiMessage(nullptr, cc(1, 21, 2));
    input->handleIncomingMidiMessage(nullptr, cc(1, 53, 3));
    input->handleIncomingMidiMessage(nullptr, cc(1, 54, 3));
    // Once the pair is removed, 21 and 53 pass as singles: the last "0:2" and "0:3", where the
    // same kind of messages gave "1:2" and "2:259" (2 x 128 + 3) before.
    input->removeControllerPair(1, 21, 53);
    input->handleIncomingMidiMessage(nullptr, cc(1, 21, 2));
    input->handleIncomingMidiMessage(nullptr, cc(1, 53, 3));
    // In the pair added with true, 20 comes out as a single and its 9 is not joined to the 4 of
    // 52: the pair reads 4, not 9 x 128 + 4 = 1156.
    EXPECT_EQ(inputsKinds(consumer.received()),
              (std::vector<std::string> { "0:9", "2:4", "0:9", "1:2", "2:259", "0:3", "0:2", "0:3" }));
    // Index 1 is the event made from controller 52. It links to another event and answers with
    // number 20, so a mapping finds the pair under one number.
    const auto events = consumer.received();
    ASSERT_NE(events[1].getLinkedEvent(), nullptr);
    EXPECT_EQ(events[1].getControllerNumber(), 20) << "a pair keys on its most-significant controller";
}

TEST(MidiInputs, StripsADeviceIndexAndMatchesNamePatterns)
{
    // The index goes together with whatever follows it, as "Box (3) Port" shows. It counts only
    // when the bracket is closed and holds an integer as it would be printed: "-1" does, while
    // "02", " 2" and "A" leave the name as it was.
    const std::pair<const char*, const char*> stripped[] = {
        { "Keys MK2 (2)", "Keys MK2" }, { "Keys MK2", "Keys MK2" }, { "Keys (A)", "Keys (A)" },
        { "Box (3) Port", "Box" },      { "Keys (-1)", "Keys" },    { "Keys (02)", "Keys (02)" },
        { "Keys ( 2)", "Keys ( 2)" },   { "Keys (2", "Keys (2" },
    };
    for (const auto& [name, result] : stripped)
        EXPECT_EQ(midi::MidiInputs::stripDeviceIndex(name), result) << name;

    // The name without its device index must equal the whole pattern. A pattern is no prefix, so
    // "Keys X" fails with or without an index, and a second space before the index is enough to
    // fail too.
    const std::tuple<const char*, const char*, bool> patterns[] = {
        { "Keys", "Keys", true },        { "Keys (2)", "Keys", true },    { "Keys X", "Keys", false },
        { "Keys  (2) ", "Keys", false }, { "Keys X (2)", "Keys", false }, { "Key", "Keys", false },
    };
    for (const auto& [name, pattern, matches] : patterns)
        EXPECT_EQ(midi::MidiInputs::matchesNamePattern(name, pattern), matches) << name;
}

TEST_F(MidiInputsTest, RoutesEachEventToTheConsumersOfItsOpenInputOnTheInputThread)
{
    backend.addInput("Keys", 20);
    backend.addInput("Pads", 24);
    inputs().startScanning(true);
    EXPECT_EQ(inputs().getInputNames(), juce::StringArray({ "Keys", "Pads" }));
    ASSERT_NE(inputs().getInput("Keys"), nullptr);
    EXPECT_EQ(backend.getNumOpenInputs("Keys"), 0) << "registered, not opened";

    // The log of program events may already hold entries, so the test compares with the count from
    // before the device opens.
    const auto tracked = tarvelion_program::getTestProgramServices().getEvents().size();
    // The consumer built with false also receives the MIDI clock: 0xf8 shows up in its statuses
    // below and not in those of the first. Active Sensing reaches neither.
    RecordingConsumer first, second(false);
    EXPECT_TRUE(inputs().addCallback("Keys", &first));
    // Adding the same consumer again succeeds but makes no second route; otherwise it would
    // receive its events twice.
    EXPECT_TRUE(inputs().addCallback("Keys", &first));
    EXPECT_TRUE(inputs().addCallback("Keys", &second));
    EXPECT_FALSE(inputs().addCallback("Nothing", &second));
    EXPECT_EQ(inputs().getRouting().getNumRoutes(inputs().getInput("Keys").get()), 2) << "one route per consumer";
    // Two consumers share one open device.
    EXPECT_EQ(backend.getNumOpenInputs("Keys"), 1);
    const auto events = tarvelion_program::getTestProgramServices().getEvents();
    ASSERT_GT(events.size(), tracked);
    EXPECT_EQ(events.back().category, "MIDI");
    EXPECT_EQ(events.back().action, "Start device");
    EXPECT_EQ(events.back().label, "Keys");

    backend.inject("Keys", juce::MidiMessage::noteOn(1, 60, (juce::uint8) 1));
    backend.inject("Keys", juce::MidiMessage(0xfe, 0.0)); // Active Sensing
    backend.inject("Keys", juce::MidiMessage::midiClock());
    backend.inject("Pads", juce::MidiMessage::noteOn(1, 61, (juce::uint8) 1)); // nobody asked for it
    backend.inject("Keys", juce::MidiMessage::noteOff(1, 60));
    // Delivery runs on another thread; reading the consumers before it is done would race with it.
    ASSERT_TRUE(backend.waitUntilDelivered());
    EXPECT_EQ(first.statuses(), (std::vector<int> { 0x90, 0x80 }));
    EXPECT_EQ(second.statuses(), (std::vector<int> { 0x90, 0xf8, 0x80 }));
    // Events are handed over directly on the delivery thread, with no hop to the message thread,
    // so a consumer must cope with being called there.
    for (const auto& thread : first.threads)
        EXPECT_EQ(thread, backend.getDeliveryThreadId());

    // The last route gone, the device closes; the input stays registered.
    inputs().removeCallback("Keys", &first);
    EXPECT_EQ(backend.getNumOpenInputs("Keys"), 1);
    inputs().removeCallback("Keys", &second);
    EXPECT_EQ(backend.getNumOpenInputs("Keys"), 0);
    EXPECT_NE(inputs().getInput("Keys"), nullptr);
    EXPECT_FALSE(inputs().getInput("Keys")->isOpen());
}

TEST_F(MidiInputsTest, AnUnpluggedDeviceLeavesTheNamesAndItsRoutesWithinAPoll)
{
    backend.addInput("Keys", 20);
    inputs().startScanning(true);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return inputs().getInputsPin()->getValue().contains("Keys"); }));
    RecordingConsumer consumer;
    ASSERT_TRUE(inputs().addCallback("Keys", &consumer));
    // Keeps the unplugged input alive. Its address therefore can't be reused by the new input,
    // which the comparison and the route count below rely on.
    const auto old = inputs().getInput("Keys");

    backend.unplug("Keys");
    const auto unplugged = juce::Time::getMillisecondCounter();
    // Waits longer than the limit checked next, so a notice that is merely late fails there with
    // its measured time. The unsigned difference stays right when the millisecond counter wraps.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return inputs().getInputsPin()->getValue().isEmpty(); }, 2000));
    EXPECT_LE(juce::Time::getMillisecondCounter() - unplugged, 1000u) << "told at once, with slack";
    EXPECT_TRUE(inputs().getInputNames().isEmpty());
    EXPECT_EQ(inputs().getInput("Keys"), nullptr);
    EXPECT_EQ(inputs().getRouting().getNumRoutes(old.get()), 0);

    // A new device of the name: a new input, which reaches nobody until asked for again.
    backend.addInput("Keys", 21);
    // Scans at once instead of waiting for the device change to be noticed.
    inputs().refreshInputs();
    ASSERT_NE(inputs().getInput("Keys"), nullptr);
    EXPECT_NE(inputs().getInput("Keys"), old);
    backend.inject("Keys", juce::MidiMessage::noteOn(1, 60, (juce::uint8) 1));
    ASSERT_TRUE(backend.waitUntilDelivered());
    EXPECT_TRUE(consumer.received().empty());
    ASSERT_TRUE(inputs().addCallback("Keys", &consumer));
    backend.inject("Keys", juce::MidiMessage::noteOn(1, 61, (juce::uint8) 1));
    ASSERT_TRUE(backend.waitUntilDelivered());
    EXPECT_EQ(consumer.received().size(), 1u);
    // The route refers to a consumer on this stack frame, so it has to go before the test returns.
    inputs().removeCallback("Keys", &consumer);
}

TEST_F(MidiInputsTest, ADeviceThatComesOrGoesIsNoticedByTheWatchOrElseByThePoll)
{
    struct Case
    {
        bool watchable;
        const char* name;
    };
    for (const auto& c : { Case { true, "watched" }, Case { false, "polled" } })
    {
        SCOPED_TRACE(c.name);
        // Set before the scan starts, as scanning then either watches for device changes or, where
        // the backend can't be watched, polls. Both ways have to pass the same steps below.
        backend.setWatchable(c.watchable);
        backend.addInput("Keys", 20);
        inputs().startScanning(true);
        EXPECT_EQ(inputs().isPollingDevices(), !c.watchable);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return inputs().getInputsPin()->getValue().contains("Keys"); }));

        backend.addInput("Pads", 21);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return inputs().getInputsPin()->getValue().contains("Pads"); }));
        EXPECT_EQ(inputs().getInputNames(), juce::StringArray({ "Keys", "Pads" }));
        backend.unplug("Keys");
        ASSERT_TRUE(tarvelion::test::pumpUntil(
            [&] { return inputs().getInputsPin()->getValue() == juce::StringArray("Pads"); }));
        EXPECT_EQ(inputs().getInput("Keys"), nullptr);

        backend.unplug("Pads");
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return inputs().getInputNames().isEmpty(); }));
        // The next round needs a new instance, which chooses afresh between watching and polling.
        midi::MidiInputs::deleteInstance();
    }
}

TEST_F(MidiInputsTest, KeptAndExcludedInputs)
{
    backend.addInput("Keys", 20);
    backend.addInput("Keys (2)", 21);
    backend.addInput("Keys X", 22);
    backend.addInput("Pads", 23);
    inputs().addKeptInput("Host");
    // With false, a present device is registered only if its name is kept: "Pads" appears after
    // addKeptInput and a refresh, while "Keys" stays out. A kept name such as "Host" is listed
    // even without a device.
    inputs().startScanning(false);
    EXPECT_EQ(inputs().getInputNames(), juce::StringArray({ "Host" })) << "only kept inputs, without a device";
    inputs().addKeptInput("Pads");
    inputs().refreshInputs();
    EXPECT_EQ(inputs().getInputNames(), juce::StringArray({ "Host", "Pads" }));

    inputs().startScanning(true);
    // Kept inputs come first, in the order they were added, then the scanned devices.
    EXPECT_EQ(inputs().getInputNames(), juce::StringArray({ "Host", "Pads", "Keys", "Keys (2)", "Keys X" }));
    // Exclusion goes by name pattern: "Keys" takes "Keys (2)" with it but leaves "Keys X".
    inputs().excludeInput("Keys");
    EXPECT_EQ(inputs().getInputNames(), juce::StringArray({ "Host", "Pads", "Keys X" }));
    inputs().excludeInput("Pads");
    EXPECT_EQ(inputs().getInputNames(), juce::StringArray({ "Host", "Pads", "Keys X" })) << "kept wins";

    // An externally fed input is open without a device and takes a null source.
    const auto host = inputs().getInput("Host");
    RecordingConsumer consumer;
    ASSERT_TRUE(inputs().addCallback("Host", &consumer));
    EXPECT_FALSE(host->isOpen());
    host->handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 1));
    EXPECT_TRUE(consumer.received().empty()) << "not open: nothing passes";
    host->setExternallyFed(true);
    EXPECT_TRUE(host->isOpen());
    host->handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 1));
    EXPECT_EQ(consumer.received().size(), 1u);
    inputs().removeCallback("Host", &consumer);
}

// The MIDI set-up: a mapping per input device with the output of the same hardware and the
// matching document, devices leaving and coming back, registration by name, and which controllers
// a state is handed to.
#include "control/CommandEchoFilter.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiSetup.h"
#include "midi/tests/MidiSetupTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace midi::test
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

// The documents below name this column as "fam(Column)[0x1].ColumnMute". The first test posts a
// state on this address and expects the note which that alias is mapped to.
const control::ControlAddress setupMute(control::test::SessionStandIn::columnFamily, 1, 4);

// Keeps each line logged while it is the current logger. A line can come from another thread,
// hence the lock around the append.
struct SetupLog : juce::Logger
{
    void logMessage(const juce::String& message) override
    {
        const std::lock_guard<std::mutex> l(lock);
        lines.add(message);
    }
    std::mutex lock;
    juce::StringArray lines;
};

// Counts notifications of the set-up's change trigger. The count is a plain int, so it suits
// triggers fired on the thread that reads it.
struct SetupChanges : mapping::ChipPinListener
{
    void pinTraversed(const mapping::ChipPin*) override { ++count; }
    int count = 0;
};

struct MidiSetupTest : SetupTest
{
    // The set-up is a singleton, so each test wires it to its own world before any device is
    // listed.
    MidiSetupTest()
    {
        auto& set = setup();
        set.setAliasRegistry(&world.aliases());
        set.setControlCenter(&world.centre());
        set.getChangeTrigger()->addListener(&changes);
    }
    // The set-up holds pointers into the world and a reference to the listener. The listener goes
    // first, then the singleton, while the world in the base class is still alive. Deleting the
    // echo filter keeps a command noted in one test from withholding a state in the next.
    ~MidiSetupTest() override
    {
        setup().getChangeTrigger()->removeListener(&changes);
        MidiSetup::deleteInstance();
        deleteMidiControllerList();
        control::CommandEchoFilter::deleteInstance();
    }
    MidiSetup& setup() { return MidiSetup::getInstance(); }
    // The mapping carries the device name but is not registered; the caller passes it to
    // addControllerMapping.
    core::Ref<MidiControllerMapping> named(const juce::String& name)
    {
        auto mapping = setup().createControllerMapping();
        mapping->getMidiInputPin()->setValueFromString(name, false);
        return mapping;
    }
    // The notification count is not reset here. After a first successful wait, a later one in the
    // same test is decided by the number of mappings alone, unless the test sets the count back to
    // 0.
    bool waitForMappings(int count)
    {
        return pumpUntil([&] { return setup().getNumMappings() == count && changes.count > 0; });
    }

    SetupChanges changes;
};
} // namespace

TEST_F(MidiSetupTest, EachNewDeviceGetsAMappingWithItsHardwaresOutputAndItsDocument)
{
    // The built-in entry points into this text, so the document stays a local for the whole test.
    const SetupDocumentText document { setupDocument(
        "PADS", {},
        "<device-event name=\"Startup\"><midi type=\"Note\" parameter=\"0x1\" channel=\"0x1\" value=\"3\"/>"
        "</device-event>"
            + setupOutput("fam(Column)[0x1].ColumnMute", "true", 0x40, 127)) };
    createMidiControllerList({ document.entry() }, false);
    SetupLog log;
    auto* const testLogger = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger(&log);

    // Four pairings, tied together by the client number: the same name on both sides, an output
    // under another name, two outputs on one client, and an input with no output at all.
    backend.addInput("PADS", 20);
    backend.addOutput("PADS", 20);
    backend.addInput("KEYS", 21);
    backend.addOutput("KEYS OUT", 21);
    backend.addInput("TWIN", 22);
    backend.addOutput("TWIN A", 22);
    backend.addOutput("TWIN B", 22, 1);
    backend.addInput("LONE", 23);
    inputs().refreshInputs();
    const bool allMapped = waitForMappings(4);
    // Restored before the assertion, because a failing ASSERT returns from the test and would
    // leave the global logger pointing at a destroyed local.
    juce::Logger::setCurrentLogger(testLogger);
    ASSERT_TRUE(allMapped);

    struct Expected
    {
        const char* input;
        const char* output;
        bool hasDocument;
    };
    // Without an output on its client, LONE keeps the input's own name on the output pin.
    const Expected expected[] = {
        { "PADS", "PADS", true }, { "KEYS", "KEYS OUT", false }, { "TWIN", "TWIN A", false }, { "LONE", "LONE", false }
    };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(expected[i].input);
        const auto mapping = setup().getControllerMapping(i);
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->getMidiInputPin()->getValue(), expected[i].input);
        EXPECT_EQ(mapping->getOutputDeviceNamePin()->getValue(), expected[i].output);
        EXPECT_TRUE(mapping->getInputEnablingPin()->getValue());
        EXPECT_TRUE(mapping->getOutputEnablingPin()->getValue());
        EXPECT_FALSE(mapping->getHiResPin()->getValue());
        EXPECT_TRUE(mapping->isInputPlugged());
        EXPECT_EQ(mapping->getController() != nullptr, expected[i].hasDocument);
    }
    EXPECT_EQ(setup().getControllerMapping(4), nullptr);
    // The one line comes from TWIN, whose client lists two outputs. KEYS, with a single output
    // under another name, logs nothing.
    EXPECT_EQ(log.lines.size(), 1) << log.lines.joinIntoString("\n");
    EXPECT_EQ(log.lines[0], "CoreMidi - warning: several possible MIDI destinations. Chosing the first.");

    // The document's start-up plays on the opened output, and states come back as its feedback.
    EXPECT_EQ(setup().getDeviceStatus("PADS"), std::make_pair(true, true));
    // LONE's output pin is switched on and carries a name, yet no such output exists, so the
    // second half of the pair stays false.
    EXPECT_EQ(setup().getDeviceStatus("LONE").second, false);
    EXPECT_EQ(setup().getDeviceStatus("NONE"), std::make_pair(false, false));
    ASSERT_TRUE(pumpUntil([&] { return !captured("PADS").empty(); }));
    // Note-on for channel 1, note 0x01, velocity 3: the document's "Startup" event.
    EXPECT_EQ(captured("PADS")[0], "90 01 03");
    setup().getControllerMapping(0)->getMessageInvoker().setRefreshAddresses({});
    // Drops the start-up note, which would otherwise satisfy the next wait at once.
    backend.clearCaptured();
    world.centre().postState(control::ControlState(setupMute, control::ControlValue::logic(true)));
    ASSERT_TRUE(pumpUntil([&] { return !captured("PADS").empty(); }));
    // (A second listing of the names may post the states again: the same feedback.)
    for (const auto& message : captured("PADS"))
        EXPECT_EQ(message, "90 40 7F");

    // Gone: unplugged and closed, still registered. Back: attached and switched on again.
    const auto pads = setup().getControllerMapping(0);
    // Switched off by hand, so that finding the pin on after the return proves that plugging in
    // switched it on.
    pads->getOutputEnablingPin()->setValue(false);
    backend.unplug("PADS");
    inputs().refreshInputs();
    ASSERT_TRUE(pumpUntil([&] { return !pads->isInputPlugged(); }));
    EXPECT_FALSE(pads->isOutputOpen());
    EXPECT_EQ(setup().getNumMappings(), 4);
    backend.addInput("PADS", 20);
    backend.addOutput("PADS", 20);
    inputs().refreshInputs();
    ASSERT_TRUE(pumpUntil([&] { return pads->isInputPlugged(); }));
    EXPECT_TRUE(pads->getOutputEnablingPin()->getValue());
    EXPECT_TRUE(pads->isOutputOpen());
    // Still four: the returning device took up its old mapping instead of getting a fifth.
    EXPECT_EQ(setup().getNumMappings(), 4);
}

TEST_F(MidiSetupTest, MappingsAreRegisteredOncePerNameAndRemovedByNameOrExactly)
{
    // Two names of one hash are two devices: each gets its mapping.
    EXPECT_EQ(juce::String("Pad Aa").hashCode(), juce::String("Pad BB").hashCode());
    // The hash multiplies by 31 per character: "Aa" gives 65 * 31 + 97 = 2112 and "BB" gives 66 *
    // 31 + 66 = 2112, so equal prefixes keep the hashes equal.
    const auto first = named("Pad Aa");
    setup().addControllerMapping(first);
    ASSERT_TRUE(waitForMappings(1));
    const auto sameHash = named("Pad BB");
    const auto sameName = named("Pad Aa");
    setup().addControllerMapping(sameHash);
    setup().addControllerMapping(sameName);
    // Neither a second object of a known name nor the same object again adds an entry, so the
    // count ends at 2 after four calls.
    setup().addControllerMapping(first);
    ASSERT_TRUE(waitForMappings(2));
    EXPECT_EQ(setup().getNumMappings(), 2);

    // Removal by name takes the registered mapping of that name, whichever object asks.
    changes.count = 0;
    // This object was never taken into the list; its name "Pad Aa" takes out the first mapping.
    setup().removeControllerMapping(sameName);
    EXPECT_EQ(setup().getNumMappings(), 1);
    EXPECT_EQ(changes.count, 0) << "no notification";
    setup().unregisterControllerMapping(first); // not registered: nothing goes
    EXPECT_EQ(setup().getNumMappings(), 1);
    setup().unregisterControllerMapping(sameHash);
    EXPECT_EQ(setup().getNumMappings(), 0);
    // The message loop has not run since the count was set to 0, so both notifications were sent
    // from within the two unregister calls.
    EXPECT_EQ(changes.count, 2) << "notified at once";
}

TEST_F(MidiSetupTest, AnEchoIsWithheldFromTheControllerThatSetTheValueOnly)
{
    const auto a = named("A"), b = named("B");
    for (const auto& m : { a, b })
    {
        // Both mappings get the same feedback for the fader, so a difference between the captures
        // of A and B can come from the echo filter alone.
        m->setController(setupController(
            setupDocument("X", {},
                          "<mapping><control alias=\"fam(Mixer)[0x1].Volume\" value=\"%\"/>"
                          "<midi type=\"CC\" parameter=\"0x7\" channel=\"0x1\" value=\"%\"/></mapping>")));
        setup().addControllerMapping(m);
    }
    ASSERT_TRUE(waitForMappings(2));
    // The devices of the registered names appear: both mappings are attached and switched on.
    plug("A", 30);
    plug("B", 31);
    ASSERT_TRUE(pumpUntil([&] { return a->isOutputOpen() && b->isOutputOpen(); }));
    EXPECT_EQ(setup().getNumMappings(), 2);
    for (const auto& m : { a, b })
        m->getMessageInvoker().setRefreshAddresses({}); // only the states the steps hand over
    // Lets the feedback caused by plugging in go out before the captures are cleared; otherwise it
    // would count towards the first step.
    pump(100);
    backend.clearCaptured();

    auto& filter = control::CommandEchoFilter::getInstance();
    const auto state = [](double v) {
        return control::ControlState(MapsWorld::faderAddress(), control::ControlValue::normal(v));
    };
    // Notes a command as though the issuer had just sent it. The issuer is an untyped address,
    // which is why the steps pass the mapping's own pointer.
    const auto recorded = [&](double v, const void* issuer) {
        control::ControlCommand command(
            MapsWorld::faderAddress(),
            control::ControlAction(control::ControlAction::setNormalKind, control::ControlValue::normal(v)));
        command.issuer = issuer;
        filter.noteCommand(command);
    };
    struct Step
    {
        const char* what;
        double recordedValue; // below 0: nothing recorded
        const void* issuer;
        double stateValue;
        bool toA, toB;
    };
    // The steps build on each other. A's 0.5 is withheld from A for as long as the state stays
    // 0.5; 0.75 differs and drops the record, so the next 0.5 reaches both. A record with a null
    // issuer withholds its value from both.
    const Step steps[] = {
        { "A's own move", 0.5, a.get(), 0.5, false, true },
        { "the same state again", -1, nullptr, 0.5, false, true },
        { "a new value forgets the move", -1, nullptr, 0.75, true, true },
        { "then the old value reaches A too", -1, nullptr, 0.5, true, true },
        { "a move without an issuer", 0.25, nullptr, 0.25, false, false },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.recordedValue >= 0)
            recorded(step.recordedValue, step.issuer);
        // Called directly instead of being posted to the centre, so each step hands over exactly
        // one state.
        setup().stateChanged(&world.centre(), state(step.stateValue));
        // A fixed time, because a step may expect silence and there is no event to wait for then.
        pump(100);
        EXPECT_EQ(!captured("A").empty(), step.toA);
        EXPECT_EQ(!captured("B").empty(), step.toB);
        backend.clearCaptured();
    }
}

TEST_F(MidiSetupTest, AtMostNineDevicesGetMappingsAndTheRestNone)
{
    for (int i = 0; i < 10; ++i)
        backend.addInput("DEV " + juce::String(i), 40 + i);
    inputs().refreshInputs();
    ASSERT_TRUE(waitForMappings(9));
    // Gives a tenth mapping time to turn up before the count is checked again.
    pump(100);
    EXPECT_EQ(setup().getNumMappings(), 9);
    // Index 8 is the ninth device, so the limit keeps the first nine listed and leaves out "DEV
    // 9".
    EXPECT_EQ(setup().getControllerMapping(8)->getMidiInputPin()->getValue(), "DEV 8");
}

TEST_F(MidiSetupTest, StatesOnTheStateOutThreadMeetEditsOfTheListOnTheMessageThread)
{
    std::atomic<bool> running { true };
    // Posted from a thread of their own, the states reach the set-up on the centre's state-out thread.
    std::thread states([&] {
        for (int i = 0; running; ++i)
        {
            // The value alternates, so each post differs from the one before it.
            world.centre().postState(control::ControlState(setupMute, control::ControlValue::logic(i % 2 == 0)));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // A std::thread that is still joinable when destroyed ends the process. The joiner is declared
    // after the thread and gets the call that ends its loop.
    tarvelion::test::ThreadJoiner joinStates(states, [&] { running.store(false); });
    for (int round = 0; round < 30; ++round)
    {
        std::vector<core::Ref<MidiControllerMapping>> made;
        for (int i = 0; i < 3; ++i)
        {
            // The names differ in each round, so no mapping meets a name left from an earlier one.
            made.push_back(named("M" + juce::String(round) + "-" + juce::String(i)));
            made.back()->setController(
                setupController(setupDocument("X", {}, setupOutput("fam(Column)[0x1].ColumnMute", "true", 0x40, 127))));
            setup().addControllerMapping(made.back());
        }
        // Unregistered without running the message loop in between, while states keep coming in on
        // the other thread.
        for (const auto& m : made)
            setup().unregisterControllerMapping(m);
        // Gives up the test's own references, so a mapping can be destroyed while states are still
        // being delivered.
        made.clear();
        pump(5);
    }
    running = false;
    states.join();
    EXPECT_TRUE(pumpUntil([&] { return setup().getNumMappings() == 0; }));
}
} // namespace midi::test

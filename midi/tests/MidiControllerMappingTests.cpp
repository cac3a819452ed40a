// One controller's mapping: when its output opens, when it re-posts the states, its "HiRes" setting
// and the modifiers its mappings can release.
#include "control/ControllerFactory.h"
#include "midi/tests/MidiSetupTestSupport.h"

#include <gtest/gtest.h>

namespace midi::test
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

const juce::String mappingShiftInput = setupInput("Note", 0x62, "mod(ShiftLogic)", "Toggler Button");
const juce::String mappingPadInput = setupInput("Note", 0x38, "fam(PadColumn1)[0x1].State", "Holder Button");

/** A live mapper that only records the events it is shown while its window is open. */
struct LearnProbe : control::LiveMapper, mapping::Chip
{
    explicit LearnProbe(control::ControlCenter& centre)
        : LiveMapper(centre), events(mapping::addInput<MidiEventPin>(*this, "events")),
          passed(mapping::addOutput<MidiEventPin>(*this, "out"))
    {
    }
    void inputChanged(mapping::ChipPin*) override
    {
        ++shown;
        passed->pushEvent(events->getEvent());
    }
    mapping::ChipPin* getEventPin() override { return events; }
    mapping::ChipPin* getOutputPin() override { return passed; }
    juce::AlertWindow* createWindow(control::LookAndFeelSource*) override
    {
        window = std::make_unique<juce::AlertWindow>("Learn", "", juce::MessageBoxIconType::NoIcon);
        return window.get();
    }
    void closeWindow() override { window.reset(); }

    MidiEventPin* const events;
    MidiEventPin* const passed;
    std::unique_ptr<juce::AlertWindow> window;
    int shown = 0;
};

/** A mapping whose learn window runs the step given while it is open, then closes. */
struct LearningMapping : MidiControllerMapping
{
    using MidiControllerMapping::MidiControllerMapping;
    // The probe goes to the caller, while the timer keeps a raw pointer to it. The callback runs
    // about 50 ms later on the message thread, so the probe must still be alive and createWindow
    // must have run by then. Ending the modal state is what lets the edit finish.
    std::unique_ptr<control::LiveMapper> createLiveMapper(const control::EventMapping&, int) override
    {
        auto probe = std::make_unique<LearnProbe>(getInputMappings()->getControlCenter());
        auto* raw = probe.get();
        juce::Timer::callAfterDelay(50, [this, raw] {
            whileOpen(*raw);
            raw->window->exitModalState(0);
        });
        return probe;
    }
    // Has to be set before a mapping is edited: calling an empty std::function throws
    // std::bad_function_call, here from inside the timer callback.
    std::function<void(LearnProbe&)> whileOpen;
};

struct MappingTest : SetupTest
{
    core::Ref<MidiControllerMapping> make()
    {
        return core::Ref<MidiControllerMapping>(new MidiControllerMapping(world.centre(), &world.aliases()));
    }
    bool shiftIsOn() { return world.centre().getModifierValue(1).getLogic(); }
};
} // namespace

TEST_F(MappingTest, LearningAModifierRoutesEventsToTheLearnWindowWithTheDecoratorOffAndThenBack)
{
    core::Ref<LearningMapping> mapping(new LearningMapping(world.centre(), &world.aliases()));
    mapping->setController(setupController(setupDocument("A", mappingShiftInput, {})));
    // Both locals start with the value the test does not expect (true and 0), so a callback that
    // never ran would fail the checks below. They also outlive the probe, which belongs to the
    // edit.
    bool decoratorOnWhileOpen = true;
    int shownWhileOpen = 0;
    mapping->whileOpen = [&](LearnProbe& probe) {
        decoratorOnWhileOpen = mapping->getEventQueue().getDecorator().isEnabled();
        // Pushing into the output pin takes the place of a device. The count is read here, before
        // the window closes, since the probe need not exist after editMapping returns.
        mapping->getEventOutputPin()->pushEvent(mapsNote(0x62, 127));
        shownWhileOpen = probe.shown;
    };
    mapping->editMapping(MapsWorld::shiftAddress(), -1, nullptr);
    EXPECT_FALSE(decoratorOnWhileOpen);
    EXPECT_EQ(shownWhileOpen, 1) << "the event went to the learn window";
    // Passed on to the mappings of modifiers only, it latched the shift once.
    EXPECT_TRUE(shiftIsOn());

    // Afterwards the decorator is on and the queue feeds the mappings again.
    EXPECT_TRUE(mapping->getEventQueue().getDecorator().isEnabled());
    // The shift is on at this point. The release leaves it on and the next press toggles it off;
    // had the queue not been connected to the mappings again, it would still read on.
    mapping->getEventOutputPin()->pushEvent(mapsNote(0x62, 0));
    mapping->getEventOutputPin()->pushEvent(mapsNote(0x62, 127));
    EXPECT_FALSE(shiftIsOn());
}

TEST_F(MappingTest, TheOutputOpensOnlyWhileSwitchedOnEnabledAndPluggedIn)
{
    const auto mapping = make();
    EXPECT_TRUE(mapping->getInputEnablingPin()->getValue());
    EXPECT_FALSE(mapping->getOutputEnablingPin()->getValue());
    EXPECT_FALSE(mapping->getHiResPin()->getValue());
    EXPECT_FALSE(mapping->isInputPlugged());

    // The device is registered and the list refreshed before its name is given, so that the name
    // can be found. Input and output share one name.
    backend.addInput("PADS", 20);
    backend.addOutput("PADS", 20);
    inputs().refreshInputs();
    mapping->getOutputDeviceNamePin()->setValue("PADS");
    mapping->getOutputEnablingPin()->setValue(true);
    EXPECT_TRUE(mapping->getMidiOutputMappings().getEnabledPin()->getValue());
    EXPECT_FALSE(mapping->getOutputEnabler().getOutEnabledPin()->getValue()) << "the input is not plugged in";
    EXPECT_FALSE(mapping->isOutputOpen());

    mapping->getMidiInputPin()->setValue("PADS");
    EXPECT_TRUE(mapping->isInputPlugged());
    EXPECT_TRUE(mapping->isOutputOpen());

    // States reach the device through the output mappings.
    mapping->setController(
        setupController(setupDocument("PADS", {}, setupOutput("fam(Column)[0x1].ColumnMute", "true", 0x40, 127))));
    mapping->getMessageInvoker().setRefreshAddresses({});
    ASSERT_TRUE(pumpUntil([&] { return !captured("PADS").empty(); })) << "the start-up's reset";
    pump(50);
    // The start-up messages are waited for, given 50 ms to finish and then thrown away, so the
    // exact comparison below sees just the message for the one state.
    backend.clearCaptured();
    // This state matches the document's ColumnMute output, mapped to note 0x40 at 127, hence the
    // bytes 90 40 7F: note on for channel 1, note 0x40, velocity 0x7F.
    mapping->sendState(control::ControlState(control::ControlAddress(control::test::SessionStandIn::columnFamily, 1, 4),
                                             control::ControlValue::logic(true)));
    ASSERT_TRUE(pumpUntil([&] { return !captured("PADS").empty(); }));
    EXPECT_EQ(captured("PADS"), (std::vector<std::string> { "90 40 7F" }));

    mapping->refreshPlugState(); // the device has left the list
    EXPECT_FALSE(mapping->isInputPlugged());
    EXPECT_FALSE(mapping->isOutputOpen());
    // The pin already holds this name. Setting it again still takes effect, which is how a mapping
    // is plugged in again after the refresh.
    mapping->getMidiInputPin()->setValue("PADS");
    EXPECT_TRUE(mapping->isOutputOpen());
    mapping->getInputEnablingPin()->setValue(false);
    EXPECT_TRUE(mapping->isOutputOpen()) << "input off leaves the output as it is";
    // Closing by the switch is finished on the message loop, unlike the loss of the plug above,
    // which closed the output at once.
    mapping->getOutputEnablingPin()->setValue(false);
    EXPECT_TRUE(pumpUntil([&] { return !mapping->isOutputOpen(); })) << "closed after the shutdown";
}

TEST_F(MappingTest, StatesArePostedAgainOnlyWhenANamedOutputIsSwitchedOnOrRenamedWhileOn)
{
    const auto mapping = make();
    SetupStateCounter states(world.centre());
    struct Step
    {
        const char* what;
        bool on;
        const char* name;
        bool posts;
    };
    // The rows build on each other, as one mapping goes through them in order: "renamed while on"
    // needs the name and the switch left by the row before it.
    const Step steps[] = {
        { "renamed while off", false, "PADS", false }, { "switched on with no name", true, "", false },
        { "named while on", true, "PADS", true },      { "renamed while on", true, "KEYS", true },
        { "switched off", false, "KEYS", false },      { "switched on with a name", true, "KEYS", true },
    };
    mapping->getOutputDeviceNamePin()->setValue({});
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        pump(100);
        states.count = 0;
        // When the switch changes, the name goes first, while the old switch state still holds. In
        // the second row the mapping is off with PADS: the name is emptied, then the output is
        // switched on and nothing is posted. The other way round it would be switched on with
        // PADS, which posts.
        if (step.on != mapping->getOutputEnablingPin()->getValue())
        {
            if (juce::String(step.name) != mapping->getOutputDeviceNamePin()->getValue())
                mapping->getOutputDeviceNamePin()->setValue(step.name);
            mapping->getOutputEnablingPin()->setValue(step.on);
        }
        else
        {
            mapping->getOutputDeviceNamePin()->setValue(step.name);
        }
        if (step.posts)
            EXPECT_TRUE(pumpUntil([&] { return states.count > 0; }));
        else
        {
            // Silence gives nothing to wait for, so the full 200 ms have to pass before the count
            // is checked.
            pump(200);
            EXPECT_EQ(states.count, 0);
        }
    }
}

TEST_F(MappingTest, TheHiResSettingComesFromTheDocumentAndOnlyAChangeIsWrittenBackToAUsersDocument)
{
    struct Case
    {
        const char* hiRes;
        bool on;
    };
    for (const auto& c : { Case { "", false }, Case { "on", true }, Case { "off", false } })
    {
        SCOPED_TRACE(c.hiRes);
        const auto mapping = make();
        // Starts from the opposite value, so the check after setController passes only if the
        // document's setting was applied.
        mapping->getHiResPin()->setValue(!c.on);
        mapping->setController(setupController(setupDocument("PADS", {}, {}, c.hiRes)));
        EXPECT_EQ(mapping->getHiResPin()->getValue(), c.on);
        // A built-in document is never changed.
        mapping->getHiResPin()->setValue(!c.on);
        EXPECT_EQ(mapping->getController()->getDocument().getInfo().getProperty(control::ControllerInfo::hiRes),
                  c.hiRes);
    }

    const auto scratch = juce::File::createTempFile("hires");
    control::ControllerFactory factory;
    factory.setControllersFolder(scratch);
    const auto custom = factory.createController(1, control::ControllerInfo());
    ASSERT_NE(custom, nullptr);
    auto& document = custom->getDocument();
    const auto mapping = make();
    mapping->setController(custom);
    EXPECT_FALSE(mapping->getHiResPin()->getValue());
    // Sets the baseline: from here hasChangedSinceSaved reports just what the pin writes.
    document.saveIfChanged();
    mapping->getHiResPin()->setValue(false);
    EXPECT_FALSE(document.hasChangedSinceSaved()) << "the same value writes nothing";
    mapping->getHiResPin()->setValue(true);
    EXPECT_EQ(document.getInfo().getProperty(control::ControllerInfo::hiRes), "on");
    EXPECT_TRUE(document.hasChangedSinceSaved());
    // Detaches the mapping before the last save and the deletion of the folder. The document
    // reference stays usable because custom still holds the controller.
    mapping->setController(nullptr);
    document.saveIfChanged();
    scratch.deleteRecursively();
}

TEST_F(MappingTest, OnlyTheControllerThatLosesItsLastModifierMappingResetsThatModifier)
{
    const auto shifter = make();
    const auto other = make();
    // Both mappings share one centre, so either of them could switch the modifier off for the
    // other.
    shifter->setController(setupController(setupDocument("A", mappingShiftInput, {})));
    other->setController(setupController(setupDocument("B", mappingPadInput, {})));
    ASSERT_EQ(shifter->getMidiInputMappings().getNumMappings(MapsWorld::shiftAddress()), 1);

    // Goes straight to the input mappings, past the event queue. One press latches the toggler, so
    // the shift stays on without a held key.
    shifter->getMidiInputMappings().processEvent(mapsNote(0x62, 127));
    ASSERT_TRUE(shiftIsOn());

    // The other controller's mappings change, and it never mapped the shift: the shift stays held.
    other->getMidiInputMappings().addMapping(MapsWorld::pad(2, 1), mapsNote(0x39, 127),
                                             MapsWorld::preset("Holder Button"), -1);
    other->setController(setupController(setupDocument("B", {}, {})));
    EXPECT_TRUE(shiftIsOn());
    // A change that leaves the shifter's shift mapping in place does not release it either.
    shifter->getMidiInputMappings().addMapping(MapsWorld::pad(1, 2), mapsNote(0x30, 127),
                                               MapsWorld::preset("Holder Button"), -1);
    EXPECT_TRUE(shiftIsOn());

    // The shifter's last shift mapping goes: nothing could release the shift any more.
    shifter->getMidiInputMappings().removeMapping(MapsWorld::shiftAddress(), 0);
    EXPECT_FALSE(shiftIsOn());
}
} // namespace midi::test

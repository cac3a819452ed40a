/*
 * Drives the single-event learn mapper by pushing MIDI events into its event pin and reads the
 * resulting mapping back from the mapping set. Each event also passes on to the mapper's output
 * pin, where a counting chip can stand in for the set. Learning completes on the message loop, so
 * the tests pump it after a push before they look at the set, the dialog text or the preset list.
 * The fixture keeps one set and replaces the mapper for each run; make or open has to come before
 * anything is received, since the input pin belongs to the current mapper.
 */
#include "midi/MidiSingleEventLearn.h"
#include "midi/tests/MidiMapsTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <iostream>

#include <atomic>
#include <thread>

namespace midi
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;
using test::MapsWorld;

/** Counts what leaves the mapper's "output". */
struct SingleLearnBehind : mapping::Chip
{
    SingleLearnBehind() : in(new MidiEventPin(this)) { addInputPin("in", in, {}); }
    // The count is atomic because the fader test pushes from a device thread while the message
    // thread reads it.
    void inputChanged(mapping::ChipPin*) override { ++count; }
    MidiEventPin* in;
    std::atomic<int> count { 0 };
};

/** Ends the component's modal run should it not end within 5 s. */
struct SingleLearnDeadline : juce::Timer
{
    // The safe pointer turns null when the component is deleted, so a late callback finds nothing
    // to end.
    explicit SingleLearnDeadline(juce::Component& component) : modal(&component) { startTimer(5000); }
    ~SingleLearnDeadline() override { stopTimer(); }
    void timerCallback() override
    {
        // A JUCE timer repeats until it is stopped; one forced exit is enough.
        stopTimer();
        if (modal != nullptr)
            modal->exitModalState(-1);
    }
    juce::Component::SafePointer<juce::Component> modal;
};

/** A single-event learn run of the set. */
struct SingleLearn : ::testing::Test
{
    // An index of -1 learns a new mapping, while 0 or more edits the existing one at that place.
    // The old mapper is released first, because the assignment alone would build the new one on
    // the same set while the old one still exists.
    void make(const control::ControlAddress& target, int index = -1)
    {
        mapper.reset();
        mapper = std::make_unique<MidiSingleEventLiveMapper>(set, test::mapsKey(target), index);
    }
    // The window pointer is borrowed from the mapper and is good until the next make or reset.
    void open(const control::ControlAddress& target, int index = -1)
    {
        make(target, index);
        ASSERT_NE(mapper->createWindow(nullptr), nullptr);
        window = mapper->getWindow();
        pump(20);
    }
    ~SingleLearn() override { mapper.reset(); }

    MidiEventPin& input() { return *static_cast<MidiEventPin*>(mapper->getEventPin()); }
    // 20 ms is enough for a note, whose mapping is read straight afterwards in several tests. A
    // controller is taken 500 ms after its last event, so tests that learn one wait on with
    // pumpUntil.
    void receive(const MidiEvent& event)
    {
        input().pushEvent(event);
        pump(20);
    }
    mapping::PresetParameters parametersOf(const control::ControlAddress& target, int index = 0)
    {
        mapping::PresetParameters parameters;
        set.getMappingParameters(test::mapsKey(target), index, parameters);
        return parameters;
    }
    control::EventMapping mappingOf(const control::ControlAddress& target, int index = 0)
    {
        control::EventMapping mapping;
        set.getMapping(test::mapsKey(target), index, mapping);
        return mapping;
    }
    // A missing preset reads as "none", so a failed comparison prints a readable text.
    static juce::String presetNameOf(const mapping::PresetParameters& parameters)
    {
        return parameters.getPreset() != nullptr ? parameters.getPresetName() : juce::String("none");
    }

    MapsWorld world;
    MidiEventMappingSet set { world.centre() };
    std::unique_ptr<MidiSingleEventLiveMapper> mapper;
    MidiSingleEventMappingWindow* window = nullptr;
};

TEST_F(SingleLearn, TheDialogNamesTheLearntEventAndTheMappingIsAppliedAtOnce)
{
    const auto pad = MapsWorld::pad(1, 1);
    open(pad);
    EXPECT_EQ(window->getName(),
              "MIDI control mapping for \"" + test::mapsKey(pad).getDisplayName(world.centre()) + "\"");
    EXPECT_EQ(window->getShownMessage(), "Please move a MIDI control...");
    // There is nothing to choose from until an event has been learnt; the list fills afterwards.
    EXPECT_EQ(mapper->getPresetListModel().getNumRows(), 0);

    core::Ref<SingleLearnBehind> behind(new SingleLearnBehind());
    mapper->getOutputPin()->connect(behind->in);
    // Note 60 is 0x3C, which is how the dialog shows it below.
    receive(test::mapsNote(60, 127));
    EXPECT_EQ(behind->count, 1) << "the event still reaches the set behind";
    ASSERT_TRUE(pumpUntil([&] { return window->getShownMessage() != "Please move a MIDI control..."; }));
    EXPECT_EQ(window->getShownMessage(), "MIDI event: Channel 1 - Note 0x3C");
    EXPECT_GT(mapper->getPresetListModel().getNumRows(), 0);
    ASSERT_EQ(set.getNumMappings(test::mapsKey(pad)), 1);
    EXPECT_EQ(mappingOf(pad).getFirstEvent().getId(), test::mapsNote(60, 127).getId());
    EXPECT_EQ(presetNameOf(parametersOf(pad)), mapper->getPresetListModel().getSelectedPreset()->getName());

    // A controller with modifiers held is named with them.
    receive(test::mapsController(7, 64, 2, 1));
    // The time limit has to exceed the 500 ms for which a controller must rest before it is taken.
    ASSERT_TRUE(pumpUntil([&] { return window->getShownMessage().contains("Controller"); }, 2000));
    // The modifier's text stands between this prefix and the channel; its wording is left open
    // here.
    EXPECT_TRUE(window->getShownMessage().startsWith("MIDI event: "));
    EXPECT_TRUE(window->getShownMessage().endsWith(" + Channel 2 - Controller 0x7")) << window->getShownMessage();
    EXPECT_EQ(set.getNumMappings(test::mapsKey(pad)), 1) << "the later event replaced the first";
    // The counting chip is a local while the mapper lives on in the fixture, so the connection is
    // undone before the chip's last reference goes.
    mapper->getOutputPin()->disconnect(behind->in);
}

TEST_F(SingleLearn, AutoMidiOutFollowsWhetherTheControlReportsItsState)
{
    // A pad reports its state, so its mapping mirrors it back by default; the input-only control
    // has nothing to mirror.
    const std::pair<control::ControlAddress, bool> cases[] = { { MapsWorld::pad(2, 1), true },
                                                               { MapsWorld::inputOnlyAddress(), false } };
    for (const auto& [target, mirrored] : cases)
    {
        open(target);
        receive(test::mapsNote(0x24, 127));
        const auto parameters = parametersOf(target);
        ASSERT_NE(parameters.getPreset(), nullptr) << mirrored;
        // Two separate facts: whether the parameters carry the setting at all, and its value. For
        // the input-only control the setting is absent, not merely off.
        EXPECT_EQ(parameters.isAutoMidiOutSet(), mirrored) << presetNameOf(parameters);
        EXPECT_EQ(parameters.getAutoMidiOut(), mirrored) << presetNameOf(parameters);
        // Button 1 is Cancel, which takes the learnt mapping out of the set again.
        window->buttonPressed(1);
    }
}

TEST_F(SingleLearn, AFaderMovedFromTheInputThreadIsTakenOnceItStops)
{
    const auto fader = MapsWorld::faderAddress();
    open(fader);
    core::Ref<SingleLearnBehind> behind(new SingleLearnBehind());
    mapper->getOutputPin()->connect(behind->in);
    std::atomic<double> lastSent { 0.0 };
    std::atomic<double> longestGap { 0.0 };
    // Starts true and stays true if each round of the loop finds itself off the message thread.
    std::atomic<bool> offMessageThread { true };
    // Ten events 40 ms apart span about 360 ms, and no gap comes near the 500 ms after which a
    // movement counts as ended.
    std::thread device([&] {
        for (int value = 1; value <= 10; ++value)
        {
            offMessageThread = offMessageThread && !juce::MessageManager::existsAndIsCurrentThread();
            // Stamped before the push: the learn's wait starts after it, however late this thread runs.
            const double now = juce::Time::getMillisecondCounterHiRes();
            // The first event has no predecessor; measured against the initial 0.0 it would give a
            // huge gap. A plain load and store will do for the maximum, since this thread is its
            // one writer.
            if (value > 1)
                longestGap = std::max(longestGap.load(), now - lastSent.load());
            lastSent = now;
            input().pushEvent(test::mapsController(7, value, 2));
            juce::Thread::sleep(40);
        }
    });
    tarvelion::test::ThreadJoiner joinDevice(device);
    // Gives -1 while nothing is learnt or the event is not a MIDI one. The local reference keeps
    // the event alive while its value is read.
    const auto learntValue = [&] {
        const auto learnt = mapper->getEngine().getLearntEvent();
        const auto* event = dynamic_cast<const MidiEvent*>(learnt.get());
        return event != nullptr ? event->getSecondDataByte() : -1;
    };
    pumpUntil([&] { return learntValue() != -1; }, 2000);
    const int firstShown = learntValue();
    // 10 is the last value sent, so the wait ends once the final position is learnt. The long
    // limit allows for a slow machine.
    ASSERT_TRUE(pumpUntil([&] { return learntValue() == 10; }, 30000));
    const double waited = juce::Time::getMillisecondCounterHiRes() - lastSent;
    device.join();
    EXPECT_TRUE(offMessageThread);
    // A device thread held off for most of the learn's 500 ms between two events makes them two
    // movements: such a run tells nothing of the timing.
    if (longestGap <= 400.0)
    {
        EXPECT_LT(firstShown, 10) << "the first movement is shown at once";
        // 450 leaves 50 ms of tolerance below the 500. There is no upper bound, since a busy
        // message loop can only lengthen the wait.
        EXPECT_GE(waited, 450.0) << "taken 500 ms after the last event, not after the first held";
    }
    else
        std::cout << "timing not judged: the device thread was held off for " << longestGap.load() << " ms\n";
    // Learning does not swallow events: all ten went through to the output.
    EXPECT_EQ(behind->count, 10);
    EXPECT_EQ(window->getShownMessage(), "MIDI event: Channel 2 - Controller 0x7");
    ASSERT_EQ(set.getNumMappings(test::mapsKey(fader)), 1);
    // The ids match although the learnt value is 10 and this event's is 0, so the id leaves the
    // controller's value out.
    EXPECT_EQ(mappingOf(fader).getFirstEvent().getId(), test::mapsController(7, 0, 2).getId());
    mapper->getOutputPin()->disconnect(behind->in);
}

TEST_F(SingleLearn, EditingAMappingOpensWithItsEventAndPresetAndCancelRestoresIt)
{
    const auto pad = MapsWorld::pad(3, 1);
    // The inverted option differs from a plain choice of the preset, so the check after Cancel can
    // tell restored parameters from fresh ones.
    set.addMapping(pad, test::mapsNote(0x30, 127), MapsWorld::preset("Toggler Button", { { "invert", "on", "on" } }),
                   -1);
    set.setMappingName(test::mapsKey(pad), 0, "Pad three");

    open(pad, 0);
    EXPECT_EQ(window->getShownMessage(), "MIDI event: Channel 1 - Note 0x30");
    auto* selected = mapper->getPresetListModel().getSelectedPreset();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->getName(), "Toggler Button");
    EXPECT_EQ(window->getNameEditor().getText(), "Pad three");

    receive(test::mapsNote(0x31, 127));
    EXPECT_EQ(mappingOf(pad).getFirstEvent().getId(), test::mapsNote(0x31, 127).getId());
    EXPECT_EQ(presetNameOf(parametersOf(pad)), "Toggler Button") << "the edited mapping's preset stays chosen";
    // Cancel has to bring back the event, the option value and the name, all three of which are
    // checked below.
    window->buttonPressed(1);
    ASSERT_EQ(set.getNumMappings(test::mapsKey(pad)), 1);
    EXPECT_EQ(mappingOf(pad).getFirstEvent().getId(), test::mapsNote(0x30, 127).getId());
    EXPECT_EQ(parametersOf(pad).getValues().at("invert").at("on"), "on");
    EXPECT_EQ(set.getMappingName(test::mapsKey(pad), 0), "Pad three");

    // The option editors made for the dialog go with the mapper.
    mapper.reset();
    // The preset is read after its mapper has gone, so this relies on presets outliving the
    // mapper.
    EXPECT_EQ(selected->getNumOptionEditors(), 0);
}

TEST_F(SingleLearn, APresetChosenOnAnotherThreadIsAppliedOnTheMessageThread)
{
    const auto pad = MapsWorld::pad(4, 1);
    make(pad); // no dialog: the mapper alone takes up the preset
    receive(test::mapsNote(0x40, 127));
    auto& presets = mapper->getPresetListModel();
    auto* toggler = presets.findPresetByName("Toggler Button");
    ASSERT_NE(toggler, nullptr);
    // Were it already selected, choosing it below would change nothing and the test would prove
    // nothing.
    ASSERT_NE(presets.getSelectedPreset(), toggler);
    // Brings the editor count to 0, so editors found later must have been made by the selection.
    toggler->deleteOptionEditors();

    // Joined without pumping, so whatever has changed by the next line was done on that thread.
    std::thread([&] { presets.setSelectedPreset(toggler); }).join();
    EXPECT_NE(presetNameOf(parametersOf(pad)), "Toggler Button") << "nothing applied off the message thread";
    EXPECT_EQ(toggler->getNumOptionEditors(), 0);
    ASSERT_TRUE(pumpUntil([&] { return presetNameOf(parametersOf(pad)) == "Toggler Button"; }, 2000));
    // One editor per option, made when the message loop took up the choice.
    EXPECT_EQ(toggler->getNumOptionEditors(), toggler->getNumOptions());
}

TEST_F(SingleLearn, LearningInTheCallersComponentPicksTheNamedPresetAndEndsItsModalRun)
{
    struct Case
    {
        const char* presetName;
        const char* chosen; // null: the preset the list selects by itself
    };
    const Case cases[] = { { "Toggler Button", "Toggler Button" }, { "No Such Preset", nullptr }, { "", nullptr } };
    int note = 0x50;
    for (const auto& c : cases)
    {
        const auto pad = MapsWorld::pad(5, 1);
        // Each case reuses the same pad, so the count of 1 below needs an empty set to start from.
        set.clearMappings();
        make(pad);
        mapper->setPresetName(c.presetName);
        juce::Component layer;
        tarvelion::test::DesktopWindow host(layer, 20, 20, 200, 100);
        juce::Component::SafePointer<juce::Component> safe(&layer);
        const MidiEvent event = test::mapsNote(++note, 127);
        // Queued before the modal run, which blocks this function and delivers the call from its
        // own loop. The safe pointer skips the push if the component has gone by then.
        juce::MessageManager::callAsync([this, safe, event] {
            if (safe != nullptr)
                input().pushEvent(event);
        });
        // Without it, a learn that fails to end the run would hang the test.
        SingleLearnDeadline deadline(layer);
        mapper->runModal(&layer);
        EXPECT_FALSE(layer.isCurrentlyModal()) << c.presetName;
        mapper->storeMappings();
        ASSERT_EQ(set.getNumMappings(test::mapsKey(pad)), 1) << c.presetName;
        auto& presets = mapper->getPresetListModel();
        ASSERT_NE(presets.getSelectedPreset(), nullptr) << c.presetName;
        const auto chosen = presetNameOf(parametersOf(pad));
        EXPECT_EQ(chosen, presets.getSelectedPreset()->getName()) << c.presetName;
        if (c.chosen != nullptr)
            EXPECT_EQ(chosen, c.chosen);
        else
            EXPECT_EQ(presets.getSelectedRow(), 0) << c.presetName;
        // Guards the cases themselves. If Toggler Button were listed first, the unknown name would
        // select it too, both sides would be true, and the first case could not tell a named
        // choice from the default.
        ASSERT_NE(presets.getSelectedPreset()->getName() == "Toggler Button", c.chosen == nullptr)
            << "the named preset is not the one listed first";
    }

    // A component already modal is not run again; the learnt event still ends its modal state.
    set.clearMappings();
    make(MapsWorld::pad(6, 1));
    juce::Component layer;
    tarvelion::test::DesktopWindow host(layer, 20, 20, 200, 100);
    int result = -1;
    layer.enterModalState(false, juce::ModalCallbackFunction::create([&result](int r) { result = r; }));
    // Returns without blocking, as the component is already modal; the event is sent only after
    // this call.
    mapper->runModal(&layer);
    EXPECT_TRUE(layer.isCurrentlyModal());
    receive(test::mapsNote(0x60, 127));
    ASSERT_TRUE(pumpUntil([&] { return result != -1; }, 2000));
    // 1 is the result for a learnt event, distinct from the initial -1.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(set.getNumMappings(test::mapsKey(MapsWorld::pad(6, 1))), 1);
}
} // namespace
} // namespace midi

/*
 * Tests learning a key for a command: received key presses pass through a learn engine into a
 * KeyboardEventMappingSet, and the tests read the set back to see what was bound. A preset list
 * model, filtered by the value type of the target control, supplies the preset a learnt event is
 * applied with. Time is a counter that the test advances and the engine reads through a callback,
 * so the half-second debounce is tested without waiting. The later tests check the conflict
 * messages and drive the engine that edits a table of events, with a stub in place of the dialog.
 */
#include "control/KeyboardLiveMapper.h"
#include "control/tests/KeyboardTestSupport.h"

#include <gtest/gtest.h>

namespace control
{
namespace
{
using test::keyboardPress;
using test::KeyboardWorld;
using test::SessionStandIn;

// learnTypedControls registers controls under this family and learnTyped rebuilds their addresses
// from it, so both have to use the same number.
constexpr uint8_t learnTypesFamily = 42;

/** One control of each value type (control id = type + 1) on family 42. */
void learnTypedControls(SessionStandIn& session)
{
    // The index is also the value type passed to add, and index + 1 is the control id: "Logic" at
    // index 1 becomes control 2.
    const char* const names[] = { "Trigger", "Logic", "Integer", "Normal", "Polar", "Real", "Scratch", "String" };
    // The bound 8 is the length of names; raising it needs another name, or the index runs past
    // the array.
    for (int32_t type = 0; type < 8; ++type)
        session.add(ControlAddress(learnTypesFamily, 1, static_cast<uint16_t>(type + 1)), names[type], "Typed", type);
}

// Repeats the numbering of learnTypedControls, so type 0 leads to control id 1; the two must
// change together.
ControlAddress learnTyped(int32_t type) { return ControlAddress(learnTypesFamily, 1, static_cast<uint16_t>(type + 1)); }

// Keeps the order of the model, which the comparison below relies on. Each listed id must be known
// to the catalogue, because the preset found is dereferenced directly.
juce::StringArray learnListedPresets(KeyboardPresetListModel& model)
{
    juce::StringArray names;
    for (const auto& id : model.getPresetIds())
        names.add(getKeyboardPresetCatalogue().getPresetById(id)->getName());
    return names;
}

/** An engine over a keyboard preset list, with a millisecond counter the test sets. */
struct LearnBench
{
    // Members are built in declaration order, and model, adapter and engine each need ones
    // declared before them. The lambda captures this, so a bench must stay where it was built: a
    // copy's engine would still read the first bench's clock. Index -1 adds a mapping, while 0 or
    // more edits the one at that place.
    LearnBench(KeyboardEventMappingSet& set, const ControlAddress& target, int index = -1)
        : key(set.makeMapping(target)), model(set.getControlCenter(), key), adapter(&model),
          engine(adapter, set, key, index, [this] { return now; })
    {
        // Fills the list and leaves a preset selected if the type has any, so the first event can
        // be applied without choosing one.
        model.refresh();
    }

    // Declared above engine so that it has its value before the engine receives the clock
    // callback.
    uint32_t now = 10000;
    EventMapping key;
    KeyboardPresetListModel model;
    KeyboardSingleEventLiveMappingEngineAdapter adapter;
    SingleEventLiveMappingEngine engine;
};

// Returns 0 when nothing has been learnt, so a comparison with a letter fails instead of
// dereferencing null.
int learnKeyOf(const std::unique_ptr<Event>& event) { return event == nullptr ? 0 : event->getId(); }
} // namespace

// The member order matters: JUCE starts before the controls and the set exist and shuts down after
// they are gone, and set is built on the centre inside world.
class KeyboardLearnTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    KeyboardWorld world { learnTypedControls };
    KeyboardEventMappingSet set { world.centre };
};

TEST_F(KeyboardLearnTest, PresetsOfferedPerControlType)
{
    // The names are compared as ordered lists, so the order in which the catalogue offers the
    // presets is part of the expectation.
    const std::pair<int32_t, juce::StringArray> offered[] = {
        { ControlValue::triggerType, { "Trigger Button" } },
        { ControlValue::logicType, { "Holder Button", "Toggler Button" } },
        { ControlValue::integerType, { "Inc.-Dec. Button", "Direct Integer Button" } },
        { ControlValue::normalType, { "Inc. Button", "Dec. Button", "Direct Button" } },
        { ControlValue::polarType, {} },
        { ControlValue::realType, {} },
        { ControlValue::stringType, {} },
    };
    for (const auto& [type, names] : offered)
    {
        KeyboardPresetListModel model(world.centre, set.makeMapping(learnTyped(type)));
        model.refresh();
        EXPECT_EQ(learnListedPresets(model), names) << type;
        // Compares two conditions: an empty list has to go with a null selection, and a list with
        // entries has to have one selected.
        EXPECT_EQ(model.getSelectedPreset() == nullptr, names.isEmpty()) << type;
    }

    auto* holder = getKeyboardPresetCatalogue().getPresetByName("Holder Button");
    EXPECT_NE(dynamic_cast<HolderButtonKeyboardPreset*>(holder), nullptr);
    EXPECT_EQ(getKeyboardPresetCatalogue().getPresetByName(""), nullptr);
    EXPECT_EQ(getKeyboardPresetCatalogue().getPresetById(slyde::Id()), nullptr);
    auto* inc = getKeyboardPresetCatalogue().getPresetByName("Inc. Button");
    // An editor from createOptionEditor belongs to the caller, hence the unique_ptr. An index
    // without an option, 3 here, gives null.
    std::unique_ptr<mapping::MappingOptionEditor> autoReset(inc->createOptionEditor(2));
    EXPECT_NE(autoReset, nullptr);
    EXPECT_EQ(inc->createOptionEditor(3), nullptr);

    // Showing stored parameters selects their preset and fills its option editors.
    KeyboardPresetListModel model(world.centre, set.makeMapping(learnTyped(ControlValue::logicType)));
    model.refresh();
    inc->deleteOptionEditors();
    auto* toggler = getKeyboardPresetCatalogue().getPresetByName("Toggler Button");
    // Fetched before showParameters so that the test holds the same editor the model fills. This
    // one stays with the preset until deleteOptionEditors.
    auto* invert = dynamic_cast<mapping::InvertOptionEditor*>(toggler->getOrCreateOptionEditor(0));
    ASSERT_NE(invert, nullptr);
    model.showParameters(KeyboardWorld::preset("Toggler Button", { { "invert", "on", "on" } }));
    EXPECT_EQ(model.getSelectedPreset(), toggler);
    EXPECT_TRUE(invert->getToggle().getState());
    // The catalogue outlives the test, so editors left in it would reach later tests and survive
    // the JUCE shutdown of this fixture.
    getKeyboardPresetCatalogue().deleteOptionEditors();
}

// A is accepted at 10000, as nothing came before it. B at 10100 and C at 10300 are less than 500
// ms later and share one waiting place, where C overwrites B. The timer then delivers C at 10600.
TEST_F(KeyboardLearnTest, EventsWithinHalfASecondAreReducedToTheLast)
{
    LearnBench bench(set, learnTyped(ControlValue::logicType));
    const std::pair<uint32_t, int> arrivals[] = { { 0, 'A' }, { 100, 'B' }, { 300, 'C' } };
    for (const auto& [at, key] : arrivals)
    {
        bench.now = 10000 + at;
        bench.engine.eventReceived(keyboardPress(key));
    }
    EXPECT_EQ(learnKeyOf(bench.engine.getLearntEvent()), 'A'); // 100 is held, 300 replaces it
    bench.now = 10600;
    // Called by hand, so the result depends on bench.now alone and not on when a real timer would
    // fire.
    bench.engine.timerCallback();
    EXPECT_EQ(learnKeyOf(bench.engine.getLearntEvent()), 'C');
    bench.now = 11200; // 600 ms after the last accepted: at once
    bench.engine.eventReceived(keyboardPress('D'));
    EXPECT_EQ(learnKeyOf(bench.engine.getLearntEvent()), 'D');
    // A, C and D were each learnt, yet one mapping remains, because a newly learnt key replaces
    // the previous one.
    EXPECT_EQ(set.getNumMappings(learnTyped(ControlValue::logicType)), 1);
}

TEST_F(KeyboardLearnTest, ALearntKeyIsTakenFromItsOtherCommandUntilAnotherKeyOrCancel)
{
    const auto pad = test::padAddress(1, 1);
    set.addMapping(pad, keyboardPress('A'), KeyboardWorld::preset("Holder Button"), -1);
    // The name lets the test tell a mapping that was put back whole from one that was merely made
    // again for the same key.
    set.setMappingName(set.makeMapping(pad), 0, "Mine");
    const auto target = learnTyped(ControlValue::logicType);
    LearnBench bench(set, target);

    // A still belongs to the pad at this point, so learning it has to move it from one command to
    // the other.
    bench.engine.eventReceived(keyboardPress('A'));
    EXPECT_EQ(set.getNumMappings(pad), 0); // taken out at once
    EXPECT_EQ(set.getNumMappings(target), 1);
    bench.engine.setMappingName("Learnt");
    EXPECT_EQ(set.getMappingName(set.makeMapping(target), 0), "Learnt");

    // One second is past the debounce, so the next key is taken at once and no timer call is
    // needed.
    bench.now += 1000;
    bench.engine.eventReceived(keyboardPress('B'));
    EXPECT_EQ(set.getNumMappings(pad), 1); // back, with its name
    EXPECT_EQ(set.getMappingName(set.makeMapping(pad), 0), "Mine");

    bench.now += 1000;
    bench.engine.eventReceived(keyboardPress('A'));
    EXPECT_EQ(set.getNumMappings(pad), 0);
    // Cancelling undoes both sides: the learnt mapping goes and the displaced one comes back to
    // the pad.
    EXPECT_TRUE(bench.engine.cancel());
    EXPECT_EQ(set.getNumMappings(target), 0);
    ASSERT_EQ(set.getNumMappings(pad), 1);
    EventMapping restored;
    set.getMapping(pad, 0, restored);
    EXPECT_EQ(restored.getFirstEvent().getId(), 'A');

    // A key held back by the debounce when Cancel is pressed, or one after it, is not learnt.
    LearnBench again(set, target);
    // C is learnt at 10000 and D waits from 10100. Cancel has to drop D as well, or the timer call
    // would still learn it. E arrives at 11100, 1100 ms after C, so the debounce cannot be what
    // keeps it out.
    again.engine.eventReceived(keyboardPress('C'));
    again.now += 100;
    again.engine.eventReceived(keyboardPress('D'));
    EXPECT_TRUE(again.engine.cancel());
    again.engine.timerCallback();
    again.now += 1000;
    again.engine.eventReceived(keyboardPress('E'));
    EXPECT_EQ(set.getNumMappings(target), 0);
    EXPECT_EQ(set.getNumMappings(pad), 1);
}

TEST_F(KeyboardLearnTest, EditingAnExistingMappingAndCancellingRestoresIt)
{
    const auto target = learnTyped(ControlValue::logicType);
    // The triple names the object, key and value of one parameter, here setting "on" of "invert"
    // to "on".
    set.addMapping(target, keyboardPress('E'), KeyboardWorld::preset("Toggler Button", { { "invert", "on", "on" } }),
                   -1);
    set.setMappingName(set.makeMapping(target), 0, "Old");
    LearnBench bench(set, target, 0);
    // Takes the event, the preset and the name from the mapping at index 0; the three checks below
    // cover one each.
    bench.engine.loadExistingMapping();
    EXPECT_EQ(learnKeyOf(bench.engine.getLearntEvent()), 'E');
    EXPECT_EQ(bench.model.getSelectedPreset()->getName(), "Toggler Button");
    EXPECT_EQ(bench.engine.getMappingName(), "Old");

    bench.engine.eventReceived(keyboardPress('F'));
    EventMapping now;
    set.getMapping(target, 0, now);
    EXPECT_EQ(now.getFirstEvent().getId(), 'F');
    // Replacing E by F changed the stored mapping already, so cancelling has to write the original
    // back, with its parameter and name.
    bench.engine.cancel();
    ASSERT_EQ(set.getNumMappings(target), 1);
    set.getMapping(target, 0, now);
    EXPECT_EQ(now.getFirstEvent().getId(), 'E');
    mapping::PresetParameters parameters;
    set.getMappingParameters(set.makeMapping(target), 0, parameters);
    EXPECT_EQ(parameters.getObjectValues("invert").at("on"), "on");
    EXPECT_EQ(set.getMappingName(set.makeMapping(target), 0), "Old");
    getKeyboardPresetCatalogue().deleteOptionEditors();
}

// No keyboard preset is offered for the polar type, so P is remembered as learnt but cannot become
// a mapping, neither on arrival nor through applyPreset. The count is taken over the whole
// circuit, so a mapping under another command would show too.
TEST_F(KeyboardLearnTest, WithoutAPresetNothingIsApplied)
{
    const auto polar = learnTyped(ControlValue::polarType);
    LearnBench bench(set, polar);
    bench.engine.eventReceived(keyboardPress('P'));
    EXPECT_EQ(learnKeyOf(bench.engine.getLearntEvent()), 'P');
    bench.engine.applyPreset();
    EXPECT_EQ(set.getCircuit().getNumMappings(), 0);
}

namespace
{
/** The keyboard's adapter over a list that has nothing chosen after each learnt event (as a MIDI list
    without a preferred preset). */
struct LearnUnchosenAdapter : KeyboardSingleEventLiveMappingEngineAdapter
{
    // Keeps a pointer of its own for use in eventLearnt. It does not own the model, which has to
    // outlive the adapter.
    explicit LearnUnchosenAdapter(KeyboardPresetListModel* presets)
        : KeyboardSingleEventLiveMappingEngineAdapter(presets), model(presets)
    {
    }
    void eventLearnt(const Event& event) override
    {
        // The base runs first because it may select a preset for the event; clearing before it
        // could be undone by it.
        KeyboardSingleEventLiveMappingEngineAdapter::eventLearnt(event);
        model->setSelectedPreset(nullptr);
    }
    KeyboardPresetListModel* model;
};
} // namespace

TEST_F(KeyboardLearnTest, APresetChosenAfterTheEventAppliesIt)
{
    const auto target = learnTyped(ControlValue::logicType);
    KeyboardPresetListModel model(world.centre, set.makeMapping(target));
    model.refresh();
    LearnUnchosenAdapter adapter(&model);
    uint32_t now = 10000;
    SingleEventLiveMappingEngine engine(adapter, set, set.makeMapping(target), -1, [&now] { return now; });

    engine.eventReceived(keyboardPress('L'));
    EXPECT_EQ(learnKeyOf(engine.getLearntEvent()), 'L');
    EXPECT_EQ(set.getNumMappings(target), 0) << "no preset chosen yet";

    auto* toggler = getKeyboardPresetCatalogue().getPresetByName("Toggler Button");
    model.setSelectedPreset(toggler);
    engine.applyPreset(); // as the learn window does when the selection changes
    ASSERT_EQ(set.getNumMappings(target), 1);
    EventMapping applied;
    set.getMapping(target, 0, applied);
    EXPECT_EQ(applied.getFirstEvent().getId(), 'L');
    mapping::PresetParameters parameters;
    set.getMappingParameters(set.makeMapping(target), 0, parameters);
    EXPECT_EQ(parameters.getPreset(), toggler);

    // "OK": the name goes in, the mapping stays.
    engine.setMappingName("Lit");
    // No other command uses L, so there is no conflict to settle and confirming succeeds.
    EXPECT_TRUE(engine.confirmConflicts());
    ASSERT_EQ(set.getNumMappings(target), 1);
    EXPECT_EQ(set.getMappingName(set.makeMapping(target), 0), "Lit");

    // A second preset change edits the applied mapping rather than adding one more.
    model.setSelectedPreset(getKeyboardPresetCatalogue().getPresetByName("Holder Button"));
    // The engine was created with index -1, so it has to remember the mapping it has since added;
    // otherwise this call would append another and the count would be 2.
    engine.applyPreset();
    EXPECT_EQ(set.getNumMappings(target), 1);
    getKeyboardPresetCatalogue().deleteOptionEditors();
}

TEST(LearnConflictText, NamesAreQuotedAndTheLastTwoJoinedByAnAmpersand)
{
    // One name has no separator, two have the ampersand alone, and from three on commas stand
    // before it.
    const std::pair<juce::StringArray, const char*> joined[] = {
        { { "Mute" }, "\"Mute\"." },
        { { "Mute", "Solo" }, "\"Mute\" & \"Solo\"." },
        { { "Mute", "Solo", "Gain" }, "\"Mute\", \"Solo\" & \"Gain\"." },
    };
    for (const auto& [names, text] : joined)
        EXPECT_EQ(joinConflictNames(names, true), text);

    EXPECT_EQ(SingleEventLiveMappingEngine::makeConflictMessage({ "Mute", "Solo" }, true),
              "This event is already assigned to \"Mute\" & \"Solo\".\n\nDo you want to add or re-assign to this "
              "command?");
    // With false the question offers re-assignment only, and no full stop follows the names. The
    // texts are compared exactly, so punctuation counts.
    EXPECT_EQ(SingleEventLiveMappingEngine::makeConflictMessage({ "Mute" }, false),
              "This event is already assigned to \"Mute\"\n\nDo you still want to re-assign it to this command?");
    // The number selects the wording: 1 gives "One event" and "it", 2 gives "Some events" and
    // "them".
    EXPECT_EQ(EventSequenceLiveMappingEngine::makeConflictMessage(1, { "Mute" }),
              "One event is already assigned to \"Mute\".\n\nDo you still want to add or re-assign it to this group?");
    EXPECT_EQ(EventSequenceLiveMappingEngine::makeConflictMessage(2, { "Mute", "Solo" }),
              "Some events are already assigned to \"Mute\" & \"Solo\".\n\nDo you still want to add or re-assign them "
              "to this group?");
}
} // namespace control

namespace control
{
namespace
{
/** The dialog side of the event-sequence engine: its table holds what the test enters. */
struct SequenceTable : EventSequenceLiveMappingEngineAdapter
{
    void setActive(bool) override {}
    void showEvents(const EventMapping::Events& events) override { shown = static_cast<int>(events.size()); }
    // Hands the events over whatever complete says; only the return value tells the engine whether
    // the table can be used.
    bool readEvents(EventMapping::Events& events) override
    {
        events = entered;
        return complete;
    }
    void setPreset(mapping::MappingPreset*) override {}
    void showParameters(const mapping::PresetParameters&) override {}
    // A null preset stands for none chosen: the call returns false and leaves the engine's
    // parameters untouched.
    bool readParameters(mapping::PresetParameters& parameters) override
    {
        if (preset.getPreset() == nullptr)
            return false;
        parameters = preset;
        return true;
    }
    LiveMapper* getSource() override { return nullptr; }

    // Creates new event objects on each call, so entering the same key again gives an equal event
    // but not the same object. The engine therefore has to compare what the events say.
    void enter(std::initializer_list<int> keys)
    {
        entered.clear();
        for (const int key : keys)
            entered.emplace_back(new KeyboardEvent(keyboardPress(key)));
    }

    EventMapping::Events entered;
    bool complete = true;
    mapping::PresetParameters preset = KeyboardWorld::preset("Holder Button");
    // Differs from 0, which would mean that an empty list had been shown.
    int shown = -1;
};

// Gives 0 when the command has no mapping, since getMapping then leaves the fresh EventMapping
// without events.
int sequenceKeyOf(KeyboardEventMappingSet& set, const ControlAddress& address)
{
    EventMapping mapping;
    set.getMapping(address, 0, mapping);
    return mapping.getNumEvents() == 0 ? 0 : mapping.getFirstEvent().getId();
}
} // namespace

TEST_F(KeyboardLearnTest, SequenceEngineRebuildsOnNewEventsOnlyAndRevertRestores)
{
    const auto pad = test::padAddress(1, 1);
    set.addMapping(pad, keyboardPress('A'), KeyboardWorld::preset("Holder Button", { { "invert", "on", "on" } }), -1);
    set.setMappingName(set.makeMapping(pad), 0, "Old");
    SequenceTable table;
    // The name is already available before reload, so the engine takes it from mapping 0 when it
    // is constructed.
    EventSequenceLiveMappingEngine engine(table, set, set.makeMapping(pad), 0);
    EXPECT_EQ(engine.getName(), "Old");
    engine.reload();
    EXPECT_EQ(table.shown, 1);

    table.enter({ 'A' });
    EXPECT_FALSE(engine.update()); // the same events: nothing rebuilt
    table.enter({ 'B' });
    EXPECT_TRUE(engine.update());
    EXPECT_EQ(sequenceKeyOf(set, pad), 'B');

    // Without a preset, new events only take the working mapping out.
    const auto holder = table.preset;
    // Makes readParameters return false, which is how the engine learns that no preset is chosen.
    table.preset.setPreset(nullptr);
    table.enter({ 'C' });
    EXPECT_TRUE(engine.update());
    EXPECT_EQ(set.getNumMappings(pad), 0);

    table.preset = holder;
    // By now the event has been replaced and the mapping removed, so the original has to come from
    // what the engine kept at the start: key A, the name and the invert value.
    EXPECT_TRUE(engine.revert());
    EXPECT_EQ(sequenceKeyOf(set, pad), 'A');
    EXPECT_EQ(set.getMappingName(set.makeMapping(pad), 0), "Old");
    mapping::PresetParameters parameters;
    set.getMappingParameters(set.makeMapping(pad), 0, parameters);
    EXPECT_EQ(parameters.getObjectValues("invert").at("on"), "on");
}
} // namespace control

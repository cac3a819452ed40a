/*
 * Drives the live mapper that learns a control's event sequence, going through its event pin, its
 * two list models and its window instead of a real device. The fixture keeps one mapping set for
 * the whole test, and open puts a mapper and its window on top of that set. Events arrive as table
 * rows, a preset supplies the choices, and assigning choices to rows decides when the working
 * mapping appears in the set. The helpers that act on the mapper pump the message loop before
 * returning, so expectations see the settled state.
 */
#include "midi/MidiEventSequenceLearn.h"
#include "midi/tests/MidiMapsTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

namespace midi
{
namespace
{
using test::MapsWorld;

/** An event-sequence learn run for the jog control, its dialog open (not shown). */
struct SequenceLearn : ::testing::Test
{
    SequenceLearn()
    {
        // Note 0x62 works the shift modifier.
        set.addMapping(MapsWorld::shiftAddress(), test::mapsNote(0x62, 127),
                       MapsWorld::preset("Modifier Holder Button"), -1);
    }

    void open(const control::EventMapping& target, int index = -1)
    {
        // A second open in one test builds the new mapper while the old one still exists, then
        // destroys the old one. The raw window pointer has to be fetched again after that.
        mapper = std::make_unique<MidiEventSequenceLiveMapper>(set, target, index);
        ASSERT_NE(mapper->createWindow(nullptr), nullptr);
        window = mapper->getWindow();
        tarvelion::test::pump(20);
    }
    // Runs before the members are destroyed, so the mapper goes while the set it was built on is
    // still there.
    ~SequenceLearn() override { mapper.reset(); }

    void receive(const MidiEvent& event)
    {
        static_cast<MidiEventPin*>(mapper->getEventPin())->pushEvent(event);
        tarvelion::test::pump(20);
    }
    void choosePreset(const juce::String& name)
    {
        auto& presets = mapper->getPresetListModel();
        presets.setSelectedPreset(presets.findPresetByName(name));
        tarvelion::test::pump(20);
    }
    void assign(int row, const juce::String& name)
    {
        mapper->getTableModel().assign(row, name);
        tarvelion::test::pump(20);
    }
    bool okEnabled() const { return window->getOkButton()->isEnabled(); }
    // Counts what the set itself holds for the platter, which tells a mapping really entered from
    // one merely shown in the dialog.
    int platterMappings() { return set.getNumMappings(test::mapsKey(MapsWorld::platterAddress())); }

    MapsWorld world;
    // Built from world, so world has to stay declared above it: members are constructed in that
    // order and destroyed in reverse.
    MidiEventMappingSet set { world.centre() };
    std::unique_ptr<MidiEventSequenceLiveMapper> mapper;
    // Not owned here. It is null until open has run and is tied to the current mapper.
    MidiEventSequenceMappingWindow* window = nullptr;
};

TEST_F(SequenceLearn, OkWaitsForEveryEventOfThePresetAndTheMappingIsBuiltThen)
{
    open(test::mapsKey(MapsWorld::platterAddress()));
    EXPECT_EQ(window->getContent().getWidth(), 620);
    EXPECT_EQ(window->getContent().getHeight(), 500);
    EXPECT_TRUE(window->getName().startsWith("Complex midi control mapping for \""));
    EXPECT_GT(mapper->getPresetListModel().getNumRows(), 0); // the jog presets
    EXPECT_FALSE(okEnabled());

    choosePreset("Touch");
    EXPECT_EQ(mapper->getTableModel().getChoices(), juce::StringArray({ "Touch", "Move" }));
    // Rows follow arrival: row 0 is note 0x10, row 1 controller 0x20, row 2 note 0x11.
    for (const auto& event : { test::mapsNote(0x10, 127), test::mapsController(0x20, 1), test::mapsNote(0x11, 127) })
        receive(event);
    EXPECT_EQ(mapper->getTableModel().getNumRows(), 3);
    // One of the two choices is still free, so neither the button nor the set may change yet.
    assign(2, "Touch");
    EXPECT_FALSE(okEnabled());
    EXPECT_EQ(platterMappings(), 0);
    assign(1, "Move");
    EXPECT_TRUE(okEnabled());
    ASSERT_EQ(platterMappings(), 1);
    control::EventMapping built;
    set.getMapping(test::mapsKey(MapsWorld::platterAddress()), 0, built);
    // Three rows but two events: row 0 was never assigned and is left out.
    ASSERT_EQ(built.getNumEvents(), 2);
    EXPECT_EQ(built.getEvents()[0]->getId(), test::mapsNote(0x11, 127).getId()); // in the preset's order
    EXPECT_EQ(built.getEvents()[1]->getId(), test::mapsController(0x20, 1).getId());

    // Another preset: new choices, no assignment, OK off again, the working mapping out.
    choosePreset("Touch Alt.");
    EXPECT_EQ(mapper->getTableModel().getChoices().size(), 3);
    EXPECT_EQ(mapper->getTableModel().getAssignment(1), "");
    EXPECT_FALSE(okEnabled());
    EXPECT_EQ(platterMappings(), 0);

    // "Reset Table" empties the rows and keeps the choices.
    window->getTableComponent().getResetButton().triggerClick();
    // triggerClick posts the click to the message loop instead of running it at once, so the rows
    // are still there until the loop has been pumped.
    tarvelion::test::pump(50);
    EXPECT_EQ(mapper->getTableModel().getNumRows(), 0);
    EXPECT_EQ(mapper->getTableModel().getChoices().size(), 3);
}

TEST_F(SequenceLearn, AShiftButtonIsNoEventOfTheGroupUnlessAModifierIsLearnt)
{
    open(test::mapsKey(MapsWorld::platterAddress()));
    // Stands in for whatever is connected after the mapper and counts the changes that reach its
    // input.
    struct Passed : mapping::Chip
    {
        Passed() : in(new MidiEventPin(this)) { addInputPin("in", in, {}); }
        void inputChanged(mapping::ChipPin*) override { ++count; }
        MidiEventPin* in;
        int count = 0;
    };
    core::Ref<Passed> behind(new Passed());
    mapper->getOutputPin()->connect(behind->getInputPin("in"));
    receive(test::mapsNote(0x62, 127));
    EXPECT_EQ(mapper->getTableModel().getNumRows(), 0);
    EXPECT_EQ(behind->count, 1);      // it still reaches the set behind
    receive(test::mapsNote(0x62, 0)); // its release
    receive(test::mapsNote(0x10, 127));
    // A single row for three events: neither the press nor the release of the shift button has
    // left one.
    EXPECT_EQ(mapper->getTableModel().getNumRows(), 1);
    // Both ends still exist here. The next open destroys the mapper together with its output pin.
    mapper->getOutputPin()->disconnect(behind->getInputPin("in"));

    // With the shift control itself as the target, the same note is now a row to learn.
    open(test::mapsKey(MapsWorld::shiftAddress()));
    receive(test::mapsNote(0x62, 127));
    EXPECT_EQ(mapper->getTableModel().getNumRows(), 1);
}

TEST_F(SequenceLearn, AnEditedMappingShowsItsEventsAssignedAndCancelRestoresIt)
{
    open(test::mapsKey(MapsWorld::platterAddress()));
    choosePreset("Touch");
    receive(test::mapsNote(0x10, 127));
    receive(test::mapsController(0x20, 1));
    assign(0, "Touch");
    assign(1, "Move");
    window->getNameEditor().setText("Wheel", false);
    // Button 0 accepts: the mapping is still in the set after the mapper has gone.
    window->buttonPressed(0);
    mapper.reset();
    ASSERT_EQ(platterMappings(), 1);

    // Index 0 edits the mapping just made, while the default of -1 learns a new one. The rows are
    // rebuilt from the stored events, without any being received again.
    open(test::mapsKey(MapsWorld::platterAddress()), 0);
    auto& table = mapper->getTableModel();
    EXPECT_EQ(mapper->getPresetListModel().getSelectedPreset()->getName(), "Touch");
    ASSERT_EQ(table.getNumRows(), 2);
    EXPECT_EQ(table.getAssignment(0), "Touch");
    EXPECT_EQ(table.getAssignment(1), "Move");
    EXPECT_TRUE(okEnabled());
    EXPECT_EQ(window->getNameEditor().getText(), "Wheel");

    // Escape in the name field puts the engine's name back.
    window->getNameEditor().setText("Other", false);
    window->textEditorEscapeKeyPressed(window->getNameEditor());
    EXPECT_EQ(window->getNameEditor().getText(), "Wheel");

    receive(test::mapsNote(0x11, 127));
    // Gives "Touch" to the new third row instead of row 0. The set shows the change at once,
    // before a button is pressed, so cancelling has to undo it there.
    assign(2, "Touch");
    control::EventMapping built;
    set.getMapping(test::mapsKey(MapsWorld::platterAddress()), 0, built);
    EXPECT_EQ(built.getEvents()[0]->getId(), test::mapsNote(0x11, 127).getId());
    // Button 1 cancels, which brings back note 0x10 as the first event and keeps the name accepted
    // earlier.
    window->buttonPressed(1);
    set.getMapping(test::mapsKey(MapsWorld::platterAddress()), 0, built);
    ASSERT_EQ(built.getNumEvents(), 2);
    EXPECT_EQ(built.getEvents()[0]->getId(), test::mapsNote(0x10, 127).getId());
    EXPECT_EQ(set.getMappingName(test::mapsKey(MapsWorld::platterAddress()), 0), "Wheel");
}
} // namespace
} // namespace midi

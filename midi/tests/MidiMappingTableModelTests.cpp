/*
 * Checks the model that collects received MIDI events as table rows and gives each named choice to
 * at most one row. The fixture starts every test with the choices "touch" and "turn"; the tests
 * then feed in events, assign choices by row index and look the events up again by choice.
 * Assignments are made both directly and through the combo box of the control column, and both
 * ways must move a choice off its former row. Listeners are told on the message loop, so the loop
 * has to be pumped before their count means anything.
 */
#include "control/ModifierMask.h"
#include "midi/MidiMappingTableModel.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

namespace midi
{
namespace
{
// A note on of channel 1 at velocity 100. With shifted set, latch 1 is part of the event, which
// gives it a different key from the plain note.
MidiEvent tableNote(int note, bool shifted = false)
{
    control::ModifierMask modifiers;
    if (shifted)
        modifiers.setLatch(1, true);
    return MidiEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), modifiers, MidiEvent::single);
}

struct TableChanges : MidiMappingTableModelListener
{
    void mappingTableChanged(const MidiMappingTableModel*) override { ++count; }
    int count = 0;
};

struct MappingTableModel : ::testing::Test
{
    MappingTableModel()
    {
        // The order counts: "touch" becomes the first combo box item and "turn" the second.
        for (const auto* name : { "touch", "turn" })
            model.addChoice(name);
    }

    // Declared before the model so that JUCE is initialised before the model is built and shut
    // down only after it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    MidiMappingTableModel model;
};

TEST_F(MappingTableModel, OneRowPerKeyAndAModifierMakesAnother)
{
    TableChanges changes;
    model.addListener(&changes);
    model.addReceivedEvent(tableNote(60));
    model.addReceivedEvent(tableNote(60));                                                   // the same key again
    model.addReceivedEvent(MidiEvent(juce::MidiMessage::noteOff(1, 60), MidiEvent::single)); // on and off share it
    model.addReceivedEvent(tableNote(60, true));
    EXPECT_EQ(model.getNumRows(), 2);
    EXPECT_EQ(changes.count, 0); // delivered on the message loop, coalesced
    tarvelion::test::pump(20);
    // Two rows were added, but both changes arrive as a single call.
    EXPECT_EQ(changes.count, 1);

    model.setCapturing(false);
    // With capturing off the event is ignored and makes no row.
    model.addReceivedEvent(tableNote(61));
    EXPECT_EQ(model.getNumRows(), 2);
    // The listener is local to the test while the model belongs to the fixture and lives longer,
    // so it must be taken out before it goes out of scope.
    model.removeListener(&changes);
}

TEST_F(MappingTableModel, AChoiceMovesBetweenRowsAndFullAssignmentNeedsEveryChoice)
{
    // Row 0 holds note 60, row 1 note 61 and row 2 note 62, which the lookups by choice below rely
    // on.
    for (const int note : { 60, 61, 62 })
        model.addReceivedEvent(tableNote(note));
    EXPECT_FALSE(model.isFullyAssigned());
    model.assign(0, "touch");
    EXPECT_FALSE(model.isFullyAssigned());
    model.assign(2, "touch"); // taken from row 0
    EXPECT_EQ(model.getAssignment(0), "");
    EXPECT_EQ(model.getAssignment(2), "touch");
    EXPECT_FALSE(model.isFullyAssigned());
    model.assign(1, "turn");
    EXPECT_TRUE(model.isFullyAssigned()); // whatever the third row holds
    EXPECT_EQ(model.getEventForChoice("touch")->getId(), tableNote(62).getId());
    EXPECT_EQ(model.getEventForChoice("turn")->getId(), tableNote(61).getId());
    // A name that was not added as a choice gives null, just as the lookup has no row to point at.
    EXPECT_EQ(model.getEventForChoice("press"), nullptr);

    // A row given an empty name (a combo box past the choices) leaves the table incomplete.
    model.assign(1, "");
    EXPECT_FALSE(model.isFullyAssigned());
}

TEST_F(MappingTableModel, ClearingKeepsTheOtherHalf)
{
    model.addReceivedEvent(tableNote(60));
    model.addReceivedEvent(tableNote(61));
    model.assign(0, "touch");
    model.assign(1, "turn");
    // Drops the rows along with their assignments and keeps the choices, so new events can be
    // collected at once.
    model.clearAssignments();
    EXPECT_EQ(model.getNumRows(), 0);
    EXPECT_FALSE(model.isFullyAssigned());
    EXPECT_EQ(model.getChoices(), juce::StringArray({ "touch", "turn" }));
    model.addReceivedEvent(tableNote(60));
    EXPECT_EQ(model.getNumRows(), 1);

    model.assign(0, "touch");
    // The opposite half: the row stays, but its assignment goes with the choice it named.
    model.clearChoices();
    EXPECT_EQ(model.getNumRows(), 1);
    EXPECT_EQ(model.getAssignment(0), "");
    EXPECT_FALSE(model.isFullyAssigned()); // no choice at all: never complete
    model.assign(0, "");
    EXPECT_FALSE(model.isFullyAssigned());
}

TEST_F(MappingTableModel, TheComboBoxShowsAndSetsTheRowsChoice)
{
    model.addReceivedEvent(tableNote(60));
    model.addReceivedEvent(tableNote(61));
    model.assign(1, "turn");

    // The caller owns the returned component, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<juce::Component> cell(
        model.refreshComponentForCell(1, MidiMappingTableModel::controlColumn, false, nullptr));
    auto* box = dynamic_cast<juce::ComboBox*>(cell.get());
    ASSERT_NE(box, nullptr);
    // The box carries its row number as its name.
    EXPECT_EQ(box->getName(), "1");
    EXPECT_EQ(box->getNumItems(), 2);
    // Item ids start at 1, since JUCE uses id 0 for no selection; the item at index 1 has id 2.
    EXPECT_EQ(box->getItemId(1), 2);
    EXPECT_EQ(box->getText(), "turn");
    tarvelion::test::pump(20); // building it changed nothing
    EXPECT_EQ(model.getAssignment(1), "turn");

    // Rebuilding replaces the old box; a row without assignment shows none.
    cell.reset(model.refreshComponentForCell(0, MidiMappingTableModel::controlColumn, false, cell.release()));
    box = dynamic_cast<juce::ComboBox*>(cell.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getSelectedItemIndex(), -1);
    // Synchronous notification runs the change at once, so the next lines can check it without
    // pumping the loop. "turn" leaves row 1 as it would with assign().
    box->setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_EQ(model.getAssignment(0), "turn");
    EXPECT_EQ(model.getAssignment(1), "");

    EXPECT_EQ(model.refreshComponentForCell(0, MidiMappingTableModel::eventColumn, false, nullptr), nullptr);
}

TEST_F(MappingTableModel, CellsShowTheRowNumberAndTheEvent)
{
    model.addReceivedEvent(tableNote(0x3c));
    juce::Image image(juce::Image::RGB, 100, 20, true);
    juce::Graphics g(image);
    model.paintRowBackground(g, 0, 100, 20, true);
    EXPECT_EQ(image.getPixelAt(50, 10), juce::Colour(21, 21, 21));
    // The note number is shown in hexadecimal: 0x3c, which is 60, reads N3C.
    EXPECT_EQ(model.getReceivedEvent(0).toString(), "N3C CH1");
    model.paintCell(g, 0, MidiMappingTableModel::eventColumn, 100, 20, false);
    bool drawn = false;
    // Looks for one pixel that differs from the background, so the check does not depend on the
    // font or the exact position of the text.
    for (int x = 0; x < 100 && !drawn; ++x)
        for (int y = 0; y < 20 && !drawn; ++y)
            drawn = image.getPixelAt(x, y) != juce::Colour(21, 21, 21);
    EXPECT_TRUE(drawn);
}
} // namespace
} // namespace midi

/*
 * Checks the record that ties a list of events to a list of commands: how it is copied, cleared,
 * searched, ordered and expanded by category. Most tests use the record alone. The last one also
 * needs a control centre with a registered probe, because that is where the controls of a category
 * are looked up.
 */
#include "control/EventMapping.h"
#include "control/KeyboardEvent.h"
#include "control/tests/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace control
{
namespace
{
// Commands made here differ only in control number and action kind, so a test can vary one part of
// the equality at a time.
ControlCommand recordCommand(uint16_t control, int32_t kind = ControlAction::noKind)
{
    return ControlCommand(ControlAddress(2, 1, control), ControlAction(kind));
}
} // namespace

TEST(EventMappingRecord, CopiesCloneEventsAndClearEmptiesEverything)
{
    EventMapping record;
    const KeyboardEvent a(juce::KeyPress('A'));
    record.addEvent(&a);
    record.addCommand(recordCommand(1));
    record.setFeedback(true);

    const EventMapping copy(record);
    ASSERT_EQ(copy.getNumEvents(), 1);
    // Different addresses with the same id show that the copy has an event of its own, which does
    // not depend on the record cleared below.
    EXPECT_NE(&copy.getFirstEvent(), &record.getFirstEvent());
    EXPECT_EQ(copy.getFirstEvent().getId(), 'A');
    EXPECT_TRUE(copy.getFeedback());

    record.clear();
    // A cleared record has to meet the same expectations as a newly made one.
    const EventMapping fresh;
    for (const EventMapping* r : { static_cast<const EventMapping*>(&record), &fresh })
    {
        EXPECT_EQ(r->getNumEvents(), 0);
        EXPECT_EQ(r->getNumCommands(), 0);
        EXPECT_FALSE(r->getFeedback());
    }
}

TEST(EventMappingRecord, RemovingACommandTakesTheFirstEqualOne)
{
    EventMapping record;
    record.addCommand(recordCommand(1, ControlAction::toggleLogicKind));
    record.addCommand(recordCommand(2));
    record.addCommand(recordCommand(1, ControlAction::toggleLogicKind));
    record.removeCommand(recordCommand(1)); // another action: not equal
    EXPECT_EQ(record.getNumCommands(), 3);
    record.removeCommand(recordCommand(1, ControlAction::toggleLogicKind));
    ASSERT_EQ(record.getNumCommands(), 2);
    // The earlier of the two equal commands went, so control 2 has moved to the front.
    EXPECT_EQ(record.getCommands()[0], recordCommand(2));
    EXPECT_FALSE(record.isModifierMapping());
}

TEST(EventMappingRecord, OrdersByNumberOfCommandsThenByTheFirst)
{
    EventMapping one, other, two, none, none2;
    one.addCommand(recordCommand(5));
    other.addCommand(recordCommand(3));
    two.addCommand(recordCommand(1));
    two.addCommand(recordCommand(1));
    // Both have one command, so the first command decides: control 3 comes before control 5.
    EXPECT_TRUE(other < one);
    EXPECT_FALSE(one < other);
    EXPECT_TRUE(one < two); // fewer commands, whatever the addresses
    // With no commands there is no first one to compare, and neither record may come before the
    // other, as sorting requires.
    EXPECT_FALSE(none < none2);
    EXPECT_FALSE(none2 < none);
}

TEST(EventMappingRecord, ExpandingByAnEmptyCategoryLeavesNoCommands)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ControlCenter centre;
    test::ProbeControllable probe;
    probe.describe(ControlAddress(2, 1, 4), "Mute", "Column");
    // Changes the description just added, before the probe is handed to the centre for
    // registration.
    probe.descriptions.back().category = "Mutes";
    centre.setMainControllable(&probe);
    ASSERT_TRUE(test::finishRegistration(centre));

    EventMapping record;
    record.addCommand(ControlCommand(ControlAddress(2, 0, 4))); // the category is device 1's; device 0 has none
    EXPECT_TRUE(record.hasCategory(centre));
    // Expanding replaces the command by the category's controls on the same device. Device 0 has
    // none, so the original command is not kept either.
    record.expandByCategory(centre);
    EXPECT_EQ(record.getNumCommands(), 0);

    EventMapping onDevice;
    onDevice.addCommand(ControlCommand(ControlAddress(2, 1, 4), ControlAction(ControlAction::triggerKind)));
    onDevice.expandByCategory(centre);
    ASSERT_EQ(onDevice.getNumCommands(), 1);
    // The command that comes out is not the one put in: the trigger action has given way to
    // noKind, and fromUser is 1.
    EXPECT_EQ(onDevice.getFirstCommand().action.getKind(), ControlAction::noKind);
    EXPECT_EQ(onDevice.getFirstCommand().fromUser, 1);
    EXPECT_EQ(onDevice.getDisplayName(centre), "Mute");
}
} // namespace control

/*
 * Takes the settings groups for recent sessions, key mappings, the soundcard, the keyboard and
 * MIDI through their names, storage and components. State goes out to a juce::PropertySet and
 * comes back from one, so the tests can look at the stored text or XML between the two steps. The
 * fixture's manager counts calls of its change hook, which shows whether an operation asks for a
 * save. Key mapping changes reach that hook through the message loop, so that test has to pump
 * before it reads the count.
 */
#include "settings/DefaultKeyboardSettings.h"
#include "settings/MidiSettings.h"
#include "settings/RecentlyOpenedSessionsSettings.h"
#include "settings/SettingsManager.h"
#include "settings/SoundcardSettings.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

using namespace settings;
using settings::test::pump;
using settings::test::pumpUntil;

namespace
{
// Overrides the hook without calling the base version, so a change here raises the count and does
// nothing else.
class GroupsCountingManager : public SettingsManager
{
public:
    void settingsChanged() override { ++hookCalls; }
    int hookCalls = 0;
};

class GroupsTest : public testing::Test
{
protected:
    // Declared before the manager: members are destroyed in reverse order, so JUCE is shut down
    // only after the manager is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    GroupsCountingManager manager;
};

juce::File session(int n) { return juce::File("/sessions/session" + juce::String(n) + ".tarvelion"); }
} // namespace

TEST_F(GroupsTest, RecentSessionsKeepTheEightMostRecentOnce)
{
    manager.createRecentSessions();
    auto& recent = *manager.getRecentSessions();
    // Nine additions to a list that holds eight: session 1 drops out, leaving 9 at index 0 down to
    // 2 at index 7.
    for (int n = 1; n <= 9; ++n)
        recent.addSession(session(n));
    EXPECT_EQ(manager.hookCalls, 9);
    EXPECT_EQ(recent.getList().getNumFiles(), 8);
    EXPECT_EQ(recent.getMostRecentSession(), session(9));
    EXPECT_EQ(recent.getSession(7), session(2));
    // An index past the end gives an empty File.
    EXPECT_EQ(recent.getSession(8), juce::File());

    recent.addSession(session(5)); // moves to the front
    // The order is now 5, 9, 8, 7, 6, 4, 3, 2, with nothing dropped.
    EXPECT_EQ(recent.getList().getNumFiles(), 8);
    EXPECT_EQ(recent.getSession(0), session(5));
    EXPECT_EQ(recent.getSession(1), session(9));

    // Adding tells letter case apart. The full list loses session 2 and reads SESSION9, 5, 9, 8,
    // 7, 6, 4, 3.
    recent.addSession(juce::File("/sessions/SESSION9.tarvelion")); // another entry
    EXPECT_EQ(recent.getSession(0).getFileName(), "SESSION9.tarvelion");
    EXPECT_EQ(recent.getSession(2), session(9));

    const int hooks = manager.hookCalls;
    recent.removeSession(session(9)); // both letter cases go, the order stays
    EXPECT_EQ(manager.hookCalls, hooks) << "removing schedules no save";
    EXPECT_EQ(recent.getList().getNumFiles(), 6);
    EXPECT_EQ(recent.getSession(0), session(5));
    EXPECT_EQ(recent.getSession(1), session(8));
}

TEST_F(GroupsTest, RecentSessionsAreStoredAsLinesAndTheManagerHandlesThemFirst)
{
    manager.createRecentSessions();
    auto& recent = *manager.getRecentSessions();
    recent.addSession(session(1));
    recent.addSession(session(2));
    juce::PropertySet set;
    manager.saveTo(set);
    EXPECT_EQ(set.getValue("recentCollections"), session(2).getFullPathName() + "\n" + session(1).getFullPathName());

    juce::StringArray lines;
    // Ten lines exceed the limit. Loading keeps the first eight in their stored order, so session
    // 1 ends up as the most recent; adding them one after another would turn the order round.
    for (int n = 1; n <= 10; ++n)
        lines.add(session(n).getFullPathName());
    set.setValue("recentCollections", lines.joinIntoString("\n"));
    manager.loadFrom(set);
    EXPECT_EQ(recent.getList().getNumFiles(), 8);
    EXPECT_EQ(recent.getSession(0), session(1));
    EXPECT_EQ(recent.getSession(7), session(8));

    // The set still holds the ten lines, so this shows that writing defaults removes an existing
    // entry.
    manager.writeDefaultsTo(set);
    EXPECT_FALSE(set.containsKey("recentCollections"));
}

TEST_F(GroupsTest, KeyMappingsStoreTheirDifferencesAndChangesScheduleASave)
{
    juce::ApplicationCommandManager commands;
    juce::KeyPressMappingSet& mappings = *commands.getKeyMappings();
    const juce::CommandID command = 100;
    juce::ApplicationCommandInfo info(command);
    info.setInfo("Play", "Plays", "Transport", 0);
    info.addDefaultKeypress(' ', juce::ModifierKeys());
    commands.registerCommand(info);
    mappings.resetToDefaultMappings();
    // Delivers change messages left over from the setup before the group exists, so they can't be
    // counted as a later change.
    pump(20);

    // Declared after the mapping set, so it goes first.
    auto group = std::make_unique<DefaultKeyboardSettings>(mappings, &manager);
    EXPECT_EQ(group->getName(), "Keyboard");

    // Loading without an entry leaves the mappings alone; a change still reaches the hook.
    juce::PropertySet empty;
    group->loadFrom(empty);
    EXPECT_TRUE(mappings.containsMapping(command, juce::KeyPress(' ')));
    mappings.addKeyPress(command, juce::KeyPress('p'));
    ASSERT_TRUE(pumpUntil([&] { return manager.hookCalls > 0; }));

    juce::PropertySet stored;
    group->saveTo(stored);
    const auto xml = stored.getXmlValue("keyMappings");
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getNumChildElements(), 1) << "only the added key press differs";

    juce::PropertySet defaults;
    group->writeDefaultsTo(defaults);
    const auto defaultXml = defaults.getXmlValue("keyMappings");
    ASSERT_NE(defaultXml, nullptr);
    // The default is stored as an element without children, while the recent sessions drop their
    // key.
    EXPECT_EQ(defaultXml->getNumChildElements(), 0);
    EXPECT_TRUE(mappings.containsMapping(command, juce::KeyPress('p'))) << "the live mappings stay";

    // Takes 'p' away first, so finding it after the load proves that it came from the stored XML.
    mappings.resetToDefaultMappings();
    group->loadFrom(stored);
    EXPECT_TRUE(mappings.containsMapping(command, juce::KeyPress('p')));

    std::unique_ptr<juce::Component> page(group->createComponent());
    ASSERT_NE(page, nullptr);
    page->setSize(300, 200);
    ASSERT_EQ(page->getNumChildComponents(), 1);
    // A margin of 15 on each side: 300 - 30 = 270 and 200 - 30 = 170.
    EXPECT_EQ(page->getChildComponent(0)->getBounds(), juce::Rectangle<int>(15, 15, 270, 170));
    page->setSize(20, 20);
    // 20 - 30 would be negative, so the size stops at 0.
    EXPECT_EQ(page->getChildComponent(0)->getBounds(), juce::Rectangle<int>(15, 15, 0, 0));
    page.reset();
    pump(20);
}

TEST_F(GroupsTest, TheSoundcardGroupWritesNothingBeforeADeviceWasChosen)
{
    juce::AudioDeviceManager devices;
    SoundcardSettings soundcard(devices, &manager, 0, 2);
    EXPECT_EQ(soundcard.getName(), "Soundcard");
    EXPECT_EQ(soundcard.createComponent(), nullptr);

    juce::PropertySet set;
    // An entry is put in first, so that a save which overwrote or removed it would show.
    set.setValue("audioDeviceManager", "<DEVICESETUP deviceType=\"earlier\"/>");
    soundcard.saveTo(set);
    EXPECT_EQ(set.getValue("audioDeviceManager"), "<DEVICESETUP deviceType=\"earlier\"/>");
    soundcard.writeDefaultsTo(set);
    EXPECT_FALSE(set.containsKey("audioDeviceManager"));

    juce::PropertySet empty;
    soundcard.loadFrom(empty); // nothing stored: the device manager is left as it is
    EXPECT_EQ(devices.getCurrentAudioDevice(), nullptr);
}

TEST_F(GroupsTest, PlainGroupsHaveNamesAndNoState)
{
    KeyboardSettings keyboard;
    MidiSettings midi;
    EXPECT_EQ(keyboard.getName(), "Keyboard");
    EXPECT_EQ(midi.getName(), "Midi");
    EXPECT_EQ(keyboard.createComponent(), nullptr);
    EXPECT_TRUE(midi.isVisible());
}

/*
 * Runs the menu bar against a real command centre and reads its menus back as lists of text. The
 * tests register a fake command target with the fixture's centre and compare menu names, item
 * order and separators, since the ids registered decide what the menus show. Later registrations
 * add to earlier ones, so one test can watch the same bar grow. The targets live in the test
 * bodies and the translations are process-wide, so the teardown detaches both.
 */
#include "app/src/TarvelionMenuBar.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tarvelion_program::TarvelionMenuBar;

/** Answers the commands it was given; the rest of the menus' ids stay unregistered. */
class MenuBarCommands : public juce::ApplicationCommandTarget
{
public:
    explicit MenuBarCommands(std::vector<juce::CommandID> commandIds) : ids(std::move(commandIds)) {}
    // Null ends the chain, so the search for a command's handler stops at this target.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& all) override
    {
        for (const auto id : ids)
            all.add(id);
    }
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // The fallback name carries the id in decimal, which is how the expected lists tell items
        // apart: 0x20005 reads "Command 131077".
        if (id == TarvelionMenuBar::preferences)
            info.setInfo("Preferences", "Preferences...", "Application", 0);
        else if (id == TarvelionMenuBar::about)
            info.setInfo("About", "About", "Application", 0);
        else
            info.setInfo("Command " + juce::String(id), "", "Application", 0);
    }
    bool perform(const InvocationInfo&) override { return true; }

private:
    std::vector<juce::CommandID> ids;
};

/** The menu's items as text, a separator as "-". */
juce::StringArray menuBarItems(const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    // The iterator starts before the first item, so next() must run before getItem(). It does not
    // descend into submenus.
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
        texts.add(items.getItem().isSeparator ? juce::String("-") : items.getItem().text);
    return texts;
}

} // namespace

class TarvelionMenuBarTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The target given to use() was a local of the test body and is already destroyed here,
        // while the centre still lives.
        centre.setCommandManagerTarget(nullptr);
        // The mappings belong to the whole process; null returns later tests to untranslated text.
        juce::LocalisedStrings::setCurrentMappings(nullptr);
    }

    void use(MenuBarCommands& commands)
    {
        // Registering makes the ids known to the menus; setting the target gives them something to
        // run on. The target must outlive the test's use of the bar.
        centre.registerAllCommandsForTarget(&commands);
        centre.setCommandManagerTarget(&commands);
    }

    // Declared before the centre so that JUCE is initialised first and shut down last.
    juce::ScopedJuceInitialiser_GUI gui;
    control::ControlCenter centre;
};
TEST_F(TarvelionMenuBarTest, TheProgramsMenuHoldsItsCommandsWithoutGapsThenComesFile)
{
    // Built before any registration on purpose: the same bar must pick up the commands added
    // below.
    TarvelionMenuBar bar(centre, "Tarvelion", false);
    // Before the program's commands are registered the bar shows no menu at all.
    EXPECT_TRUE(bar.getMenuBarNames().isEmpty());
    EXPECT_EQ(bar.getMenuForIndex(0, {}).getNumItems(), 0);
    MenuBarCommands commands({ TarvelionMenuBar::about, TarvelionMenuBar::preferences });
    use(commands);
    // The import command is not there yet: no "File" menu (an empty one would jam the bar).
    EXPECT_EQ(bar.getMenuBarNames(), juce::StringArray({ "Tarvelion" }));
    EXPECT_EQ(bar.getMenuBarComponent(), nullptr);
    // FAQ, tutorials, the default packs and the plug-ins are not registered: no items for them.
    const auto menu = bar.getMenuForIndex(0, "Tarvelion");
    // The separators stay even when the group after them is empty, hence the trailing "-".
    EXPECT_EQ(menuBarItems(menu), juce::StringArray({ "About", "-", "Preferences...", "-" }));
    juce::PopupMenu::MenuItemIterator items(menu);
    ASSERT_TRUE(items.next());
    EXPECT_EQ(items.getItem().itemID, TarvelionMenuBar::about);
    EXPECT_TRUE(items.getItem().isEnabled);
    // An index past the last menu gives an empty menu, even though the name passed is one the bar
    // can have.
    EXPECT_EQ(bar.getMenuForIndex(1, "File").getNumItems(), 0);

    // Every command of the menus registered: all in order, the plug-ins last outside the plug-in build.
    MenuBarCommands all({ 0x20001, 0x20004, 0x20005, 0x20006, 0x20009, 0x2000A, 0x2000B });
    use(all);
    EXPECT_EQ(bar.getMenuBarNames(), juce::StringArray({ "Tarvelion", "File" }));
    // The name is left empty here: the index alone picks the menu.
    EXPECT_EQ(menuBarItems(bar.getMenuForIndex(0, {})),
              juce::StringArray({ "About", "Command 131077", "Command 131083", "-", "Preferences...", "-",
                                  "Command 131081", "Command 131078" }));
    EXPECT_EQ(menuBarItems(bar.getMenuForIndex(1, {})), juce::StringArray({ "Command 131082" }));
    EXPECT_EQ(menuBarItems(TarvelionMenuBar::createApplicationMenuItems(centre, true)),
              juce::StringArray(
                  { "About", "Command 131077", "Command 131083", "-", "Preferences...", "-", "Command 131081" }));
}

TEST_F(TarvelionMenuBarTest, NamesAndItemsFollowTheLanguage)
{
    MenuBarCommands commands(
        { TarvelionMenuBar::about, TarvelionMenuBar::preferences, TarvelionMenuBar::importDocument });
    use(commands);
    TarvelionMenuBar bar(centre, "Tarvelion", false);
    // setCurrentMappings takes ownership of the new object. The false makes the keys
    // case-sensitive.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(
        "language: Test\n\"File\" = \"Fichier\"\n\"Preferences\" = \"Einstellungen\"\n", false));
    // Swapping the mappings notifies nobody by itself, so the test makes the call that tells the
    // bar.
    bar.localisationChanged(nullptr);
    EXPECT_EQ(bar.getMenuBarNames(), juce::StringArray({ "Tarvelion", "Fichier" }));
    // Index 2 is the third entry, after "About" and the separator.
    EXPECT_EQ(menuBarItems(bar.getMenuForIndex(0, {}))[2], "Einstellungen..."); // translated, then "..."
}

TEST_F(TarvelionMenuBarTest, TheProgramsMenuEndsWithQuitAndItsKeyOutsideThePluginBuild)
{
    MenuBarCommands commands({ TarvelionMenuBar::about, TarvelionMenuBar::quit });
    use(commands);
    TarvelionMenuBar bar(centre, "Tarvelion", false);
    const auto menu = bar.getMenuForIndex(0, {});
    EXPECT_EQ(menuBarItems(menu), juce::StringArray({ "About", "-", "Quit" }));
    // Points into the items held by the local menu, so it stays valid after the iterator is gone.
    const juce::PopupMenu::Item* last = nullptr;
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
        last = &items.getItem();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->itemID, juce::StandardApplicationCommandIDs::quit);
    EXPECT_EQ(last->commandManager, &centre.getCommandManager());
    // The fake target supplies neither this key nor the text "Quit"; its own name for the id would
    // be "Command" and a number.
    EXPECT_EQ(last->shortcutKeyDescription, "Ctrl+Q");
    // In a plug-in host the host quits.
    EXPECT_EQ(menuBarItems(TarvelionMenuBar::createApplicationMenuItems(centre, true)),
              juce::StringArray({ "About", "-" }));
}

#pragma once

#include "control/ControlCenter.h"
#include "control/ControllerMapping.h"
#include "control/MappingSet.h"
#include "settings/lexarium/LocalisationListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tarvelion_program
{
/** The program's menus, every item an application command of the control centre: its name, state
    and the shortcut beside it come from the command and the keyboard mappings each time a menu is
    built. The program's own menu (named after it) holds what a desktop's application menu would,
    then comes "File"; a menu with no registered command is left off the bar. In the plug-in build the menus show inside
   the skin ("nonNativeMenu") with "General" in place of the program's menu. Message thread. */
class TarvelionMenuBar : public juce::MenuBarModel,
                         public lexarium::LocalisationListener,
                         public control::EventMappingSetListener
{
public:
    /** Command ids of the menus' items. */
    static constexpr juce::CommandID preferences = 0x20001, about = 0x20004, faq = 0x20005, installPlugins = 0x20006,
                                     installDefaultPacks = 0x20009, importDocument = 0x2000A, tutorials = 0x2000B;
    /** The application's own quit command, which closing the main window also runs. */
    static constexpr juce::CommandID quit = juce::StandardApplicationCommandIDs::quit;

    /** Ctrl+Q: the main window's key for the quit command (the keyboard mappings hold no
        application keys but the preferences'). */
    static juce::KeyPress quitKey() { return juce::KeyPress('q', juce::ModifierKeys::commandModifier, 0); }

    /** Watches the centre's commands and its keyboard mapping's changes. */
    TarvelionMenuBar(control::ControlCenter& centre, const juce::String& programName, bool pluginBuild);
    ~TarvelionMenuBar() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    /** The command manager invokes the items' commands itself. */
    void menuItemSelected(int, int) override {}
    void mappingChanged(const control::EventMappingSet* set) override;
    void localisationChanged(const lexarium::Localisation* localisation) override;

    /** About, FAQ, tutorials, then preferences, then the default packs and (outside the plug-in
        build) the plug-in installation, then (outside the plug-in build, whose host quits) Quit;
        unregistered commands leave no item. */
    static juce::PopupMenu createApplicationMenuItems(control::ControlCenter& centre, bool pluginBuild);

    juce::MenuBarComponent* getMenuBarComponent() const noexcept { return menuBarComponent.get(); }

private:
    /** 0: the program's (or "General") menu, 1: "File". */
    juce::PopupMenu buildMenu(int menu);
    /** The menus that have items, in bar order. */
    std::vector<int> getShownMenus();

    control::ControlCenter& centre;
    juce::String programName;
    bool nonNative;
    // The keyboard mapping whose input mappings are heard, held while heard.
    core::Ref<control::ControllerMapping> keyboard;
    std::unique_ptr<juce::MenuBarComponent> menuBarComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarvelionMenuBar)
};
} // namespace tarvelion_program

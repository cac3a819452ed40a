#include "app/src/TarvelionMenuBar.h"

#include "ormolay/layout/LayoutManager.h"
#include "plinth/windows/WindowUtilities.h"

#include <algorithm>
#include <initializer_list>

namespace tarvelion_program
{
TarvelionMenuBar::TarvelionMenuBar(control::ControlCenter& controlCenter, const juce::String& name, bool pluginBuild)
    : centre(controlCenter), programName(name), nonNative(pluginBuild)
{
    setApplicationCommandManagerToWatch(&centre.getCommandManager());
    keyboard = centre.getControllerMapping(0, 0);
    if (keyboard != nullptr && keyboard->getInputMappings() != nullptr)
        keyboard->getInputMappings()->addListener(this);
    if (nonNative)
    {
        menuBarComponent = std::make_unique<juce::MenuBarComponent>(this);
        ormolay::LayoutManager::getInstance().registerPrebuiltComponent(menuBarComponent.get(), "nonNativeMenu");
    }
}

TarvelionMenuBar::~TarvelionMenuBar()
{
    if (keyboard != nullptr && keyboard->getInputMappings() != nullptr)
        keyboard->getInputMappings()->removeListener(this);
    menuBarComponent.reset();
    setApplicationCommandManagerToWatch(nullptr);
}

juce::PopupMenu TarvelionMenuBar::buildMenu(int menu)
{
    if (menu == 0)
        return createApplicationMenuItems(centre, nonNative);
    juce::PopupMenu file;
    centre.updateKeyPressMappings(file, importDocument, {});
    return file;
}

std::vector<int> TarvelionMenuBar::getShownMenus()
{
    // A menu without items is not listed: the bar would never hear that an empty menu closed, and
    // no menu would open after it.
    // Asked of the command manager alone: building the menus rewrites the commands' key presses.
    auto& manager = centre.getCommandManager();
    const auto anyRegistered = [&manager](std::initializer_list<juce::CommandID> ids) {
        return std::any_of(ids.begin(), ids.end(),
                           [&manager](auto id) { return manager.getCommandForID(id) != nullptr; });
    };
    std::vector<int> shown;
    if (anyRegistered({ about, faq, tutorials, preferences, installDefaultPacks })
        || (!nonNative && anyRegistered({ installPlugins, quit })))
        shown.push_back(0);
    if (anyRegistered({ importDocument }))
        shown.push_back(1);
    return shown;
}

juce::StringArray TarvelionMenuBar::getMenuBarNames()
{
    juce::StringArray names;
    for (const int menu : getShownMenus())
        names.add(menu == 0 ? (nonNative ? juce::translate("General") : programName) : juce::translate("File"));
    return names;
}

juce::PopupMenu TarvelionMenuBar::getMenuForIndex(int topLevelMenuIndex, const juce::String&)
{
    const auto shown = getShownMenus();
    if (topLevelMenuIndex < 0 || topLevelMenuIndex >= static_cast<int>(shown.size()))
        return {};
    return buildMenu(shown[static_cast<size_t>(topLevelMenuIndex)]);
}

void TarvelionMenuBar::mappingChanged(const control::EventMappingSet*) { menuItemsChanged(); }

void TarvelionMenuBar::localisationChanged(const lexarium::Localisation*)
{
    menuItemsChanged();
    // The in-window bar stands for the desktop's main menu: shown again, in the new language.
    if (!nonNative)
        plinth::setMainMenuBar(this);
}

juce::PopupMenu TarvelionMenuBar::createApplicationMenuItems(control::ControlCenter& centre, bool pluginBuild)
{
    juce::PopupMenu menu;
    for (const auto id : { about, faq, tutorials })
        centre.updateKeyPressMappings(menu, id, {});
    menu.addSeparator();
    centre.updateKeyPressMappings(menu, preferences, {});
    menu.addSeparator();
    centre.updateKeyPressMappings(menu, installDefaultPacks, {});
    if (!pluginBuild)
        centre.updateKeyPressMappings(menu, installPlugins, {});
    // A Linux desktop has no application menu of its own to quit from: the program's menu ends with it.
    if (!pluginBuild && centre.getCommandManager().getCommandForID(quit) != nullptr)
    {
        menu.addSeparator();
        // The application answers it (the end of every command target chain).
        juce::PopupMenu::Item item(juce::translate("Quit"));
        item.itemID = quit;
        item.commandManager = &centre.getCommandManager();
        item.shortcutKeyDescription = control::ControlCenter::getShortcutText(quitKey());
        menu.addItem(std::move(item));
    }
    return menu;
}
} // namespace tarvelion_program

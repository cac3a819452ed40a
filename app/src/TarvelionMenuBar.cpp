#include "app/src/TarvelionMenuBar.h"

#include "ormolay/layout/LayoutManager.h"
#include "plinth/windows/WindowUtilities.h"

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

juce::StringArray TarvelionMenuBar::getMenuBarNames()
{
    return { nonNative ? juce::translate("General") : programName, juce::translate("File") };
}

juce::PopupMenu TarvelionMenuBar::getMenuForIndex(int topLevelMenuIndex, const juce::String&)
{
    if (topLevelMenuIndex == 0)
        return createApplicationMenuItems(centre, nonNative);
    juce::PopupMenu menu;
    if (topLevelMenuIndex == 1)
        centre.updateKeyPressMappings(menu, importDocument, {});
    return menu;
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
    return menu;
}
} // namespace tarvelion_program

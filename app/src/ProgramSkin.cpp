#include "app/src/ProgramSkin.h"

#include "app/SkinBinaryData.h"

#include "control/ControlCenter.h"
#include "ormolay/layout/InternalSettings.h"
#include "ormolay/layout/SkinManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "samples/Database.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_program
{
void ProgramSkinKeywords::layoutWillBeReInitialized(const ormolay::LayoutManager*, ormolay::SkinSource* source)
{
    if (source != nullptr)
        source->setKeywordParameter("{{APP_databaseSeparator}}", samples::Database::getDatabaseSeparator());
}

ProgramSkin::ProgramSkin(juce::Component& mainWindow, settings::SettingsManager& settings,
                         control::AliasTranslator& aliasTranslator, ormolay::SkinSource* skin)
    : aliases(aliasTranslator), window(&mainWindow)
{
    auto& layout = ormolay::LayoutManager::getInstance();
    layout.setAliasTranslator(&aliases);
    layout.initialise(&mainWindow, &settings, tarvelion_engine::settingIds::ormolayInternalSettings,
                      tarvelion_engine::settingIds::ormolayDataSourcesSettings, false, true);
    // The skin's action manager takes the program's control states and the window's keys.
    if (auto* actions = layout.getGuiActionManager())
    {
        actions->setControlCenter(control::ControlCenter::getProgramControlCenter());
        mainWindow.addKeyListener(actions);
        // The skin scripts' debugger, for whoever started the program with it switched on.
        if (ormolay::ScriptDebugger::isAllowedByEnvironment())
            actions->enableDebugger(true);
    }
    // The program settings the default skin's scripts read, write and listen to.
    juce::StringArray skinSettings { "paneSelectorMode", "videoPaneVisibility" };
    for (const auto* padEditor : { "loop", "drum" })
        skinSettings.add("videoPositionUIType" + juce::String(padEditor));
    skinSettings.addArray({ "Master Clock Num Beats", "Sync with Host", "Display Ableton Link button" });
    layout.getInternalSettings().setAllowedProgramSettingKeys(skinSettings);
    mainWindow.addKeyListener(&consoleShortcut);
    keywords = std::make_unique<ProgramSkinKeywords>();
    auto& skins = ormolay::SkinManager::getInstance();
    skins.setDefaultSkinSource(createDefaultSkinSource());
    if (skin != nullptr)
        skins.setCurrentSkin(skin, -1);
    else
        skins.selectInitialSkin();
    // The skin binds its widgets to the controls by their aliases as it builds them: the start-up
    // registration ends first and the aliases are filled from it, so that no widget is built before
    // its control is known (the refill at the registration's end comes again, on the message loop).
    auto* centre = control::ControlCenter::getProgramControlCenter();
    if (centre != nullptr && centre->isRegistering())
    {
        waitedCentre = centre;
        centre->callWhenRegistered(*this);
        startTimer(registrationWaitMs);
        return;
    }
    load(centre != nullptr);
}

void ProgramSkin::controllablesRegistered()
{
    stopTimer();
    waitedCentre = nullptr;
    load(true);
}

void ProgramSkin::timerCallback()
{
    stopTimer();
    if (waitedCentre != nullptr)
        waitedCentre->removeRegistrationListener(*this);
    waitedCentre = nullptr;
    load(false);
}

void ProgramSkin::load(bool refillAliases)
{
    if (loaded)
        return;
    loaded = true;
    if (refillAliases)
        if (auto* centre = control::ControlCenter::getProgramControlCenter())
            aliases.registerControllable(*centre);
    ormolay::SkinManager::getInstance().loadCurrentSkin();
}

ProgramSkin::~ProgramSkin()
{
    stopTimer();
    if (waitedCentre != nullptr && waitedCentre == control::ControlCenter::getProgramControlCenter())
        waitedCentre->removeRegistrationListener(*this);
    // The body leaves the window before the manager goes.
    if (auto* resizable = dynamic_cast<juce::ResizableWindow*>(window.getComponent()))
        resizable->clearContentComponent();
    keywords.reset();
    if (window != nullptr)
        window->removeKeyListener(&consoleShortcut);
    if (auto* layout = ormolay::LayoutManager::getInstanceWithoutCreating())
        if (auto* actions = layout->getGuiActionManager())
            if (window != nullptr)
                window->removeKeyListener(actions);
    ormolay::LayoutManager::deleteInstance();
}

void ProgramSkin::saveState()
{
    if (auto* layout = ormolay::LayoutManager::getInstanceWithoutCreating())
        layout->saveState();
}
} // namespace tarvelion_program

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
namespace
{
// A registration that runs longer is not waited for: the skin loads, and its widgets find their
// controls when the aliases are filled at the registration's end.
constexpr juce::uint32 registrationWaitMs = 30000;
} // namespace

void ProgramSkinKeywords::layoutWillBeReInitialized(const ormolay::LayoutManager*, ormolay::SkinSource* source)
{
    if (source != nullptr)
        source->setKeywordParameter("{{APP_databaseSeparator}}", samples::Database::getDatabaseSeparator());
}

ProgramSkin::ProgramSkin(juce::Component& mainWindow, settings::SettingsManager& settings,
                         control::AliasTranslator& aliases)
    : window(&mainWindow)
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
    skins.selectInitialSkin();
    // The skin binds its widgets to the controls by their aliases as it builds them: the start-up
    // registration ends first and the aliases are filled from it, so that no widget is built before
    // its control is known (the refill at the registration's end comes again, on the message loop).
    if (auto* centre = control::ControlCenter::getProgramControlCenter())
    {
        const auto deadline = juce::Time::getMillisecondCounter() + registrationWaitMs;
        while (centre->isRegistering() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep(2);
        if (!centre->isRegistering())
            aliases.registerControllable(*centre);
    }
    skins.loadCurrentSkin();
}

ProgramSkin::~ProgramSkin()
{
    // The skin's scripts end before its components do: the body goes with the window's content
    // below, while the manager, and with it the script engine, lives on until the end of this
    // destructor. A control change heard in between (the grid size of a pack still loading when
    // the program is told to end) ran its handler against components already deleted.
    if (auto* layout = ormolay::LayoutManager::getInstanceWithoutCreating())
        if (auto* actions = layout->getGuiActionManager())
            actions->resetScripting();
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

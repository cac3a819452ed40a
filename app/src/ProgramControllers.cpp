#include "app/src/ProgramControllers.h"

#include "control/ControllerFactory.h"
#include "control/KeyboardPresets.h"
#include "mapping/PluginHolder.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiEventQueue.h"
#include "midi/MidiPresetCatalogue.h"
#include "midi/MidiSetup.h"
#include "ormolay/layout/LayoutManager.h"
#include "settings/ControllerMappingPropertyValue.h"
#include "settings/TarvelionSettingsProvider.h"
#include "settings/lexarium/SystemLanguage.h"

namespace tarvelion_program
{
using tarvelion_engine::settingIds::keyboardControllerMapping;

ApplicationCommands::ApplicationCommands(control::ControlCenter& centre, std::function<void()> preferencesShower,
                                         std::function<void()> aboutShower)
    : Controlled(nullptr, &centre), showPreferences(std::move(preferencesShower)), showAbout(std::move(aboutShower))
{
    juce::ApplicationCommandInfo aboutInfo(about);
    aboutInfo.setInfo("About", "About", "Application", 0);
    addApplicationCommand(aboutInfo);
    juce::ApplicationCommandInfo info(preferences);
    info.setInfo("Preferences", "Preferences...", "Application", 0);
    addApplicationCommand(info);
}

ApplicationCommands::~ApplicationCommands() { withdrawFromControlCenter(); }

bool ApplicationCommands::perform(const InvocationInfo& info)
{
    if (info.commandID == preferences)
        showPreferences();
    else if (info.commandID == about)
        showAbout();
    else
        return Controlled::perform(info);
    return true;
}

//======================================================================================================

ProgramKeyboardMapping::ProgramKeyboardMapping(control::ControlCenter& centre, control::AliasTranslator* aliases,
                                               settings::SettingsManager& settingsManager)
    : KeyboardControllerMapping(centre, aliases), settings(settingsManager)
{
}

void ProgramKeyboardMapping::controllerChangedHook()
{
    const auto controller = getController();
    if (controller == nullptr || !settings.hasSetting(keyboardControllerMapping))
        return;
    const auto* stored = dynamic_cast<const settings::ControllerMappingPropertyValue*>(
        &settings.getValue(keyboardControllerMapping).getCustomValue());
    settings::ControllerMappingPropertyValue value =
        stored != nullptr ? *stored : settings::ControllerMappingPropertyValue();
    settings.setValue(keyboardControllerMapping, settings::PropertyValue(settings::ControllerMappingPropertyValue(
                                                     value.getIn(), value.getOut(), controller->getId(),
                                                     value.getUseIn(), value.getUseOut(), isForced())));
}

//======================================================================================================

ProgramControllers::ProgramControllers(settings::SettingsManager& settings, control::AliasTranslator& registry,
                                       std::function<void()> showPreferences, std::function<void()> showAbout)
    : centre(*control::ControlCenter::getProgramControlCenter()), aliases(registry)
{
    centre.setAliasRegistry(&aliases);
    // The mapped plug-in and the preset catalogues come from the engine's start-up (initialiseEngine).
    midi::registerMidiChipCreators();

    commands = std::make_unique<ApplicationCommands>(centre, std::move(showPreferences), std::move(showAbout));
    centre.setMainControllable(commands.get());
    // Keyboard mappings may open the preferences; other application commands stay out of their reach.
    centre.allowApplicationCommand(ApplicationCommands::preferences);

    auto& list = control::KeyboardControllerList::getInstance();
    for (const auto& builtin : control::createBuiltinKeyboards())
        list.addController(builtin, false, false, false);

    keyboard = new ProgramKeyboardMapping(centre, &aliases, settings);
    int storedId = 0;
    if (settings.hasSetting(keyboardControllerMapping))
        if (const auto* stored = dynamic_cast<const settings::ControllerMappingPropertyValue*>(
                &settings.getValue(keyboardControllerMapping).getCustomValue()))
        {
            storedId = stored->getControllerId();
            keyboard->setForced(stored->isForced());
        }
    keyboard->setController(
        control::chooseKeyboardController(list, storedId != 0, storedId, lexarium::getSystemLanguage().getCode()));
    centre.setControllerMapping(keyboard.get());
}

ProgramControllers::~ProgramControllers()
{
    // The keyboard mapping goes here, before the keyboard list and the aliases it was made with; the
    // engine's shut-down (shutdownEngine, after this) deletes the catalogues, the MIDI inputs and the
    // mapped plug-in its graphs ran on.
    aliasRefill.reset();
    centre.clearControllerMappings();
    // The MIDI set-up and the inputs follow in shutdownEngine; their mappings keep their controllers.
    midi::deleteMidiControllerList();
    keyboard = nullptr;
    commands.reset();
    control::KeyboardControllerList::deleteInstance();
    centre.setAliasRegistry(nullptr);
}

void ProgramControllers::attachMainWindow(juce::Component& mainWindow)
{
    mainWindow.addKeyListener(keyboard->getEventPool());
    centre.finishStartUpRegistration();
    // Lasting: what registers after the start-up (a pack's pads, a new session) gets its aliases too.
    aliasRefill = std::make_unique<AliasRegistryRefill>(centre, aliases, [this] { aliasesRefilled(); });
}

void ProgramControllers::detachMainWindow(juce::Component& mainWindow)
{
    mainWindow.removeKeyListener(keyboard->getEventPool());
}

void ProgramControllers::startMidi()
{
    midi::createMidiControllerList(midi::getBuiltinMidiControllers(), true);
    auto& setup = midi::MidiSetup::getInstance();
    midi::MidiSetup::setCreationLimit(8);
    setup.setAliasRegistry(&aliases);
    setup.setControlCenter(&centre);
    midi::MidiInputs::getInstance().startScanning(true);
}

void ProgramControllers::aliasesRefilled()
{
    // The registry swapped the new table in whole: readers on the remote and MIDI threads never
    // saw it empty.
    keyboard->reloadMappings(++generation);
    if (auto* setup = midi::MidiSetup::getInstanceWithoutCreating())
        for (int i = 0; i < setup->getNumMappings(); ++i)
            if (auto mapping = setup->getControllerMapping(i))
                mapping->reloadMappings(generation);
    // The skin resolves its control addresses through the aliases just made.
    if (auto* layout = ormolay::LayoutManager::getInstanceWithoutCreating())
        layout->setAliasTranslator(&aliases);
}
} // namespace tarvelion_program

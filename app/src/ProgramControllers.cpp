#include "app/src/ProgramControllers.h"

#include "app/preferences/MidiSettings.h"
#include "control/ControllerFactory.h"
#include "control/KeyboardPresets.h"
#include "mapping/PluginHolder.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiEventQueue.h"
#include "midi/MidiPresetCatalogue.h"
#include "midi/MidiSetup.h"
#include "ormolay/layout/LayoutManager.h"

namespace tarvelion_program
{
ProgramControllers::ProgramControllers(control::AliasTranslator& registry)
    : centre(*control::ControlCenter::getProgramControlCenter()), aliases(registry)
{
    centre.setAliasRegistry(&aliases);
    // The mapped plug-in and the preset catalogues come from the engine's start-up (initialiseEngine).
    midi::registerMidiChipCreators();

    auto& list = control::KeyboardControllerList::getInstance();
    for (const auto& builtin : control::createBuiltinKeyboards())
        list.addController(builtin, false, false, false);

    tarvelion_engine::KeyboardSettings::setUpKeyboardController(&aliases);
    keyboard = tarvelion_engine::KeyboardSettings::getKeyboardControllerMapping();
    jassert(keyboard != nullptr);
}

ProgramControllers::~ProgramControllers()
{
    // The keyboard mapping goes here, before the aliases it was made with (the keyboard group ends the
    // keyboard list with the settings); the engine's shut-down (shutdownEngine, after this) deletes
    // the catalogues, the MIDI inputs and the mapped plug-in its graphs ran on.
    aliasRefill.reset();
    centre.clearControllerMappings();
    // The MIDI set-up and the inputs follow in shutdownEngine; their mappings keep their controllers.
    midi::deleteMidiControllerList();
    keyboard = nullptr;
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
    setup.setAliasRegistry(&aliases);
    setup.setControlCenter(&centre);
    tarvelion_engine::MidiSettings::loadMidiControllerMappings();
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

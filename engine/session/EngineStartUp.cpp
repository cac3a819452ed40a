#include "engine/session/EngineStartUp.h"

#include "control/ControlCenter.h"
#include "foundation/crash/Dumper.h"
#include "mapping/core/PresetParameters.h"
#include "midi/MidiInputs.h"
#include "midi/MidiSetup.h"

namespace tarvelion_engine
{
void initialiseEngine(const juce::File& applicationDataFolder)
{
    const auto crashes = applicationDataFolder.getChildFile("Crashes");
    if (!crashes.isDirectory())
        crashes.createDirectory(); // crash handling is installed with the path even when this fails
    crash::Dumper::getInstance(crashes.getFullPathName().toRawUTF8());

    // No sandbox here: there are no security-scoped bookmarks to open again.

    const auto executableFolder =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    mapping::PresetCircuit::setGraphPlugin(getMappedPluginHolder()->getPlugin(executableFolder));

    // Every MIDI preset kind with its fixed id (1 to 25, 34 to 52); the keyboard's take 26 to 33.
    midi::registerMidiPresets(getMidiPresetCatalogue());
    control::addKeyboardPresets(static_cast<uint64_t>(firstKeyboardPresetId));
}

void shutdownEngine()
{
    if (auto* centre = control::ControlCenter::getProgramControlCenter())
        centre->clearControllerMappings();
    deleteMidiPresetCatalogue();
    control::deleteKeyboardPresetCatalogue();
    // The set-up's mappings read from the inputs: they go first.
    midi::MidiSetup::deleteInstance();
    midi::MidiInputs::deleteInstance();
    // The circuits let go of the plug-in before it goes.
    mapping::PresetCircuit::setGraphPlugin(nullptr);
    mapped::PluginHolder::deleteInstance();
}

control::KeyboardPresetCatalogue& getKeyboardPresetCatalogue() { return control::getKeyboardPresetCatalogue(); }

mapped::PluginHolder* getMappedPluginHolder() { return mapped::PluginHolder::getInstance(); }
} // namespace tarvelion_engine

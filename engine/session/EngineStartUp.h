#pragma once

#include "control/KeyboardPresets.h"
#include "mapping/PluginHolder.h"
#include "midi/MidiPresetCatalogue.h"

#include <juce_core/juce_core.h>

namespace tarvelion_engine
{
/** Program start-up, once, on the message thread, before the session exists: makes the "Crashes"
    folder inside applicationDataFolder and installs crash handling with it (also when the folder
    cannot be made), gives the mapping circuits the mapped plug-in of the executable's folder and
    fills the MIDI and keyboard preset catalogues (keyboard presets 26 to 33). */
void initialiseEngine(const juce::File& applicationDataFolder);

/** Program shut-down, once, on the message thread, after the session was deleted: clears the
    program control centre's controller mappings, deletes the MIDI and then the keyboard
    catalogue, the MIDI inputs and the mapped plug-in holder. */
void shutdownEngine();

/** The keyboard preset catalogue, made on first use (getMidiPresetCatalogue is the MIDI one's). */
control::KeyboardPresetCatalogue& getKeyboardPresetCatalogue();

/** The holder of the mapped plug-in, made on first use; its getPlugin (folder) makes a new plug-in
    when the folder differs from the last one. */
mapped::PluginHolder* getMappedPluginHolder();

/** The id of the first keyboard preset: the MIDI presets take 1 to 25 and 34 to 52. */
constexpr int firstKeyboardPresetId = 26;
} // namespace tarvelion_engine

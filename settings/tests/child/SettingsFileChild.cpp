// A small program that the settings file tests start and then kill: it opens a settings file with
// the engine's settings, changes one, reports "changed" on standard output and keeps its message
// loop running, as the program would, until it is killed (or a minute has passed).
//   settings_file_child <settings file> <recLengthInBeats value>

#include "settings/CmdLineOptions.h"
#include "settings/SettingsFile.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: settings_file_child <settings file> <recLengthInBeats value>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File file(juce::String::fromUTF8(argv[1]));

    settings::SettingsFile settingsFile(settings::CmdLineOptions(), file);
    tarvelion_engine::ProductFeatures features;
    features.documentsFolder = file.getParentDirectory();
    tarvelion_engine::TarvelionSettingsProvider provider(features);
    settingsFile.addProvider(provider);
    settingsFile.load(false, false);
    settingsFile.load(true, true);
    settingsFile.saveNow();

    settingsFile.setValue(tarvelion_engine::settingIds::recLengthInBeats, std::atoi(argv[2]));
    std::cout << "changed" << std::endl;

    juce::MessageManager::getInstance()->runDispatchLoopUntil(60000);
    return 0;
}

#pragma once

#include "settings/SettingsFile.h"
#include "settings/TarvelionSettingsProvider.h"

#include <memory>

namespace ormolay::test
{
/** The program's settings file at that place, with the program's settings defined and loaded (a
    missing file gives the defaults); documents is the documents folder the settings name. */
inline std::unique_ptr<settings::SettingsFile> openProgramSettings(const juce::File& file, const juce::File& documents)
{
    auto program = std::make_unique<settings::SettingsFile>(juce::PropertySet(), file);
    tarvelion_engine::ProductFeatures features;
    features.documentsFolder = documents;
    tarvelion_engine::TarvelionSettingsProvider engine(features);
    program->addProvider(engine);
    program->load(false, false);
    program->load(true, true);
    return program;
}
} // namespace ormolay::test

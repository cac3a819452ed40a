/*
 * Supplies the shared start-up and shutdown code in the base class with this edition's identity,
 * window description and documents folder.
 */
#include "app/TarvelionProgram.h"

#include "app/EditionFeatures.h"

namespace tarvelion_program
{
// The base class lower-cases this name for the data folder, settings file and single-instance key,
// so each edition keeps its own.
TarvelionProgram::TarvelionProgram()
    : TarvelionProgramer(
        program::EditionFeatures::get().isOn(program::EditionFeatures::sorrelcast) ? "Sorrelcast" : "Tarvelion",
        "Brennock", "com.brennock.tarvelion", {}, program::Version(2, 0, 4, "Release"),
        juce::URL("https://www.brennock.com"), juce::URL("https://www.brennock.com/midi-devices"), true)
{
    auto& description = getWindowDescription();
    description.minimumWidth = 800;
    description.minimumHeight = 500;
    description.maximumWidth = 800;
    description.maximumHeight = 500;
    description.resizable = true;
    description.nativeTitleBar = true;
    description.titleCentred = true;
    description.backgroundColour = juce::Colour(0xff24262b);
}

juce::File TarvelionProgram::getDocumentsFolder()
{
    // Changing this path leaves existing libraries behind: start-up moves one here only from the
    // music folder's "Tarvelion".
    return juce::File::getSpecialLocation(juce::File::userMusicDirectory).getChildFile(getCompanyName());
}
} // namespace tarvelion_program

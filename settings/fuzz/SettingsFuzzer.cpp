// libFuzzer target of the settings file the program reads at every start (settings-file): the
// input as "tarvelion.settings", opened by the program's settings file with the engine's settings
// and loaded in both phases, which also read the XML texts kept in it (the sound card's set-up,
// the key mappings, the controller lists). Any input must load or be set aside as unreadable with
// the settings at their defaults, without a crash, a sanitizer report, a leak or a stall.

#include "foundation/core/fuzz/DocumentFuzzing.h"
#include "settings/CmdLineOptions.h"
#include "settings/SettingsFile.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
using core::fuzzing::Target;

/** The process's message manager (this thread is the message thread) and a folder of its own;
    they stay to the end of the process. */
struct Folder
{
    Folder()
    {
        juce::initialiseJuce_GUI();
        folder.createDirectory();
        static std::string path;
        path = folder.getFullPathName().toStdString();
        std::atexit([] { juce::File(juce::String(path)).deleteRecursively(false); });
    }
    static Folder& get()
    {
        static auto* folder = new Folder();
        return *folder;
    }

    static juce::File scratch()
    {
        if (const char* path = std::getenv("TARVELION_FUZZ_SCRATCH"))
            return juce::File(juce::String(path));
        return juce::File::getSpecialLocation(juce::File::tempDirectory);
    }

    juce::File folder { scratch().getNonexistentChildFile("tarvelion-settings-fuzz-" + juce::String(::getpid()), "",
                                                          false) };
    juce::File file { folder.getChildFile("tarvelion.settings") };
};

/** Opens and loads the file as the program does at its start; the settings file is written when
    it ends (or at once, with save). */
void openSettings(const juce::File& file, bool save = false)
{
    tarvelion_engine::ProductFeatures features;
    features.documentsFolder = Folder::get().folder;
    tarvelion_engine::TarvelionSettingsProvider provider(features);
    settings::SettingsFile settingsFile(settings::CmdLineOptions(), file);
    settingsFile.addProvider(provider);
    settingsFile.load(false, false);
    settingsFile.load(true, true);
    if (save && settingsFile.trySave().failed())
        std::fprintf(stderr, "settings-file: the defaults were not written\n");
}

void readSettingsFile(const uint8_t* data, size_t size)
{
    auto& folder = Folder::get();
    folder.folder.deleteRecursively(false);
    folder.folder.createDirectory();
    folder.file.replaceWithData(data, size);
    openSettings(folder.file);
}

/** The file the program writes at its first start, and the damaged files the tests hold. */
void writeSettingsSeeds(const juce::File& seeds)
{
    auto& folder = Folder::get();
    folder.file.deleteFile();
    openSettings(folder.file, true);
    folder.file.copyFileTo(seeds.getChildFile("defaults"));
    core::fuzzing::writeSeed(seeds, "older-colour",
                             "<PROPERTIES><VALUE name=\"colour7\" val=\"336699\"/></PROPERTIES>");
    core::fuzzing::writeSeed(seeds, "deep",
                             "<PROPERTIES>" + juce::String::repeatedString("<VALUE>", 80) + "</PROPERTIES>");
    core::fuzzing::writeSeed(seeds, "instruction", "<?xml version=\"1.0\"?><PROPERTIES><?x y?>text</PROPERTIES>");
}

std::vector<Target> settingsTargets()
{
    return { { "settings-file", Target::Format::xml, readSettingsFile, writeSettingsSeeds, [] { Folder::get(); } } };
}
} // namespace

TARVELION_FUZZ_TARGETS(settingsTargets)

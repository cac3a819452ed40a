#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_program
{
/** Copies the product's plug-in bundles from the program's resources into the user's plug-in
    folder. On this system there is no AU: only the VST bundle is copied, and the AU always counts
    as not installed. What it replaces or removes (an earlier copy of the VST bundle, an old VST3
    bundle of the installed name) it deletes only when it lies directly inside the plug-in folder
    and is no symbolic link; an empty installed name touches nothing. */
class PluginInstallation
{
public:
    struct Result
    {
        bool auInstalled = false;
        bool vstInstalled = false;
    };

    /** What the user is shown of a result. */
    struct Report
    {
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon;
        juce::String title, message;
    };

    /** "~/.vst", the home folder being the user database's entry of the current user. */
    static juce::File getPluginFolder();

    /** Installs the bundle named bundleName (".vst" added) from the resources folder under
        installedName (".vst" added) in the plug-in folder, removing an old installedName.vst3
        there first. */
    static Result install(const juce::File& pluginFolder, const juce::String& installedName,
                          const juce::File& resourcesFolder, const juce::String& bundleName);

    static Report describe(const Result& result, const juce::String& programName, const juce::File& pluginFolder);

    /** Where "Locate VST plugin" looks for the installed bundle: the plug-in folder and the bundle
        of the installed name in it. An empty message: both exist. */
    static Report describeLocation(const juce::File& vstFolder, const juce::File& vstFile);

    /** True when the entry lies directly inside the folder (both taken with their links resolved),
        is no symbolic link itself and has a name of its own beside its extension. */
    static bool mayReplace(const juce::File& entry, const juce::File& folder);
};
} // namespace tarvelion_program

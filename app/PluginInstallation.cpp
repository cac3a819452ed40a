/*
 * Finds the user's plug-in folder, copies the VST bundle into it and words the outcome for a
 * message box. install() clears the way through clearTarget(), which asks mayReplace() before it
 * deletes anything. The functions share no state: a Result carries what install() achieved to
 * describe(), while describeLocation() looks at the disk itself. An empty File stands for "no
 * folder" throughout, so a failed getPluginFolder() makes install() return with nothing done.
 */
#include "app/PluginInstallation.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace tarvelion_program
{
namespace
{
/** The path with every link resolved; empty when it does not exist. */
juce::String resolvedPath(const juce::File& file)
{
    char resolved[PATH_MAX] = {};
    if (::realpath(file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8(resolved);
}

/** Removes what is at the target when it may be replaced; false when something stays there. */
bool clearTarget(const juce::File& target, const juce::File& folder)
{
    if (!PluginInstallation::mayReplace(target, folder))
        return false;
    // mayReplace() has refused symbolic links by now, so this is a real directory. The false keeps
    // the deletion from following links inside the bundle: they go, their targets stay.
    if (target.isDirectory())
        return target.deleteRecursively(false);
    if (target.existsAsFile())
        return target.deleteFile();
    // With nothing there, as on a first install, the target counts as clear.
    return true;
}
} // namespace

juce::File PluginInstallation::getPluginFolder()
{
    // The user's entry, not HOME: the environment may be anybody's.
    const auto* entry = ::getpwuid(::getuid());
    // A relative home folder is refused, since the plug-in folder would then depend on the working
    // directory.
    if (entry == nullptr || entry->pw_dir == nullptr || !juce::File::isAbsolutePath(entry->pw_dir))
        return {};
    return juce::File(juce::String::fromUTF8(entry->pw_dir)).getChildFile(".vst");
}

bool PluginInstallation::mayReplace(const juce::File& entry, const juce::File& folder)
{
    if (entry == juce::File() || folder == juce::File() || entry.getFileNameWithoutExtension().isEmpty()
        || entry.getFileName().startsWithChar('.') || entry.isSymbolicLink())
        return false;
    // Resolving both sides lets a plug-in folder that is itself a link pass. Only the entry's
    // parent is resolved, so the entry need not exist yet. An installed name such as "../Foo" puts
    // the parent one level up and is refused.
    const auto folderPath = resolvedPath(folder);
    // Without the test for emptiness, two paths that cannot be resolved would compare equal.
    return folderPath.isNotEmpty() && resolvedPath(entry.getParentDirectory()) == folderPath;
}

PluginInstallation::Result PluginInstallation::install(const juce::File& pluginFolder,
                                                       const juce::String& installedName,
                                                       const juce::File& resourcesFolder,
                                                       const juce::String& bundleName)
{
    Result result;
    // No name: the targets would be the folder's ".vst" and ".vst3", nobody's bundles.
    if (installedName.isEmpty() || bundleName.isEmpty() || pluginFolder == juce::File()
        || !pluginFolder.createDirectory())
        return result;

    const auto oldVst3 = pluginFolder.getChildFile(installedName + ".vst3");
    // The outcome is not looked at: an old VST3 bundle that stays does not stop the VST copy.
    if (oldVst3.exists())
        clearTarget(oldVst3, pluginFolder);

    const auto source = resourcesFolder.getChildFile(bundleName + ".vst");
    const auto target = pluginFolder.getChildFile(installedName + ".vst");
    // The source is checked first, so a missing source bundle leaves the earlier copy in place.
    if (source.isDirectory() && clearTarget(target, pluginFolder))
        result.vstInstalled = source.copyDirectoryTo(target);
    return result;
}

PluginInstallation::Report PluginInstallation::describe(const Result& result, const juce::String& programName,
                                                        const juce::File& pluginFolder)
{
    const auto folder = pluginFolder.getFullPathName();
    // install() leaves auInstalled false, so its results end in the VST-only text or in the last
    // one.
    if (result.auInstalled && result.vstInstalled)
        return { juce::MessageBoxIconType::InfoIcon, "Success",
                 "Installation succeeded!\n" + programName + " AU/VST plugins are located at '" + folder + "'" };
    if (result.vstInstalled)
        return { juce::MessageBoxIconType::WarningIcon,
                 {},
                 "Installation of AU plugin failed." + programName + " VST plugin is located at '" + folder + "'" };
    if (result.auInstalled)
        return { juce::MessageBoxIconType::WarningIcon,
                 {},
                 "Installation of VST plugin failed." + programName + " AU plugin is located at '" + folder + "'" };
    return { juce::MessageBoxIconType::WarningIcon, {}, "Installation of both AU and VST in '" + folder + "' failed." };
}

PluginInstallation::Report PluginInstallation::describeLocation(const juce::File& vstFolder, const juce::File& vstFile)
{
    if (!vstFolder.isDirectory())
        return { juce::MessageBoxIconType::WarningIcon, TRANS("Bad Installation"),
                 TRANS("Can not locate VST folder") + " (" + vstFolder.getFullPathName() + ")." };
    if (!vstFile.exists())
        return { juce::MessageBoxIconType::WarningIcon, TRANS("Bad Installation"),
                 TRANS("Can not locate VST file") + " (" + vstFile.getFullPathName() + ")" };
    return { juce::MessageBoxIconType::InfoIcon, {}, {} };
}
} // namespace tarvelion_program

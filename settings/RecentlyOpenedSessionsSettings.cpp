/*
 * Wraps a recent-files list whose whole content travels as one text with a path per line: saving
 * writes that text under a single key, and both loading and removing rebuild the list from such a
 * text.
 */
#include "settings/RecentlyOpenedSessionsSettings.h"

#include "settings/SettingsManager.h"

namespace settings
{
namespace
{
const char* const recentSessionsKey = "recentCollections";
}

RecentlyOpenedSessionsSettings::RecentlyOpenedSessionsSettings(SettingsManager* owner) : manager(owner)
{
    // Set before any load, because rebuilding the list also trims it to this limit: a stored text
    // of ten paths yields eight.
    recentFiles.setMaxNumberOfItems(maxSessions);
}

void RecentlyOpenedSessionsSettings::addSession(const juce::File& file)
{
    recentFiles.addFile(file);
    if (manager != nullptr)
        manager->settingsChanged();
}

void RecentlyOpenedSessionsSettings::removeSession(const juce::File& file)
{
    juce::StringArray kept;
    const auto path = file.getFullPathName();
    for (int i = 0; i < recentFiles.getNumFiles(); ++i)
    {
        const auto entry = recentFiles.getFile(i).getFullPathName();
        if (!entry.equalsIgnoreCase(path))
            kept.add(entry);
    }
    // The kept paths were gathered in index order, so the rebuilt list stays most recent first.
    recentFiles.restoreFromString(kept.joinIntoString("\n"));
}

juce::File RecentlyOpenedSessionsSettings::getSession(int index) const { return recentFiles.getFile(index); }

void RecentlyOpenedSessionsSettings::saveTo(juce::PropertySet& properties) const
{
    properties.setValue(recentSessionsKey, recentFiles.toString());
}

void RecentlyOpenedSessionsSettings::writeDefaultsTo(juce::PropertySet& properties) const
{
    properties.removeValue(recentSessionsKey);
}

void RecentlyOpenedSessionsSettings::loadFrom(juce::PropertySet& properties)
{
    recentFiles.restoreFromString(properties.getValue(recentSessionsKey));
}
} // namespace settings

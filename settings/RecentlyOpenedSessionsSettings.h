#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace settings
{
class SettingsManager;

/** The full paths of the recently opened sessions, most recent first, at most 8; kept by the
    settings manager beside its groups and stored under "recentCollections". Message thread. */
class RecentlyOpenedSessionsSettings
{
public:
    static constexpr int maxSessions = 8;

    explicit RecentlyOpenedSessionsSettings(SettingsManager* owner);
    virtual ~RecentlyOpenedSessionsSettings() = default;

    /** Puts the file first (an entry with exactly the same path moves), keeps 8, schedules a save. */
    void addSession(const juce::File& file);
    /** Drops every entry with the file's path in any letter case; schedules nothing. */
    void removeSession(const juce::File& file);
    /** The entry at the index, most recent first; the empty file outside the list. */
    juce::File getSession(int index) const;
    juce::File getMostRecentSession() const { return getSession(0); }
    juce::RecentlyOpenedFilesList& getList() noexcept { return recentFiles; }

    void saveTo(juce::PropertySet& properties) const;
    void writeDefaultsTo(juce::PropertySet& properties) const;
    void loadFrom(juce::PropertySet& properties);

private:
    juce::RecentlyOpenedFilesList recentFiles;
    SettingsManager* manager; // the owner

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecentlyOpenedSessionsSettings)
};
} // namespace settings

#pragma once

#include "foundation/core/Notifier.h"
#include "settings/PropertyValue.h"
#include "settings/Setting.h"
#include "settings/SettingsGroup.h"
#include "settings/lexarium/LocalisationListener.h"

#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace settings
{
class PropertyPage;
class RecentlyOpenedSessionsSettings;
class SearchablePropertyPage;
class SettingButton;
class SettingsManager;
class SettingsProvider;

/** Told of every change of a setting's value, on the message thread. */
class SettingsListener
{
public:
    virtual ~SettingsListener() = default;
    virtual void settingChanged(const SettingsManager* manager, int id) = 0;
};

/** Holds every setting of the program by id, and the settings groups. Settings are read by id,
    changed synchronously or through a queue that the message thread empties (oldest first, so
    the last queued value wins), and followed by SettingsListeners on the message thread.
    Threads: setValue from any thread; a synchronous set takes settingsLock, which also guards
    saveTo, loadFrom and writeDefaultsTo, so a set from another thread never overlaps them. The
    rest (providers, groups, key lookups) is for the message thread. */
class SettingsManager : public juce::AsyncUpdater,
                        public core::Notifier<SettingsManager, SettingsListener>,
                        public PropertyValueListener,
                        public lexarium::LocalisationListener
{
public:
    SettingsManager();
    ~SettingsManager() override;

    //==========================================================================
    /** Defines the provider's settings (an id already defined keeps its first definition), then
        gives the provider this manager. */
    void addProvider(SettingsProvider& provider);
    /** Inserts a copy of the record unless its id is defined. */
    void addSetting(const Setting& setting);
    /** Erases the records of the provider's ids. */
    void removeProvider(SettingsProvider& provider);

    bool hasSetting(int id) const;
    /** The record of a defined id; an undefined id gives an undefined record of id -1. */
    Setting& getSetting(int id);
    const PropertyValue& getDefaultValue(int id);
    /** The current value (the lookup is locked, reading the value is not); an undefined id gives a
        value of type none. */
    const PropertyValue& getValue(int id) const;
    /** The value of the first setting, in id order, whose key equals the key exactly. */
    const PropertyValue& getValue(const juce::String& key) const;
    /** The id of the first setting whose key equals the key exactly, or -1. */
    int getSettingId(const juce::String& key) const;

    /** Any thread. Asynchronously: queues a copy for the message thread. Synchronously: applies the
        queue, then assigns the value when it differs (listeners hear on the message thread). An
        undefined id is ignored. */
    void setValue(int id, const PropertyValue& value, bool async = false);
    void setValue(const juce::String& key, const PropertyValue& value, bool async = false);
    void resetToDefault(int id);
    void setEditable(int id, bool editable);
    bool isReadOnly(int id) const;
    /** Applies the queued changes in the order they were queued. */
    void applyQueuedChanges();

    //==========================================================================
    /** Calls settingChanged on every listener, synchronously on the calling thread. */
    void notifySettingChanged(int id);
    /** notifySettingChanged for every setting, in ascending id order. */
    virtual void notifyAllSettings();
    /** The listener's settingChanged for every setting, in ascending id order. */
    virtual void notifyAllSettingsTo(SettingsListener* listener);

    /** Hook after every settingChanged notification and after a group's state changed. */
    virtual void settingsChanged() {}

    //==========================================================================
    /** Takes ownership; a group named "Vinyl/CD" makes the "External Control" settings saved. */
    void addGroup(std::unique_ptr<SettingsGroup> group);
    bool hasGroup(const juce::String& name) const;
    bool isGroupVisible(const juce::String& name) const;
    std::unique_ptr<juce::Component> createGroupComponent(const juce::String& name);
    void loadGroup(const juce::String& name, juce::PropertySet& properties);
    /** Appends the group texts of the visible settings in id order, each once. */
    void getGroupNames(juce::StringArray& names) const;
    bool isExternalControlSaved() const noexcept { return externalControlSaved; }

    //==========================================================================
    /** Writes the recent sessions, the groups and the persistent settings into the set. */
    void saveTo(juce::PropertySet& properties);
    /** Reads the recent sessions and every persistent setting (each then notifies, changed or not). */
    void loadFrom(juce::PropertySet& properties);
    /** Writes every setting's default and the groups' defaults. */
    void writeDefaultsTo(juce::PropertySet& properties);

    //==========================================================================
    // Pages and widgets built from the settings, in ascending id order; the caller owns them.

    /** Adds a row for every visible setting of the group and section (exact comparisons) to the
        page, or to a new page when none is given, with translated texts, then centres the rows in
        a column 540 pixels wide. */
    PropertyPage* createPropertyPage(const juce::String& group, PropertyPage* page = nullptr,
                                     const juce::String& section = {});
    /** A row of 20 pixels for every hidden setting that is not secret, texts untranslated. */
    PropertyPage* createHiddenSettingsPage();
    /** A searchable row of 20 pixels for every visible setting that is not secret. */
    SearchablePropertyPage* createSearchablePropertyPage();
    /** The editor component of the setting for its current value; null for an undefined id. */
    juce::Component* createEditorComponent(int id);
    SettingButton* createSettingButton(int id, int value, const juce::String& text);

    //==========================================================================
    void createRecentSessions();
    RecentlyOpenedSessionsSettings* getRecentSessions() const noexcept { return recentSessions.get(); }

    /** The setting that mirrors the current interface language; 0 for none. */
    void setLanguageSettingId(int id) noexcept { languageSettingId = id; }
    void localisationChanged(const lexarium::Localisation* localisation) override;

    void handleAsyncUpdate() override;
    void propertyValueChangedAsync(const PropertyValue* value, int code) override;

    /** Re-entrant; held by synchronous sets, the queue's application and the storage operations. */
    const juce::CriticalSection& getSettingsLock() const noexcept { return settingsLock; }

private:
    Setting* findSetting(int id);
    const Setting* findSetting(int id) const;

    bool externalControlSaved = false;
    std::vector<std::unique_ptr<SettingsGroup>> groups;
    std::unique_ptr<RecentlyOpenedSessionsSettings> recentSessions;
    int languageSettingId = 0;
    std::map<int, Setting> records; // ordered by id; nodes keep their addresses
    juce::CriticalSection queueLock;
    std::vector<std::pair<int, PropertyValue>> changeQueue; // oldest first
    juce::CriticalSection settingsLock;
    Setting undefinedSetting { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsManager)
};
} // namespace settings

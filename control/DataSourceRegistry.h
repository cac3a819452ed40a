#pragma once

#include "control/DataSource.h"

#include <map>
#include <memory>

namespace settings
{
class SettingsManager;
}

namespace ormolay
{
/** Names data sources by URI. A URI nobody registered yet gives a placeholder whose listeners move
    to the real source when it registers. Keeps the saved states of the persistent sources in a
    string setting. Message thread only. */
class DataSourceRegistry : private juce::DeletedAtShutdown
{
public:
    DataSourceRegistry() = default;
    /** Deletes the placeholders, then the sources handed over; a later getInstance makes a new one. */
    virtual ~DataSourceRegistry();

    static DataSourceRegistry& getInstance();
    /** The registry, or null: never makes one. */
    static DataSourceRegistry* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();

    /** The registered source, else the URI's placeholder (made on first request). Never null. */
    DataSourceBase* getDataSource(const juce::String& uri);
    /** False, changing nothing, when the URI is taken. Restores a persistent source's saved state
        and hands the placeholder's listeners over. */
    bool registerDataSource(DataSourceBase* source, bool takeOwnership);
    /** Forgets the source without deleting or notifying anybody. */
    void unregisterDataSource(DataSourceBase* source);

    /** Reads the saved states from the setting and restores the persistent sources registered so far. */
    void setSettingsStore(settings::SettingsManager* manager, int settingId);
    /** Stores the state of every persistent source and writes all saved states to the setting. */
    void saveStates();

    int getNumDataSources() const { return static_cast<int>(registered.size() + placeholders.size()); }
    /** Registered sources in URI order, then the placeholders; null past the end. */
    DataSourceBase* getDataSourceAt(int index) const;
    juce::String getUriAt(int index) const;
    DataSourceBase* getRegisteredDataSourceAt(int index) const;

private:
    void restore(DataSourceBase& source);

    std::map<juce::String, DataSourceBase*> registered;
    std::map<juce::String, std::unique_ptr<DataSource>> placeholders;
    juce::PropertySet savedStates;
    settings::SettingsManager* settings = nullptr;
    int settingId = -1;
    juce::StringArray owned;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DataSourceRegistry)
};

/** Registers "data://system/fonts": the system's typeface names, the first one selected. */
class DataSourceRegistrar
{
public:
    DataSourceRegistrar();
    ~DataSourceRegistrar();

    DataSource& getFonts() noexcept { return *fonts; }

private:
    std::unique_ptr<DataSource> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DataSourceRegistrar)
};
} // namespace ormolay

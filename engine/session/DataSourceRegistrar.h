#pragma once

#include "control/DataSource.h"
#include "samples/sqlite/SqliteDatabase.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

namespace samples
{
class Database;
}

namespace tarvelion_engine
{
/** The session's lists for skins and the remote app: the effect names for the focused effect
    ("data://focusedFxNames", with TarvelionAudioFx) and, for each focused pad's grid ("loop" the
    main grid, "drum" the drumming grid), the library's instruments, types, keys and (video
    edition) video categories. In the video edition it also keeps one live-input track in the
    library for each entry of "data://video/devices".

    A process-wide object the session makes while its library is usable and deletes when it ends
    (getDataSourceRegistrar). Construction, destruction and the refreshes run on the message thread;
    a change of a listened table may be reported on any thread (the library's update hook runs on
    the thread of the statement) and is refreshed from the message thread, a run of changes once. */
class DataSourceRegistrar final : public sqlite_wrapper::Database::TableListener,
                                  public ormolay::DataSourceListener,
                                  private juce::AsyncUpdater
{
public:
    static constexpr const char* fxNamesUri = "data://focusedFxNames";
    static constexpr const char* videoDevicesUri = "data://video/devices";

    DataSourceRegistrar();
    ~DataSourceRegistrar() override;

    /** Refills the effect names from slot 1's list, item 0 selected (nothing without the effects). */
    void refreshFocusedFxNames();
    /** Each refills the loop and the drum list of its table, in the table's row order, unselected. */
    void refreshInstruments();
    void refreshTypes();
    void refreshKeys();
    void refreshVideoCategories();
    /** The library's live-input tracks follow the device list: a track without a device goes, a
        device without a track gets one; reset first removes every such track. */
    void syncVideoDeviceTracks(bool reset);

    /** Any thread: posts the table's refresh to the message thread. */
    void tableChanged(int operation, const juce::String& databaseName, const juce::String& tableName,
                      std::int64_t rowId) override;

    void dataSourceChanged(ormolay::DataSourceBase* source) override;
    void dataSourceReplaced(ormolay::DataSourceBase* oldSource, ormolay::DataSourceBase* newSource) override;
    void dataSourceIsBeingDeleted(ormolay::DataSourceBase* source) override;

    /** 0 "loop", 1 "drum"; null for lists this edition has not. */
    ormolay::DataSource* getInstruments(int grid) const { return instruments[(size_t) (grid & 1)].get(); }
    ormolay::DataSource* getTypes(int grid) const { return types[(size_t) (grid & 1)].get(); }
    ormolay::DataSource* getKeys(int grid) const { return keys[(size_t) (grid & 1)].get(); }
    ormolay::DataSource* getVideoCategories(int grid) const { return videoCategories[(size_t) (grid & 1)].get(); }
    ormolay::DataSource* getFxNames() const { return fxNames.get(); }

private:
    using Pair = std::array<std::unique_ptr<ormolay::DataSource>, 2>;

    void handleAsyncUpdate() override;
    /** Makes and registers the loop and the drum list of the kind. */
    void createPair(Pair& pair, const juce::String& kind);
    void unregisterPair(Pair& pair);
    void refreshPair(Pair& pair, const juce::String& table, bool skipNegativeIds);

    samples::Database* database = nullptr;
    std::unique_ptr<ormolay::DataSource> fxNames;
    Pair instruments, types, keys, videoCategories;
    ormolay::DataSourceBase* videoDevices = nullptr; // not owned
    std::atomic<bool> instrumentsStale { false }, videoCategoriesStale { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DataSourceRegistrar)
};

/** The registrar, made on first use. */
DataSourceRegistrar* getDataSourceRegistrar();
/** The registrar, or null: never makes one. */
DataSourceRegistrar* getDataSourceRegistrarWithoutCreating();
void deleteDataSourceRegistrar();
} // namespace tarvelion_engine

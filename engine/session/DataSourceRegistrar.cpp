/*
 * Fills the data sources that list the FX names and the library's instruments, types, keys and
 * video categories, and mirrors the video devices as tracks in the library's database. The
 * constructor registers each list before filling it, then listens to the instrument table and,
 * with the sorrelcast feature, to the video category table and the device source. A table notice
 * only sets a flag and triggers an asynchronous update, which rebuilds the list on the message
 * thread. A notice from the device source synchronises the device tracks at once. Types and keys
 * have no table listener and change only when their refresh is called.
 */
#include "engine/session/DataSourceRegistrar.h"

#include "control/DataSourceRegistry.h"
#include "engine/session/Fx.h"
#include "engine/session/Session.h"
#include "foundation/core/LazySingleton.h"
#include "qorv/control/MiniFx.h"
#include "samples/Collection.h"
#include "samples/SampleTrack.h"
#include "settings/TarvelionSettingsProvider.h"

#include <utility>
#include <vector>

namespace tarvelion_engine
{
namespace
{
core::LazySingleton<DataSourceRegistrar> dataSourceRegistrarHolder;

const juce::String registrarInstrumentTable { "sampleInstrument" };
const juce::String registrarTypeTable { "sampleType" };
const juce::String registrarKeyTable { "sampleKey" };
const juce::String registrarVideoCategoryTable { "sampleVideoCategory" };
const juce::String registrarTrackTable { "sampleTracks" };

// Builds a set of column names and values, used both as the filter of a selection and as the row
// of an insert. A name given twice keeps its later value.
juce::NamedValueSet registrarValues(std::initializer_list<juce::NamedValueSet::NamedValue> values)
{
    juce::NamedValueSet set;
    for (const auto& value : values)
        set.set(value.name, value.value);
    return set;
}

juce::PropertySet registrarItem(const juce::String& name)
{
    juce::PropertySet item;
    item.setValue("default", name);
    return item;
}

// Null once the registry is gone, so the destructor can skip unregistering and does not create a
// new registry.
ormolay::DataSourceRegistry* registrarRegistry() { return ormolay::DataSourceRegistry::getInstanceWithoutCreating(); }
} // namespace

DataSourceRegistrar::DataSourceRegistrar()
{
    // Kept for the object's whole life; the destructor compares it with the library's database of
    // that moment before it touches the old one.
    database = samples::Collection::getInstance().getDatabase();
    const auto& features = TarvelionSettingsProvider::getProductFeatures();
    auto& registry = ormolay::DataSourceRegistry::getInstance();
    if (features.tarvelionAudioFx)
    {
        fxNames = std::make_unique<ormolay::DataSource>(fxNamesUri, 0, 0);
        registry.registerDataSource(fxNames.get(), false);
        refreshFocusedFxNames();
    }
    // The pair has to exist before its refresh, which passes over null sources and would leave the
    // lists empty.
    createPair(instruments, "Instruments");
    refreshInstruments();
    createPair(types, "Types");
    refreshTypes();
    createPair(keys, "Keys");
    refreshKeys();
    if (features.sorrelcast)
    {
        createPair(videoCategories, "VideoCategories");
        refreshVideoCategories();
        videoDevices = registry.getDataSource(videoDevicesUri);
        videoDevices->addListener(this, false);
        // Needs videoDevices set, since without it the device count is 0 and no track is written.
        // With true, the device tracks already in the table are removed and written anew; the
        // later calls pass false and keep those whose name still matches.
        syncVideoDeviceTracks(true);
        if (database != nullptr)
            database->addTableListener(registrarVideoCategoryTable, this);
    }
    if (database != nullptr)
        database->addTableListener(registrarInstrumentTable, this);
}

DataSourceRegistrar::~DataSourceRegistrar()
{
    // The library's database may have been replaced meanwhile: only the one listened to is told.
    auto* current = samples::Collection::getInstance().getDatabase();
    if (database != nullptr && database == current)
        database->removeTableListener(registrarInstrumentTable, this);
    // An update still queued would rebuild lists that are about to be deleted.
    cancelPendingUpdate();
    if (fxNames != nullptr)
    {
        // The registry was given a plain pointer, so the source is unregistered before it is
        // deleted.
        if (auto* registry = registrarRegistry())
            registry->unregisterDataSource(fxNames.get());
        fxNames.reset();
    }
    unregisterPair(instruments);
    unregisterPair(types);
    unregisterPair(keys);
    // Set only where the constructor took the sorrelcast branch, so it tells whether there are
    // video listeners to remove.
    if (videoCategories[0] != nullptr)
    {
        if (database != nullptr && database == current)
            database->removeTableListener(registrarVideoCategoryTable, this);
        if (videoDevices != nullptr)
            videoDevices->removeListener(this);
        videoDevices = nullptr;
        unregisterPair(videoCategories);
    }
}

void DataSourceRegistrar::createPair(Pair& pair, const juce::String& kind)
{
    auto& registry = ormolay::DataSourceRegistry::getInstance();
    int grid = 0;
    for (const char* suffix : { "loop", "drum" })
    {
        auto& source = pair[(size_t) grid++];
        source = std::make_unique<ormolay::DataSource>("data://focusedSample" + kind + suffix, 0, 0);
        registry.registerDataSource(source.get(), false);
    }
}

void DataSourceRegistrar::unregisterPair(Pair& pair)
{
    for (auto& source : pair)
    {
        if (source == nullptr)
            continue;
        if (auto* registry = registrarRegistry())
            registry->unregisterDataSource(source.get());
        // Leaves the entry null, so refreshPair and a second unregisterPair pass over it.
        source.reset();
    }
}

// ---------------------------------------------------------------------------------------------------------------------
// Refreshes (message thread)

void DataSourceRegistrar::refreshPair(Pair& pair, const juce::String& table, bool skipNegativeIds)
{
    // Read once for both grids, so they show the same rows. Without a database the rows stay empty
    // and the lists are cleared.
    samples::Database::Rows rows;
    if (database != nullptr)
        rows = database->selectRows(table);
    for (auto& source : pair)
    {
        if (source == nullptr)
            continue;
        source->clearItems(false);
        for (const auto& row : rows)
        {
            // With the flag set, a row with id -1 is left out while one with id 0 is kept.
            if (skipNegativeIds && row->getRowId() < 0)
                continue;
            source->addItem(registrarItem(row->getValues()["name"].toString()), false);
        }
        // Posted after the last item, when the list is whole again.
        source->postDataSourceChanged();
    }
}

void DataSourceRegistrar::refreshInstruments() { refreshPair(instruments, registrarInstrumentTable, false); }

void DataSourceRegistrar::refreshTypes() { refreshPair(types, registrarTypeTable, false); }

void DataSourceRegistrar::refreshKeys() { refreshPair(keys, registrarKeyTable, false); }

void DataSourceRegistrar::refreshVideoCategories()
{
    // The category "Video Input" (id -1) is the live inputs' own, never a choice.
    refreshPair(videoCategories, registrarVideoCategoryTable, true);
}

void DataSourceRegistrar::refreshFocusedFxNames()
{
    if (fxNames == nullptr)
        return;
    fxNames->clearItems(false);
    // Each entry holds the name to show and whether it can be chosen. Without a session, an FX at
    // 1 or its mini FX the vector stays empty, and so does the list.
    std::vector<std::pair<juce::String, bool>> names;
    auto* session = Session::getInstance();
    auto* slot = session != nullptr ? session->getFx(1) : nullptr;
    if (slot != nullptr && slot->getMiniFx() != nullptr)
        slot->getMiniFx()->getFxNames(names);
    for (const auto& name : names)
        fxNames->addItem(registrarItem(name.first), false);
    // The list was cleared and filled in the order of names, so i is the index of the same item.
    for (size_t i = 0; i < names.size(); ++i)
        fxNames->setItemEnabled((int) i, names[i].second);
    fxNames->setSelected(0, true, true);
    fxNames->setPersistent(true);
    fxNames->postDataSourceChanged();
}

// The flag is set before the update is triggered, so the handler finds it. Triggers that arrive
// before the handler runs merge into one: ten quick inserts of instruments may cost a single
// rebuild. Other tables are ignored.
void DataSourceRegistrar::tableChanged(int, const juce::String&, const juce::String& tableName, std::int64_t)
{
    // Often a library worker's thread: the lists are only rebuilt on the message thread.
    if (tableName == registrarInstrumentTable)
        instrumentsStale.store(true);
    else if (tableName == registrarVideoCategoryTable)
        videoCategoriesStale.store(true);
    else
        return;
    triggerAsyncUpdate();
}

void DataSourceRegistrar::handleAsyncUpdate()
{
    // The flag is cleared before the table is read. A change arriving during the rebuild sets it
    // again and triggers another update; cleared afterwards, that change would be lost.
    if (instrumentsStale.exchange(false))
        refreshInstruments();
    if (videoCategoriesStale.exchange(false))
        refreshVideoCategories();
}

// ---------------------------------------------------------------------------------------------------------------------
// Video devices

void DataSourceRegistrar::syncVideoDeviceTracks(bool reset)
{
    if (database == nullptr)
        return;
    // The category id -1 marks the tracks that stand for devices, so the user's other tracks are
    // not selected here and cannot be removed below.
    const auto deviceTracks = registrarValues({ { "videoCategoryId", -1 } });
    auto tracks = database->selectRows(registrarTrackTable, deviceTracks);
    // No source counts as no devices, so the device tracks are then all up for removal.
    const int count = videoDevices != nullptr ? videoDevices->getNumItems() : 0;
    if (reset)
    {
        for (const auto& row : tracks)
            samples::SampleTrack(row).removeFromDatabase();
        // Read again, so the next loop does not handle the rows just removed.
        tracks = database->selectRows(registrarTrackTable, deviceTracks);
    }
    for (const auto& row : tracks)
    {
        const auto name = row->getValues()["name"].toString();
        bool found = false;
        for (int i = 0; i < count && !found; ++i)
            found = videoDevices->getItemText(i) == name;
        if (!found)
            samples::SampleTrack(row).removeFromDatabase();
    }
    for (int i = 0; i < count; ++i)
    {
        const auto name = videoDevices->getItemText(i);
        // A result of -1 means there is no such row. Two devices of the same name share one track,
        // because the second finds the row the first one made.
        if (database->selectId(registrarTrackTable, registrarValues({ { "videoCategoryId", -1 }, { "name", name } }))
            != -1)
            continue;
        // A failed insert leaves the device without a track until the next synchronisation.
        database->insertOrFail(registrarTrackTable, registrarValues({ { "name", name },
                                                                      { "filePath", "device://" + juce::String(i + 1) },
                                                                      { "videoCategoryId", -1 },
                                                                      { "mediaTypeId", 3 },
                                                                      { "typeId", 2 },
                                                                      { "isUser", "1" },
                                                                      { "sampleSourceId", 3 },
                                                                      { "duration", 2.0 },
                                                                      { "bpm", 120.0 },
                                                                      { "beats", 4 },
                                                                      { "isSilent", true },
                                                                      { "videoWidth", -1 },
                                                                      { "videoHeight", -1 } }));
    }
}

// Runs without a reset, so tracks of devices that are still listed keep their rows.
void DataSourceRegistrar::dataSourceChanged(ormolay::DataSourceBase* source)
{
    if (source != nullptr && source == videoDevices)
        syncVideoDeviceTracks(false);
}

void DataSourceRegistrar::dataSourceReplaced(ormolay::DataSourceBase* oldSource, ormolay::DataSourceBase* newSource)
{
    if (oldSource == nullptr || oldSource != videoDevices)
        return;
    // Moved to the new source first, because the synchronisation reads its devices through this
    // pointer. A null replacement removes the device tracks.
    videoDevices = newSource;
    syncVideoDeviceTracks(false);
}

void DataSourceRegistrar::dataSourceIsBeingDeleted(ormolay::DataSourceBase* source)
{
    if (source == nullptr || source != videoDevices)
        return;
    // Cleared first, so the synchronisation does not read a source that is being deleted; it sees
    // no devices and removes their tracks.
    videoDevices = nullptr;
    syncVideoDeviceTracks(false);
}

DataSourceRegistrar* getDataSourceRegistrar() { return dataSourceRegistrarHolder.get(); }
DataSourceRegistrar* getDataSourceRegistrarWithoutCreating() { return dataSourceRegistrarHolder.getWithoutCreating(); }
void deleteDataSourceRegistrar() { dataSourceRegistrarHolder.destroy(); }
} // namespace tarvelion_engine

// The session's library state: switching packs, loading their columns and cells into the grid,
// following changes of the pack's records, new packs, the start-up reload of the last pack, files
// dropped on the grid and finished recordings. The records are made, used and deleted on the
// message thread; requests from other threads are carried there first.

#include "control/ControlCenter.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "engine/audio/VirtualAudioIO.h"
#include "engine/session/GridLayout.h"
#include "engine/session/Session.h"
#include "foundation/core/DocumentReader.h"
#include "media/recorder/CutOffRecording.h"
#include "media/recorder/Recorder.h"
#include "samples/Collection.h"
#include "samples/SamplePack.h"
#include "samples/SamplePad.h"
#include "samples/SampleTrack.h"
#include "samples/SessionRecording.h"
#include "samples/TrackFiles.h"
#include "samples/import/ImportJobs.h"
#include "samples/import/LibraryControllable.h"
#include "samples/packs/TrackDocuments.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <set>

namespace tarvelion_engine
{
namespace
{
// The kind travels with one text in a PackRequest: a decimal row id, a product id or the new
// pack's JSON, in this order. handlePackRequest decodes the same numbers.
enum SessionPackRequestKind
{
    sessionPackLoadById = 0,
    sessionPackLoadByProductId = 1,
    sessionPackCreate = 2,
};

/** At most this many entries of a recordings folder are looked at when the session starts. */
constexpr int maxLeftRecordingEntries = 10000;

/** The library's database while it is usable, else null. */
samples::Database* sessionPacksDatabase(bool locked)
{
    return locked ? nullptr : samples::Collection::getInstance().getDatabase();
}

juce::NamedValueSet sessionPacksValues(std::initializer_list<juce::NamedValueSet::NamedValue> values)
{
    juce::NamedValueSet set;
    for (const auto& value : values)
        set.set(value.name, value.value);
    return set;
}

/** Every file named by the list: a folder stands for every file below it. */
juce::Array<juce::File> sessionPacksFilesOf(const juce::StringArray& paths)
{
    juce::Array<juce::File> files;
    for (const auto& path : paths)
    {
        // juce::File is made for absolute paths, so a relative one is dropped here and not
        // resolved against whatever the current folder is.
        if (!juce::File::isAbsolutePath(path))
            continue;
        const juce::File file(path);
        if (file.isDirectory())
            files.addArray(file.findChildFiles(juce::File::findFiles, true, "*"));
        else
            files.add(file);
    }
    return files;
}
} // namespace

// True means the request was posted to the message thread and the caller must return at once;
// false means the caller is already there and does the work itself. loadSamplePack(42) from
// another thread posts kind 0 with the text "42".
bool Session::postedPackRequest(int kind, const juce::String& text)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return false;
    postMessage(new PackRequest(kind, text));
    return true;
}

// Runs on the message thread, so the methods called here find postedPackRequest false and do the
// work instead of posting again. An unknown kind is ignored.
void Session::handlePackRequest(int kind, const juce::String& text)
{
    if (kind == sessionPackLoadById)
        loadSamplePack(text.getLargeIntValue());
    else if (kind == sessionPackLoadByProductId)
        loadSamplePackByProductId(text);
    else if (kind == sessionPackCreate)
        createSamplePack(text);
}

bool Session::isShiftHeld() const { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown(); }

void Session::readLibraryState()
{
    auto* database = sessionPacksDatabase(databaseLocked);
    if (database == nullptr)
        return;
    if (auto row = database->selectRowById(samples::DBInfo::tableName, 1))
        dbInfo = std::make_unique<samples::DBInfo>(row);
    // An id of -1 means that no pack has been stored yet. Holding Shift at start-up skips the
    // reload of the last pack.
    if (dbInfo != nullptr && dbInfo->getLastLoadedPackId() != -1 && !isShiftHeld())
    {
        // The load itself comes later, in handleAsyncUpdate; ordering the stretchers now lets
        // their preparation begin before the pads are loaded.
        triggerAsyncUpdate();
        orderPackStretchers(dbInfo->getLastLoadedPackId());
    }
    fileLeftRecordings();
}

// Walks the pack's rows ahead of its load and orders a stretcher for each pad marked to stretch.
// It reads rows only and makes no records, so the later load is not affected. Without an open
// device the rate and block size are unknown and nothing is ordered.
void Session::orderPackStretchers(juce::int64 packId)
{
    auto* database = sessionPacksDatabase(databaseLocked);
    auto* io = TarvelionAudioIO::getInstanceWithoutCreating();
    auto* device = io != nullptr ? io->getCurrentDevice() : nullptr;
    if (database == nullptr || device == nullptr || device->getCurrentSampleRate() <= 0.0)
        return;
    const double rate = device->getCurrentSampleRate();
    const int blockSize = VirtualAudioIO::preparedBlockSizeFor(rate, device->getCurrentBufferSizeSamples());
    // The pack's default session, as its load takes it: the one marked so, else the first.
    samples::Database::DatabaseItem::Ptr session;
    for (const auto& row : database->getSessionsOfPack(packId))
    {
        // The first row is kept as the fallback and replaced only by one marked as default: of
        // rows A, B and C with C marked, C is taken; with none marked, A.
        if (session == nullptr)
            session = row;
        if (static_cast<int>(row->getValues()["isDefault"]) == 1)
        {
            session = row;
            break;
        }
    }
    if (session == nullptr)
        return;
    // setSamplePack shows no grid of a session with more than two, so no stretcher is needed for
    // one either.
    const auto grids = database->getGridsOfSession(session->getRowId());
    if (grids.size() > 2)
        return;
    for (const auto& grid : grids)
    {
        const int type = grid->getValues()["gridType"];
        // Type 0 is the main grid. Type 1 is the drumming grid, passed over when this session has
        // none.
        if (type != 0 && (type != 1 || drummingGrid == nullptr))
            continue;
        // getPad numbers the drum columns after the main ones: with 8 pad columns, drum column 1
        // is column 9.
        const int offset = type == 0 ? 0 : grid_layout::padColumns();
        for (const auto& cell : database->getPadsOfGrid(grid->getRowId()))
        {
            const auto& values = cell->getValues();
            if (static_cast<int>(values["timeStretch"]) != 1)
                continue;
            if (auto* pad = getPad(static_cast<int>(values["columnNo"]) + offset, values["rowNo"]))
                if (auto* processor = pad->getAudioProcessor())
                    processor->orderStretcherAheadFor(rate, blockSize);
        }
    }
}

void Session::handleAsyncUpdate()
{
    // The conditions of readLibraryState are asked again because this runs later: Shift may have
    // been pressed in between, which still cancels the reload.
    if (dbInfo != nullptr && dbInfo->getLastLoadedPackId() != -1 && !isShiftHeld())
        loadSamplePack(dbInfo->getLastLoadedPackId());
}

void Session::setRecordLength(int beats)
{
    recordLength.store(beats);
    if (settingsManager != nullptr)
        settingsManager->setValue(settingIds::recLengthInBeats, settings::PropertyValue(beats), false);
}

// --- Loading ------------------------------------------------------------------------------------

void Session::loadSamplePack(juce::int64 packId)
{
    if (postedPackRequest(sessionPackLoadById, juce::String(packId)))
        return;
    auto* database = sessionPacksDatabase(databaseLocked);
    if (database == nullptr)
        return;
    auto row = database->selectRowById(samples::SamplePack::tableName, packId);
    // An id without a row leaves the loaded pack as it is.
    if (row == nullptr)
        return;
    setSamplePack(row, false);
    // Posted here as well because setSamplePack returns early, without posting, when the pack is
    // already loaded. It is the id of the pack now loaded, not of the one asked for.
    postControlState(samplePackIdId, control::ControlValue::integer((juce::int32) getPackId()));
}

void Session::loadSamplePackByProductId(const juce::String& productId)
{
    if (postedPackRequest(sessionPackLoadByProductId, productId))
        return;
    auto* database = sessionPacksDatabase(databaseLocked);
    if (database == nullptr)
        return;
    const auto rows =
        database->selectRows(samples::SamplePack::tableName, sessionPacksValues({ { "productId", productId } }));
    if (!rows.isEmpty())
        setSamplePack(rows.getFirst(), false);
    // Sent even when no row matched, so the output tells which pack is loaded and not which was
    // asked for.
    if (pack != nullptr)
        setStringOutput(samplePackInappId, pack->getProductId());
}

// Takes a record out of use without deleting it at once. A record can be in the middle of calling
// elementChanged on this session when that leads to its own replacement; deleting it there would
// free the object whose method is still running.
void Session::retire(std::unique_ptr<samples::CollectionGenericElement> record)
{
    if (record == nullptr)
        return;
    record->removeListener(this);
    // One message serves the whole batch: it is posted for the first record, and later ones join
    // the list until it has been handled.
    if (retiredRecords.empty())
        postSessionMessage(retiredRecordsMessage, 0);
    retiredRecords.push_back(std::move(record));
}

// Moving the pointers out leaves the members null, so code that runs afterwards sees that there is
// no grid. The same holds for the session and pack in releasePackRecords, which goes from the
// innermost records outwards.
void Session::releaseGridRecords()
{
    retire(std::move(mainGrid));
    retire(std::move(drumGrid));
}

void Session::releasePackRecords()
{
    releaseGridRecords();
    retire(std::move(sampleSession));
    retire(std::move(pack));
}

// Makes the row's pack the loaded one: old records go, new ones are made, values are published,
// and then size, pads and columns follow in that order. The pack may end up without a session or
// grids, which gives an empty grid. A null row or one from another table changes nothing.
void Session::setSamplePack(const samples::Database::DatabaseItem::Ptr& row, bool force)
{
    if (row == nullptr || row->getTableName() != samples::SamplePack::tableName)
        return;
    if (pack != nullptr && pack->getId() == row->getRowId())
    {
        // The same pack with its default session already loaded needs no work unless the caller
        // forces it, as a reset does when the rows changed under the same ids.
        if (sampleSession != nullptr && sampleSession->getId() == pack->getDefaultSessionId() && !force)
            return;
    }
    else
        stopAllPads(clocks::BeatClock::noDivision);

    releasePackRecords();
    pack = std::make_unique<samples::SamplePack>(row);
    pack->addListener(this);
    loadDefaultSession();

    if (sampleSession != nullptr)
    {
        const auto grids = row->getDatabase().getGridsOfSession(sampleSession->getId());
        // More than a main and a drumming grid: the session is not one the grid can show.
        if (grids.size() <= 2)
            for (const auto& gridRow : grids)
            {
                auto grid = std::make_unique<samples::SampleGrid>(gridRow);
                if (grid->getGridType() == 0)
                    mainGrid = std::move(grid);
                else if (grid->getGridType() == 1)
                    drumGrid = std::move(grid);
            }
    }
    publishPackValues();

    // The focus goes back to the first pad, counted from 1, because the old place may lie outside
    // the new pack's grid.
    for (auto& focused : focusedPads)
        focused->setFocus(1, 1);
    if (focusedFx != nullptr)
        focusedFx->setFocusedSlot(0);

    // The size must be known before loadPads runs, since cells outside it are skipped there.
    updateGridSize();
    // With Ableton Link on, the tempo is shared with the other Link participants, so loading a
    // pack must not change it.
    if (!audioProcessor->isAbletonLinkEnabled() && transport != nullptr)
        transport->setBpm(pack->getBpm());
    publishPackStrings();
    postControlState(samplePackIdId, control::ControlValue::integer((juce::int32) getPackId()));
    postControlState(quantizeValueId, control::ControlValue::real(getPackQuantize()));
    postControlState(drumQuantizeValueId, control::ControlValue::real(getPackDrumQuantize()));

    // loadPads(true) goes through resetAll, which also releases the column records that
    // updateGridSize has just bound. loadColumns therefore has to come after it; in the other
    // order the channels and effect slots would lose their columns.
    loadPads(true);
    loadColumns();
    refreshDrumLayout();

    // The record follows its row: the pack a start loads again is already the one stored, and a
    // write would wait for the disk here.
    if (dbInfo != nullptr && dbInfo->getLastLoadedPackId() != pack->getId())
    {
        dbInfo->setLastLoadedPackId(pack->getId(), false);
        dbInfo->saveNow();
    }
    setPackGridSize(getColumnCount(), getRowCount());
    // The grid animation belongs to the first pack this session loads; later loads skip it.
    if (!packLoadedBefore)
    {
        packLoadedBefore = true;
        startGridAnimation();
    }
    auto& autopilot = audioProcessor->getAutopilot();
    // A running autopilot starts over, since the grid it was playing has been replaced.
    if (autopilot.isRunning())
        autopilot.restart();
}

// Leaves sampleSession null when there is no pack, no default session (-1) or no row for it.
// updateGridSize then makes the grid 0 by 0.
void Session::loadDefaultSession()
{
    retire(std::move(sampleSession));
    if (pack == nullptr)
        return;
    const auto sessionId = pack->getDefaultSessionId();
    if (sessionId == -1)
        return;
    if (auto row = pack->getItem()->getDatabase().selectRowById(samples::SampleSession::tableName, sessionId))
    {
        sampleSession = std::make_unique<samples::SampleSession>(row);
        sampleSession->addListener(this);
    }
}

// Copies the records' values into atomics, so they can be read without touching the records, which
// belong to the message thread. It must run after every change of the records. Without a pack the
// ids become -1, the tempo 0, the quantise 4 beats and the drum quantise 0.125.
void Session::publishPackValues()
{
    packIdValue.store(pack != nullptr ? pack->getId() : -1);
    sampleSessionIdValue.store(sampleSession != nullptr ? sampleSession->getId() : -1);
    gridIdValue.store(mainGrid != nullptr ? mainGrid->getId() : -1);
    drumGridIdValue.store(drumGrid != nullptr ? drumGrid->getId() : -1);
    packBpm.store(pack != nullptr ? pack->getBpm() : 0.0);
    packKeyId.store(pack != nullptr ? pack->getKeyId() : 0);
    packQuantize.store(pack != nullptr ? pack->getQuantize() : 4.0);
    // The index form is derived from the beats just stored, so the two cannot disagree after a
    // load.
    quantize.store(clocks::BeatClock::divisionIndexFromBeats(packQuantize.load()));
    packDrumQuantize.store(pack != nullptr ? pack->getDrumQuantize() : 0.125);
    // A string cannot be swapped atomically, so the name has its own lock, taken last to cover
    // nothing but the name.
    const juce::ScopedLock hold(packNameLock);
    packName = pack != nullptr ? pack->getName() : juce::String();
}

void Session::publishPackStrings()
{
    // Without a pack the outputs keep their texts; elementDeleted writes the empty-state texts
    // itself.
    if (pack == nullptr)
        return;
    setStringOutput(samplePackNameId, pack->getName());
    setStringOutput(samplePackArtworkThumbPathId, pack->getArtworkFile(true).getFullPathName());
    setStringOutput(samplePackArtworkPathId, pack->getArtworkFile(false).getFullPathName());
}

juce::String Session::getPackName() const
{
    // The copy is made while the lock is held, so the caller's string stays valid when another
    // pack is published.
    const juce::ScopedLock hold(packNameLock);
    return packName;
}

void Session::updateGridSize()
{
    int columns = 0, padRows = 0;
    if (pack != nullptr && sampleSession != nullptr)
    {
        const int n = grid_layout::padColumns();
        // Both counts are held to the number of pad columns. With 8 of them, a session stored as
        // 10 columns by 4 rows shows as 8 by 4. Negative counts become 0, and so do both without a
        // pack or session.
        padRows = juce::jlimit(0, n, (int) sampleSession->getRowCount());
        columns = juce::jlimit(0, n, (int) sampleSession->getColumnCount());
    }
    setPackGridSize(columns, padRows);
    loadColumns();
    postControlState(columnCountId, control::ControlValue::integer(columns));
    postControlState(rowCountId, control::ControlValue::integer(padRows));
    postControlState(gridSizeId, control::ControlValue::integer(getGridSizeOutput()));
    setGridSize(columns, padRows);
}

void Session::loadColumns()
{
    if (pack == nullptr || sampleSession == nullptr)
        return;
    auto& database = pack->getItem()->getDatabase();
    const auto columns = database.getColumnsOfSession(sampleSession->getId());
    // The first effect slot takes its settings from the pack's own row, not from a column's.
    if (!fxSlots.empty())
        fxSlots.front()->loadFromRecord(pack->getItem());
    const int n = grid_layout::padColumns();
    for (const auto& columnRow : columns)
    {
        const int c = columnRow->getValues()["columnNo"];
        // A session may store more columns than the grid can show; those beyond it have no channel
        // to bind.
        if (c < 0 || c >= n)
            continue;
        if (auto* channel = getMixerChannel(c))
            channel->bindColumnRecord(columnRow);
        // The front slot is the pack's, so column 0 uses slot 1, column 1 slot 2 and so on.
        if (auto* slot = getFx(c + 1))
            slot->loadFromRecord(columnRow);
    }
}

// Attaches the cells of both grids to their pads. With resetFirst all pads are emptied before
// that, so a pad without a cell in the new pack does not keep the old pack's sample.
void Session::loadPads(bool resetFirst)
{
    if (resetFirst)
        resetAll(true, true);
    const int columns = getColumnCount(), padRows = getRowCount();
    auto load = [&](const samples::SampleGrid* grid, int columnOffset) {
        if (grid == nullptr || grid->getItem() == nullptr)
            return;
        for (const auto& cell : grid->getItem()->getDatabase().getPadsOfGrid(grid->getId()))
        {
            const int column = cell->getValues()["columnNo"];
            const int row = cell->getValues()["rowNo"];
            // Checked before the offset is added, so drum cells are held to the same column and
            // row counts as main cells. Rows may exist for cells outside the shown size and are
            // passed over.
            if (column < 0 || column >= columns || row < 0 || row >= padRows)
                continue;
            if (auto* pad = getPad(column + columnOffset, row))
                pad->attachRecord(cell, true);
        }
    };
    load(mainGrid.get(), 0);
    if (drummingGrid != nullptr)
        load(drumGrid.get(), grid_layout::padColumns());
}

void Session::refreshDrumLayout()
{
    if (drummingGrid != nullptr)
        drummingGrid->resetUnusedPadChannels();
}

// --- Following the records ----------------------------------------------------------------------

void Session::elementChanged(samples::CollectionGenericElement* element)
{
    if (element == nullptr)
        return;
    // Records are told apart by address, so a call from a record already retired matches neither
    // the pack nor the session and does nothing.
    if (pack != nullptr && element == pack.get())
    {
        publishPackValues();
        publishPackStrings();
        setQuantizeValue(pack->getQuantize());
        setDrumQuantizeValue(pack->getDrumQuantize());
        if (!audioProcessor->isAbletonLinkEnabled() && transport != nullptr)
            transport->setBpm(pack->getBpm());
        const auto row = pack->getItem();
        // The pack now names another default session, or none is loaded. No force is needed,
        // because the early return in setSamplePack holds only when the loaded session is the
        // default one.
        if (sampleSession == nullptr || sampleSession->getId() != pack->getDefaultSessionId())
        {
            setSamplePack(row, false);
            return;
        }
        // Any other change of the pack, such as its name or tempo, is complete with the values
        // published above; only a requested reset goes on to reload the grids.
        if (!packResetPending)
            return;
        // Cleared before reloading, so one request leads to one round of reloads even if the
        // records report further changes.
        packResetPending = false;
        // The reset rewrote the grids: reload once for each grid row the edition shows.
        const bool drumming = drummingGrid != nullptr;
        const auto grids = row->getDatabase().getGridsOfSession(sampleSession->getId());
        // One grid row is expected, or two with a drumming grid; with another number nothing is
        // reloaded.
        if (grids.size() != (drumming ? 2 : 1))
            return;
        for (const auto& gridRow : grids)
        {
            const int type = gridRow->getValues()["gridType"];
            // The reload is forced because the pack and session ids have not changed and
            // setSamplePack would otherwise return early.
            if (type == 0 || (type == 1 && drumming))
                setSamplePack(row, true);
        }
        return;
    }
    if (sampleSession != nullptr && element == sampleSession.get())
    {
        // This session is the one to show if it is the default or the pack has no default.
        // Otherwise it has lost its place to another one, and setSamplePack switches to that.
        if (pack != nullptr && (sampleSession->isDefault() || !pack->hasDefaultSession()))
        {
            const int n = grid_layout::padColumns();
            // Compared under the same upper limit as in updateGridSize. Without it a session
            // stored with 10 rows on a grid limited to 8 would look resized at each change, and
            // every such change would unload and reload all pads.
            if (juce::jmin(n, (int) sampleSession->getRowCount()) == getRowCount()
                && juce::jmin(n, (int) sampleSession->getColumnCount()) == getColumnCount())
                return;
            updateGridSize();
            loadPads(true);
            refreshDrumLayout();
        }
        else if (pack != nullptr)
            setSamplePack(pack->getItem(), false);
    }
}

void Session::elementDeleted(samples::CollectionGenericElement* element)
{
    if (element == nullptr)
        return;
    if (pack != nullptr && element == pack.get())
    {
        // The pads let go of their media and the channels of their columns while the pack's
        // records still exist; the records are retired after that.
        resetAll(true, true);
        releasePackRecords();
        // With the records gone this writes the values for no pack, ids of -1 among them.
        publishPackValues();
        setStringOutput(samplePackNameId, "BROWSE PACKS");
        // publishPackStrings does nothing without a pack, so the old artwork paths and product id
        // have to be cleared here.
        for (const auto id : { samplePackArtworkPathId, samplePackArtworkThumbPathId, samplePackInappId })
            setStringOutput(id, {});
        postControlState(quantizeValueId, control::ControlValue::real(0.0));
        postControlState(drumQuantizeValueId, control::ControlValue::real(0.0));
        // Without a pack or session the size comes out as 0 by 0, which also reaches the controls.
        updateGridSize();
        refreshDrumLayout();
    }
    else if (sampleSession != nullptr && element == sampleSession.get())
    {
        // Only the session is gone: the pack stays loaded and its name and artwork outputs stand,
        // while the grid becomes empty.
        releaseGridRecords();
        retire(std::move(sampleSession));
        publishPackValues();
        resetAll(true, true);
        updateGridSize();
        refreshDrumLayout();
    }
}

// --- New packs ----------------------------------------------------------------------------------

juce::int64 Session::createSamplePack(const juce::String& json)
{
    // From another thread the answer is -1 although the pack may still be made later, so such a
    // caller cannot learn the new id from this call.
    if (postedPackRequest(sessionPackCreate, json))
        return -1;
    auto* database = sessionPacksDatabase(databaseLocked);
    const auto document = core::readJson(json);
    // Only an object names a pack: other text would make one named by chance.
    if (database == nullptr || !document.isObject() || document.isArray())
        return -1;
    // A count missing from the JSON reads as 0, and then no column rows are made. Larger counts
    // are stored as given; updateGridSize limits them when the pack is shown.
    const int columns = document["columnCount"];
    const int padRows = document["rowCount"];
    const auto name = database->getUniqueName(samples::SamplePack::tableName, document["name"].toString());
    // The names are looked up (and made) before the pack's own rows: the caches keep their ids.
    auto& collection = samples::Collection::getInstance();
    const auto authorId = collection.getAuthorId(juce::SystemStats::getFullUserName());
    const auto effectId = collection.getEffectId("Infinite Delay");
    const auto productId = makeProductId(name, getUserPackProductIdPrefix());

    // One transaction: a pack is made whole or not at all.
    database->beginTransaction(true);
    // Carries the outcome through all the inserts: once one fails, the loops below stop, and the
    // rollback removes whatever was written before.
    bool made = true;
    const auto packId = database->insertOrFail(samples::SamplePack::tableName,
                                               sessionPacksValues({ { "name", name },
                                                                    { "authorId", (juce::int64) authorId },
                                                                    { "version", 1 },
                                                                    { "isUser", 1 },
                                                                    { "productId", productId } }));
    made = made && packId != -1;
    const auto sessionId = database->insertOrFail(samples::SampleSession::tableName,
                                                  sessionPacksValues({ { "samplePackId", (juce::int64) packId },
                                                                       { "isDefault", 1 },
                                                                       { "rowCount", padRows },
                                                                       { "columnCount", columns } }));
    made = made && sessionId != -1;
    // Each column gets its own row with the effect looked up above; loadColumns later binds it by
    // columnNo.
    for (int c = 0; made && c < columns; ++c)
        made = database->insertOrFail(samples::SamplePackColumn::tableName,
                                      sessionPacksValues({ { "sampleSessionId", (juce::int64) sessionId },
                                                           { "columnNo", c },
                                                           { "effectId", (juce::int64) effectId } }))
               != -1;
    const bool drumming = TarvelionSettingsProvider::getProductFeatures().drumming;
    // Grid type 0 is made for every pack and type 1 only where the product has drumming: the same
    // two types that setSamplePack sorts into the main and drum grids.
    for (int type = 0; made && type < (drumming ? 2 : 1); ++type)
        made = database->insertOrFail(
                   samples::SampleGrid::tableName,
                   sessionPacksValues({ { "sampleSessionId", (juce::int64) sessionId }, { "gridType", type } }))
               != -1;
    if (!made)
    {
        database->rollbackTransaction();
        return -1;
    }
    if (!database->commitTransaction())
        return -1;
    // Loaded only after the commit, so the grid never shows a pack whose rows could still be taken
    // back. This is the message thread, so the load is done before the id is returned.
    loadSamplePack(packId);
    return packId;
}

void Session::showPackDetails()
{
    // The library's window may only be opened on the message thread; from elsewhere the request is
    // posted and handled there.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        postSessionMessage(showPackDetailsMessage, 0);
        return;
    }
    if (pack != nullptr && pack->getId() != -1 && library != nullptr)
        library->showPackDetails(juce::String(pack->getId()));
}

// --- Files dropped on the grid ------------------------------------------------------------------

void Session::importFilesToGrid(const juce::StringArray& paths, int grid, int column, int row, ImportContext& context)
{
    // The keys are read once for the whole drop: with any modifier held the files fill along the
    // row, otherwise down the column. Letting go of the key during a long import does not change
    // the direction.
    const auto modifiers = juce::ModifierKeys::getCurrentModifiersRealtime();
    const bool alongRow =
        modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown();
    // Collects only the files that gave no track, so files that were already in the library do not
    // appear in the user's report.
    ImportContext report;
    for (const auto& file : sessionPacksFilesOf(paths))
    {
        // A file already in the library gives its track; the library's "already there" is no fault here.
        const auto failedBefore = context.failedFiles;
        const auto trackId = importMediaTrack(context, file);
        context.failedFiles = failedBefore;
        if (trackId == -1)
        {
            // The reason is still in the context although its failure count was put back above; a
            // file without one gets the general text.
            const auto reason = context.failureReasons[file.getFullPathName()];
            report.addFailedFile(file.getFullPathName(), reason.isNotEmpty() ? reason : "Could not be put on a pad");
            continue;
        }
        const int columns = getColumnCount(), padRows = getRowCount();
        auto* pad = getGridPad(grid, column, row);
        // A file that falls outside the grid stays in the library but goes on no pad. The position
        // does not move on either, so the remaining files are still imported and likewise put
        // nowhere.
        if (column < 0 || column >= columns || row < 0 || row >= padRows || pad == nullptr)
            continue;
        // A pad names its media by table and row id joined with the database's separator.
        pad->setMediaId(samples::SampleTrack::tableName + samples::Database::getDatabaseSeparator()
                        + juce::String(trackId));
        if (alongRow)
        {
            // With 4 columns, the file after the one at column 3 goes to column 0 of the next row.
            // Down a column it works the same way with rows and columns swapped. Running past the
            // last cell is caught by the check above on the next file.
            if (++column >= columns)
            {
                column = 0;
                ++row;
            }
        }
        else if (++row >= padRows)
        {
            row = 0;
            ++column;
        }
    }
    showImportReport(report);
}

// --- Recordings ---------------------------------------------------------------------------------

juce::String Session::makeRecordingPrefix(const juce::String& name)
{
    // The name is one file-name component ("/" and ".." cannot leave the recordings folder) and
    // its "%" is doubled, so that the recorder's template takes it as text.
    return "%Y %m %D - " + juce::File::createLegalFileName(name).replace("%", "%%") + " - ";
}

// False only when the product has no recording; a take that is already running or armed counts as
// success and is not started again.
bool Session::startRecording()
{
    if (!TarvelionSettingsProvider::getProductFeatures().recording)
        return false;
    auto* recorder = qorv::Recorder::getInstance();
    // Set before the check for a running take, so the name pattern follows the loaded pack even
    // then.
    recorder->setFilenamePattern(makeRecordingPrefix(getPackName()));
    if (recorder->isRecording() || recorder->isWaitingForSignal())
        return true;
    juce::BigInteger channels;
    // Channels 0 and 1: the range starts at 0 and is 2 long.
    channels.setRange(0, 2, true);
    recorder->setInputChannels(channels);
    const double processorRate = audioProcessor->getSampleRate();
    const int processorBlock = audioProcessor->getBlockSize();
    // Before the processor is prepared its rate and block size are 0. The recorder is still
    // prepared with usable numbers, but it is armed below only when both real values are known.
    const double rate = processorRate > 0.0 ? processorRate : 44100.0;
    const int block = processorBlock >= 1 ? processorBlock : 512;
    recorder->setSampleRate(rate);
    recorder->getRecorderCallback().prepare(block, rate);
    if (processorRate > 0.0 && processorBlock > 0)
    {
        // Pausing and waiting for a signal are set before start, so the recorder is armed and does
        // not write silence from the first block.
        recorder->setPaused(true);
        recorder->setStartOnSignal(true);
        recorder->start();
    }
    tarvelion_program::getProgramServices().trackEvent("SESSION", "Record", "Record Start", 0, true);
    return true;
}

std::optional<juce::String> Session::getPackNameOfRecording(const juce::String& fileName)
{
    // "<year> <month> <day> - <pack> - <source>[ (<n>)].<extension>": a long name may have lost
    // its end but for the extension, the source first and then the end of the pack's name.
    if (!rec::getRecordingExtensions().contains(fileName.fromLastOccurrenceOf(".", true, false)))
        return std::nullopt;
    const auto body = fileName.upToLastOccurrenceOf(".", false, false);
    const auto digits = [&](int start, int count) {
        return body.length() >= start + count && body.substring(start, start + count).containsOnly("0123456789");
    };
    // The month may have any length, so the day is found by the first space from position 5 on.
    // With a three-letter month that space is at 8 and dayStart is 9. No space gives -1 + 1 = 0
    // and an empty month gives 6, both refused below.
    const int dayStart = body.indexOfChar(5, ' ') + 1;
    if (!digits(0, 4) || body[4] != ' ' || dayStart <= 6 || !digits(dayStart, 2)
        || body.substring(dayStart + 2, dayStart + 5) != " - ")
        return std::nullopt;
    // The last " - " separates the source, so a pack name may hold one itself: "Funk - Loops -
    // Main" gives "Funk - Loops". If the source was cut off, a rest of "Funk" is taken whole.
    const auto rest = body.substring(dayStart + 5);
    return rest.contains(" - ") ? rest.upToLastOccurrenceOf(" - ", false, false) : rest;
}

// Finds takes in the recording folders that no row and no open recorder accounts for, then removes
// the empty ones and files the rest. It runs once the library has been read, and must not touch a
// file that is being written now.
void Session::fileLeftRecordings()
{
    auto* database = sessionPacksDatabase(databaseLocked);
    if (database == nullptr || !database->isReady())
        return;
    // The rows' files by their resolved paths: rows may reach a folder through a link (the folder
    // of earlier builds), and a take this process records is its own.
    std::set<juce::String> known;
    for (const auto& path : database->selectColumnValues(samples::SessionRecording::tableName, "filePath", false))
        known.insert(samples::trackfiles::canonicalPath(juce::File(path)));
    // Asked without creating the recorder thread, since without one no file can be open in this
    // process.
    if (auto* recorder = rec::RecorderThread::getInstanceWithoutCreating();
        recorder != nullptr && recorder->hasOpenFiles())
        for (const auto& path : recorder->getFileNames())
            if (juce::File::isAbsolutePath(path))
                known.insert(samples::trackfiles::canonicalPath(juce::File(path)));

    std::set<juce::String> folders;
    std::vector<juce::File> left;
    for (const auto& folder : { samples::trackfiles::getRecorderFolder(), samples::trackfiles::getRecordingsFolder() })
    {
        // Both names may lead to the same folder, which is then read once; otherwise its takes
        // would be collected and filed twice.
        if (!folders.insert(samples::trackfiles::canonicalPath(folder)).second || !folder.isDirectory())
            continue;
        int entries = 0;
        for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
        {
            // Counts every file, not just recordings, so that a folder full of other files cannot
            // hold up the start.
            if (++entries > maxLeftRecordingEntries)
                break;
            const auto file = entry.getFile();
            // An empty pack name still counts as a recording; only a name of another form gives no
            // value. Links are left alone, as their target is a file of its own.
            if (getPackNameOfRecording(file.getFileName()) && !file.isSymbolicLink()
                && known.count(samples::trackfiles::canonicalPath(file)) == 0)
                left.push_back(file);
        }
    }
    // A directory is listed in no fixed order. Sorting makes the rows, and the unique names given
    // to them, come out the same way each time.
    std::sort(left.begin(), left.end());

    for (const auto& file : left)
    {
        // A take armed and never started: its file was opened, nothing was written.
        if (file.getSize() == 0)
        {
            file.deleteFile();
            continue;
        }
        // A take cut off (the program was killed): filed as its end would have. A WAV or AIFF take
        // whose header tells its whole length was finished, and so filed, by the program that
        // made it: the other edition's, whose takes go to the same folder.
        const auto extension = file.getFileExtension().toLowerCase();
        const bool headerTellsLength = extension == ".wav" || extension == ".aiff" || extension == ".aif";
        // Formats without a length in the header are filed whatever this call returns, as their
        // header cannot show whether the take was finished.
        if (!rec::completeCutOffRecording(file) && headerTellsLength)
            continue;
        fileCutShortRecording(*database, file);
    }
}

// Files a single take on request. The checks stand here because the other overload expects a ready
// database and a file with content.
bool Session::fileCutShortRecording(const juce::File& file)
{
    auto* database = sessionPacksDatabase(databaseLocked);
    if (database == nullptr || !database->isReady() || !file.existsAsFile() || file.getSize() == 0)
        return false;
    return fileCutShortRecording(*database, file);
}

bool Session::fileCutShortRecording(samples::Database& database, const juce::File& file)
{
    // fileLeftRecordings has already done this for its files, but a take that comes through the
    // other overload has not been completed yet, and its length is read next.
    rec::completeCutOffRecording(file);
    const double durationMs = rec::readRecordingMilliseconds(file);
    // A negative length means the file could not be read as audio; it gets no row and stays where
    // it is.
    if (durationMs < 0.0)
        return false;
    // The pack is found again by the name in the file name. That name was made legal for a file
    // and may have been shortened, so it can match no pack; the take is then filed with a tempo of
    // 0 and without artwork.
    const auto packName = getPackNameOfRecording(file.getFileName()).value_or(juce::String());
    std::unique_ptr<samples::SamplePack> recorded;
    juce::NamedValueSet byName;
    byName.set("name", packName);
    if (const auto packId = database.selectId(samples::SamplePack::tableName, byName); packId != -1)
        if (auto row = database.selectRowById(samples::SamplePack::tableName, packId))
            recorded = std::make_unique<samples::SamplePack>(row);
    // The date is the file's last change, in whole seconds, and not the time of filing: the take
    // may have ended long before this start.
    const auto id = database.insertOrFail(
        samples::SessionRecording::tableName,
        sessionPacksValues({ { "name", database.getUniqueName(samples::SessionRecording::tableName, packName) },
                             { "bpm", recorded != nullptr ? recorded->getBpm() : 0.0 },
                             { "duration", durationMs },
                             { "size", (juce::int64) file.getSize() },
                             { "filePath", file.getFullPathName() },
                             { "dateAdded", (juce::int64)(file.getLastModificationTime().toMilliseconds() / 1000) } }));
    // The artwork needs the new row, so it is added afterwards; the take counts as filed with or
    // without it.
    if (id != -1 && recorded != nullptr)
        if (auto row = database.selectRowById(samples::SessionRecording::tableName, id))
            samples::SessionRecording(row).setArtworkFromImage(recorded->getArtworkFile(true));
    return id != -1;
}

// Files a finished take, which may consist of several files. Each existing file gets its own row
// with the same length and the loaded pack's name and tempo; one that fails does not hold back the
// others.
void Session::addSessionRecording(const juce::String& paths, double durationMs)
{
    auto* database = sessionPacksDatabase(databaseLocked);
    if (database == nullptr)
        return;
    juce::StringArray files;
    // Paths are separated by semicolons, except where one stands inside quotes.
    files.addTokens(paths, ";", "\"");
    files.trim();
    files.removeEmptyStrings();
    bool filed = false;
    for (const auto& path : files)
    {
        // A relative path becomes an empty file, which does not exist and is passed over by the
        // next check.
        const juce::File file(juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File());
        if (!file.existsAsFile())
            continue;
        // Asked anew for each file, so that it takes into account the row just added for the file
        // before.
        const auto name = database->getUniqueName(samples::SessionRecording::tableName, getPackName());
        const auto id = database->insertOrFail(samples::SessionRecording::tableName,
                                               sessionPacksValues({ { "name", name },
                                                                    { "bpm", getPackBpm() },
                                                                    { "duration", durationMs },
                                                                    { "size", (juce::int64) file.getSize() },
                                                                    { "filePath", file.getFullPathName() } }));
        if (id == -1)
            continue;
        filed = true;
        if (pack != nullptr)
            if (auto row = database->selectRowById(samples::SessionRecording::tableName, id))
                samples::SessionRecording(row).setArtworkFromImage(pack->getArtworkFile(true));
    }
    // One event for the whole take, however many files it has, and none if nothing was filed. The
    // length is cut to whole seconds: 90500 ms is reported as 90.
    if (filed)
        tarvelion_program::getProgramServices().trackEvent("SESSION", "Record", "Record Stop",
                                                           (int) (durationMs / 1000.0), true);
}
} // namespace tarvelion_engine

// The library schema: gathering every table's statements, creating a new library and upgrading
// an old one, with the conversion of old packs (one per grid size) into packs with sessions.
#include "samples/CollectionGenericElement.h"
#include "samples/Database.h"
#include "samples/LookupTables.h"
#include "samples/NameTables.h"
#include "samples/SamplePack.h"
#include "samples/SamplePad.h"
#include "samples/SampleSession.h"
#include "samples/SampleTrack.h"
#include "samples/SessionRecording.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <functional>

namespace samples
{
namespace
{
// One table's share of the schema, held as functions so that nothing is asked of the table class
// until a collector calls the entry. The collect methods below each walk a list of these and call
// just one of the functions, so building the list neither reads the file nor produces any SQL.
struct SchemaTable
{
    // Compared letter for letter with the names listed in schemaUpgradeTables; an entry whose name
    // is not found there contributes no upgrade statements.
    juce::String name;
    std::function<juce::String()> create;
    std::function<std::vector<Database::BoundStatement>()> seeds;
    // Called with the stored version. These statements run before the old packs are converted,
    // those of after once that is done.
    std::function<juce::StringArray(int)> before;
    std::function<juce::StringArray(int)> after;
};

// Two overloads let schemaTableOf accept whichever type a table's getDefaultRows returns: plain
// SQL texts are wrapped here with no values to bind, ready-made bound statements pass through the
// other one. Empty texts are kept at this point and dropped in collectSeedStatements.
std::vector<Database::BoundStatement> schemaBound(const juce::StringArray& texts)
{
    std::vector<Database::BoundStatement> statements;
    for (const auto& text : texts)
        statements.push_back({ text, {} });
    return statements;
}

std::vector<Database::BoundStatement> schemaBound(std::vector<Database::BoundStatement> statements)
{
    return statements;
}

/** The default argument is instantiated only where it is used: the pad table passes its own. */
template <typename Table>
SchemaTable schemaTableOf(std::function<juce::String()> create = [] { return Table::getCreateTableStatement(); })
{
    return { Table::tableName, std::move(create), [] { return schemaBound(Table::getDefaultRows()); },
             [](int v) { return Table::getUpgradeStatementsBefore(v); },
             [](int v) { return Table::getUpgradeStatementsAfter(v); } };
}

// Asked anew on every call. It decides whether the video category table is part of the schema at
// all, for creating, seeding and upgrading alike.
bool schemaVideoEdition() { return tarvelion_engine::TarvelionSettingsProvider::getProductFeatures().sorrelcast; }

/** Every table in creation order. The track table's second step reads the stored columns. */
std::vector<SchemaTable> schemaTables(Database* database)
{
    const auto pads = schemaTableOf<SamplePad>([] { return SamplePad::getCreateTableStatement(true); });
    auto tracks = schemaTableOf<SampleTrack>();
    // The column names are read when this function is called, not when the list is built. In
    // upgrade that is after the first-step statements and the pack conversion have run, so the
    // names describe the table as those left it. Creating and seeding pass a null database and
    // never call this function; the empty array covers that case.
    tracks.after = [database](int v) {
        return SampleTrack::getUpgradeStatementsAfter(
            v, database != nullptr ? database->getColumnNames(SampleTrack::tableName) : juce::StringArray());
    };
    std::vector<SchemaTable> tables = {
        schemaTableOf<Author>(),
        schemaTableOf<DBInfo>(),
        schemaTableOf<Effect>(),
        schemaTableOf<SampleGenre>(),
        schemaTableOf<SampleInstrument>(),
        schemaTableOf<SampleKey>(),
        schemaTableOf<SamplePackColumn>(),
        pads,
        schemaTableOf<SamplePack>(),
        schemaTableOf<SamplePlayMode>(),
        schemaTableOf<SampleSource>(),
        schemaTableOf<SampleStyle>(),
        tracks,
        schemaTableOf<SampleTracksUserTag>(),
        schemaTableOf<SampleType>(),
        schemaTableOf<SampleUserTag>(),
        schemaTableOf<SessionRecording>(),
    };
    if (schemaVideoEdition())
        tables.push_back(schemaTableOf<SampleVideoCategory>());
    tables.push_back(schemaTableOf<SampleGrid>());
    tables.push_back(schemaTableOf<SampleSession>());
    return tables;
}

/** The upgrade order: the video categories right after the styles, the types before the tracks. */
std::vector<SchemaTable> schemaUpgradeTables(Database* database)
{
    std::vector<SchemaTable> ordered;
    auto tables = schemaTables(database);
    const auto take = [&](const juce::String& name) {
        // A name without a table adds nothing, which is how "sampleVideoCategory" drops out when
        // the edition lacks it: 20 names are listed, and 19 entries result. A new table therefore
        // has to be entered both in schemaTables and in the name list, or it would be created in
        // new libraries but never upgraded in old ones.
        for (auto& table : tables)
            if (table.name == name)
                ordered.push_back(table);
    };
    for (const char* name : { "authors",
                              "DBInfo",
                              "effects",
                              "sampleGenre",
                              "sampleInstrument",
                              "sampleKey",
                              "samplePackColumns",
                              "samplePads",
                              "samplePacks",
                              "samplePlayMode",
                              "sampleSource",
                              "sampleStyle",
                              "sampleVideoCategory",
                              "sampleType",
                              "sampleTracks",
                              "sampleTracksUserTags",
                              "sampleUserTags",
                              "sessionRecordings",
                              "sampleGrids",
                              "sampleSessions" })
        take(name);
    return ordered;
}

// Builds the column/value sets for the statement methods. A name given twice keeps the later
// value, since NamedValueSet::set overwrites.
juce::NamedValueSet schemaValues(std::initializer_list<juce::NamedValueSet::NamedValue> values)
{
    juce::NamedValueSet set;
    for (const auto& value : values)
        set.set(value.name, value.value);
    return set;
}
} // namespace

juce::StringArray Database::collectCreateStatements() const
{
    juce::StringArray statements;
    for (const auto& table : schemaTables(nullptr))
        statements.add(table.create());
    return statements;
}

std::vector<Database::BoundStatement> Database::collectSeedStatements() const
{
    std::vector<BoundStatement> statements;
    // The temporary vector from seeds() lives until the inner loop ends, so its statements can be
    // moved out instead of copied.
    for (const auto& table : schemaTables(nullptr))
        for (auto& statement : table.seeds())
            if (statement.sql.trim().isNotEmpty())
                statements.push_back(std::move(statement));
    return statements;
}

juce::StringArray Database::collectUpgradeStatements(int storedVersion)
{
    juce::StringArray statements;
    for (const auto& table : schemaUpgradeTables(this))
        statements.addArray(table.before(storedVersion));
    return statements;
}

juce::StringArray Database::collectPostUpgradeStatements(int storedVersion)
{
    juce::StringArray statements;
    for (const auto& table : schemaUpgradeTables(this))
        statements.addArray(table.after(storedVersion));
    return statements;
}

bool Database::executeAll(const juce::StringArray& statements)
{
    // Empty texts are skipped and count as success, so an empty list returns true. Statements that
    // ran before a failing one are not undone here; the callers in this file wrap the run in a
    // transaction and roll it back.
    for (const auto& statement : statements)
        if (statement.isNotEmpty() && !connection->execute(statement))
            return false;
    return true;
}

bool Database::createTables()
{
    beginTransaction(true);
    // All tables exist before the first seed row goes in, so a seed may refer to a table that
    // comes later in the order. SQLite's CREATE statements are transactional, so the rollback
    // removes the tables as well as the rows.
    if (!executeAll(collectCreateStatements()) || !executeAll(collectSeedStatements()))
    {
        rollbackTransaction();
        return false;
    }
    return commitTransaction();
}

juce::File Database::makeSafetyCopy()
{
    // %j is the three-digit day of the year, not of the month: the first day of February gives
    // "02032" after the year. If the name is already taken, JUCE adds a bracketed number before
    // ".bak", starting with "(2)".
    const auto stamp = juce::Time::getCurrentTime().formatted("%Y%m%j%H%M%S");
    const auto copy = file.getParentDirectory().getNonexistentChildFile(
        file.getFileNameWithoutExtension() + "." + stamp + file.getFileExtension(), ".bak", true);
    // What the write-ahead log holds goes into the file first, so that the copy alone is whole.
    connection->execute("PRAGMA wal_checkpoint(TRUNCATE)");
    // An empty File tells the caller that no complete copy was made. When only the log's copy
    // fails, the main copy stays on disk although the result is empty.
    if (!file.copyFileTo(copy))
        return {};
    // A log the checkpoint could not empty goes along, under the copy's name.
    const juce::File log(file.getFullPathName() + "-wal");
    if (log.getSize() > 0 && !log.copyFileTo(juce::File(copy.getFullPathName() + "-wal")))
        return {};
    return copy;
}

// The order matters. The safety copy comes before the transaction, because a checkpoint cannot run
// inside one. The first-step statements come before the pack conversion, which inserts into the
// session and grid tables. The second step runs on the converted data, and the merged packs go
// last. Version 9 takes the copy, conversion and removal; version 10 skips all three.
bool Database::upgrade(int storedVersion)
{
    if (storedVersion <= 9)
        makeSafetyCopy(); // a failed copy does not stop the upgrade

    // Table rebuilds as SQLite prescribes them: keys off outside the transaction, checked before
    // the commit; the whole upgrade commits or nothing of it stays.
    connection->execute("PRAGMA foreign_keys = OFF");
    beginTransaction(true);
    bool done = executeAll(collectUpgradeStatements(storedVersion));
    if (done && storedVersion <= 9)
        migratePacksToSessions();
    // The short circuit also keeps the second step's statements from being collected after a
    // failure, and with them the reading of the track table's columns.
    done = done && executeAll(collectPostUpgradeStatements(storedVersion));
    if (done && storedVersion <= 9)
        removeMergedPacks();
    if (done)
    {
        sqlite_wrapper::Statement check(*connection, "PRAGMA foreign_key_check");
        done = connection->prepare(check) && check.step() && !check.hasRow();
    }
    if (done)
        done = commitTransaction();
    else
        rollbackTransaction();
    connection->execute("PRAGMA foreign_keys = ON");
    if (!done)
        return false;
    tarvelion_program::getProgramServices().saveSettings();
    return true;
}

// Turns the pack rows that share a productId into sessions of one master pack. With rows 12 and 15
// for one product and 12 as master, two sessions are inserted, both with samplePackId 12; the
// columns and pads of each old pack are then pointed at its new session and grid, and 15 is noted
// for removeMergedPacks. Must run inside upgrade's transaction, since it writes row by row and
// reports no failure.
void Database::migratePacksToSessions()
{
    const bool drumming = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures().drumming;
    for (const auto& productId : selectColumnValues(SamplePack::tableName, "productId", true))
    {
        const auto packRows = selectRows(SamplePack::tableName, schemaValues({ { "productId", productId } }));
        // Set by the product's first row and then kept, so that the sessions of the later rows
        // attach to the same pack.
        std::int64_t masterId = -1;
        for (int index = 0; index < packRows.size(); ++index)
        {
            SamplePack pack(packRows[index]);
            bool merged = index > 0;
            if (index == 0)
            {
                const auto baseName = pack.getNameWithoutGridSize();
                masterId = selectId(SamplePack::tableName, schemaValues({ { "name", baseName } }));
                if (masterId != -1 && masterId != pack.getId())
                    merged = true;
                else
                {
                    masterId = pack.getId();
                    pack.setName(baseName, false);
                    pack.saveNow();
                }
            }

            juce::Array<int> colours;
            for (auto* pad : selectRows(
                     SamplePad::tableName,
                     schemaValues({ { "samplePackId", static_cast<juce::int64>(pack.getId()) }, { "rowNo", 0 } }),
                     "rowNo"))
                colours.add(SamplePad(pad).getColorId());

            // The session hangs on the master but takes its size and effect settings from the pack
            // being converted, so each former grid size keeps its own. The casts to juce::int64
            // are needed where std::int64_t is a long, which juce::var cannot convert
            // unambiguously.
            const auto sessionId = insertOrFail(
                SampleSession::tableName, schemaValues({ { "samplePackId", static_cast<juce::int64>(masterId) },
                                                         { "columnCount", pack.getColumnCount() },
                                                         { "rowCount", pack.getRowCount() },
                                                         { "effectId", static_cast<juce::int64>(pack.getEffectId()) },
                                                         { "effectXParam", pack.getEffectXParam() },
                                                         { "effectYParam", pack.getEffectYParam() },
                                                         { "effectLockParam", pack.getEffectLockParam() ? 1 : 0 } }));
            // Skipping here, or at a failed grid insert below, also skips the entry in
            // migratedPackIds, so that removeMergedPacks leaves this pack alone.
            if (sessionId == -1)
                continue;

            // Selects by the old pack's own id, not the master's: its columns and pads still carry
            // that id.
            const auto ofPack = schemaValues({ { "samplePackId", static_cast<juce::int64>(pack.getId()) } });
            update(SamplePackColumn::tableName,
                   schemaValues({ { "sampleSessionId", static_cast<juce::int64>(sessionId) } }), ofPack);
            for (int column = 0; column < colours.size(); ++column)
                update(SamplePackColumn::tableName, schemaValues({ { "colorId", colours[column] } }),
                       schemaValues(
                           { { "samplePackId", static_cast<juce::int64>(pack.getId()) }, { "columnNo", column } }));

            const auto session =
                schemaValues({ { "sampleSessionId", static_cast<juce::int64>(sessionId) }, { "gridType", 0 } });
            const auto gridId = insertOrFail(SampleGrid::tableName, session);
            if (gridId == -1)
                continue;
            // Drumming products get a second grid of gridType 1 in the same session. The pads all
            // go to the grid of type 0, whose id is held in gridId.
            if (drumming)
            {
                auto drums = session;
                drums.set("gridType", 1);
                if (insertOrFail(SampleGrid::tableName, drums) == -1)
                    continue;
            }
            update(SamplePad::tableName, schemaValues({ { "sampleGridId", static_cast<juce::int64>(gridId) } }),
                   ofPack);
            if (merged)
                migratedPackIds.push_back(pack.getId());
        }
        // Null, and so skipped, when the master cannot be read, as when no pack row came back and
        // masterId is still -1.
        if (auto master = selectRowById(SamplePack::tableName, masterId))
            SamplePack(master).loadSessions(true);
    }
}

// Deletes the packs whose content now belongs to a master. It relies on migratePacksToSessions
// having filled the list and passes over ids whose row can no longer be read. The list is not
// emptied, so getMigratedPackIds still returns the ids afterwards.
void Database::removeMergedPacks()
{
    for (const auto id : migratedPackIds)
        if (auto row = selectRowById(SamplePack::tableName, id))
            SamplePack(row).remove(false, false);
}
} // namespace samples

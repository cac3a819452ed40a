/*
 * Maps packs, grids and pack columns to their database rows: each record loads its fields from the
 * row, hands them back as named values for saving or copying, and can write itself into a pack
 * document. A pack also keeps a list of session records, which it rebuilds whenever the session
 * table changes, so pointers into that list are short-lived. The flag reloadSuspended holds the
 * rebuild back while the pack itself changes or deletes those records. Removal and duplication
 * work downwards, from the pack to its sessions and from a grid to its pads.
 */
#include "samples/SamplePack.h"

#include "samples/Collection.h"
#include "samples/LookupTables.h"
#include "samples/SamplePad.h"
#include "samples/TrackFiles.h"

#include <cstdio>

namespace samples
{
namespace
{
// Makes the one-entry set that points a copied child at its new parent. The cast is needed because
// juce::var has no constructor for every 64-bit type, and std::int64_t may be a different one from
// juce::int64.
juce::NamedValueSet packIdCondition(const char* column, std::int64_t id)
{
    juce::NamedValueSet condition;
    condition.set(column, static_cast<juce::int64>(id));
    return condition;
}

/** Pack documents carry filter and EQ from -1 to 1, in single precision. */
double packColumnDocumentValue(double stored) { return static_cast<double>(static_cast<float>(2.0 * stored - 1.0)); }

// The position is the colour id stored with a column, so reordering the entries would recolour
// existing packs.
constexpr juce::uint32 packColumnColours[] = {
    0xFF3286EA, 0xFF3BEAFC, 0xFF6EEC7D, 0xFF00FF68, 0xFF6EB6FF, 0xFFC7DDFF, 0xFFAF91E2, 0xFFDD56FF,
    0xFFE8281E, 0xFFFF5454, 0xFFFF89B6, 0xFFFB548D, 0xFFFF7A16, 0xFFFF8A60, 0xFFFFDF6F, 0xFFF1E300,
};
// Default colour ids by column, counted from 0. Each value must be a position in the colour array
// above.
constexpr int packColumnDefaultColorIds[] = { 9, 13, 14, 2, 1, 10, 6, 4, 8, 7 };
} // namespace

// samplePacks -------------------------------------------------------------------------------------

const juce::String SamplePack::tableName { "samplePacks" };

// The name is UNIQUE, which a copy has to respect. authorId and keyId default to 0, so where
// SQLite enforces foreign keys, a row 0 must exist in both authors and sampleKey; the key table's
// seeds provide theirs. dateAdded holds seconds since 1970, not milliseconds.
juce::String SamplePack::getCreateTableStatement()
{
    static const juce::String statement = "CREATE TABLE " + tableName
                                          + " (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                                            "name text NOT NULL UNIQUE,"
                                            "dateAdded integer(4) not null default (strftime('%s','now')),"
                                            "shortDescription text,"
                                            "longDescription text,"
                                            "authorId integer DEFAULT(0),"
                                            "copyright text,"
                                            "aboutUrl text,"
                                            "authorUrl text,"
                                            "videoPreviewUrl text,"
                                            "audioPreviewUrl text,"
                                            "version double,"
                                            "keyId integer DEFAULT(0),"
                                            "bpm double DEFAULT(120),"
                                            "quantize double DEFAULT(4),"
                                            "isUser integer,"
                                            "artworkId text,"
                                            "productId text,"
                                            "resetFile text,"
                                            "drumQuantize double DEFAULT(0.0),"
                                            "FOREIGN KEY (authorId) REFERENCES authors (id),"
                                            "FOREIGN KEY (keyId) REFERENCES sampleKey (id));";
    return statement;
}

// Gives older tables the column with the same default as the create statement, so existing packs
// read 0.0.
juce::StringArray SamplePack::getUpgradeStatementsBefore(int v)
{
    if (v <= 9)
        return { "ALTER TABLE " + tableName + " ADD drumQuantize double DEFAULT(0.0)" };
    return {};
}

// Tries each size from 1x1 to 10x10, with a leading space: "Beats 4x4" becomes "Beats", while
// "Beats4x4" and "Beats 12x12" stay as they are. The inner loop ends at a match, but the outer one
// goes on with the shortened name.
juce::String SamplePack::removeGridSizeSuffix(const juce::String& packName)
{
    juce::String result = packName;
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 10; ++j)
        {
            const juce::String suffix = " " + juce::String(i) + "x" + juce::String(j);
            if (result.endsWith(suffix))
            {
                result = result.replace(suffix, "");
                break;
            }
        }
    return result;
}

juce::String SamplePack::createArtwork(const juce::File& imageFile)
{
    return trackfiles::createArtwork(trackfiles::getTrackArtworksFolder(), imageFile);
}

// Listens to the session table rather than the pack's own, since that is what makes the list out
// of date. With a null row there is nothing to listen to and the list stays empty.
SamplePack::SamplePack(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem)
{
    attachToItem();
    if (rowItem != nullptr)
        rowItem->getDatabase().addTableListener(SampleSession::tableName, this);
    loadSessions(false);
}

// The listener goes first, so that no session change reaches a record being taken down. The
// pending save has to be flushed here, while the fields and overrides of this class still exist;
// in a base destructor they would be gone.
SamplePack::~SamplePack()
{
    if (auto row = getItem())
        row->getDatabase().removeTableListener(SampleSession::tableName, this);
    flushPendingSave();
    reloadSuspended = true; // a session's last save must not rebuild the list being deleted
    sessions.clear();
}

// The row and column counts and the effect fields are read when the row carries them, but the
// table created above has no such columns and getValues leaves them out, so writeToDatabase does
// not store them.
void SamplePack::readFromItem()
{
    const auto& v = getRowValues();
    // Tells a column that the row lacks, which gives -1, from a stored 0, which is a real id.
    const auto idOrNone = [&v](const char* column) {
        return v.contains(column) ? static_cast<std::int64_t>(static_cast<juce::int64>(v[column])) : -1;
    };
    name = v["name"].toString();
    // Seconds in the table, milliseconds in juce::Time; getValues divides by 1000 again.
    dateAdded = juce::Time(static_cast<juce::int64>(v["dateAdded"]) * 1000);
    shortDescription = v["shortDescription"].toString();
    longDescription = v["longDescription"].toString();
    authorId = idOrNone("authorId");
    copyright = v["copyright"].toString();
    aboutUrl = v["aboutUrl"].toString();
    authorUrl = v["authorUrl"].toString();
    videoPreviewUrl = v["videoPreviewUrl"].toString();
    audioPreviewUrl = v["audioPreviewUrl"].toString();
    version = v["version"];
    keyId = idOrNone("keyId");
    bpm = v["bpm"];
    quantize = v["quantize"];
    user = static_cast<int>(v["isUser"]) == 1;
    artworkId = v["artworkId"].toString();
    productId = v["productId"].toString();
    resetFile = v["resetFile"].toString();
    rowCount = v["rowCount"];
    columnCount = v["columnCount"];
    effectId = idOrNone("effectId");
    effectXParam = v["effectXParam"];
    effectYParam = v["effectYParam"];
    effectLockParam = static_cast<int>(v["effectLockParam"]) == 1;
    drumQuantize = v["drumQuantize"];
}

juce::NamedValueSet SamplePack::getValues() const
{
    juce::NamedValueSet v;
    v.set("name", name);
    v.set("dateAdded", static_cast<juce::int64>(static_cast<double>(dateAdded.toMilliseconds()) / 1000.0));
    v.set("shortDescription", shortDescription);
    v.set("longDescription", longDescription);
    // -1 means that no author was read, and it is no row of authors, so the column is left out
    // rather than written.
    if (authorId != -1)
        v.set("authorId", static_cast<juce::int64>(authorId));
    v.set("copyright", copyright);
    v.set("aboutUrl", aboutUrl);
    v.set("authorUrl", authorUrl);
    v.set("videoPreviewUrl", videoPreviewUrl);
    v.set("audioPreviewUrl", audioPreviewUrl);
    v.set("version", version);
    v.set("keyId", static_cast<juce::int64>(keyId));
    v.set("bpm", bpm);
    v.set("quantize", quantize);
    v.set("isUser", user ? 1 : 0);
    v.set("artworkId", artworkId);
    v.set("productId", productId);
    v.set("resetFile", resetFile);
    v.set("drumQuantize", drumQuantize);
    return v;
}

bool SamplePack::writeToDatabase() { return updateOwnRow(tableName, getValues()); }

void SamplePack::removeFromDatabase() { remove(true, true); }

// Works from the inside out: sessions, then the pack's row, then the reset files. Sessions are
// taken from a query and removed through records of their own, because each deletion can make the
// listener rebuild the pack's list. The flags are handed down to the sessions. Without a row
// nothing is deleted, artwork included.
void SamplePack::remove(bool removeUnusedTracks, bool deleteFiles)
{
    auto row = getItem();
    if (row == nullptr)
        return;
    deleteArtworkFiles();
    auto& database = row->getDatabase();
    for (auto* session : database.getSessionsOfPack(getId()))
        SampleSession(session).remove(removeUnusedTracks, deleteFiles);
    const auto resetFiles = getResetFiles();
    // The qualified call matters: the pack's own removeFromDatabase calls remove, so an
    // unqualified one would recurse without end.
    CollectionGenericElement::removeFromDatabase();
    const auto samplesFolder = trackfiles::getSamplesFolder();
    // Entries that are not absolute paths are skipped, because a juce::File needs a full path. The
    // samples folder is passed along as the bound of the deletion.
    for (const auto& path : resetFiles)
        if (juce::File::isAbsolutePath(path))
            trackfiles::deleteInsideWithEmptiedFolder(juce::File(path), samplesFolder);
}

// Copies the row, then each session with its samplePackId set to the new pack. As pack names are
// UNIQUE, the overrides have to bring a new name or the insert is refused. Returns -1, with no
// session copied, when the pack has no row or the insert gives no id.
std::int64_t SamplePack::duplicate(const juce::NamedValueSet& overrides)
{
    if (getItem() == nullptr)
        return -1;
    auto values = getValues();
    for (const auto& value : overrides)
        values.set(value.name, value.value);
    juce::NamedValueSet fresh;
    fresh.set("dateAdded", static_cast<juce::int64>(juce::Time::currentTimeMillis() / 1000));
    // The copy gets artwork files of its own: remove deletes files by artworkId, so with a shared
    // id, deleting one pack would take the other's picture. A pack without a picture copies the
    // placeholder.
    fresh.set("artworkId", createArtwork(getArtworkFile(false)));
    const auto newId = insertWithOverrides(tableName, values, fresh);
    if (newId == -1)
        return -1;
    auto& database = getItem()->getDatabase();
    for (auto* session : database.getSessionsOfPack(getId()))
        SampleSession(session).duplicate(packIdCondition("samplePackId", newId));
    return newId;
}

// Called for changes to any pack's sessions. The deleted id has to be looked up in the list before
// loadSessions rebuilds it from the table, where the row no longer is.
void SamplePack::tableChanged(int operation, const juce::String&, const juce::String&, std::int64_t rowId)
{
    if (operation == sqlite_wrapper::Database::operationDelete)
    {
        // Only a pack that lost one of its own sessions chooses its default again; the others
        // keep the default the user chose.
        bool own = false;
        for (auto* session : sessions)
            own = own || session->getId() == rowId;
        loadSessions(own);
    }
    else if (operation == sqlite_wrapper::Database::operationInsert
             || operation == sqlite_wrapper::Database::operationUpdate)
        loadSessions(false);
}

// Throws away the session records and makes new ones from the table, so pointers to the old
// records end here. While reloadSuspended is set it returns at once and the list stays as it was.
// With chooseDefault the largest remaining grid becomes the default.
void SamplePack::loadSessions(bool chooseDefault)
{
    if (reloadSuspended)
        return;
    {
        // The records' last saves change the table: those reloads are this one.
        const juce::ScopedValueSetter<bool> deleting(reloadSuspended, true);
        while (!sessions.isEmpty())
            sessions.removeLast();
    }
    auto row = getItem();
    if (row == nullptr)
        return;
    for (auto* session : row->getDatabase().getSessionsOfPack(getId()))
        sessions.add(new SampleSession(session));

    if (!chooseDefault)
        return;
    // Only a larger area replaces the candidate, so the first of equals wins: with 4x4, 8x4 and
    // 4x8 the areas are 16, 32 and 32, and 8x4 is chosen. If no area is above 0, no default is
    // set.
    SampleSession* largest = nullptr;
    int largestArea = 0;
    for (auto* session : sessions)
    {
        const int area = static_cast<int>(session->getColumnCount() * session->getRowCount());
        if (area > largestArea)
        {
            largest = session;
            largestArea = area;
        }
    }
    if (largest != nullptr)
    {
        setDefaultSession(largest);
        saveNow();
    }
}

bool SamplePack::hasDefaultSession() const
{
    for (auto* session : sessions)
        if (session->isDefault())
            return true;
    return false;
}

// Has a side effect: when no session is marked, the first one is made the default and saved. Use
// hasDefaultSession for a mere question. An empty list gives -1.
std::int64_t SamplePack::getDefaultSessionId()
{
    if (sessions.isEmpty())
        return -1;
    for (auto* session : sessions)
        if (session->isDefault())
            return session->getId();
    sessions[0]->setDefault(true, true);
    return sessions[0]->getId();
}

// Marks the chosen session and unmarks the rest, saving only those whose flag changed, plus the
// chosen one. Sessions are matched by id rather than by pointer.
void SamplePack::setDefaultSession(SampleSession* chosen)
{
    if (chosen == nullptr)
        return;
    // Every save below changes the session table, and the reload it sets off would delete the
    // records that the loops and the changed array still point to.
    const juce::ScopedValueSetter<bool> suspended(reloadSuspended, true);
    // hasDefaultSession is asked first because getDefaultSessionId would otherwise mark the first
    // session as default.
    if (hasDefaultSession() && getDefaultSessionId() == chosen->getId())
        return;
    juce::Array<SampleSession*> changed;
    for (auto* session : sessions)
    {
        const bool shouldBeDefault = session->getId() == chosen->getId();
        if (session->isDefault() != shouldBeDefault)
        {
            session->setDefault(shouldBeDefault, false);
            changed.add(session);
        }
    }
    // The new default is written before the old one is cleared, so in between the table may show
    // two defaults rather than none.
    chosen->saveNow();
    for (auto* session : changed)
        if (session != chosen)
            session->saveNow();
}

// Compares exactly, which suits whole grid sizes. The first match is returned and still belongs to
// the pack: the next reload deletes it, so don't keep the pointer.
SampleSession* SamplePack::getSessionWithGridSize(double columns, double rows) const
{
    for (auto* session : sessions)
        if (session->getColumnCount() == columns && session->getRowCount() == rows)
            return session;
    return nullptr;
}

bool SamplePack::hasSessionWithGridSize(double columns, double rows) const
{
    return getSessionWithGridSize(columns, rows) != nullptr;
}

std::int64_t SamplePack::getSessionIdWithGridSize(double columns, double rows) const
{
    auto* session = getSessionWithGridSize(columns, rows);
    return session != nullptr ? session->getId() : -1;
}

bool SamplePack::removeSessionWithGridSize(double columns, double rows, bool removeUnusedTracks, bool deleteFiles)
{
    auto* session = getSessionWithGridSize(columns, rows);
    if (session == nullptr)
        return false;
    // A record of its own: deleting the row rebuilds the list, and the listed record with it,
    // while the removal still runs.
    SampleSession(session->getItem()).remove(removeUnusedTracks, deleteFiles);
    return true;
}

// Splits the field at line breaks outside double quotes. The text a, break, "b, break, c" gives
// two entries, a and "b, break, c", and the quotation marks stay in the entry. An empty field
// gives no entries, but a line break at the end adds an empty last one.
juce::StringArray SamplePack::getResetFiles() const
{
    juce::StringArray files;
    if (resetFile.isEmpty())
        return files;
    juce::String current;
    bool quoted = false;
    for (auto c = resetFile.getCharPointer(); !c.isEmpty(); ++c)
    {
        const auto character = *c;
        if (character == '"')
            quoted = !quoted;
        if (character == '\n' && !quoted)
        {
            files.add(current);
            current.clear();
        }
        else
            current += juce::String::charToString(character);
    }
    files.add(current);
    return files;
}

// Falls back to the shared placeholder image when the pack has no artwork file on disk. The caller
// must therefore not take the result for a file the pack owns.
juce::File SamplePack::getArtworkFile(bool thumbnail) const
{
    const auto folder = trackfiles::getTrackArtworksFolder();
    const auto file = trackfiles::getArtworkFile(folder, artworkId, thumbnail);
    if (file == juce::File() || !file.existsAsFile())
        return folder.getChildFile("_thumb.png");
    return file;
}

void SamplePack::setArtworkFromImage(const juce::File& imageFile, bool save)
{
    if (!imageFile.existsAsFile())
        return;
    // Must come before the assignment, as the old files are found through the old artworkId. A
    // missing image returned earlier, so it does not cost the pack its present picture.
    deleteArtworkFiles();
    assignField(artworkId, createArtwork(imageFile), save);
}

void SamplePack::deleteArtworkFiles()
{
    trackfiles::deleteArtworkFiles(trackfiles::getTrackArtworksFolder(), artworkId);
}

// Writes the author and key as names, because their ids belong to this library's tables. The image
// is embedded as Base64; a pack without artwork embeds the placeholder, and the text is empty only
// when that cannot be read either.
juce::NamedValueSet SamplePack::toJson() const
{
    auto& collection = Collection::getInstance();
    char versionText[32];
    // %g drops trailing zeros and keeps six significant digits: 1.0 becomes "1" and 1.25 stays
    // "1.25". Such a text fits the 32 characters easily.
    std::snprintf(versionText, sizeof(versionText), "%g", version);
    juce::MemoryBlock image;
    const bool imageRead = getArtworkFile(false).loadFileAsData(image);

    juce::NamedValueSet json;
    json.set("name", name);
    json.set("short_description", shortDescription);
    json.set("long_description", longDescription);
    json.set("author", collection.getAuthorName(authorId));
    json.set("copyright", copyright);
    json.set("about_this_bank_url", aboutUrl);
    json.set("author_url", authorUrl);
    json.set("video_preview_url", videoPreviewUrl);
    json.set("audio_preview_url", audioPreviewUrl);
    json.set("version", juce::String(versionText));
    json.set("key", collection.getSampleKeyName(keyId));
    json.set("bpm", bpm);
    json.set("quantize", quantize);
    json.set("user", user ? 1 : 0);
    json.set("productId", productId);
    json.set("image", imageRead ? juce::Base64::toBase64(image.getData(), image.getSize()) : juce::String());
    json.set("drumQuantize", drumQuantize);
    return json;
}

// sampleGrids -------------------------------------------------------------------------------------

const juce::String SampleGrid::tableName { "sampleGrids" };

// Deleting a session's row also deletes its grids where SQLite enforces foreign keys. The cascade
// only removes rows; pads with tracks and files to clear go through remove.
juce::String SampleGrid::getCreateTableStatement()
{
    static const juce::String statement = "CREATE TABLE " + tableName
                                          + " (id integer PRIMARY KEY NOT NULL,"
                                            "sampleSessionId integer NOT NULL,"
                                            "gridType integer DEFAULT(0),"
                                            "FOREIGN KEY (sampleSessionId) REFERENCES sampleSessions (id) "
                                            "ON DELETE CASCADE);";
    return statement;
}

// Creates the whole table for version 9 or older. The statement has no IF NOT EXISTS, so it fails
// on a library that already has the table.
juce::StringArray SampleGrid::getUpgradeStatementsBefore(int v)
{
    if (v <= 9)
        return { getCreateTableStatement() };
    return {};
}

SampleGrid::SampleGrid(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem)
{
    attachToItem();
}

void SampleGrid::readFromItem()
{
    const auto& v = getRowValues();
    sampleSessionId = static_cast<juce::int64>(v["sampleSessionId"]);
    gridType = v["gridType"];
}

juce::NamedValueSet SampleGrid::getValues() const
{
    juce::NamedValueSet v;
    v.set("sampleSessionId", static_cast<juce::int64>(sampleSessionId));
    v.set("gridType", gridType);
    return v;
}

void SampleGrid::removeFromDatabase() { remove(true, true); }

// Pads go first, each through its own remove, so that the two flags apply to their tracks. The
// qualified base call then deletes the grid's row without coming back here through the override.
void SampleGrid::remove(bool removeUnusedTracks, bool deleteFiles)
{
    auto row = getItem();
    if (row == nullptr)
        return;
    for (auto* pad : row->getDatabase().getPadsOfGrid(getId()))
        SamplePad(pad).remove(removeUnusedTracks, deleteFiles);
    CollectionGenericElement::removeFromDatabase();
}

// The new grid row must exist before its pads, since each pad copy is inserted with the new
// sampleGridId.
std::int64_t SampleGrid::duplicate(const juce::NamedValueSet& overrides)
{
    const auto newId = insertWithOverrides(tableName, getValues(), overrides);
    if (newId == -1)
        return -1;
    for (auto* pad : getItem()->getDatabase().getPadsOfGrid(getId()))
        SamplePad(pad).insertCopy(packIdCondition("sampleGridId", newId));
    return newId;
}

juce::NamedValueSet SampleGrid::toJson() const
{
    juce::NamedValueSet json;
    json.set("grid_type", gridType);
    return json;
}

// samplePackColumns -------------------------------------------------------------------------------

const juce::String SamplePackColumn::tableName { "samplePackColumns" };

// A session holds each column number once. Level starts at 1.0, and the filter and EQ at 0.5, the
// middle of their stored range from 0 to 1. effectId 0 refers to the row 0 that the effects table
// is seeded with.
juce::String SamplePackColumn::getCreateTableStatement()
{
    static const juce::String statement = "CREATE TABLE " + tableName
                                          + " (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                                            "sampleSessionId integer NOT NULL,"
                                            "columnNo integer NOT NULL,"
                                            "level double DEFAULT(1.0),"
                                            "effectXParam double DEFAULT(0.5),"
                                            "effectYParam double DEFAULT(0.5),"
                                            "effectId integer DEFAULT(0),"
                                            "effectLockParam integer DEFAULT(0),"
                                            "filter double DEFAULT(0.5),"
                                            "eqBass double DEFAULT(0.5),"
                                            "eqMid double DEFAULT(0.5),"
                                            "eqTreb double DEFAULT(0.5),"
                                            "isMute integer DEFAULT(0),"
                                            "isSolo integer DEFAULT(0),"
                                            "colorId integer DEFAULT(-1),"
                                            "UNIQUE(sampleSessionId,columnNo),"
                                            "FOREIGN KEY (sampleSessionId) REFERENCES sampleSessions (id) "
                                            "ON DELETE CASCADE,"
                                            "FOREIGN KEY (effectId) REFERENCES effects (id));";
    return statement;
}

// The conditions add up: version 0 gets all four columns, versions 1 to 9 only the last two.
// sampleSessionId is added without NOT NULL because SQLite refuses such a column without a
// default.
juce::StringArray SamplePackColumn::getUpgradeStatementsBefore(int v)
{
    juce::StringArray statements;
    if (v == 0)
        statements.addArray({ "ALTER table " + tableName + " ADD COLUMN isMute integer DEFAULT(0);",
                              "ALTER table " + tableName + " ADD COLUMN isSolo integer DEFAULT(0);" });
    if (v <= 9)
        statements.addArray({ "ALTER TABLE " + tableName + " ADD sampleSessionId integer",
                              "ALTER TABLE " + tableName + " ADD colorId integer DEFAULT(-1)" });
    return statements;
}

// Rebuilds the table, since SQLite cannot add the UNIQUE and foreign key constraints to an
// existing one: rename, create, copy, drop, in that order. By then getUpgradeStatementsBefore must
// have added the columns, and each row needs a sampleSessionId, because the new table refuses null
// and repeated pairs of session and column. The copied ids keep the rows' identity.
juce::StringArray SamplePackColumn::getUpgradeStatementsAfter(int v)
{
    if (v > 9)
        return {};
    const juce::String columns = "id, sampleSessionId, columnNo, level, effectXParam, effectYParam, effectId, "
                                 "effectLockParam, filter, eqBass, eqMid, eqTreb, isMute, isSolo, colorId";
    const juce::String old = tableName + "_old";
    return {
        "ALTER TABLE " + tableName + " RENAME TO " + old + ";",
        getCreateTableStatement(),
        "INSERT INTO " + tableName + "(" + columns + ") SELECT " + columns + " FROM " + old + ";",
        "DROP TABLE " + old + ";",
    };
}

// An id outside the array, -1 included, gives black; getDisplayColour replaces -1 before it asks.
juce::Colour SamplePackColumn::getColour(int id)
{
    if (id < 0 || id >= static_cast<int>(std::size(packColumnColours)))
        return juce::Colours::black;
    return juce::Colour(packColumnColours[id]);
}

// Covers columns 0 to 9; a column beyond them gets colour 0.
int SamplePackColumn::getDefaultColorId(int columnIndex)
{
    if (columnIndex < 0 || columnIndex >= static_cast<int>(std::size(packColumnDefaultColorIds)))
        return 0;
    return packColumnDefaultColorIds[columnIndex];
}

SamplePackColumn::SamplePackColumn(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem)
{
    attachToItem();
}

// Writes a pending edit while the fields and overrides of this class still exist.
SamplePackColumn::~SamplePackColumn() { flushPendingSave(); }

// Passes false because the values have just come from the row; true would schedule a save of what
// is already stored.
void SamplePackColumn::readFromItem() { setValues(getRowValues(), false); }

// Sets every field, so the set has to be complete: a missing name gives a void juce::var, which
// reads as 0 or false. Passing only a new level would also reset the effect, filter and EQ. To
// change a few values, start from getValues.
void SamplePackColumn::setValues(const juce::NamedValueSet& v, bool save)
{
    sampleSessionId = static_cast<juce::int64>(v["sampleSessionId"]);
    columnNo = v["columnNo"];
    level = v["level"];
    effectXParam = v["effectXParam"];
    effectYParam = v["effectYParam"];
    effectId = v["effectId"];
    effectLockParam = static_cast<int>(v["effectLockParam"]) == 1;
    filter = v["filter"];
    eqBass = v["eqBass"];
    eqMid = v["eqMid"];
    eqTreb = v["eqTreb"];
    mute = v["isMute"];
    solo = v["isSolo"];
    colorId = v["colorId"];
    if (save)
        scheduleSave();
}

juce::NamedValueSet SamplePackColumn::getValues() const
{
    juce::NamedValueSet v;
    v.set("sampleSessionId", static_cast<juce::int64>(sampleSessionId));
    v.set("columnNo", columnNo);
    v.set("level", level);
    v.set("effectXParam", effectXParam);
    v.set("effectYParam", effectYParam);
    v.set("effectId", effectId);
    v.set("effectLockParam", effectLockParam ? 1 : 0);
    v.set("filter", filter);
    v.set("eqBass", eqBass);
    v.set("eqMid", eqMid);
    v.set("eqTreb", eqTreb);
    v.set("isMute", mute);
    v.set("isSolo", solo);
    v.set("colorId", colorId);
    return v;
}

bool SamplePackColumn::writeToDatabase() { return updateOwnRow(tableName, getValues()); }

// The pair of session and column is UNIQUE, so the overrides have to change at least one of the
// two.
std::int64_t SamplePackColumn::duplicate(const juce::NamedValueSet& overrides)
{
    return insertWithOverrides(tableName, getValues(), overrides);
}

// A negative colorId means that none was chosen, and the column number decides: column 2 takes
// default id 14.
juce::Colour SamplePackColumn::getDisplayColour() const
{
    return getColour(colorId >= 0 ? colorId : getDefaultColorId(columnNo));
}

juce::NamedValueSet SamplePackColumn::toJson() const
{
    juce::NamedValueSet json;
    json.set("col", columnNo);
    json.set("level", level);
    json.set("effect_x", effectXParam);
    json.set("effect_y", effectYParam);
    json.set("effect_name", Effect::toLegacyName(Collection::getInstance().getEffectName(effectId)));
    json.set("effect_lock", effectLockParam);
    json.set("filter", packColumnDocumentValue(filter));
    json.set("eq_bass", packColumnDocumentValue(eqBass));
    json.set("eq_mid", packColumnDocumentValue(eqMid));
    json.set("eq_treb", packColumnDocumentValue(eqTreb));
    json.set("colorId", colorId);
    return json;
}
} // namespace samples

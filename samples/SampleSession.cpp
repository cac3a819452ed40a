/*
 * Keeps a session's fields in step with its row: readFromItem fills them, and toValues turns them
 * back into columns for both the save and the copy. Removal handles the grids before the session's
 * own row, while duplication inserts the new row first because the copied grids and columns need
 * its id. The table statement, load, save and document all ask the same edition switch, so they
 * agree on whether the video effect's values exist.
 */
#include "samples/SampleSession.h"

#include "samples/Collection.h"
#include "samples/LookupTables.h"
#include "samples/SamplePack.h"
#include "samples/TrackFiles.h"
#include "settings/TarvelionSettingsProvider.h"

namespace samples
{
namespace
{
bool sessionVideoEdition() { return tarvelion_engine::TarvelionSettingsProvider::getProductFeatures().sorrelcast; }
} // namespace

const juce::String SampleSession::tableName { "sampleSessions" };

juce::String SampleSession::getCreateTableStatement()
{
    juce::String statement = "CREATE TABLE " + tableName + " (";
    statement << "id integer PRIMARY KEY NOT NULL,"
                 "samplePackId integer NOT NULL,"
                 "isDefault integer DEFAULT(0),"
                 "rowCount integer NOT NULL,"
                 "columnCount integer NOT NULL,"
                 "effectId integer DEFAULT(0),"
                 "effectXParam double DEFAULT(0.5),"
                 "effectYParam double DEFAULT(0.5),"
                 "effectLockParam integer DEFAULT(0),"
                 "resetFile text,";
    if (sessionVideoEdition())
        statement << "videoEffectName text,"
                     "videoEffectLockParam integer DEFAULT(0),"
                     "videoEffectXParam double DEFAULT(0.5),"
                     "videoEffectYParam double DEFAULT(0.5),";
    // SQLite accepts table constraints only after the last column, so the column pieces above end
    // in a comma and the keys close the statement in both editions.
    statement << "FOREIGN KEY (effectId) REFERENCES " << Effect::tableName
              << " (id),"
                 "FOREIGN KEY (samplePackId) REFERENCES samplePacks (id) ON DELETE CASCADE);";
    return statement;
}

juce::StringArray SampleSession::getUpgradeStatementsBefore(int v)
{
    // The create statement already contains resetFile, so this branch must return: adding the
    // column again would fail as a duplicate. Version 9 creates the whole table, versions 10 and
    // 11 add the one column, and version 12 needs nothing here.
    if (v <= 9)
        return { getCreateTableStatement() };
    if (v <= 11)
        return { "ALTER TABLE " + tableName + " ADD resetFile text" };
    return {};
}

SampleSession::SampleSession(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem)
{
    attachToItem();
}

// A pending save has to be flushed here, while the fields still exist and virtual calls still
// reach this class's writeToDatabase. In the base destructor both would be gone.
SampleSession::~SampleSession() { flushPendingSave(); }

void SampleSession::readFromItem()
{
    const auto& v = getRowValues();
    samplePackId = static_cast<juce::int64>(v["samplePackId"]);
    defaultSession = static_cast<int>(v["isDefault"]) == 1;
    rowCount = v["rowCount"];
    columnCount = v["columnCount"];
    // An absent value becomes -1 rather than 0, so toValues can tell it from a stored 0 and leave
    // the column out.
    effectId = v.contains("effectId") ? static_cast<juce::int64>(v["effectId"]) : -1;
    effectXParam = v["effectXParam"];
    effectYParam = v["effectYParam"];
    effectLockParam = static_cast<int>(v["effectLockParam"]) == 1;
    resetFile = v["resetFile"].toString();
    if (sessionVideoEdition())
    {
        videoEffectName = v["videoEffectName"].toString();
        videoEffectLockParam = static_cast<int>(v["videoEffectLockParam"]) == 1;
        videoEffectXParam = v["videoEffectXParam"];
        videoEffectYParam = v["videoEffectYParam"];
    }
}

juce::NamedValueSet SampleSession::toValues() const
{
    juce::NamedValueSet v;
    // juce::var takes juce::int64, which is a different type from std::int64_t on some platforms
    // (long on 64-bit Linux). Without the cast the conversion would be ambiguous there.
    v.set("samplePackId", static_cast<juce::int64>(samplePackId));
    v.set("isDefault", defaultSession ? 1 : 0);
    v.set("rowCount", rowCount);
    v.set("columnCount", columnCount);
    // Without an effect the stored column stays (an insert takes its default, 0).
    if (effectId >= 0)
        v.set("effectId", static_cast<juce::int64>(effectId));
    v.set("effectXParam", effectXParam);
    v.set("effectYParam", effectYParam);
    v.set("effectLockParam", effectLockParam ? 1 : 0);
    v.set("resetFile", resetFile);
    if (sessionVideoEdition())
    {
        v.set("videoEffectName", videoEffectName);
        v.set("videoEffectLockParam", videoEffectLockParam ? 1 : 0);
        v.set("videoEffectXParam", videoEffectXParam);
        v.set("videoEffectYParam", videoEffectYParam);
    }
    return v;
}

bool SampleSession::writeToDatabase() { return updateOwnRow(tableName, toValues()); }

void SampleSession::removeFromDatabase() { remove(false, false); }

void SampleSession::remove(bool removeUnusedTracks, bool deleteFiles)
{
    auto row = getItem();
    if (row == nullptr)
        return;
    auto& database = row->getDatabase();
    // The grids go first, while they can still be looked up by this session's id and the two flags
    // can be passed down to their pads.
    for (auto* grid : database.getGridsOfSession(getId()))
        SampleGrid(grid).remove(removeUnusedTracks, deleteFiles);
    const auto storedReset = resetFile;
    CollectionGenericElement::removeFromDatabase();
    // juce::File expects an absolute path, so an empty or relative text is skipped. The flags play
    // no part here: removeFromDatabase, which passes false for both, also deletes a reset file
    // inside the Samples folder.
    if (juce::File::isAbsolutePath(storedReset))
    {
        const juce::File reset(storedReset);
        if (trackfiles::liesInside(reset, trackfiles::getSamplesFolder()))
            reset.deleteFile();
    }
}

std::int64_t SampleSession::duplicate(const juce::NamedValueSet& overrides)
{
    const auto newId = insertWithOverrides(tableName, toValues(), overrides);
    // No grid or column is copied unless the new session row exists for them to point at.
    if (newId == -1)
        return -1;
    auto& database = getItem()->getDatabase();
    juce::NamedValueSet copyOverrides;
    // The override replaces only the link to the session. If session 4 is copied as 9, each
    // duplicate call below receives sampleSessionId 9 and takes its other values from the
    // original.
    copyOverrides.set("sampleSessionId", static_cast<juce::int64>(newId));
    for (auto* grid : database.getGridsOfSession(getId()))
        SampleGrid(grid).duplicate(copyOverrides);
    for (auto* column : database.getColumnsOfSession(getId()))
        SamplePackColumn(column).duplicate(copyOverrides);
    return newId;
}

juce::NamedValueSet SampleSession::toJson() const
{
    juce::NamedValueSet json;
    json.set("row_number", rowCount);
    json.set("column_number", columnCount);
    // The document carries the effect's name in its legacy form instead of the row id.
    json.set("effect_name", Effect::toLegacyName(Collection::getInstance().getEffectName(effectId)));
    json.set("effect_x", effectXParam);
    json.set("effect_y", effectYParam);
    json.set("effect_lock", effectLockParam);
    if (sessionVideoEdition())
    {
        json.set("video_effect_name", videoEffectName);
        json.set("video_effect_x", videoEffectXParam);
        json.set("video_effect_y", videoEffectYParam);
        json.set("video_effect_lock", videoEffectLockParam);
    }
    return json;
}
} // namespace samples

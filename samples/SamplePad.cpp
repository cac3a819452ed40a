/*
 * Holds one pad of a sample grid as a row of the pad table, and builds the SQL that creates that
 * table and upgrades older ones. Row values enter the fields through setValues; toValues hands
 * them back for saving and for insertCopy, while toJson renames and converts some of them for
 * export. An upgrade comes in two lists, and the added columns must exist before the rebuild runs,
 * because its SELECT names them. Removal deletes the pad's row first and only then looks for
 * tracks that no pad uses any more.
 */
#include "samples/SamplePad.h"

#include "foundation/core/DocumentReader.h"
#include "samples/SampleTrack.h"

namespace samples
{
namespace
{
/** The columns the rebuild copies, in the copy's order (generatorState is added empty by the
    same upgrade and is not copied). */
constexpr const char* padRebuildColumns =
    "id, sampleTrackId, sampleGridId, columnNo, rowNo, mixerChannel, gain, playModeId, quantize, "
    "replaySequenceQuantize, repeat, reverse, pan, pitch, timeStretch, tempoFollow, speedFactor, muteAudio, "
    "audioSubstituteSampleTrackId, start, \"end\", attack, decay, sustain, \"release\", linkGroup, linkLauncher, "
    "chokeGroup";

/** The repeat index k (repeat x 10, truncated) as beats; -1 is off. */
double padRepeatBeats(float repeat)
{
    static constexpr double beats[] = { -1.0, 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0 };
    // A repeat of 0.4 gives k = 4 and so 0.5 beats. 0 gives the -1 entry, and 1.0 gives k = 10,
    // past the table, which also reads as off.
    const int k = static_cast<int>(repeat * 10.0f);
    return k >= 0 && k < static_cast<int>(std::size(beats)) ? beats[k] : -1.0;
}

// Looks for the track in both roles, since one pad's main track can be another pad's substitute. A
// pad that is itself being removed must already be gone from the table, or its own row would count
// as a use.
bool padTrackIsUnused(Database& database, std::int64_t trackId)
{
    for (const char* column : { "sampleTrackId", "audioSubstituteSampleTrackId" })
    {
        juce::NamedValueSet condition;
        condition.set(column, static_cast<juce::int64>(trackId));
        if (database.selectId(SamplePad::tableName, condition) != -1)
            return false;
    }
    return true;
}
} // namespace

const juce::String SamplePad::tableName { "samplePads" };

juce::String SamplePad::getCreateTableStatement(bool withForeignKeys)
{
    // The words end and release are quoted because SQLite has them as keywords. The UNIQUE clause
    // allows one pad per cell of a grid, so an insert into a taken column and row of the same grid
    // fails.
    juce::String statement = "CREATE TABLE " + tableName + " (";
    statement << "id integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                 "sampleTrackId integer NOT NULL,"
                 "sampleGridId integer NOT NULL,"
                 "columnNo integer,"
                 "rowNo integer,"
                 "gain double NOT NULL DEFAULT(1),"
                 "playModeId int NOT NULL,"
                 "quantize double DEFAULT(-1),"
                 "repeat double,"
                 "reverse integer,"
                 "pan double DEFAULT(0.5),"
                 "pitch double,"
                 "timeStretch integer DEFAULT(1) NOT NULL,"
                 "tempoFollow integer DEFAULT(1) NOT NULL,"
                 "speedFactor double DEFAULT(1),"
                 "muteAudio integer DEFAULT(0) NOT NULL,"
                 "audioSubstituteSampleTrackId integer DEFAULT(-1),"
                 "mixerChannel integer, "
                 "replaySequenceQuantize double DEFAULT(-1),"
                 "generatorState text,"
                 "start double DEFAULT(-1.0),"
                 "\"end\" double DEFAULT(-1.0),"
                 "attack double DEFAULT(-1.0),"
                 "decay double DEFAULT(-1.0),"
                 "sustain double DEFAULT(-1.0),"
                 "\"release\" double DEFAULT(-1.0),"
                 "linkGroup integer DEFAULT(0),"
                 "linkLauncher integer DEFAULT(0),"
                 "chokeGroup integer DEFAULT(0),"
                 "UNIQUE(sampleGridId,columnNo,rowNo)";
    // With enforcement on, deleting a track or a grid also deletes the pads that point to it. The
    // substitute track has no key, so its id can outlive the track's row.
    if (withForeignKeys)
        statement << ",FOREIGN KEY (sampleTrackId) REFERENCES " << SampleTrack::tableName
                  << " (id) ON DELETE CASCADE,"
                     "FOREIGN KEY (sampleGridId) REFERENCES sampleGrids (id) ON DELETE CASCADE,"
                     "FOREIGN KEY (playModeId) REFERENCES samplePlayMode (id)";
    statement << ");";
    return statement;
}

// The conditions add up: each block adds the columns that a table of that version still lacks.
// Version 14 gets only the last nine; version 8 gets 13, namely three for the grid and mixer,
// generatorState and those nine. SQLite adds one column per ALTER TABLE, hence a statement for
// each piece.
juce::StringArray SamplePad::getUpgradeStatementsBefore(int v)
{
    juce::StringArray added;
    if (v == 1)
        added.add(" ADD timeStretch integer DEFAULT(1) NOT NULL");
    if (v <= 5)
        added.addArray({ " ADD tempoFollow integer DEFAULT(1) NOT NULL", " ADD speedFactor double DEFAULT(1) NOT NULL",
                         " ADD muteAudio integer DEFAULT(0) NOT NULL" });
    if (v <= 7)
        added.add(" ADD audioSubstituteSampleTrackId integer DEFAULT(-1)");
    // sampleGridId is added without NOT NULL, as SQLite refuses such a column without a default.
    // The rebuilt table does demand a value, so every row needs its grid id before the rebuild
    // copies it.
    if (v <= 9)
        added.addArray({ " ADD sampleGridId integer", " ADD mixerChannel integer",
                         " ADD replaySequenceQuantize double DEFAULT(-1)" });
    if (v <= 13)
        added.add(" ADD generatorState text");
    if (v <= 14)
    {
        for (const char* column : { "start", "\"end\"", "attack", "decay", "sustain", "\"release\"" })
            added.add(" ADD " + juce::String(column) + " double DEFAULT(-1.0)");
        added.addArray({ " ADD linkGroup integer DEFAULT(0)", " ADD linkLauncher integer DEFAULT(0)",
                         " ADD chokeGroup integer DEFAULT(0)" });
    }
    juce::StringArray statements;
    for (const auto& piece : added)
        statements.add("ALTER TABLE " + tableName + piece);
    return statements;
}

juce::StringArray SamplePad::getUpgradeStatementsAfter(int v)
{
    // Up to 9 the keys would point at tables the same upgrade rebuilds later: the track table's
    // rebuild ends with this table's rebuild with keys.
    if (v <= 9)
        return getRebuildStatements(false);
    // Versions 10 to 12 get the rebuild with keys at once; from 13 on the table stays as it is.
    if (v <= 12)
        return getRebuildStatements(true);
    return {};
}

// The old table is renamed first to free the name for the new one, and dropped only after the
// copy. Ids are copied too, so references to a pad by id still hold. A missing grid id or two pads
// in one cell would make the INSERT fail.
juce::StringArray SamplePad::getRebuildStatements(bool withForeignKeys)
{
    const juce::String old = tableName + "_old";
    return {
        "ALTER TABLE " + tableName + " RENAME TO " + old + ";",
        getCreateTableStatement(withForeignKeys),
        "INSERT INTO " + tableName + "(" + padRebuildColumns + ") SELECT " + padRebuildColumns + " FROM " + old + ";",
        "DROP TABLE " + old + ";",
    };
}

SamplePad::SamplePad(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem) { attachToItem(); }

// The flush belongs here and not in the base destructor, where a virtual call would no longer
// reach this class's writeToDatabase and the fields would be gone.
SamplePad::~SamplePad() { flushPendingSave(); }

void SamplePad::readFromItem()
{
    // Passes false because these values have just come from the row and need no saving. Without an
    // item the fields keep what they hold.
    if (getItem() != nullptr)
        setValues(getRowValues(), false);
}

// Replaces every field, so the set has to be complete: a name that is missing reads as an empty
// var and turns into 0, false or empty text. A set with only gain in it would also reset the track
// and grid ids to 0.
void SamplePad::setValues(const juce::NamedValueSet& v, bool save)
{
    sampleTrackId = static_cast<juce::int64>(v["sampleTrackId"]);
    sampleGridId = static_cast<juce::int64>(v["sampleGridId"]);
    columnNo = v["columnNo"];
    rowNo = v["rowNo"];
    gain = v["gain"];
    playModeId = v["playModeId"];
    quantize = v["quantize"];
    repeat = v["repeat"];
    reverse = v["reverse"];
    pan = v["pan"];
    pitch = v["pitch"];
    timeStretch = v["timeStretch"];
    tempoFollow = v["tempoFollow"];
    speedFactor = v["speedFactor"];
    muteAudio = v["muteAudio"];
    audioSubstituteSampleTrackId = static_cast<juce::int64>(v["audioSubstituteSampleTrackId"]);
    colorId = v["colorId"];
    mixerChannel = v["mixerChannel"];
    replaySequenceQuantize = v["replaySequenceQuantize"];
    generatorState = v["generatorState"].toString();
    start = v["start"];
    end = v["end"];
    attack = v["attack"];
    decay = v["decay"];
    sustain = v["sustain"];
    release = v["release"];
    linkGroup = v["linkGroup"];
    linkLauncher = v["linkLauncher"];
    chokeGroup = v["chokeGroup"];
    if (save)
        scheduleSave();
}

juce::NamedValueSet SamplePad::toValues() const
{
    juce::NamedValueSet v;
    // The ids are cast because var takes juce::int64, a long long, while std::int64_t is a plain
    // long on some platforms and would be ambiguous there.
    v.set("sampleTrackId", static_cast<juce::int64>(sampleTrackId));
    v.set("sampleGridId", static_cast<juce::int64>(sampleGridId));
    v.set("columnNo", columnNo);
    v.set("rowNo", rowNo);
    v.set("gain", gain);
    v.set("playModeId", playModeId);
    v.set("quantize", quantize);
    v.set("repeat", static_cast<double>(repeat));
    v.set("reverse", reverse);
    v.set("pan", pan);
    v.set("pitch", pitch);
    v.set("timeStretch", timeStretch);
    v.set("tempoFollow", tempoFollow);
    v.set("speedFactor", speedFactor);
    v.set("muteAudio", muteAudio);
    v.set("audioSubstituteSampleTrackId", static_cast<juce::int64>(audioSubstituteSampleTrackId));
    v.set("mixerChannel", mixerChannel);
    v.set("replaySequenceQuantize", replaySequenceQuantize);
    v.set("generatorState", generatorState);
    v.set("start", start);
    v.set("end", end);
    v.set("attack", attack);
    v.set("decay", decay);
    v.set("sustain", sustain);
    v.set("release", release);
    v.set("linkGroup", linkGroup);
    v.set("linkLauncher", linkLauncher);
    v.set("chokeGroup", chokeGroup);
    return v;
}

bool SamplePad::writeToDatabase() { return updateOwnRow(tableName, toValues()); }

void SamplePad::removeFromDatabase() { remove(true, true); }

void SamplePad::remove(bool removeUnusedTracks, bool deleteFiles)
{
    auto row = getItem();
    if (row == nullptr)
        return;
    // Both track ids are noted before the row goes, and the local row pointer keeps the database
    // within reach afterwards.
    const auto mainTrack = sampleTrackId;
    const auto substituteTrack = audioSubstituteSampleTrackId;
    CollectionGenericElement::removeFromDatabase();
    if (!removeUnusedTracks)
        return;
    // A track still in use must stay, since deleting it could cascade to the other pads built on
    // it. The row lookup is checked as well, because a substitute id of -1 stands for no track,
    // and equal ids meet a track that the first pass has already removed.
    auto& database = row->getDatabase();
    for (const auto trackId : { mainTrack, substituteTrack })
        if (padTrackIsUnused(database, trackId))
            if (auto trackRow = database.getSampleTrack(trackId))
                SampleTrack(trackRow).remove(deleteFiles);
}

std::int64_t SamplePad::insertCopy(const juce::NamedValueSet& overrides)
{
    // The copy starts from the current fields, including changes not yet saved, and refers to the
    // same tracks instead of duplicating them. The overrides must change the grid, column or row,
    // because the source still holds its own cell.
    return insertWithOverrides(tableName, toValues(), overrides);
}

juce::var SamplePad::getGeneratorState() const
{
    // Empty text and text that fails to parse both give a void var, so a caller cannot tell them
    // apart.
    if (generatorState.isEmpty())
        return {};
    juce::var parsed;
    if (core::readJson(generatorState, parsed).failed())
        return {};
    return parsed;
}

juce::NamedValueSet SamplePad::toJson() const
{
    // The track and grid ids are left out, since they mean something only inside this database.
    // Column, row and play mode go by other names here, so the result does not suit setValues.
    juce::NamedValueSet json;
    json.set("col", columnNo);
    json.set("line", rowNo);
    json.set("gain", gain);
    json.set("playMode", playModeId);
    json.set("quantize", quantize);
    json.set("reverse", reverse);
    json.set("pan", pan);
    json.set("pitch", pitch);
    // Converted to beats, unlike in toValues, which keeps the stored fraction: 0.4 is exported as
    // 0.5.
    json.set("repeat", padRepeatBeats(repeat));
    json.set("timeStretch", timeStretch);
    json.set("tempoFollow", tempoFollow);
    json.set("speedFactor", speedFactor);
    json.set("muteAudio", muteAudio);
    json.set("mixerChannel", mixerChannel);
    json.set("replaySequenceQuantize", replaySequenceQuantize);
    // Exported as the stored text, not as the parsed tree that getGeneratorState returns.
    json.set("generatorState", generatorState);
    json.set("start", start);
    json.set("end", end);
    json.set("attack", attack);
    json.set("decay", decay);
    json.set("sustain", sustain);
    json.set("release", release);
    json.set("linkGroup", linkGroup);
    json.set("linkLauncher", linkLauncher);
    json.set("chokeGroup", chokeGroup);
    return json;
}
} // namespace samples

/*
 * Maps a track between its row, its fields and a pack document, and brings the table of an old
 * library to the present layout. A path stays in its stored form, where a prefix marks files kept
 * relative to a base folder, and is resolved only when it is read or its files are deleted. Saves
 * go through toValues, which leaves out the insertion date and a few zero values. An upgrade has
 * two stages: the missing columns are added first, and then the table is rebuilt from them.
 */
#include "samples/SampleTrack.h"

#include "samples/Collection.h"
#include "samples/SamplePad.h"
#include "samples/TrackFiles.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

namespace samples
{
namespace
{
bool trackVideoEdition() { return tarvelion_engine::TarvelionSettingsProvider::getProductFeatures().sorrelcast; }

/** The columns every old table of version 9 or less has, in the rebuild's order. */
juce::String trackRebuildColumns(bool video)
{
    // One string serves as both the target and the source list of the rebuild's inserts, so the
    // columns always pair up. typeId and isUser are left out because each insert sets them itself
    // or takes the default. The quotes around end and release are there because both are SQL
    // keywords.
    juce::String columns = "id, name, filePath, dateAdded, duration, bpm, beats, styleId, instrumentId, keyId, start, "
                           "\"end\", attack, decay, sustain, \"release\", sampleGenreId, sampleSourceId, resetFile, "
                           "artworkId, mediaTypeId";
    if (video)
        columns << ", videoWidth, videoHeight, videoContrast, videoBrightness, videoSaturation, videoKeyEnabled, "
                   "videoKeyColor, videoKeyParam1, videoKeyParam2, videoCategoryId, videoScale, videoXPosition, "
                   "videoYPosition, videoHue";
    return columns;
}

bool trackNamesNoFile(const juce::String& stored)
{
    // These texts name a live source instead of a file on disk, so remove skips the media deletion
    // for them.
    return stored.startsWith("device://") || stored.startsWith("syphon://");
}
} // namespace

const juce::String SampleTrack::tableName { "sampleTracks" };
const juce::String SampleTrack::defaultPacksPrefix { "%DEFAULTSAMPLEPACKSPATH%/" };

juce::String SampleTrack::getCreateTableStatement()
{
    // The UNIQUE on filePath compares the stored text, so a prefixed path and the absolute path of
    // the same file count as two different values. AUTOINCREMENT keeps the id of a deleted track
    // from being given to a new one. dateAdded is filled by the database in seconds, not by
    // toValues.
    const bool video = trackVideoEdition();
    juce::String statement = "CREATE TABLE " + tableName + " (";
    statement << "id integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                 "name text NOT NULL,"
                 "filePath text NOT NULL UNIQUE,"
                 "dateAdded integer(4) not null default (strftime('%s','now')),"
                 "duration double,"
                 "bpm double,"
                 "typeId int DEFAULT("
              << 1
              << "),"
                 "beats int,"
                 "styleId int DEFAULT(0),"
                 "instrumentId int DEFAULT(0),"
                 "keyId int DEFAULT(0),"
                 "start double DEFAULT(0),"
                 "\"end\" double DEFAULT(1.0),"
                 "attack double DEFAULT(0),"
                 "decay double DEFAULT(0.5),"
                 "sustain double DEFAULT(1.0),"
                 "\"release\" double DEFAULT(0),"
                 "sampleGenreId int DEFAULT(0),"
                 "sampleSourceId int DEFAULT("
              << 3
              << "),"
                 "resetFile text,"
                 "artworkId text,"
                 "mediaTypeId int DEFAULT("
              << static_cast<int>(audioMedia)
              << "),"
                 "isSilent int DEFAULT(0),"
                 "partialStart double DEFAULT(0.0) NOT NULL,"
                 "partialLength double DEFAULT(1.0) NOT NULL,";
    if (video)
        statement << "videoWidth int,"
                     "videoHeight int,"
                     "videoContrast float DEFAULT(0.5),"
                     "videoBrightness float DEFAULT(0.5),"
                     "videoSaturation float DEFAULT(0.5),"
                     "videoKeyEnabled int DEFAULT(0),"
                     "videoKeyColor int DEFAULT(0),"
                     "videoKeyParam1 float DEFAULT(0.1),"
                     "videoKeyParam2 float DEFAULT(0.31),"
                     "videoCategoryId int DEFAULT(0),"
                     "videoScale float DEFAULT(0.5),"
                     "videoXPosition float DEFAULT(0.5),"
                     "videoYPosition float DEFAULT(0.5),"
                     "videoHue float DEFAULT(0.5),";
    statement << "isUser int DEFAULT(0),"
                 "FOREIGN KEY (typeId) REFERENCES sampleType (id),"
                 "FOREIGN KEY (styleId) REFERENCES sampleStyle (id),"
                 "FOREIGN KEY (instrumentId) REFERENCES sampleInstrument (id),"
                 "FOREIGN KEY (keyId) REFERENCES sampleKey (id),"
                 "FOREIGN KEY (sampleGenreId) REFERENCES sampleGenre (id),"
                 "FOREIGN KEY (sampleSourceId) REFERENCES sampleSource (id)";
    if (video)
        statement << ", FOREIGN KEY (videoCategoryId) REFERENCES sampleVideoCategory (id)";
    statement << ");";
    return statement;
}

juce::StringArray SampleTrack::getUpgradeStatementsBefore(int v)
{
    const bool video = trackVideoEdition();
    juce::StringArray added;
    // The tests build on each other: an old library collects every step from its version upwards.
    // Version 4 in the video edition gets the three scale and position columns, videoHue and
    // isUser, five in all; in the other edition it gets isUser alone. SQLite accepts a new NOT
    // NULL column only with a default that is not null, which is why the two partial columns carry
    // one.
    if (v <= 1)
        added.addArray(
            { " ADD partialStart double DEFAULT(0.0) NOT NULL", " ADD partialLength double DEFAULT(1.0) NOT NULL" });
    if (v <= 2 && video)
        added.addArray({ " ADD videoWidth int", " ADD videoHeight int", " ADD videoContrast float DEFAULT(0.5)",
                         " ADD videoBrightness float DEFAULT(0.5)", " ADD videoSaturation float DEFAULT(0.5)",
                         " ADD videoKeyEnabled int", " ADD videoKeyColor int", " ADD videoKeyParam1 float",
                         " ADD videoKeyParam2 float" });
    if (v <= 3 && video)
        added.add(" ADD videoCategoryId int DEFAULT(0)");
    if (v <= 4 && video)
        added.addArray({ " ADD videoScale float DEFAULT(0.5)", " ADD videoXPosition float DEFAULT(0.5)",
                         " ADD videoYPosition float DEFAULT(0.5)" });
    if (v <= 6 && video)
        added.add(" ADD videoHue float DEFAULT(0.5)");
    if (v <= 9)
        added.add(" ADD isUser int DEFAULT(0)");

    juce::StringArray statements;
    // SQLite adds one column per ALTER TABLE, so each piece becomes its own statement. The pieces
    // begin with a space because they are joined directly to the table name.
    for (const auto& piece : added)
        statements.add("ALTER TABLE " + tableName + piece);
    return statements;
}

juce::StringArray SampleTrack::getUpgradeStatementsAfter(int v, const juce::StringArray& storedColumns)
{
    // The rebuild selects partialStart, isSilent where present, and in the video edition the video
    // columns, so the additions of getUpgradeStatementsBefore must already be in the table.
    if (v >= 10)
        return {};
    // Every row is copied: types 1 to 3 are mapped (old drums, 3, become the user's loops), any
    // other type keeps its id. A dropped row would lose the track and break the pads' keys.
    juce::String columns = trackRebuildColumns(trackVideoEdition()) + ", partialStart, partialLength";
    // None of the added columns above is isSilent, so an old table may lack it, and naming a
    // missing column would make every insert fail. Without it the new rows take the default, 0.
    if (storedColumns.contains("isSilent"))
        columns << ", isSilent";
    const juce::String old = tableName + "_old";
    const juce::String copy = "INSERT INTO " + tableName + "(" + columns;
    // The rename frees the name for the new table. The four WHERE clauses do not overlap and
    // together cover every row, so each track is copied once under its old id. A row of type 3
    // arrives as type 1 with isUser 1, type 2 stays 2 with isUser 0, and type 7 stays 7. NULL
    // needs its own test because NOT IN is never true for it. The old table may be dropped only
    // after all four copies.
    juce::StringArray statements {
        "ALTER TABLE " + tableName + " RENAME TO " + old + ";",
        getCreateTableStatement(),
        copy + ", isUser, typeId) SELECT " + columns + ", 1, 1 FROM " + old + " WHERE " + old + ".typeId=3",
        copy + ", typeId) SELECT " + columns + ", 1 FROM " + old + " WHERE " + old + ".typeId=1",
        copy + ", typeId) SELECT " + columns + ", 2 FROM " + old + " WHERE " + old + ".typeId=2",
        copy + ", typeId) SELECT " + columns + ", typeId FROM " + old + " WHERE " + old + ".typeId IS NULL OR " + old
            + ".typeId NOT IN (1, 2, 3)",
        "DROP TABLE " + old + ";",
    };
    // The pads' keys point at the tracks: their table is rebuilt once more, now with its keys.
    statements.addArray(SamplePad::getRebuildStatements(true));
    return statements;
}

juce::File SampleTrack::getPathBaseFolder()
{
    auto& services = tarvelion_program::getProgramServices();
    // Encoding and resolving share this folder, so a path survives the round trip only while the
    // folder has the same place relative to the files.
    juce::File executable = services.getExecutableFile();
    if (tarvelion_engine::TarvelionSettingsProvider::getProductFeatures().audioPluginSpec)
        if (auto* settings = services.getSettings())
        {
            // With the plug-in feature the stored standalone binary decides the folder. The
            // running executable remains the fallback when there are no settings or the stored
            // text is empty or relative.
            const auto stored = settings->getValue(tarvelion_engine::settingIds::lastStandaloneBinary).getStringValue();
            if (juce::File::isAbsolutePath(stored))
                executable = juce::File(stored);
        }
    return executable.getParentDirectory();
}

juce::String SampleTrack::resolveFilePath(const juce::String& stored)
{
    // Only text that begins with the prefix is changed. With the base folder /apps/bin,
    // "%DEFAULTSAMPLEPACKSPATH%/Packs/a.wav" becomes "/apps/bin/Packs/a.wav"; absolute paths and
    // device texts come back as they are.
    if (!stored.startsWith(defaultPacksPrefix))
        return stored;
    return getPathBaseFolder().getChildFile(stored.replace(defaultPacksPrefix, "")).getFullPathName();
}

juce::String SampleTrack::encodeFilePath(const juce::File& file)
{
    // The file may lie outside the base folder, since the relative part can climb. From /apps/bin,
    // the file /apps/packs/a.wav is stored as the prefix followed by "../packs/a.wav", which
    // getChildFile follows back up.
    return defaultPacksPrefix + file.getRelativePathFrom(getPathBaseFolder());
}

juce::String SampleTrack::getMediaTypeName(int id)
{
    // The id is the index into this list, so the order must match the stored ids. 1 gives "Audio",
    // while 7 and -1 fall outside it and give "Unknown (7)" and "Unknown (-1)".
    static const char* const names[] = { "Invalid", "Audio", "Video", "Live", "Picture", "Generator", "Sequence" };
    if (id >= 0 && id < static_cast<int>(std::size(names)))
        return names[id];
    return "Unknown (" + juce::String(id) + ")";
}

SampleTrack::SampleTrack(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem)
{
    // Called from this constructor because virtual calls made while the base is being constructed
    // would not yet reach this class's readFromItem.
    attachToItem();
}

SampleTrack::~SampleTrack() { flushPendingSave(); }

void SampleTrack::readFromItem()
{
    const auto& v = getRowValues();
    name = v["name"].toString();
    filePath = v["filePath"].toString();
    // The column holds seconds and juce::Time takes milliseconds: 1700000000 becomes
    // 1700000000000. The cast comes before the multiplication because the product does not fit in
    // 32 bits.
    dateAdded = juce::Time(static_cast<juce::int64>(v["dateAdded"]) * 1000);
    duration = v["duration"];
    bpm = v["bpm"];
    typeId = static_cast<juce::int64>(v["typeId"]);
    beats = v["beats"];
    styleId = static_cast<juce::int64>(v["styleId"]);
    instrumentId = static_cast<juce::int64>(v["instrumentId"]);
    keyId = static_cast<juce::int64>(v["keyId"]);
    start = v["start"];
    end = v["end"];
    attack = v["attack"];
    decay = v["decay"];
    sustain = v["sustain"];
    release = v["release"];
    sampleGenreId = static_cast<juce::int64>(v["sampleGenreId"]);
    sampleSourceId = static_cast<juce::int64>(v["sampleSourceId"]);
    mediaTypeId = v["mediaTypeId"];
    resetFile = v["resetFile"].toString();
    artworkId = v["artworkId"].toString();
    silent = v["isSilent"];
    partialStart = v["partialStart"];
    partialLength = v["partialLength"];
    // In the other edition the table has no such columns, so these members are left as they were.
    if (trackVideoEdition())
    {
        videoWidth = v["videoWidth"];
        videoHeight = v["videoHeight"];
        videoContrast = v["videoContrast"];
        videoBrightness = v["videoBrightness"];
        videoSaturation = v["videoSaturation"];
        videoKeyEnabled = v["videoKeyEnabled"];
        videoKeyColor = v["videoKeyColor"];
        videoKeyParam1 = v["videoKeyParam1"];
        videoKeyParam2 = v["videoKeyParam2"];
        videoCategoryId = static_cast<juce::int64>(v["videoCategoryId"]);
        videoScale = v["videoScale"];
        videoXPosition = v["videoXPosition"];
        videoYPosition = v["videoYPosition"];
        videoHue = v["videoHue"];
    }
    user = v["isUser"];
}

void SampleTrack::addVideoValues(juce::NamedValueSet& v) const
{
    // toValues and toJson both use these keys, so each is a column name and a document name at
    // once, and renaming one changes both. Floats are widened to double without rounding, so 0.1f
    // is written as about 0.1000000015.
    v.set("videoWidth", videoWidth);
    v.set("videoHeight", videoHeight);
    v.set("videoContrast", static_cast<double>(videoContrast));
    v.set("videoBrightness", static_cast<double>(videoBrightness));
    v.set("videoSaturation", static_cast<double>(videoSaturation));
    v.set("videoKeyEnabled", videoKeyEnabled);
    v.set("videoKeyColor", videoKeyColor);
    v.set("videoKeyParam1", static_cast<double>(videoKeyParam1));
    v.set("videoKeyParam2", static_cast<double>(videoKeyParam2));
    v.set("videoCategoryId", static_cast<juce::int64>(videoCategoryId));
    v.set("videoScale", static_cast<double>(videoScale));
    v.set("videoXPosition", static_cast<double>(videoXPosition));
    v.set("videoYPosition", static_cast<double>(videoYPosition));
    v.set("videoHue", static_cast<double>(videoHue));
}

juce::NamedValueSet SampleTrack::toValues() const
{
    // Neither id nor dateAdded is in the set, so a save cannot move the row or change the time it
    // was added.
    juce::NamedValueSet v;
    v.set("name", name);
    // The text as stored: a default-pack path stays encoded, readers resolve it (getFilePath).
    v.set("filePath", filePath);
    v.set("duration", duration);
    v.set("bpm", bpm);
    v.set("typeId", static_cast<juce::int64>(typeId));
    v.set("beats", beats);
    v.set("styleId", static_cast<juce::int64>(styleId));
    v.set("instrumentId", static_cast<juce::int64>(instrumentId));
    v.set("keyId", static_cast<juce::int64>(keyId));
    v.set("start", start);
    v.set("end", end);
    v.set("attack", attack);
    v.set("decay", decay);
    v.set("sustain", sustain);
    v.set("release", release);
    // A zero keeps the stored column.
    if (sampleGenreId != 0)
        v.set("sampleGenreId", static_cast<juce::int64>(sampleGenreId));
    // An insert that omits these columns takes the table's defaults: 0 for the genre, 3 for the
    // source and the audio type for the media.
    if (sampleSourceId != 0)
        v.set("sampleSourceId", static_cast<juce::int64>(sampleSourceId));
    if (mediaTypeId != 0)
        v.set("mediaTypeId", mediaTypeId);
    v.set("resetFile", resetFile);
    v.set("artworkId", artworkId);
    v.set("isSilent", silent);
    v.set("partialStart", partialStart);
    v.set("partialLength", partialLength);
    if (trackVideoEdition())
        addVideoValues(v);
    v.set("isUser", user);
    return v;
}

bool SampleTrack::writeToDatabase() { return updateOwnRow(tableName, toValues()); }

juce::String SampleTrack::getFilePath() const
{
    // Live media keeps its text untouched, as it need not be a path. remove makes the same choice
    // before it deletes the media file.
    return mediaTypeId == liveMedia ? filePath : resolveFilePath(filePath);
}

juce::String SampleTrack::getKeyName() const { return Collection::getInstance().getSampleKeyName(keyId); }

juce::String SampleTrack::getInstrumentName() const
{
    return Collection::getInstance().getInstrumentName(instrumentId);
}

juce::String SampleTrack::getVideoCategoryName() const
{
    return Collection::getInstance().getVideoCategoryName(videoCategoryId);
}

juce::NamedValueSet SampleTrack::toJson() const
{
    auto& collection = Collection::getInstance();
    const auto path = getFilePath();
    juce::NamedValueSet json;
    // Only the part after the last slash is written: "/packs/kick.wav" gives "kick.wav". A text
    // without a slash is written whole.
    json.set("name", path.fromLastOccurrenceOf("/", false, false));
    json.set("displayName", name);
    json.set("duration", duration);
    json.set("bpm", bpm);
    // Type, style and key are written as names looked up in the collection, while the instrument
    // is written as its id.
    json.set("type", collection.getSampleTypeName(typeId));
    json.set("beats", beats);
    json.set("style", collection.getSampleStyleName(styleId));
    json.set("instrumentId", static_cast<juce::int64>(instrumentId));
    json.set("key", collection.getSampleKeyName(keyId));
    json.set("start", start);
    json.set("end", end);
    json.set("attack", attack);
    json.set("decay", decay);
    json.set("sustain", sustain);
    json.set("releas", release); // the documents' spelling
    json.set("mediaTypeId", mediaTypeId);
    json.set("artworkId", artworkId);
    json.set("partialStart", partialStart);
    json.set("partialLength", partialLength);
    if (trackVideoEdition())
        addVideoValues(json);
    json.set("user", user);
    return json;
}

void SampleTrack::removeFromDatabase() { remove(true); }

void SampleTrack::remove(bool deleteFiles)
{
    if (getItem() == nullptr)
        return;
    // Both texts are copied before the row is removed, because the file steps below run after it.
    const juce::String storedReset = resetFile;
    const juce::String storedPath = filePath;
    CollectionGenericElement::removeFromDatabase();
    deleteArtworkFiles();
    // The row and the artwork files go in either case; the flag decides only about the media and
    // reset files.
    if (!deleteFiles)
        return;

    const auto samplesFolder = trackfiles::getSamplesFolder();
    if (!trackNamesNoFile(storedPath))
    {
        const auto media = mediaTypeId == liveMedia ? storedPath : resolveFilePath(storedPath);
        // An empty or relative path is skipped, and the Samples folder is passed along as the
        // limit for the deletion.
        if (juce::File::isAbsolutePath(media))
            trackfiles::deleteInsideWithEmptiedFolder(juce::File(media), samplesFolder);
    }
    if (juce::File::isAbsolutePath(storedReset))
    {
        const auto removed = trackfiles::deleteInsideWithEmptiedFolder(juce::File(storedReset), samplesFolder);
        const auto artworks = removed.getSiblingFile("artworks");
        // An empty File as the result means the folder beside it is left alone. If the call
        // returned /Samples/Kit, the folder tried would be /Samples/artworks. A linked artworks
        // folder is not touched at all, and the false argument keeps the deletion from following
        // links found deeper down.
        if (removed != juce::File() && artworks.isDirectory() && !artworks.isSymbolicLink())
            artworks.deleteRecursively(false);
    }
    deleteArtworkFiles();
}

juce::File SampleTrack::getArtworkFile(bool thumbnail) const
{
    return trackfiles::getArtworkFile(trackfiles::getTrackArtworksFolder(), artworkId, thumbnail);
}

juce::Image SampleTrack::getArtworkImage(bool thumbnail) const
{
    // Without an id there is no file to look for, so the caller gets a null image. ImageCache also
    // gives a null image when the file cannot be loaded, and otherwise shares the decoded image
    // between callers.
    if (artworkId.isEmpty())
        return {};
    return juce::ImageCache::getFromFile(getArtworkFile(thumbnail));
}

void SampleTrack::setArtworkFromImage(const juce::File& imageFile, bool save)
{
    // This check comes before the deletion so that a missing source image leaves the present
    // artwork in place.
    if (!imageFile.existsAsFile())
        return;
    deleteArtworkFiles();
    assignField(artworkId, createArtwork(imageFile), save);
}

juce::String SampleTrack::createArtwork(const juce::File& imageFile)
{
    return trackfiles::createArtwork(trackfiles::getTrackArtworksFolder(), imageFile);
}

void SampleTrack::deleteArtworkFiles()
{
    // The files are found through the current artworkId, so this has to run before the field
    // receives a new id, as setArtworkFromImage does.
    trackfiles::deleteArtworkFiles(trackfiles::getTrackArtworksFolder(), artworkId);
}
} // namespace samples

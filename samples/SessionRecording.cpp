/*
 * Keeps one row of the recordings table in fields and ties it to the files it owns on disk.
 * readFromItem fills the fields from the row and writeToDatabase puts them back, matched by id.
 * Artwork is held as a bare name, which the trackfiles helpers turn into a full-size PNG and a
 * thumbnail. Removal clears the files first and the row last.
 */
#include "samples/SessionRecording.h"

#include "samples/TrackFiles.h"

namespace samples
{
const juce::String SessionRecording::tableName { "sessionRecordings" };

juce::String SessionRecording::getCreateTableStatement()
{
    // The UNIQUE path means a second row for the same file is refused. The default date counts
    // whole seconds since 1970, the unit readFromItem expects.
    static const juce::String statement = "CREATE TABLE " + tableName
                                          + " (id integer PRIMARY KEY AUTOINCREMENT NOT NULL,"
                                            "name text NOT NULL,"
                                            "artworkId text,"
                                            "description text,"
                                            "dateAdded integer(4) not null default (strftime('%s','now')),"
                                            "bpm double,"
                                            "duration double,"
                                            "size int,"
                                            "filePath text NOT NULL UNIQUE);";
    return statement;
}

SessionRecording::SessionRecording(const Database::DatabaseItem::Ptr& rowItem) : CollectionGenericElement(rowItem)
{
    attachToItem();
}

// Flushed here because, once the base destructor runs, these fields and the writeToDatabase
// override no longer exist.
SessionRecording::~SessionRecording() { flushPendingSave(); }

void SessionRecording::readFromItem()
{
    const auto& v = getRowValues();
    // Seconds become milliseconds; widening to 64 bits before the multiplication keeps present-day
    // dates from overflowing.
    dateAdded = juce::Time(static_cast<juce::int64>(v["dateAdded"]) * 1000);
    name = v["name"].toString();
    description = v["description"].toString();
    artworkId = v["artworkId"].toString();
    bpm = v["bpm"];
    duration = v["duration"];
    size = static_cast<juce::int64>(v["size"]);
    filePath = v["filePath"].toString();
}

bool SessionRecording::writeToDatabase()
{
    auto row = getItem();
    if (row == nullptr)
        return false;
    juce::NamedValueSet v, condition;
    v.set("name", name);
    v.set("description", description);
    v.set("artworkId", artworkId);
    // Back to seconds, rounded to the nearest: 1,500,000,000,600 ms is stored as 1500000001.
    v.set("dateAdded", static_cast<int>(std::llround(static_cast<double>(dateAdded.toMilliseconds()) / 1000.0)));
    v.set("bpm", bpm);
    v.set("duration", duration);
    v.set("size", static_cast<juce::int64>(size));
    v.set("filePath", filePath);
    condition.set("id", static_cast<juce::int64>(getId()));
    return row->getDatabase().update(tableName, v, condition);
}

void SessionRecording::removeFromDatabase()
{
    deleteArtworkFiles();
    // juce::File expects an absolute path, so with an empty or relative one only the artwork and
    // the row go.
    if (juce::File::isAbsolutePath(filePath))
    {
        const juce::File file(filePath);
        if (trackfiles::liesInside(file, trackfiles::getRecordingsFolder())
            || trackfiles::liesInside(file, trackfiles::getRecorderFolder()))
            file.deleteFile();
    }
    CollectionGenericElement::removeFromDatabase();
}

juce::File SessionRecording::getArtworkFile(bool thumbnail) const
{
    const auto folder = trackfiles::getRecordingArtworksFolder();
    const auto file = trackfiles::getArtworkFile(folder, artworkId, thumbnail);
    // An empty artworkId gives an empty File and a deleted PNG a missing one; both end at the
    // shared placeholder.
    if (file == juce::File() || !file.existsAsFile())
        return folder.getChildFile("_thumb.png");
    return file;
}

void SessionRecording::setArtworkFromImage(const juce::File& imageFile)
{
    if (!imageFile.existsAsFile())
        return;
    // Must come before the assignment, while artworkId still names the old files.
    deleteArtworkFiles();
    assignField(artworkId, createArtwork(imageFile), true);
}

juce::String SessionRecording::saveArtworkImage(const juce::Image& image, const juce::String& name)
{
    return trackfiles::saveArtworkImage(trackfiles::getRecordingArtworksFolder(), image, name);
}

juce::String SessionRecording::createArtwork(const juce::File& imageFile)
{
    return trackfiles::createArtwork(trackfiles::getRecordingArtworksFolder(), imageFile);
}

void SessionRecording::deleteArtworkFiles()
{
    trackfiles::deleteArtworkFiles(trackfiles::getRecordingArtworksFolder(), artworkId);
}
} // namespace samples

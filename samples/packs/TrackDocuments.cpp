/*
 * Brings samples into the track table, from a track document with its media file or from a media
 * file alone. importMediaTrack hands documents on to importTrackDocument; other files are read by
 * readMediaTrack, which needs no database, and written by storeMediaTrack. The path as stored is
 * the key by which a track is recognised, so lookups and rows must both take it from
 * getStoredTrackPath. Artwork is saved before the row, which carries its id. The context collects
 * the outcome in importedFiles, failedFiles and importedTrackId, and its file lists also steer
 * what happens when a document comes up again.
 */
#include "samples/packs/TrackDocuments.h"

#include "foundation/core/FileKind.h"
#include "qorv/readers/WavHeaderScreen.h"
#include "samples/Collection.h"
#include "samples/SampleTrack.h"
#include "samples/TrackFiles.h"
#include "samples/packs/PackDocumentFiles.h"
#include "samples/packs/TrackAnalysis.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
namespace
{
bool trackDocumentsVideoEdition() { return TarvelionSettingsProvider::getProductFeatures().sorrelcast; }

// Decides whether the picture found by the analysis may become artwork. Sound and sequences are
// not among these kinds, so they get artwork only through a document's artworkId.
bool hasTrackPictureKind(int mediaType)
{
    using samples::SampleTrack;
    return mediaType == SampleTrack::videoMedia || mediaType == SampleTrack::pictureMedia
           || mediaType == SampleTrack::liveMedia || mediaType == SampleTrack::generatorMedia;
}

/** Whether a media file whose analysis found nothing to measure is refused: it is no sound (or
    sequence) that could play. In the video edition only sound files are; its videos and pictures
    keep a track without timing. */
bool isSoundFileName(const juce::File& mediaFile)
{
    // Judged by the name alone, ignoring case: "Kick.WAV" counts as sound whatever it contains.
    const auto name = mediaFile.getFileName();
    for (const char* pattern :
         { "*.wav", "*.aif", "*.aiff", "*.mp3", "*.m4a", "*.aac", "*.flac", "*.ogg", "*.oga", "*.wma" })
        if (name.matchesWildcard(pattern, true))
            return true;
    return false;
}

// An unmeasured "clip.mp4" is kept in the video edition and refused elsewhere, while an unmeasured
// "kick.wav" is refused in both.
bool isRefusedWhenUnmeasured(const juce::File& mediaFile)
{
    return !trackDocumentsVideoEdition() || isSoundFileName(mediaFile);
}

/** Whether the file is a plain file, as it is before its analysis: a pipe or a device tells its
    reader no length, so its sound cannot be measured, and what it delivers is kept without timing.
    A path that leads nowhere counts as plain. */
bool isPlainFile(const juce::File& mediaFile) { return core::describeNonRegularFile(mediaFile).isEmpty(); }

juce::NamedValueSet trackCondition(const char* column, const juce::var& value)
{
    juce::NamedValueSet condition;
    condition.set(column, value);
    return condition;
}

// The text must have the form getStoredTrackPath gives for this context, because it is compared
// with the column as stored. The result is -1 when no row matches.
std::int64_t findTrackByPath(samples::Database& database, const juce::String& storedPath)
{
    return database.selectId(samples::SampleTrack::tableName, trackCondition("filePath", storedPath));
}

/** The video keys a track document carries, each taken only when set. */
void addTrackDocumentVideoValues(const juce::var& document, juce::NamedValueSet& values)
{
    // Key and column share one name here, so a single string serves both.
    for (const char* key : { "videoWidth", "videoHeight", "videoKeyColor", "videoCategoryId", "videoHue",
                             "videoContrast", "videoBrightness", "videoSaturation", "videoKeyEnabled", "videoKeyParam1",
                             "videoKeyParam2", "videoScale", "videoXPosition", "videoYPosition" })
        if (packfiles::isSetValue(document, key))
            values.set(key, document[key]);
}

// Without a display name, the file name loses its last extension only: "kick.v2.wav" becomes
// "kick.v2", and "kick" stays as it is.
juce::String trackNameFromDocument(const juce::var& document)
{
    if (packfiles::isSetValue(document, "displayName"))
        return document["displayName"].toString();
    const auto fileName = document["name"].toString();
    return fileName.containsChar('.') ? fileName.upToLastOccurrenceOf(".", false, false) : fileName;
}

/** The name of a document that would reach outside its folder: listed as refused as written. */
void listUnsafeDocumentName(ImportContext& context, const juce::File& folder, const juce::String& name)
{
    context.addFailedFile(folder.getFullPathName() + "/" + name,
                          "A track document names it, and it lies outside the pack's folder");
}

/** Why a media file of sound (or a sequence) whose analysis found nothing to measure is refused. */
juce::String describeUnmeasuredMedia(const juce::File& mediaFile, int mediaType)
{
    // The tests run from the plainest cause to the most specific, and the first that fits gives
    // the reason. Absence and emptiness come first, so that neither is reported as damaged
    // content.
    if (!mediaFile.exists())
        return "No such file";
    if (mediaFile.getSize() == 0)
        return "Not a readable audio file: the file is empty";
    if (mediaType == samples::SampleTrack::sequenceMedia)
        return "Not a readable MIDI file";
    // Only a .wav file is screened. If its stream cannot be opened or its header passes, the
    // general reason below is given.
    if (mediaFile.hasFileExtension(".wav"))
        if (auto stream = mediaFile.createInputStream())
            if (const auto screened = qorv::WavHeaderScreen::check(*stream); screened.failed())
                return "Not a readable audio file: its WAV header is damaged (" + screened.getErrorMessage() + ")";
    return "Not a readable audio file";
}

/** The sample type of a media file by its analysis: a sound that holds one beat and no tempo is a
    one-shot, filed with the one-shot sounds ("fx"); any other is a loop. */
juce::int64 sampleTypeOfAnalysis(const TrackAnalysis& analysis)
{
    // One beat with bpm 0 gives 2; one beat at bpm 120 gives 1. A file that was not measured also
    // gives 1, whatever else the analysis holds.
    constexpr juce::int64 loopType = 1, oneShotType = 2;
    return analysis.analysed && analysis.mediaType == samples::SampleTrack::audioMedia && analysis.beats == 1
                   && analysis.bpm == 0.0
               ? oneShotType
               : loopType;
}

/** Step 12: the document is listed as failed, and the track of its media file, if any, is the result. */
std::int64_t existingTrackOfDocument(ImportContext& context, samples::Database& database,
                                     const juce::File& documentFile, const juce::String& storedPath)
{
    // The document is listed even when a track is found, so a caller can receive a valid id and a
    // failedFiles entry together.
    context.failedFiles.addIfNotAlreadyThere(documentFile.getFullPathName());
    // A pad can still play a sample whose row was there before. Without such a row the result is
    // -1 and importedTrackId keeps its former value.
    const auto id = findTrackByPath(database, storedPath);
    if (id != -1)
        context.importedTrackId = id;
    return id;
}
} // namespace

// Rows and lookups must agree on this form; otherwise the same media file would not be recognised
// as already imported.
juce::String getStoredTrackPath(const ImportContext& context, const juce::File& mediaFile)
{
    return context.storeRelativePaths ? samples::SampleTrack::encodeFilePath(mediaFile) : mediaFile.getFullPathName();
}

// Works in a fixed order: check the names, gather the values, settle the media type, prove that
// the sound can be read, save the artwork, write the row. A refused media name or unreadable sound
// ends it before artwork or row is written, whereas a refused artwork name is merely listed.
std::int64_t importTrackDocument(ImportContext& context, const juce::var& document, const juce::File& documentFile,
                                 int sampleSourceId)
{
    if (context.isCancelled())
        return -1;
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return -1;

    // Pictures lie beside the samples folder: a document in "pack/samples" looks in
    // "pack/artworks".
    const auto folder = documentFile.getParentDirectory();
    const auto artworksFolder = folder.getParentDirectory().getChildFile("artworks");
    const auto mediaName = document["name"].toString();
    const auto media = packfiles::fileInsideFolder(folder, mediaName);
    if (media == juce::File())
    {
        listUnsafeDocumentName(context, folder, mediaName);
        return -1;
    }
    // Asked before the media file is opened for classifying or measuring.
    if (const auto refusal = packfiles::irregularFileReason(media); refusal.isNotEmpty())
    {
        context.addFailedFile(media.getFullPathName(), refusal);
        return -1;
    }
    const auto storedPath = getStoredTrackPath(context, media);
    const auto documentPath = documentFile.getFullPathName();
    // Several pads may name one sample. When its document comes up again, the track is looked up
    // by path, which spares a second measurement and a second copy of the artwork, even when
    // overwriting.
    if (context.importedFiles.contains(documentPath) || context.failedFiles.contains(documentPath))
        return existingTrackOfDocument(context, *database, documentFile, storedPath);

    auto& collection = samples::Collection::getInstance();
    const auto typeName = document["type"].toString();
    juce::NamedValueSet values;
    values.set("name", trackNameFromDocument(document));
    values.set("filePath", storedPath);
    values.set("duration", document["duration"]);
    values.set("bpm", document["bpm"]);
    values.set("typeId", static_cast<juce::int64>(collection.getSampleTypeId(typeName)));
    values.set("beats", document["beats"]);
    values.set("styleId", static_cast<juce::int64>(collection.getSampleStyleId(document["style"].toString())));
    // The instrument comes as an id and is taken as it stands, whereas type, style and key come as
    // names and are looked up.
    values.set("instrumentId", document.hasProperty("instrumentId") ? document["instrumentId"] : juce::var(0));
    values.set("keyId", static_cast<juce::int64>(collection.getSampleKeyId(document["key"].toString())));
    // An envelope key the document leaves out keeps the table's default (the whole file at full
    // sustain), not a NULL that reads as an end and a sustain of 0 and plays a pad silent.
    for (const auto& [key, column] :
         { std::pair { "start", "start" }, std::pair { "end", "end" }, std::pair { "attack", "attack" },
           std::pair { "decay", "decay" }, std::pair { "sustain", "sustain" },
           std::pair { "releas", "release" } }) // the documents' spelling
        if (const auto value = document[key]; !value.isVoid() && !value.isUndefined())
            values.set(column, value);
    values.set("sampleSourceId", sampleSourceId);
    // The document's full path, whether or not the context stores media paths as relative.
    values.set("resetFile", documentPath);
    values.set("isSilent", document.hasProperty("isSilent") ? static_cast<bool>(document["isSilent"]) : false);
    if (typeName == "user")
        values.set("isUser", 1);
    if (trackDocumentsVideoEdition())
        addTrackDocumentVideoValues(document, values);

    if (context.isCancelled())
        return -1;
    TrackAnalysis classified;
    bool isClassified = false;
    // Classifies at most once per document. Both the media type and the artwork may need the
    // result, and a document that states its type and needs no picture never causes the file to be
    // classified.
    const auto classify = [&] {
        if (!isClassified)
            classified = classifyTrackMedia(media);
        isClassified = true;
        return classified;
    };
    // The document's own type wins; the file is asked only when that key is not set.
    const int mediaType = packfiles::isSetValue(document, "mediaTypeId")
                              ? static_cast<int>(packfiles::asInteger(document["mediaTypeId"]))
                              : classify().mediaType;
    values.set("mediaTypeId", mediaType);
    if (context.isCancelled())
        return -1;
    // Its sound must read as a loose file's must (judged by a sound or MIDI file's name, as the
    // readers pick their formats); the document's timing is kept.
    const bool isSound = mediaType == samples::SampleTrack::audioMedia && isSoundFileName(media);
    // Type and extension must both say sequence. In the video edition the MIDI file is not
    // measured, and its document is taken at its word.
    const bool isSequence = mediaType == samples::SampleTrack::sequenceMedia && !trackDocumentsVideoEdition()
                            && (media.hasFileExtension(".mid") || media.hasFileExtension(".midi"));
    if ((isSound || isSequence) && isPlainFile(media))
    {
        // A known sound needs no classifying, so just its timing is read; a sequence goes through
        // the full analysis. Nothing but the analysed flag is used from the result.
        const auto measured = isSound ? measureTrackAudio(media) : analyseTrackMedia(media);
        if (!measured.analysed)
        {
            context.addFailedFile(media.getFullPathName(), describeUnmeasuredMedia(media, mediaType));
            // Listing the document as well makes the next pad that names it take the early lookup
            // above instead of measuring the file again.
            context.failedFiles.addIfNotAlreadyThere(documentPath);
            return -1;
        }
    }

    juce::String artworkId;
    const auto artworkName = document["artworkId"].toString();
    juce::File candidate;
    if (packfiles::isSetValue(document, "artworkId"))
    {
        // The id carries no extension: "cover" stands for "cover.png", with "cover_thumb.png" as
        // its thumbnail.
        candidate = packfiles::fileInsideFolder(artworksFolder, artworkName + ".png");
        if (candidate == juce::File())
            listUnsafeDocumentName(context, artworksFolder, artworkName + ".png");
    }
    // A refused or missing artwork leaves the candidate without a file, and the track is still
    // imported. Kinds with a picture then get artwork made from the media file.
    if (candidate.existsAsFile())
        artworkId = copyTrackArtwork(candidate, storedPath,
                                     packfiles::fileInsideFolder(artworksFolder, artworkName + "_thumb.png"));
    else if (hasTrackPictureKind(mediaType))
        artworkId = makeTrackArtwork(classify().picture, storedPath);
    if (artworkId.isNotEmpty())
        values.set("artworkId", artworkId);
    // The last point at which cancelling prevents the row; after it, the row and the context's
    // lists are completed together.
    if (context.isCancelled())
        return -1;

    std::int64_t id = -1;
    // Here -1 means either that overwriting is off or that no row has this path, and both lead to
    // an insert.
    const auto existing = context.overwrite ? findTrackByPath(*database, storedPath) : -1;
    // When the row exists but the update fails, no insert is tried and the id stays -1, so the
    // lookup below decides the result.
    if (existing != -1
        && database->update(samples::SampleTrack::tableName, values,
                            trackCondition("id", static_cast<juce::int64>(existing))))
        id = existing;
    else if (existing == -1)
        id = database->insertOrFail(samples::SampleTrack::tableName, values);
    if (id == -1)
        return existingTrackOfDocument(context, *database, documentFile, storedPath);

    // Entered only once the row is written. The document's entry is what the early check looks for
    // when another pad names the same sample.
    context.importedFiles.add(documentPath);
    context.importedFiles.add(media.getFullPathName());
    context.importedTrackId = id;
    return id;
}

// Takes neither context nor database. The result belongs to this one file and must be handed to
// storeMediaTrack together with it.
MediaTrackReading readMediaTrack(const juce::File& mediaFile)
{
    MediaTrackReading reading;
    // Whether it is a plain file as it is before its analysis reads it.
    reading.plain = isPlainFile(mediaFile);
    reading.analysis = analyseTrackMedia(mediaFile);
    return reading;
}

// Three outcomes: a known path yields its existing id, an unmeasured plain file may be refused,
// and anything else becomes a new row. An existing row is not changed here, whatever the context
// says about overwriting.
std::int64_t storeMediaTrack(ImportContext& context, const juce::File& mediaFile, const MediaTrackReading& reading)
{
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return -1;
    const auto storedPath = getStoredTrackPath(context, mediaFile);
    const auto& analysis = reading.analysis;
    std::int64_t id = findTrackByPath(*database, storedPath);
    // The file is listed although an id is returned. The reading is not looked at in this branch,
    // so an empty one will do.
    if (id != -1)
        context.failedFiles.addIfNotAlreadyThere(mediaFile.getFullPathName());
    else if (!analysis.analysed && reading.plain && isRefusedWhenUnmeasured(mediaFile))
        context.addFailedFile(mediaFile.getFullPathName(), describeUnmeasuredMedia(mediaFile, analysis.mediaType));
    else
    {
        juce::NamedValueSet values;
        values.set("name", mediaFile.getFileNameWithoutExtension());
        values.set("filePath", storedPath);
        values.set("typeId", sampleTypeOfAnalysis(analysis));
        values.set("isUser", 1);
        values.set("sampleSourceId", 3);
        // A file kept without measurement gets no timing or media type among its values, so that
        // the zeros of an empty analysis are not stored as findings.
        if (analysis.analysed)
        {
            values.set("duration", analysis.duration);
            values.set("bpm", analysis.bpm);
            values.set("beats", analysis.beats);
            values.set("mediaTypeId", analysis.mediaType);
            values.set("isSilent", analysis.silent);
            if (hasTrackPictureKind(analysis.mediaType))
            {
                const auto artworkId = makeTrackArtwork(analysis.picture, storedPath);
                // The picture's size is recorded only along with saved artwork, so a picture that
                // is missing or could not be saved leaves all three columns out.
                if (artworkId.isNotEmpty())
                {
                    values.set("artworkId", artworkId);
                    if (trackDocumentsVideoEdition())
                    {
                        values.set("videoWidth", analysis.picture.getWidth());
                        values.set("videoHeight", analysis.picture.getHeight());
                    }
                }
            }
        }
        id = database->insertOrFail(samples::SampleTrack::tableName, values);
    }
    if (id != -1)
        context.importedTrackId = id;
    return id;
}

std::int64_t importMediaTrack(ImportContext& context, const juce::File& mediaFile)
{
    if (context.isCancelled())
        return -1;
    context.setProgressText("Importing " + mediaFile.getFileNameWithoutExtension());
    if (const auto refusal = packfiles::irregularFileReason(mediaFile); refusal.isNotEmpty())
    {
        context.addFailedFile(mediaFile.getFullPathName(), refusal);
        return -1;
    }
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return -1;

    // A document handed in directly takes the same route as one reached from a pad, with the same
    // source number 4.
    if (mediaFile.getFileName().endsWith(".json"))
    {
        const auto id = importTrackDocument(context, packfiles::readJsonObject(mediaFile), mediaFile, 4);
        if (id != -1)
            context.importedTrackId = id;
        return id;
    }
    // A file whose track exists is not read again.
    const auto existing = findTrackByPath(*database, getStoredTrackPath(context, mediaFile));
    // Settled before storing, because afterwards the path has a row in either case and a new track
    // could not be told from an old one.
    const bool isNew = existing == -1;
    // For a known path an empty reading is enough: storeMediaTrack finds the row again and never
    // reaches the analysis.
    const auto id = storeMediaTrack(context, mediaFile, isNew ? readMediaTrack(mediaFile) : MediaTrackReading {});
    if (id != -1 && isNew)
        context.importedFiles.add(mediaFile.getFullPathName());
    return id;
}

juce::String copyTrackArtwork(const juce::File& picture, const juce::String& trackPath, const juce::File& thumbnail)
{
    namespace trackfiles = samples::trackfiles;
    // Without a regular file the id is empty, and the caller then leaves artworkId out of its
    // values.
    if (!core::isRegularFile(picture))
        return {};
    const auto folder = trackfiles::getTrackArtworksFolder();
    // The folder must exist before the files are copied into it.
    folder.createDirectory();
    // The base name comes from the track's path, not from the pack's picture. Picture and
    // thumbnail share the resulting id and differ just in the flag passed to getArtworkFile.
    const auto id = trackfiles::getFreeArtworkName(folder, trackfiles::getArtworkBaseName(trackPath));
    const auto copied = trackfiles::getArtworkFile(folder, id, false);
    picture.copyFileTo(copied);
    const auto thumbnailCopy = trackfiles::getArtworkFile(folder, id, true);
    // The pack's own thumbnail is preferred. Otherwise one is drawn from the copy, which is why
    // the picture has to be copied first.
    if (core::isRegularFile(thumbnail))
        thumbnail.copyFileTo(thumbnailCopy);
    else
        trackfiles::writeArtworkThumbnail(thumbnailCopy, juce::ImageCache::getFromFile(copied));
    return id;
}

juce::String makeTrackArtwork(const juce::Image& picture, const juce::String& trackPath)
{
    namespace trackfiles = samples::trackfiles;
    // An analysis without a picture holds an invalid image. The empty id returned for it tells the
    // caller that there is no artwork to record.
    if (!picture.isValid())
        return {};
    return trackfiles::saveArtworkImage(trackfiles::getTrackArtworksFolder(), picture,
                                        trackfiles::getArtworkBaseName(trackPath));
}
} // namespace tarvelion_engine

/*
 * Writes packs out of the library into a folder: JSON documents for packs and sessions, with the
 * media files and track documents under "samples" and the artwork under "artworks". The entry
 * points by pack id and by product id gather rows and pass them on to the writer chosen by the
 * context's packVersion. Both writers run inside one shared loop, which makes the folders and
 * hands each pack the same state, so names given to tracks hold across the packs of an export.
 * Going through sessions, grids and pads, the pads are what cause sample files to be written, and
 * the name lists build up on the way. The sample list is therefore put into a document only after
 * its pads are done.
 */
#include "samples/packs/PackExport.h"

#include "media/transcode/Job.h"
#include "media/transcode/Manager.h"
#include "samples/Collection.h"
#include "samples/SamplePack.h"
#include "samples/SamplePad.h"
#include "samples/SampleTrack.h"
#include "samples/packs/PackDocumentFiles.h"

#include <functional>
#include <map>

namespace tarvelion_engine
{
namespace
{
/** What the export of one pack carries from pad to pad. */
struct PackExportState
{
    juce::File samples, artworks;
    /** The sample file names exported so far for the pack, in order. */
    juce::StringArray sampleNames;
    // Taken from the pack being written and renewed for each pack; it decides whether track
    // documents keep their own "user" value.
    bool user = false;
    // Goes false at the first missing track or failed media file and is never set back, so one
    // miss in an early pack still shows in the result of the whole export.
    bool complete = true;
    /** For the whole export: the name each main track's media file got, and the track each track
        document in "samples" stands for. */
    std::map<std::int64_t, juce::String> trackNames;
    // Substitute tracks are entered here too, so that a main track met later does not take over a
    // substitute's document.
    std::map<juce::String, std::int64_t> documentTracks;
};

// The name without its last extension: "Kick.v2.wav" gives "Kick.v2", and a name without a point
// comes back whole.
juce::String exportStem(const juce::String& name)
{
    return name.containsChar('.') ? name.upToLastOccurrenceOf(".", false, false) : name;
}

/** The name under which a pad's main track is exported: its export name, unless that name's track
    document already stands for another track of this export (Kick.wav and Kick.aif both have
    Kick.json), when the first of name(2), name(3)... whose document is free. A track keeps its
    name for the whole export, so every pad that uses it names the same file. */
juce::String exportNameOfTrack(const ImportContext& context, PackExportState& state, const samples::SampleTrack& track)
{
    const auto id = track.getId();
    if (const auto known = state.trackNames.find(id); known != state.trackNames.end())
        return known->second;
    const auto wanted = getExportSampleName(context, track);
    // The point stays in the extension. The test is needed because fromLastOccurrenceOf gives back
    // the whole string when it finds no point, which would double such a name.
    const auto extension = wanted.containsChar('.') ? wanted.fromLastOccurrenceOf(".", true, false) : juce::String();
    // A document already held by this same track does not count as taken, so a track exported
    // earlier as a substitute may still use that name as a main track.
    const auto takenByAnother = [&state, id](const juce::String& name) {
        const auto owner = state.documentTracks.find(packfiles::trackDocumentName(name));
        return owner != state.documentTracks.end() && owner->second != id;
    };
    auto name = wanted;
    // Each try starts again from the wanted name, so suffixes do not pile up. With Kick.json held
    // by another track, Kick.aif becomes Kick(2).aif, and Kick(3).aif if Kick(2).json is held as
    // well.
    for (int n = 2; takenByAnother(name); ++n)
        name = exportStem(wanted) + "(" + juce::String(n) + ")" + extension;
    // Both maps are filled together: the first makes later pads reuse the name, the second keeps
    // other tracks away from its document.
    state.trackNames[id] = name;
    state.documentTracks[packfiles::trackDocumentName(name)] = id;
    return name;
}

/** Exports a media file, listing its source when that fails. */
void exportPackMedia(ImportContext& context, PackExportState& state, const samples::SampleTrack& track,
                     const juce::File& target)
{
    const juce::File source(track.getFilePath());
    if (!exportSampleFile(context, track, source, target))
    {
        // The export carries on after a failed file, so one run lists all the media files that
        // failed.
        state.complete = false;
        context.addFailedFile(source.getFullPathName(), source.existsAsFile()
                                                            ? "Could not be written into the exported pack"
                                                            : "The track's file is missing: not exported");
    }
}

// Copies the full artwork and the thumbnail under their library file names. A missing artwork file
// is passed over and does not make the export incomplete.
void copyTrackArtworkFiles(const samples::SampleTrack& track, const juce::File& artworks)
{
    if (track.getArtworkId().isEmpty())
        return;
    for (const bool thumbnail : { false, true })
    {
        const auto file = track.getArtworkFile(thumbnail);
        if (file.existsAsFile())
            file.copyFileTo(artworks.getChildFile(file.getFileName()));
    }
}

/** The pad object of one pad, its samples written into the export's folders. */
juce::var exportPackPad(ImportContext& context, samples::Database& database, const samples::SamplePad& pad,
                        PackExportState& state)
{
    auto item = database.getSampleTrack(pad.getSampleTrackId());
    if (item == nullptr)
    {
        // A pad without its track gives a void value, which the caller leaves out of the pad list.
        state.complete = false;
        return {};
    }
    const samples::SampleTrack track(item);
    const auto name = exportNameOfTrack(context, state, track);
    const auto document = state.samples.getChildFile(packfiles::trackDocumentName(name));
    // The empty document reserves the name on disk before the substitute looks for a free one. If
    // the main track is Kick.wav and its substitute Kick.aif, the substitute finds Kick.json
    // present and moves on to Kick(2).json; without this both would settle on Kick.json. The real
    // content is written further down.
    if (!document.existsAsFile())
        document.create();

    auto values = pad.toJson();
    values.set("sampleName", name);
    if (pad.getAudioSubstituteSampleTrackId() != -1)
        if (auto substituteItem = database.getSampleTrack(pad.getAudioSubstituteSampleTrackId()))
        {
            const samples::SampleTrack substitute(substituteItem);
            const auto wanted = getExportSampleName(context, substitute);
            const auto stem = exportStem(wanted);
            auto substituteDocument = state.samples.getChildFile(stem + ".json");
            // Here the disk decides, not the map, so no existing document is overwritten by a
            // substitute's.
            for (int n = 2; substituteDocument.exists(); ++n)
                substituteDocument = state.samples.getChildFile(stem + "(" + juce::String(n) + ").json");
            const auto substituteName =
                substituteDocument.getFileNameWithoutExtension()
                + (wanted.containsChar('.') ? wanted.fromLastOccurrenceOf(".", true, false) : wanted);
            // Main tracks choose their names from this map and not from the disk, so the
            // substitute's document has to be entered for them to avoid it.
            state.documentTracks[substituteDocument.getFileName()] = substitute.getId();
            values.set("sampleAudioSubstituteName", substituteName);
            state.sampleNames.addIfNotAlreadyThere(substituteName);
            writeTrackDocument(substitute, substituteDocument, substituteName, state.user);
            exportPackMedia(context, state, substitute, state.samples.getChildFile(substituteName));
        }
    state.sampleNames.addIfNotAlreadyThere(name);

    const auto target = state.samples.getChildFile(name);
    // A track used by several pads is written once: the later pads find its media file and only
    // refer to it by name. When the copy failed, the file is still absent and the next pad tries
    // again.
    if (!target.exists())
    {
        exportPackMedia(context, state, track, target);
        copyTrackArtworkFiles(track, state.artworks);
        writeTrackDocument(track, document, name, state.user);
    }
    return packfiles::toJsonObject(values);
}

// Turns the pads of a grid into an array in database order, writing their samples on the way.
juce::var exportPadsOfGrid(ImportContext& context, samples::Database& database, std::int64_t gridId,
                           PackExportState& state)
{
    juce::Array<juce::var> pads;
    for (auto* item : database.getPadsOfGrid(gridId))
    {
        const auto pad = exportPackPad(context, database, samples::SamplePad(item), state);
        if (!pad.isVoid())
            pads.add(pad);
    }
    return pads;
}

juce::var exportColumnsOfSession(samples::Database& database, std::int64_t sessionId)
{
    juce::Array<juce::var> columns;
    for (auto* item : database.getColumnsOfSession(sessionId))
        columns.add(packfiles::toJsonObject(samples::SamplePackColumn(item).toJson()));
    return columns;
}

// Columns come first: 8 columns and 4 rows give "8x4". The text becomes part of document names in
// both layouts.
juce::String gridSizeText(const samples::SampleSession& session)
{
    return juce::String(juce::roundToInt(session.getColumnCount())) + "x"
           + juce::String(juce::roundToInt(session.getRowCount()));
}

juce::var sampleNamesValue(const juce::StringArray& names)
{
    juce::Array<juce::var> list;
    for (const auto& name : names)
        list.add(name);
    return list;
}

// A value whose name is already in the target is replaced, so what is added last wins.
void addValues(juce::NamedValueSet& target, const juce::NamedValueSet& values)
{
    for (const auto& value : values)
        target.set(value.name, value.value);
}

/** Runs the writer of a layout over each pack of the list, in order, with the export's folders
    made; false at a missing pack, or when a sample was missed. */
bool exportEachPack(const juce::File& folder, const samples::Database::Rows& packs,
                    const std::function<void(samples::Database&, samples::SamplePack&, PackExportState&)>& writePack)
{
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return false;
    // Made once outside the loop: track names and the completeness flag must last for all packs,
    // while the sample list and user flag are renewed for each.
    PackExportState state;
    state.samples = folder.getChildFile("samples");
    state.artworks = folder.getChildFile("artworks");
    for (auto* item : packs)
    {
        // Stops the export here; documents of packs earlier in the list stay in the folder.
        if (item == nullptr)
            return false;
        state.samples.createDirectory();
        state.artworks.createDirectory();
        samples::SamplePack pack(item);
        state.user = pack.isUser();
        state.sampleNames.clear();
        writePack(*database, pack, state);
    }
    return state.complete;
}
} // namespace

// Drops characters that file names can't carry, both slashes among them, so the result can't name
// a subfolder. It then limits the name to 128 characters.
juce::String makeLegalExportFileName(const juce::String& name)
{
    auto legal = name.removeCharacters("\"#@,;:<>*^|?\\/");
    constexpr int longest = 128;
    if (legal.length() <= longest)
        return legal;
    const int point = legal.lastIndexOfChar('.');
    // Only a point within the last 12 characters counts as the start of an extension, which is
    // kept when the name is cut. A 130-character name ending in ".wav" keeps its first 124
    // characters and the 4 of the extension, 128 in all; with no such point the end is simply cut
    // off.
    if (point >= 0 && point >= legal.length() - 12)
    {
        const auto extension = legal.substring(point);
        return legal.substring(0, longest - extension.length()) + extension;
    }
    return legal.substring(0, longest);
}

// The name starts as the media file's own, or as the track's name with the media file's extension
// when names are cleaned up. Audio to be converted then takes the new extension: with "wav" set,
// Loop.mp3 becomes Loop.wav.
juce::String getExportSampleName(const ImportContext& context, const samples::SampleTrack& track)
{
    const juce::File media(track.getFilePath());
    auto name = media.getFileName();
    if (context.cleanupFileNames)
        name = makeLegalExportFileName(track.getName()) + media.getFileExtension();
    if (context.audioConversion.isNotEmpty() && track.getMediaTypeId() == samples::SampleTrack::audioMedia)
        name = exportStem(name) + "." + context.audioConversion;
    // Run again on the whole name, since an extension added after the first pass can take it over
    // the length limit.
    return makeLegalExportFileName(name);
}

// Audio goes through a transcoding job when a conversion is set; everything else is copied as it
// is. The condition matches the one in getExportSampleName, so a file gets a new extension only
// when it is also converted.
bool exportSampleFile(const ImportContext& context, const samples::SampleTrack& track, const juce::File& source,
                      const juce::File& target)
{
    if (context.audioConversion.isEmpty() || track.getMediaTypeId() != samples::SampleTrack::audioMedia)
        return source.existsAsFile() && source.copyFileTo(target);
    auto* manager = transcode::Manager::getInstance();
    if (manager == nullptr)
        return false;
    auto job = manager->createJob(source.getFullPathName(), target.getFullPathName(), 0, {});
    return job != nullptr && job->run(nullptr, nullptr);
}

bool writeTrackDocument(const samples::SampleTrack& track, const juce::File& target, const juce::String& exportedName,
                        bool packIsUser)
{
    auto values = track.toJson();
    values.set("name", exportedName);
    // A pack that is not a user pack marks its tracks the same way, whatever the library holds;
    // for a user pack the track's own value stays.
    if (!packIsUser)
        values.set("user", false);
    return packfiles::writeJsonDocument(target, packfiles::toJsonObject(values));
}

bool exportPacksToFolder(const juce::File& folder, const samples::Database::Rows& packs, ImportContext& context)
{
    if (context.packVersion == 2)
        return exportPacksVersion2(folder, packs, context);
    if (context.packVersion == 1)
        return exportPacksVersion1(folder, packs, context);
    // Any other version writes nothing.
    return false;
}

bool exportPackToFolder(const juce::File& folder, std::int64_t packId, ImportContext& context)
{
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return false;
    samples::Database::Rows packs;
    // If the database gives no row for the id, the null entry makes the export return false.
    packs.add(database->getSamplePack(packId));
    return exportPacksToFolder(folder, packs, context);
}

// Exports the packs that share a product id, in one run and with shared track names. An empty
// selection writes nothing and still counts as complete.
bool exportProductToFolder(const juce::File& folder, const juce::String& productId, ImportContext& context)
{
    auto* database = samples::Collection::getInstance().getDatabase();
    if (database == nullptr)
        return false;
    juce::NamedValueSet condition;
    condition.set("productId", productId);
    return exportPacksToFolder(folder, database->selectRows(samples::SamplePack::tableName, condition), context);
}

// One document per session, holding the pack's and the session's values side by side. A pack
// "Drums" with an 8x8 session gives "Drums 8x8.json".
bool exportPacksVersion1(const juce::File& folder, const samples::Database::Rows& packs, ImportContext& context)
{
    return exportEachPack(
        folder, packs, [&](samples::Database& database, samples::SamplePack& pack, PackExportState& state) {
            const auto packName = makeLegalExportFileName(pack.getName());
            for (auto* sessionItem : database.getSessionsOfPack(pack.getId()))
            {
                const samples::SampleSession session(sessionItem);
                auto values = pack.toJson();
                values.set("name", pack.getName() + " " + gridSizeText(session));
                // Added after the pack's values, so a name found in both ends up with the
                // session's value.
                addValues(values, session.toJson());
                const auto columns = exportColumnsOfSession(database, session.getId());
                // Written for a session without a pad grid too: a pack document without "pads"
                // reads as the session-document layout, and the session would not come back.
                values.set("pads", juce::Array<juce::var>());
                for (auto* gridItem : database.getGridsOfSession(session.getId()))
                {
                    const samples::SampleGrid grid(gridItem);
                    // Pads of grids of type 1 are not carried by this layout, nor are their
                    // samples exported.
                    if (grid.getGridType() != 1)
                        values.set("pads", exportPadsOfGrid(context, database, grid.getId(), state));
                }
                values.set("tracks", columns);
                values.set("samples", sampleNamesValue(state.sampleNames));
                packfiles::writeJsonDocument(folder.getChildFile(packName + " " + gridSizeText(session) + ".json"),
                                             packfiles::toJsonObject(values));
            }
        });
}

// One document per session, named by grid size, and one for the pack that lists them under
// "sessions". Grids of every type are kept here, each with its own pads.
bool exportPacksVersion2(const juce::File& folder, const samples::Database::Rows& packs, ImportContext& context)
{
    return exportEachPack(
        folder, packs, [&](samples::Database& database, samples::SamplePack& pack, PackExportState& state) {
            auto values = pack.toJson();
            juce::Array<juce::var> sessionNames;
            for (auto* sessionItem : database.getSessionsOfPack(pack.getId()))
            {
                const samples::SampleSession session(sessionItem);
                auto sessionValues = session.toJson();
                sessionValues.set("tracks", exportColumnsOfSession(database, session.getId()));
                juce::Array<juce::var> grids;
                for (auto* gridItem : database.getGridsOfSession(session.getId()))
                {
                    const samples::SampleGrid grid(gridItem);
                    auto gridValues = grid.toJson();
                    gridValues.set("pads", exportPadsOfGrid(context, database, grid.getId(), state));
                    grids.add(packfiles::toJsonObject(gridValues));
                }
                sessionValues.set("grids", grids);
                const auto sessionName = gridSizeText(session) + ".json";
                sessionNames.add(sessionName);
                packfiles::writeJsonDocument(folder.getChildFile(sessionName), packfiles::toJsonObject(sessionValues));
            }
            // Set after the session loop, when the pads of all sessions have added their names.
            values.set("samples", sampleNamesValue(state.sampleNames));
            values.set("sessions", sessionNames);
            packfiles::writeJsonDocument(folder.getChildFile(makeLegalExportFileName(pack.getName()) + ".json"),
                                         packfiles::toJsonObject(values));
        });
}
} // namespace tarvelion_engine

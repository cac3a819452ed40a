/*
 * Turns the JSON of a pack document into library rows: the pack, its sessions and their grids,
 * with importPad and importPackColumn called for the pads and tracks. importPackDocument picks the
 * layout: a document with a "pads" array is itself one session, any other names session documents
 * lying beside it. Both layouts begin with settlePack, because session rows need the pack's id,
 * and end with finishPackDocument. The ImportContext carries the cancel flag in and the lists of
 * imported, conflicting and failed paths out. A cancel gives -1, and nothing here takes back the
 * rows written before it.
 */
#include "samples/packs/PackDocuments.h"

#include "samples/Collection.h"
#include "samples/LookupTables.h"
#include "samples/SamplePack.h"
#include "samples/TrackFiles.h"
#include "samples/import/LibraryControllable.h"
#include "samples/import/LibraryEngine.h"
#include "samples/packs/PackDocumentFiles.h"
#include "samples/packs/PackObjects.h"
#include "settings/TarvelionSettingsProvider.h"

#include <algorithm>
#include <map>
#include <vector>

namespace tarvelion_engine
{
namespace
{
// importPackArtwork writes its picture byte by byte; the stream gathers the bytes in a buffer of
// this size.
constexpr int packArtworkBufferBytes = 32768;

struct PackDocumentRow
{
    // Stays -1 when neither the lookup nor an insert gave a row; settlePack then stops.
    std::int64_t id = -1;
    // True only when this import inserted the row. importPackVersion1 then makes its session the
    // default and leaves out the renaming meant for a pack found in the library.
    bool isNew = false;
    /** The pack's name: the document's, or the unique one a conflicting pack was given. */
    juce::String name;
};

// A set of one column: the condition of a lookup or an update, and in importPackVersion2 also the
// new value of one.
juce::NamedValueSet packDocumentCondition(const char* column, const juce::var& value)
{
    juce::NamedValueSet condition;
    condition.set(column, value);
    return condition;
}

// Decides whether grids of type 1 take part. When false, importPackVersion1 neither removes nor
// inserts them and importPackVersion2 passes over them with their pads.
bool packDocumentDrumming() { return TarvelionSettingsProvider::getProductFeatures().drumming; }
bool packDocumentVideoEdition() { return TarvelionSettingsProvider::getProductFeatures().sorrelcast; }

/** The number -1, or a text reading -1, stands for a missing product id. */
bool isMissingProductId(const juce::var& value)
{
    if (value.isString())
        return value.toString().trim() == "-1";
    return (value.isInt() || value.isInt64() || value.isDouble()) && static_cast<double>(value) == -1.0;
}

// Documents name an effect while session rows hold its id. The lookup gets the name
// translateLegacyName returns, not the document's own spelling.
juce::int64 effectIdOfDocument(const juce::var& object)
{
    const auto name = samples::Effect::translateLegacyName(object["effect_name"].toString());
    return static_cast<juce::int64>(samples::Collection::getInstance().getEffectId(name));
}

/** The session keys shared by both layouts; columnCount and rowCount are the caller's. */
juce::NamedValueSet sessionValuesOfDocument(const juce::var& session, std::int64_t packId)
{
    juce::NamedValueSet values;
    values.set("samplePackId", static_cast<juce::int64>(packId));
    values.set("effectId", effectIdOfDocument(session));
    values.set("effectXParam", session["effect_x"]);
    values.set("effectYParam", session["effect_y"]);
    // Only a value that reads as 1 locks: true, 1 and "1" do, 2 does not.
    values.set("effectLockParam", packfiles::asInteger(session["effect_lock"]) == 1 ? 1 : 0);
    // Keys that are not set are left out rather than written as empty, so an update of an existing
    // session keeps what these columns hold.
    if (packDocumentVideoEdition())
        for (const auto& [key, column] :
             { std::pair { "video_effect_name", "videoEffectName" },
               std::pair { "video_effect_x", "videoEffectXParam" }, std::pair { "video_effect_y", "videoEffectYParam" },
               std::pair { "video_effect_lock", "videoEffectLockParam" } })
            if (packfiles::isSetValue(session, key))
                values.set(column, session[key]);
    return values;
}

/** Steps 2 to 5 of both layouts: the pack's values, its lookup by product id or name, and its row. */
PackDocumentRow settlePackRow(ImportContext& context, samples::Database& database, const juce::var& document,
                              const juce::File& documentFile, bool version1)
{
    auto& collection = samples::Collection::getInstance();
    PackDocumentRow row;
    row.name = samples::SamplePack::removeGridSizeSuffix(document["name"].toString());

    juce::String productId;
    bool byProductId = false;
    // The product id has three sources, in this order: the one forced by the context, the
    // document's, and one made from the name. Only the first two identify the pack in the lookup
    // below. A made id is stored on insert, but the pack is then looked up by its name.
    if (context.forcedProductId.isNotEmpty())
    {
        productId = context.forcedProductId;
        byProductId = true;
    }
    else if (document.hasProperty("productId") && !isMissingProductId(document["productId"]))
    {
        productId = document["productId"].toString();
        // An empty id, such as a JSON null gives, must not steer the lookup: it would match
        // whichever pack has an empty id. The name is used instead.
        byProductId = productId.isNotEmpty();
    }
    else
        productId = makeProductId(row.name, getUserPackProductIdPrefix());

    // These values serve the inserts only. A pack found by the lookup is returned with its row as
    // it was, whatever the document says about author, tempo or artwork.
    juce::NamedValueSet values;
    values.set("name", row.name);
    for (const auto& [key, column] :
         { std::pair { "short_description", "shortDescription" }, std::pair { "long_description", "longDescription" },
           std::pair { "copyright", "copyright" }, std::pair { "about_this_bank_url", "aboutUrl" },
           std::pair { "author_url", "authorUrl" }, std::pair { "video_preview_url", "videoPreviewUrl" },
           std::pair { "audio_preview_url", "audioPreviewUrl" }, std::pair { "version", "version" },
           std::pair { "bpm", "bpm" }, std::pair { "quantize", "quantize" } })
        values.set(column, document[key]);
    values.set("authorId", static_cast<juce::int64>(collection.getAuthorId(document["author"].toString())));
    values.set("keyId", static_cast<juce::int64>(collection.getSampleKeyId(document["key"].toString())));
    // Both layouts write it; a document of the session layout from before it was written leaves
    // the column's default.
    if (version1 || document.hasProperty("drumQuantize"))
        values.set("drumQuantize", document["drumQuantize"]);
    values.set("isUser", packfiles::asInteger(document["user"]) == 1 ? 1 : 0);
    values.set("productId", productId);
    values.set("resetFile", documentFile.getFullPathName());
    const auto image = document["image"].toString();
    if (image.isNotEmpty())
    {
        const auto artworkId = importPackArtwork(image);
        // An empty id means the picture's file could not be opened; the column is then left out
        // and the pack is imported without artwork.
        if (artworkId.isNotEmpty())
            values.set("artworkId", artworkId);
    }

    const auto& table = samples::SamplePack::tableName;
    const auto path = documentFile.getFullPathName();
    row.id = database.selectId(table, byProductId ? packDocumentCondition("productId", productId)
                                                  : packDocumentCondition("name", row.name));
    if (row.id != -1)
    {
        // From here on importPackDocument turns the same path away, so a document met again in
        // this import is not imported twice.
        context.importedPacks.add(path);
        return row;
    }
    row.id = database.insertOrFail(table, values);
    if (row.id != -1)
    {
        row.isNew = true;
        context.importedPacks.add(path);
        return row;
    }
    // The name belongs to a pack of another product: this one becomes a pack of its own under a
    // free name instead of being merged into that pack (whose sessions it would replace).
    row.name = database.getUniqueName(table, row.name);
    // The free name went into row.name as well as the column because importPackVersion2 later
    // calls setName(row.name), which would otherwise ask for the taken name again.
    values.set("name", row.name);
    row.id = database.insertOrFail(table, values);
    row.isNew = row.id != -1;
    // Listed even when the second insert gave -1 too, so the path counts as dealt with.
    context.conflictingPacks.add(path);
    return row;
}

/** Adds the document to the pack's reset files, storing the list when it changed or always is set. */
void addPackResetFile(samples::SamplePack& pack, const juce::File& documentFile, bool always)
{
    auto files = pack.getResetFiles();
    const bool changed = !files.contains(documentFile.getFullPathName());
    if (changed)
        files.add(documentFile.getFullPathName());
    // The paths are kept as one text, a path a line, which is why packFolderInUse looks for a
    // folder anywhere in a pack's resetFile and not just at its start.
    if (changed || always)
        pack.setResetFile(files.joinIntoString("\n"), true);
}

/** The running session switches to the pack, on the message thread (imports run on pool threads). */
void loadPackIntoSession(std::int64_t packId)
{
    // Only the id is captured: the pack record belongs to the import and may be gone when this
    // runs. The engine is asked for at that moment too, and without one nothing happens.
    juce::MessageManager::callAsync([packId] {
        if (auto* engine = LibraryEngine::get())
            engine->loadSamplePack(packId);
    });
}

// The common end of both layouts. An import that returned -1 earlier never gets here, so
// importedPackId names the last pack that came through to its end. A document called "Default", in
// any case, is also loaded into the running session, but only when the context installs defaults.
std::int64_t finishPackDocument(ImportContext& context, samples::SamplePack& pack, const juce::File& documentFile)
{
    context.importedPackId = pack.getId();
    if (context.installDefaults && documentFile.getFileNameWithoutExtension().equalsIgnoreCase("Default"))
        loadPackIntoSession(pack.getId());
    pack.saveNow();
    return pack.getId();
}

/** A pack document's pack once its row is settled (steps 1 to 7 of both layouts). */
struct SettledPack
{
    // Null when the collection has no database; record is then null as well.
    samples::Database* database = nullptr;
    PackDocumentRow row;
    /** The record with its sessions reloaded and the default chosen; null when the import ends. */
    std::unique_ptr<samples::SamplePack> record;
};

// Callers need to test record alone. It is null without a database, without a row, after a cancel,
// or when the row cannot be read back, so a record that exists vouches for the database pointer
// and the row id beside it.
SettledPack settlePack(ImportContext& context, const juce::var& document, const juce::File& documentFile, bool version1)
{
    SettledPack settled;
    settled.database = samples::Collection::getInstance().getDatabase();
    if (settled.database == nullptr)
        return settled;
    settled.row = settlePackRow(context, *settled.database, document, documentFile, version1);
    if (settled.row.id == -1 || context.isCancelled())
        return settled;
    if (auto item = settled.database->getSamplePack(settled.row.id))
    {
        settled.record = std::make_unique<samples::SamplePack>(item);
        settled.record->loadSessions(true);
    }
    return settled;
}

// The grid type is stored as given: importPackVersion1 passes 0 or 1, importPackVersion2 the
// document's own "grid_type" without converting it.
std::int64_t insertPackGrid(samples::Database& database, std::int64_t sessionId, const juce::var& gridType)
{
    juce::NamedValueSet values;
    values.set("sampleSessionId", static_cast<juce::int64>(sessionId));
    values.set("gridType", gridType);
    return database.insertOrFail(samples::SampleGrid::tableName, values);
}
} // namespace

std::int64_t importPackDocument(ImportContext& context, const juce::var& document, const juce::File& documentFile)
{
    context.setProgressText("Importing " + documentFile.getFileNameWithoutExtension());
    const auto path = documentFile.getFullPathName();
    // A path already in one of the three lists has had its turn; it gives -1 before the library is
    // touched, as a cancel does.
    if (context.importedPacks.contains(path) || context.conflictingPacks.contains(path)
        || context.failedFiles.contains(path) || context.isCancelled())
        return -1;
    // The "pads" array alone tells the layout; the document's "version" is merely stored. An empty
    // array counts too and gives a session without pads.
    if (document["pads"].isArray())
        return importPackVersion1(context, document, documentFile);
    return importPackVersion2(context, document, documentFile);
}

// Imports a document that is one session in itself. The session is matched by grid size: one of
// the same size is updated and its grids are rebuilt, any other size is added. A pack holding a 4
// x 4 session that receives an 8 x 8 document ends up with both.
std::int64_t importPackVersion1(ImportContext& context, const juce::var& document, const juce::File& documentFile)
{
    auto settled = settlePack(context, document, documentFile, true);
    if (settled.record == nullptr)
        return -1;
    auto* database = settled.database;
    const auto& row = settled.row;
    auto& pack = settled.record;

    const auto columns = packfiles::asInteger(document["column_number"]);
    const auto rows = packfiles::asInteger(document["row_number"]);
    auto sessionId = pack->getSessionIdWithGridSize(static_cast<double>(columns), static_cast<double>(rows));
    auto values = sessionValuesOfDocument(document, row.id);
    values.set("columnCount", document["column_number"]);
    values.set("rowCount", document["row_number"]);
    // For a pack already in the library the column is left out, so the update does not change
    // which session is the default.
    if (row.isNew)
        values.set("isDefault", 1);
    // Updating keeps the session's id; the grids under it are replaced further down.
    if (sessionId == -1)
        sessionId = database->insertOrFail(samples::SampleSession::tableName, values);
    else
        database->update(samples::SampleSession::tableName, values,
                         packDocumentCondition("id", static_cast<juce::int64>(sessionId)));

    // An inserted pack has its name and reset file from its row already. One found by product id
    // may bear another name, and its record must reload to list the session written above. It is
    // saved here only when this document was new to its reset files.
    if (!row.isNew)
    {
        pack->setName(row.name, true);
        pack->loadSessions(false);
        const auto before = pack->getResetFiles();
        addPackResetFile(*pack, documentFile, false);
        if (pack->getResetFiles() != before)
            pack->saveNow();
    }

    const bool drumming = packDocumentDrumming();
    // The old grids go before new ones are inserted, otherwise the pads of the earlier import
    // would stay in the session beside the new ones. For a session just inserted there is nothing
    // to find.
    for (int gridType = 0; gridType <= (drumming ? 1 : 0); ++gridType)
    {
        juce::NamedValueSet grid;
        grid.set("sampleSessionId", static_cast<juce::int64>(sessionId));
        grid.set("gridType", gridType);
        for (auto* old : database->selectRows(samples::SampleGrid::tableName, grid))
            samples::SampleGrid(old).remove(true, false);
    }
    // Every pad of this layout goes into this grid; the one of type 1 is inserted without pads.
    const auto padGridId = insertPackGrid(*database, sessionId, 0);
    if (drumming)
        insertPackGrid(*database, sessionId, 1);

    const auto samplesFolder = documentFile.getParentDirectory().getChildFile("samples");
    juce::Array<juce::int64> colours;
    if (const auto* pads = document["pads"].getArray())
        for (const auto& pad : *pads)
        {
            if (context.isCancelled())
                return -1;
            importPad(context, pad, padGridId, samplesFolder);
            if (packfiles::asInteger(pad["line"]) == 0)
                colours.add(pad.hasProperty("colorId") ? packfiles::asInteger(pad["colorId"]) : -1);
        }
    if (const auto* tracks = document["tracks"].getArray())
        for (int i = 0; i < tracks->size(); ++i)
        {
            if (context.isCancelled())
                return -1;
            const auto& column = tracks->getReference(i);
            if (auto* object = column.getDynamicObject())
            {
                // The document is const, yet its objects are shared by reference: this writes
                // colorId into the caller's document, replacing any value there, so that
                // importPackColumn finds it in the column.
                object->setProperty("colorId", i < colours.size() ? colours[i] : 0);
                importPackColumn(context, column, sessionId);
            }
        }
    return finishPackDocument(context, *pack, documentFile);
}

// Imports a pack whose sessions are documents of their own. They are all read before a session row
// changes; then each takes the place of an earlier session of its size, if there is one, and
// brings its tracks and grids. The pack's record is reloaded at the end, once the new rows are
// there.
std::int64_t importPackVersion2(ImportContext& context, const juce::var& document, const juce::File& documentFile)
{
    // Tested before settlePack, so a refused document leaves no pack row behind. The names are
    // counted as listed, repeated ones included.
    if (const auto* sessionNames = document["sessions"].getArray();
        sessionNames != nullptr && sessionNames->size() > maxPackDocumentSessions)
    {
        context.addFailedFile(documentFile.getFullPathName(),
                              "It lists " + juce::String(sessionNames->size()) + " sessions, more than the "
                                  + juce::String(maxPackDocumentSessions) + " a pack may have");
        return -1;
    }
    auto settled = settlePack(context, document, documentFile, false);
    if (settled.record == nullptr)
        return -1;
    auto* database = settled.database;
    const auto& row = settled.row;
    auto& pack = settled.record;

    const auto packFolder = documentFile.getParentDirectory();
    const auto samplesFolder = packFolder.getChildFile("samples");
    const bool drumming = packDocumentDrumming();
    // The session documents that can be read; a name that is missing, reaches outside the pack or
    // holds no JSON object is a failed file and gives no session. The last readable one becomes
    // the default.
    struct SessionDocument
    {
        juce::File file;
        juce::var object;
    };
    // Kept in the order of the list, since the position decides which session becomes the default.
    std::vector<SessionDocument> sessionDocuments;
    std::map<juce::String, juce::var> readByName; // a name listed again is not read again
    if (const auto* sessionNames = document["sessions"].getArray())
        for (const auto& entry : *sessionNames)
        {
            const auto name = entry.toString();
            const auto sessionFile = packfiles::fileInsideFolder(packFolder, name);
            // A name listed twice is parsed once, yet it still gives two sessions, both from the
            // same object.
            auto [known, isNew] = readByName.try_emplace(name);
            juce::String whyNot;
            if (isNew && sessionFile != juce::File())
                known->second = packfiles::readJsonObject(sessionFile, whyNot);
            auto session = known->second;
            // Catches both failures: for a name leading outside the pack nothing was opened and
            // the value is still void, and for a file that gave no object whyNot holds the reason.
            // The other sessions are imported all the same.
            if (session.getDynamicObject() == nullptr)
            {
                if (sessionFile == juce::File())
                    context.addFailedFile(packFolder.getFullPathName() + "/" + name,
                                          "The pack names it as a session, and it lies outside the pack's folder");
                else
                    context.addFailedFile(sessionFile.getFullPathName(), whyNot);
                continue;
            }
            sessionDocuments.push_back({ sessionFile, std::move(session) });
        }

    // Only the sessions from before this document are replaced: two session documents of one size
    // both stay.
    std::vector<std::int64_t> earlierSessions;
    // Ids are kept instead of record pointers because the pack's list is rebuilt while the loop
    // below changes session rows.
    for (int i = 0; i < pack->getNumSessions(); ++i)
        earlierSessions.push_back(pack->getSession(i)->getId());

    const auto count = static_cast<int>(sessionDocuments.size());
    for (int i = 0; i < count; ++i)
    {
        // Asked between sessions only: once an earlier session has been removed, the row replacing
        // it is still inserted.
        if (context.isCancelled())
            return -1;
        const auto& sessionFile = sessionDocuments[static_cast<size_t>(i)].file;
        const auto& session = sessionDocuments[static_cast<size_t>(i)].object;
        const auto columns = packfiles::asInteger(session["column_number"]);
        const auto rows = packfiles::asInteger(session["row_number"]);
        // At most one earlier session gives way to each document. With a 4 x 4 and an 8 x 8
        // session in the pack and two 4 x 4 documents, the first document removes the old 4 x 4.
        // The second finds no earlier one of its size, because the row just inserted is not in
        // earlierSessions, and the 8 x 8 stays.
        for (int s = 0; s < pack->getNumSessions(); ++s)
        {
            auto* old = pack->getSession(s);
            const auto earlier = std::find(earlierSessions.begin(), earlierSessions.end(), old->getId());
            if (earlier == earlierSessions.end() || old->getColumnCount() != static_cast<double>(columns)
                || old->getRowCount() != static_cast<double>(rows))
                continue;
            earlierSessions.erase(earlier);
            // Taken out now because old may be gone once the update below has rebuilt the list.
            const auto oldId = static_cast<juce::int64>(old->getId());
            // The removal deletes the reset file when that lies inside Samples; when it is the
            // document being imported (a pack re-imported where it was unpacked), the document
            // must stay.
            if (old->getResetFile() == sessionFile.getFullPathName())
                database->update(samples::SampleSession::tableName, packDocumentCondition("resetFile", juce::String()),
                                 packDocumentCondition("id", oldId));
            // Each change of the session rows rebuilds the pack's list, and the listed record with
            // it: the removal works on a record of its own, read after that update.
            if (auto item = database->selectRowById(samples::SampleSession::tableName, oldId))
                samples::SampleSession(item).remove(true, false);
            // The removal has changed the list being walked, so neither s nor old can be relied on
            // any further.
            break;
        }

        auto values = sessionValuesOfDocument(session, row.id);
        // The next import of this pack compares this path with its own session file to decide
        // whether a removal must spare the document.
        values.set("resetFile", sessionFile.getFullPathName());
        values.set("columnCount", columns);
        values.set("rowCount", rows);
        // Of three readable documents only the one at index 2 is stored as the default.
        values.set("isDefault", i == count - 1 ? 1 : 0);
        const auto sessionId = database->insertOrFail(samples::SampleSession::tableName, values);

        if (const auto* tracks = session["tracks"].getArray())
            for (const auto& column : *tracks)
                importPackColumn(context, column, sessionId);
        if (const auto* grids = session["grids"].getArray())
            for (const auto& grid : *grids)
            {
                // A grid without "grid_type" reads as 0 here and is therefore imported.
                if (!drumming && packfiles::asInteger(grid["grid_type"]) == 1)
                    continue;
                const auto gridId = insertPackGrid(*database, sessionId, grid["grid_type"]);
                if (const auto* pads = grid["pads"].getArray())
                    for (const auto& pad : *pads)
                        importPad(context, pad, gridId, samplesFolder);
            }
    }

    // Done for new and existing packs alike, and after the session loop, so that the reloaded
    // record lists the sessions inserted there.
    pack->setName(row.name, true);
    pack->loadSessions(false);
    addPackResetFile(*pack, documentFile, true);
    return finishPackDocument(context, *pack, documentFile);
}

// Decodes a base64 picture into the artworks folder, writes its thumbnail and returns the id both
// files are found by. Only a file that cannot be opened gives an empty id; text that decodes to
// nothing, or to no picture, still returns one.
juce::String importPackArtwork(const juce::String& base64Image)
{
    namespace trackfiles = samples::trackfiles;
    const auto folder = trackfiles::getTrackArtworksFolder();
    folder.createDirectory();
    const auto id = trackfiles::getFreeArtworkName(folder, trackfiles::getArtworkBaseName(base64Image));
    const auto file = trackfiles::getArtworkFile(folder, id, false);
    {
        // The stream lives in a block of its own so that it is flushed and closed before the
        // thumbnail step reads the file back.
        juce::FileOutputStream out(file, packArtworkBufferBytes);
        if (!out.openedOk())
            return {};
        // A FileOutputStream on an existing file starts at its end; going back to 0 and truncating
        // makes sure that no older bytes stay.
        out.setPosition(0);
        out.truncate();
        // Four characters at a time; the first character outside the alphabet ends the image.
        static const juce::String alphabet { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/" };
        // Four characters of six bits make three bytes. "TWFu" has the values 19, 22, 5 and 46,
        // which give the bytes 77, 97 and 110.
        int quad[4];
        int filled = 0;
        for (auto c = base64Image.getCharPointer(); !c.isEmpty(); ++c)
        {
            const auto character = *c;
            if (character == '=')
                break;
            const int value = alphabet.indexOfChar(character);
            if (value < 0)
                break;
            quad[filled++] = value;
            if (filled == 4)
            {
                out.writeByte(static_cast<char>((quad[0] << 2) | (quad[1] >> 4)));
                out.writeByte(static_cast<char>(((quad[1] & 0xf) << 4) | (quad[2] >> 2)));
                out.writeByte(static_cast<char>(((quad[2] & 0x3) << 6) | quad[3]));
                filled = 0;
            }
        }
        // A last group cut short still holds whole bytes: two characters give one, three give two,
        // and a single one has too few bits for any. "TWE=" stops at "=" with three values, 19, 22
        // and 4, and writes 77 and 97.
        if (filled >= 2)
            out.writeByte(static_cast<char>((quad[0] << 2) | (quad[1] >> 4)));
        if (filled >= 3)
            out.writeByte(static_cast<char>(((quad[1] & 0xf) << 4) | (quad[2] >> 2)));
    }
    // The picture and its thumbnail share the id; the last argument of getArtworkFile tells them
    // apart.
    trackfiles::writeArtworkThumbnail(trackfiles::getArtworkFile(folder, id, true),
                                      juce::ImageFileFormat::loadFrom(file));
    return id;
}
} // namespace tarvelion_engine

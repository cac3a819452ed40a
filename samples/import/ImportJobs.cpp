#include "samples/import/ImportJobs.h"
#include "samples/SampleTrack.h"
#include "samples/import/ImportAnalyser.h"

#include "foundation/core/FailureLog.h"
#include "foundation/machine/SandboxAccess.h"
#include "samples/Collection.h"
#include "samples/import/LibraryControllable.h"
#include "samples/import/LibraryEngine.h"
#include "samples/import/MediaImportQueue.h"
#include "samples/packs/PackArchives.h"
#include "samples/packs/PackDocumentFiles.h"
#include "samples/packs/PackDocuments.h"
#include "samples/packs/TrackDocuments.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace tarvelion_engine
{
namespace
{
bool importVideoEdition() { return TarvelionSettingsProvider::getProductFeatures().sorrelcast; }
bool importSandboxed() { return TarvelionSettingsProvider::getProductFeatures().macAppStoreRestrictions; }

const juce::WildcardFileFilter& importMediaFilter()
{
    static const juce::WildcardFileFilter audio("*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.aac;*.flac;*.ogg;*.oga;*.mp4;*.wma;"
                                                "*.mid;*.midi;",
                                                {}, juce::translate("Audio Files"));
    static const juce::WildcardFileFilter video(
        "*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.aac;*.flac;*.ogg;*.oga;*.mp4;*.wma;*.avi;"
        "*.mpg;*.mpeg;*.m2v;*.m4v;*.mkv;*.vob;*.flv;*.divx;*.mov;*.webm;"
        "*.wmv;*.glsl;*.jpg;*.jpeg;*.png;*.bmp;*.gif;",
        {}, juce::translate("Audio Files"));
    return importVideoEdition() ? video : audio;
}

/** One library transaction for one file: the thread that holds it keeps other jobs' writes out
    until the commit, and a nested one (pad placement inside an import) joins the caller's. */
class ImportFileTransaction
{
public:
    explicit ImportFileTransaction(samples::Database* libraryDatabase) : database(libraryDatabase)
    {
        if (database != nullptr)
            database->beginTransaction(true);
    }
    ~ImportFileTransaction()
    {
        if (database != nullptr)
            database->commitTransaction();
    }

private:
    samples::Database* database;
    JUCE_DECLARE_NON_COPYABLE(ImportFileTransaction)
};

Collection* importCollection()
{
    auto* engine = LibraryEngine::get();
    return engine != nullptr ? engine->getCollection() : nullptr;
}

void importMarkRunning(bool running)
{
    if (auto* collection = importCollection())
        collection->setImportRunning(running, {});
}

bool importIsSkipped(const juce::File& file, const ImportContext& context)
{
    return context.skipPaths.contains(file.getFullPathName());
}

/** Makes the job and queues it on the controllable's pool; false (nothing made) without one. */
bool queueLibraryJob(const std::function<juce::ThreadPoolJob*()>& makeJob)
{
    auto* collection = importCollection();
    if (collection == nullptr)
        return false;
    collection->addJob(makeJob());
    return true;
}

/** An export job's run: progress, the export, the report of what failed, and the end of the state. */
void exportJobRun(ImportContext& context, const juce::File& target, const std::function<void()>& write)
{
    context.setProgressText(juce::translate("Exporting ") + target.getFileNameWithoutExtension());
    write();
    showImportReport(context);
    importMarkRunning(false);
}

bool isPackArchiveName(const juce::String& extension)
{
    return extension == ".zip" || extension == ".zvxl" || extension == ".zvxv";
}

/** A pack document the import refused leaves its pack's folders unwalked: its samples (and their
    track documents, which a walk would take for packs of their own) are that pack's, and nothing
    of a refused pack stays behind. */
void leaveRefusedPackFolder(const juce::File& document, ImportContext& context)
{
    for (const char* name : { "samples", "artworks" })
        context.skipPaths.addIfNotAlreadyThere(document.getParentDirectory().getChildFile(name).getFullPathName());
}

/** A piece of a path list as a file: quote characters around it are the list's, not the path's. */
juce::File importFileOfPiece(const juce::String& piece)
{
    const auto path = piece.trim().unquoted();
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}
} // namespace

juce::StringArray splitImportPaths(const juce::String& paths)
{
    juce::StringArray pieces;
    pieces.addTokens(paths, "|", "\"");
    pieces.removeEmptyStrings();
    return pieces;
}

bool isImportableMediaFile(const juce::File& file)
{
    return importMediaFilter().isFileSuitable(file) || importMediaFilter().isDirectorySuitable(file);
}

juce::String describeUnimportableFile(const juce::File& file)
{
    if (file.isDirectory())
        return {};
    const auto extension = file.getFileExtension();
    if (extension.isEmpty())
        return "Not a kind of file the library imports (its name has no extension)";
    return "Not a kind of file the library imports (" + extension + " files are not sounds, sequences, packs or "
           + "pack archives)";
}

bool importSingleFile(const juce::File& file, ImportContext& context)
{
    if (importIsSkipped(file, context))
        return false;
    const auto path = file.getFullPathName();
    // A document or media file already taken in this import (a track document read through its
    // pack, a file met by two walks) is not read again.
    if (context.importedFiles.contains(path) || context.importedPacks.contains(path))
        return false;
    // A pipe, a socket or a device is never opened: a pipe would hold the import until someone
    // writes into it.
    if (const auto refusal = packfiles::irregularFileReason(file); refusal.isNotEmpty())
    {
        context.addFailedFile(path, refusal);
        return false;
    }
    ImportFileTransaction transaction(samples::Collection::getInstance().getDatabase());

    if (file.getFileExtension() == ".json")
    {
        juce::String whyNot;
        const auto document = packfiles::readJsonObject(file, whyNot);
        if (!document.isObject())
        {
            context.addFailedFile(path, whyNot);
            leaveRefusedPackFolder(file, context);
            return false;
        }
        if (document.hasProperty("grids"))
            return true;
        if (document.hasProperty("attack"))
            importTrackDocument(context, document, file, 4);
        else if (importPackDocument(context, document, file) == -1 && context.failureReasons.containsKey(path))
            leaveRefusedPackFolder(file, context);
        return true;
    }

    const auto extension = file.getFileExtension();
    if (file.existsAsFile() && isPackArchiveName(extension))
    {
        return importPackArchive(context, file);
    }

    if (context.importedFiles.contains(path))
        return false;
    if (file.existsAsFile() && isImportableMediaFile(file))
    {
        if (importMediaTrack(context, file) != -1)
            context.importedFiles.addIfNotAlreadyThere(path);
        return true;
    }
    context.addFailedFile(path, describeUnimportableFile(file));
    return false;
}

namespace
{
/** One entry of a folder walk or of an import's path list, as importSingleFile takes it: a media
    file goes to the queue to be read beside the others, a path the import cannot take to the
    queue's failed list at its turn; a document or an archive is imported at once, after what was
    queued before it. What is not a regular file is listed with the reason at once, unopened. */
void importFolderEntry(const juce::File& entry, ImportContext& context, MediaImportQueue& queue)
{
    const auto path = entry.getFullPathName();
    if (importIsSkipped(entry, context) || queue.isTaken(path))
        return;
    if (const auto refusal = packfiles::irregularFileReason(entry); refusal.isNotEmpty())
    {
        context.addFailedFile(path, refusal);
        return;
    }
    const auto extension = entry.getFileExtension();
    const bool isFile = entry.existsAsFile();
    if (extension == ".json" || (isFile && isPackArchiveName(extension)))
    {
        queue.flush();
        context.setProgressText(juce::translate("Importing ") + entry.getFileNameWithoutExtension());
        importSingleFile(entry, context);
    }
    else if (isFile && isImportableMediaFile(entry))
        queue.addMediaFile(entry);
    else
        queue.addFailedPath(path, describeUnimportableFile(entry));
}

/** One folder import's walk: the real folders it has taken (by device and inode, so that a link
    or a mount met again is not walked again), and the entries it has met. */
struct ImportFolderWalk
{
    ImportContext& context;
    MediaImportQueue& queue;
    juce::String rootPath; // the imported folder, links resolved
    std::set<std::pair<dev_t, ino_t>> seen;
    int entries = 0;
    bool stopped = false; // at the bound of entries
};

/** The path with every link resolved; empty when it leads nowhere. */
juce::String importRealPath(const juce::File& file)
{
    char* resolved = ::realpath(file.getFullPathName().toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return {};
    const auto path = juce::String::fromUTF8(resolved);
    std::free(resolved);
    return path;
}

/** Lists a folder the walk will not take, with the reason, in the report and the failure log. */
void importLeaveOutFolder(ImportFolderWalk& walk, const juce::File& folder, const juce::String& reason)
{
    walk.context.addFailedFile(folder.getFullPathName(), reason);
    core::logFailure("Importing " + walk.rootPath, juce::Result::fail(folder.getFullPathName() + ": " + reason));
}

/** Whether the subfolder is walked: not skipped, a real folder not taken yet and not one that
    holds the imported folder (a link back up), and not deeper than the bound. */
bool importTakesSubfolder(ImportFolderWalk& walk, const juce::File& subfolder, int depth, std::pair<dev_t, ino_t>& key)
{
    if (importIsSkipped(subfolder, walk.context))
        return false;
    struct stat info;
    if (::stat(subfolder.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    key = { info.st_dev, info.st_ino };
    if (walk.seen.count(key) != 0)
    {
        walk.context.addFailedFile(subfolder.getFullPathName(), "Not followed: this import takes that folder already");
        return false;
    }
    const auto real = importRealPath(subfolder);
    if (real.isEmpty())
        return false;
    if (walk.rootPath.startsWith(real.endsWithChar('/') ? real : real + "/"))
    {
        walk.context.addFailedFile(subfolder.getFullPathName(),
                                   "Not followed: it leads to " + real + ", which holds the imported folder");
        return false;
    }
    if (depth > ImportFolderBounds::maxDepth)
    {
        importLeaveOutFolder(walk, subfolder,
                             "Left out: it lies more than " + juce::String(ImportFolderBounds::maxDepth)
                                 + " folders deep inside the imported folder");
        return false;
    }
    return true;
}

/** The folder's entries as the file system lists them, whether each is a folder (through links),
    as far as the bound of entries allows. */
std::vector<std::pair<juce::File, bool>> importListFolder(ImportFolderWalk& walk, const juce::File& folder)
{
    std::vector<std::pair<juce::File, bool>> entries;
    // Without ignoreHiddenFiles, hidden entries are listed too.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories,
                                                           juce::File::FollowSymlinks::no))
    {
        if (walk.context.isCancelled())
            break;
        if (walk.entries >= ImportFolderBounds::maxEntries)
        {
            walk.stopped = true;
            importLeaveOutFolder(walk, folder,
                                 "The import stopped in this folder: it had met "
                                     + juce::String(ImportFolderBounds::maxEntries)
                                     + " files and folders, the most one import takes");
            break;
        }
        ++walk.entries;
        entries.emplace_back(entry.getFile(), entry.isDirectory());
    }
    return entries;
}

void importFolderInto(ImportFolderWalk& walk, const juce::File& folder, int depth)
{
    auto& context = walk.context;
    auto& queue = walk.queue;
    const auto entries = importListFolder(walk, folder);
    for (const auto& [document, isFolder] : entries)
    {
        if (context.isCancelled())
            return;
        if (!isFolder && document.getFileName().endsWith(".json"))
            importFolderEntry(document, context, queue);
    }
    if (context.installDefaults)
        for (const auto* name : { "default.zvxl", "default.zvxv", "default.json" })
            if (const auto file = folder.getChildFile(name); file.existsAsFile())
            {
                queue.flush();
                importSingleFile(file, context);
            }

    for (const auto& entry : entries)
    {
        if (context.isCancelled())
            return;
        importFolderEntry(entry.first, context, queue);
    }
    for (const auto& [subfolder, isFolder] : entries)
    {
        if (context.isCancelled() || walk.stopped)
            return;
        std::pair<dev_t, ino_t> key;
        if (isFolder && importTakesSubfolder(walk, subfolder, depth + 1, key))
        {
            walk.seen.insert(key);
            importFolderInto(walk, subfolder, depth + 1);
        }
    }
}
} // namespace

bool importFolder(const juce::File& folder, ImportContext& context)
{
    if (importIsSkipped(folder, context))
        return false;
    MediaImportQueue queue(context);
    ImportFolderWalk walk { context, queue, importRealPath(folder), {}, 0, false };
    if (struct stat info; ::stat(folder.getFullPathName().toRawUTF8(), &info) == 0)
        walk.seen.insert({ info.st_dev, info.st_ino });
    importFolderInto(walk, folder, 0);
    queue.flush();
    return true;
}

bool refuseImportWithoutLibrary(const juce::String& what)
{
    const auto* library = samples::Collection::getInstanceWithoutCreating();
    if (library != nullptr && library->getDatabase() != nullptr && library->getDatabase()->isReady())
        return false;
    const auto reason = library != nullptr ? library->getNotOpenReason() : juce::String();
    const auto text = reason.isNotEmpty() ? reason + ": nothing can be imported while no library is open."
                                          : juce::String("No library is open: nothing can be imported.");
    core::logFailure("Importing " + what, juce::Result::fail(text));
    std::cerr << text << std::endl;
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync([text] {
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, juce::translate("Import"),
                                                   text);
        });
    return true;
}

bool importPath(const juce::String& paths, const ImportContext& context)
{
    if (refuseImportWithoutLibrary(paths))
        return false;
    return queueLibraryJob([&] { return new ImportPathJob(paths, context); });
}

ImportChoice::ImportChoice()
{
    if (auto* library = samples::Collection::getInstanceWithoutCreating())
        library->importQueued();
}

ImportChoice::~ImportChoice()
{
    auto* library = samples::Collection::getInstanceWithoutCreating();
    if (library == nullptr || library->importFinished())
        importMarkRunning(false);
}

bool exportPackByProductId(const juce::File& target, const juce::String& productId, const ImportContext& context)
{
    return queueLibraryJob([&] { return new ExporProductIdJob(target, productId, context); });
}

bool exportPackById(const juce::File& target, juce::int64 packId, const ImportContext& context)
{
    return queueLibraryJob([&] { return new ExporPackIdJob(target, packId, context); });
}

ExporProductIdJob::ExporProductIdJob(const juce::File& targetFile, const juce::String& id,
                                     const ImportContext& importContext)
    : juce::ThreadPoolJob("ExportProductJob:" + targetFile.getFullPathName()), target(targetFile), productId(id),
      context(importContext)
{
    context.job = this;
}

ExporProductIdJob::~ExporProductIdJob() { context.job = nullptr; }

juce::ThreadPoolJob::JobStatus ExporProductIdJob::runJob()
{
    exportJobRun(context, target, [this] { exportProductArchive(context, target, productId); });
    return jobHasFinished;
}

ExporPackIdJob::ExporPackIdJob(const juce::File& targetFile, juce::int64 id, const ImportContext& importContext)
    : juce::ThreadPoolJob("ExportPackJob:" + targetFile.getFullPathName()), target(targetFile), packId(id),
      context(importContext)
{
    context.job = this;
}

ExporPackIdJob::~ExporPackIdJob() { context.job = nullptr; }

juce::ThreadPoolJob::JobStatus ExporPackIdJob::runJob()
{
    exportJobRun(context, target, [this] { exportPackArchive(context, target, packId); });
    return jobHasFinished;
}

ImportPathJob::ImportPathJob(const juce::String& pathList, const ImportContext& importContext)
    : juce::ThreadPoolJob("ImportPathJob:" + pathList), paths(pathList), context(importContext)
{
    context.job = this;
    // Made before it is queued: the library's rows of now are the line the browser shows the
    // import's rows after.
    if (auto* library = samples::Collection::getInstanceWithoutCreating())
        library->importQueued();
    if (!importSandboxed())
        return;
    for (const auto& piece : splitImportPaths(paths))
    {
        const auto file = importFileOfPiece(piece);
        if (file.existsAsFile())
            machine::addSecurityBookmark(file);
        else if (file.isDirectory())
            machine::requestSandboxAccess(file.getFullPathName(), true);
    }
}

ImportPathJob::~ImportPathJob()
{
    context.job = nullptr;
    // Dropped from the pool before it ran.
    if (!finished)
        if (auto* library = samples::Collection::getInstanceWithoutCreating())
            library->importFinished();
}

juce::ThreadPoolJob::JobStatus ImportPathJob::runJob()
{
    context.job = this;
    importMarkRunning(true);
    {
        // The listed media files go through one queue, as a folder's do: read beside each other and
        // written in the list's order in transactions of many files, not a commit each. A folder, a
        // document or an archive is imported after the files listed before it.
        MediaImportQueue queue(context);
        for (const auto& piece : splitImportPaths(paths))
        {
            if (context.isCancelled())
                break;
            const auto file = importFileOfPiece(piece);
            // A missing path is reported and the others are still imported.
            if (file == juce::File() || !file.exists())
                queue.addFailedPath(piece.trim().unquoted(), "No such file or folder");
            else if (file.isDirectory())
            {
                queue.flush();
                context.setProgressText(juce::translate("Importing ") + file.getFileNameWithoutExtension());
                importFolder(file, context);
            }
            else
                importFolderEntry(file, context, queue);
        }
        queue.flush();
    }

    if (!context.isCancelled())
    {
        // Once, on the message thread: the session is only touched there.
        if (context.loadAfterImport && context.importedPackId != -1)
        {
            const auto packId = context.importedPackId;
            juce::MessageManager::callAsync([packId] {
                if (auto* engine = LibraryEngine::get())
                    engine->loadSamplePack(packId);
            });
        }
        else if (context.targetCell != -1)
        {
            const auto files = context.importedFiles;
            const int grid = context.targetGrid;
            const int column = static_cast<juce::int16>((context.targetCell >> 16) & 0xffff);
            const int row = static_cast<juce::int16>(context.targetCell & 0xffff);
            juce::MessageManager::callAsync([files, grid, column, row] {
                if (auto* engine = LibraryEngine::get())
                    engine->placeFilesOnPads(files, grid, column, row);
            });
        }
        showImportReport(context);
    }
    // The import runs on while another of its jobs does: several chosen paths are a job each.
    finished = true;
    auto* library = samples::Collection::getInstanceWithoutCreating();
    if (library == nullptr || library->importFinished())
        importMarkRunning(false);
    context.job = nullptr;
    return jobHasFinished;
}
bool analyseTrack(juce::int64 trackId)
{
    queueLibraryJob([trackId] { return new AnalyseTrackJob(trackId); });
    return true;
}

AnalyseTrackJob::AnalyseTrackJob(juce::int64 id)
    : juce::ThreadPoolJob("AnalyseTrackJob:" + juce::String(id)), trackId(id)
{
}

juce::ThreadPoolJob::JobStatus AnalyseTrackJob::runJob()
{
    auto* database = samples::Collection::getInstance().getDatabase();
    const auto row = database != nullptr ? database->getSampleTrack(trackId) : nullptr;
    if (row == nullptr)
        return jobHasFinished;
    samples::SampleTrack track(row);
    ImportAnalyser analyser { juce::File(track.getFilePath()) };
    analyser.classify();
    juce::String artworkId;
    switch (analyser.getMediaType())
    {
        case samples::SampleTrack::videoMedia:
        case samples::SampleTrack::pictureMedia:
        case samples::SampleTrack::liveMedia:
        case samples::SampleTrack::generatorMedia:
            artworkId = makeTrackArtwork(analyser.getImage(), track.getFilePath());
            break;
        default: break;
    }
    track.setArtworkId(artworkId, false);
    track.saveNow();
    return jobHasFinished;
}
} // namespace tarvelion_engine

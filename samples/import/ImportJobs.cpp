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

#include <functional>
#include <iostream>

namespace tarvelion_engine
{
namespace
{
bool importVideoEdition() { return TarvelionSettingsProvider::getProductFeatures().sorrelcast; }
bool importSandboxed() { return TarvelionSettingsProvider::getProductFeatures().macAppStoreRestrictions; }

const juce::WildcardFileFilter& importMediaFilter()
{
    static const juce::WildcardFileFilter audio("*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.aac;*.flac;*.ogg;*.mp4;*.wma;*.mid;"
                                                "*.midi;",
                                                {}, juce::translate("Audio Files"));
    static const juce::WildcardFileFilter video("*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.aac;*.flac;*.ogg;*.mp4;*.wma;*.avi;"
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

/** The warning of the files an import could not take: the list, one file a line with its reason
    where there is one, in a box of bounded height that scrolls, above the OK button, so that a
    long list never pushes the button off the screen or under the text. */
class ImportReportWindow final : public juce::AlertWindow
{
public:
    explicit ImportReportWindow(const juce::StringArray& lines)
        : juce::AlertWindow(juce::translate("Import"), juce::translate("These files could not be imported:"),
                            juce::MessageBoxIconType::WarningIcon)
    {
        const auto font = getLookAndFeel().getAlertWindowMessageFont();
        list.setMultiLine(true, false);
        list.setReadOnly(true);
        list.setCaretVisible(false);
        list.setScrollbarsShown(true);
        list.setFont(font);
        list.setText(lines.joinIntoString("\n"), false);

        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const auto screen = display != nullptr ? display->userArea : juce::Rectangle<int>(0, 0, 1024, 768);
        int widest = 0;
        for (const auto& line : lines)
            widest = juce::jmax(widest, juce::roundToInt(font.getStringWidthFloat(line)));
        // Half the screen's width at most (the window takes 0.7 of it, and the box 0.8 of the window).
        const int scrollBar = getLookAndFeel().getDefaultScrollbarWidth();
        const int sides = list.getLeftIndent() * 2 + list.getBorder().getLeftAndRight() + scrollBar;
        const int width = juce::jlimit(300, juce::jmax(300, screen.getWidth() / 2), widest + sides);
        const int lineHeight = juce::roundToInt(font.getHeight());
        const int allLines = lines.size() * lineHeight + list.getTopIndent() * 2 + list.getBorder().getTopAndBottom()
                             + (widest + sides > width ? scrollBar : 0);
        const int height = juce::jmin(allLines, juce::jlimit(lineHeight * 3, 320, screen.getHeight() / 3));
        list.setSize(width, height);
        addCustomComponent(&list);
        addButton(juce::translate("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey),
                  juce::KeyPress(juce::KeyPress::escapeKey));
        // What a screen reader reads: the whole list, as the message held it before.
        setDescription(getName() + ". " + juce::translate("These files could not be imported:") + "\n"
                       + lines.joinIntoString("\n"));
    }

private:
    juce::TextEditor list;
};

bool isPackArchiveName(const juce::String& extension)
{
    return extension == ".zip" || extension == ".zvxl" || extension == ".zvxv";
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

bool importSingleFile(const juce::File& file, ImportContext& context)
{
    if (importIsSkipped(file, context))
        return false;
    const auto path = file.getFullPathName();
    // A document or media file already taken in this import (a track document read through its
    // pack, a file met by two walks) is not read again.
    if (context.importedFiles.contains(path) || context.importedPacks.contains(path))
        return false;
    ImportFileTransaction transaction(samples::Collection::getInstance().getDatabase());

    if (file.getFileExtension() == ".json")
    {
        const auto document = packfiles::readJsonObject(file);
        if (!document.isObject())
        {
            context.failedFiles.addIfNotAlreadyThere(path);
            return false;
        }
        if (document.hasProperty("grids"))
            return true;
        if (document.hasProperty("attack"))
            importTrackDocument(context, document, file, 4);
        else
            importPackDocument(context, document, file);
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
    context.failedFiles.addIfNotAlreadyThere(path);
    return false;
}

namespace
{
/** One entry of a folder walk, as importSingleFile takes it: a media file goes to the queue to be
    read beside the others, a path the import cannot take to the queue's failed list at its turn; a
    document or an archive is imported at once, after what was queued before it. */
void importFolderEntry(const juce::File& entry, ImportContext& context, MediaImportQueue& queue)
{
    const auto path = entry.getFullPathName();
    if (importIsSkipped(entry, context) || queue.isTaken(path))
        return;
    const auto extension = entry.getFileExtension();
    const bool isFile = entry.existsAsFile();
    if (extension == ".json" || (isFile && isPackArchiveName(extension)))
    {
        queue.flush();
        importSingleFile(entry, context);
    }
    else if (isFile && isImportableMediaFile(entry))
        queue.addMediaFile(entry);
    else
        queue.addFailedPath(path);
}

bool importFolderInto(const juce::File& folder, ImportContext& context, MediaImportQueue& queue)
{
    if (importIsSkipped(folder, context))
        return false;
    // Without ignoreHiddenFiles, hidden entries are walked too.
    for (const auto& document : folder.findChildFiles(juce::File::findFiles, false, "*.json"))
    {
        if (context.isCancelled())
            return true;
        importFolderEntry(document, context, queue);
    }
    if (context.installDefaults)
        for (const auto* name : { "default.zvxl", "default.zvxv", "default.json" })
            if (const auto file = folder.getChildFile(name); file.existsAsFile())
            {
                queue.flush();
                importSingleFile(file, context);
            }

    for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
    {
        if (context.isCancelled())
            return true;
        importFolderEntry(entry, context, queue);
    }
    for (const auto& subfolder : folder.findChildFiles(juce::File::findDirectories, false))
    {
        if (context.isCancelled())
            return true;
        importFolderInto(subfolder, context, queue);
    }
    return true;
}
} // namespace

bool importFolder(const juce::File& folder, ImportContext& context)
{
    MediaImportQueue queue(context);
    const bool imported = importFolderInto(folder, context, queue);
    queue.flush();
    return imported;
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

void showImportReport(const ImportContext& context)
{
    juce::StringArray failed;
    for (const auto& path : context.failedFiles)
        if (!juce::File(path).isDirectory())
        {
            const auto reason = context.failureReasons[path];
            failed.add(reason.isEmpty() ? path : path + ": " + reason);
        }
    if (failed.isEmpty() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    juce::MessageManager::callAsync([failed] {
        auto* window = new ImportReportWindow(failed);
        window->enterModalState(true, nullptr, true);
    });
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
    for (const auto& piece : splitImportPaths(paths))
    {
        if (context.isCancelled())
            break;
        const auto file = importFileOfPiece(piece);
        context.setProgressText(juce::translate("Importing ") + file.getFileNameWithoutExtension());
        // A missing path is reported and the others are still imported.
        if (file == juce::File() || !file.exists())
            context.failedFiles.addIfNotAlreadyThere(piece.trim().unquoted());
        else if (file.isDirectory())
            importFolder(file, context);
        else
            importSingleFile(file, context);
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

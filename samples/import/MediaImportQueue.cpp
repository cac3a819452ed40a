#include "samples/import/MediaImportQueue.h"

#include "samples/Collection.h"

#include <algorithm>

namespace tarvelion_engine
{
namespace
{
/** Files read ahead of the writing for each reader: enough to keep them busy while a batch is
    written, few enough that the pictures of a folder of videos do not pile up. */
constexpr size_t mediaReadAheadPerReader = 4;
/** A batch holding this much picture (videos' and pictures' preview frames) is written early. */
constexpr size_t mediaBatchPictureBytes = 64 * 1024 * 1024;
/** How often a wait for a file being read looks at a cancel. */
constexpr auto mediaCancelCheck = std::chrono::milliseconds(50);
} // namespace

struct MediaImportQueue::Item
{
    juce::File file;
    juce::String path;
    /** False: a path the import cannot take, listed as failed at its turn with its reason. */
    bool media = true;
    juce::String reason;
    /** Set by a reader (guarded by the queue's lock); the reading is the reader's until then. */
    bool read = false;
    bool progressShown = false;
    MediaTrackReading reading;
};

MediaImportQueue::MediaImportQueue(ImportContext& importContext, int readers)
    : context(importContext), readerCount(juce::jmax(1, readers))
{
}

MediaImportQueue::~MediaImportQueue()
{
    flush();
    stopReaders();
}

int MediaImportQueue::getDefaultReaderCount()
{
    return juce::jlimit(1, 8, static_cast<int>(std::thread::hardware_concurrency()) - 1);
}

void MediaImportQueue::takeNewImported()
{
    if (context.importedFiles.size() < importedSeen)
    {
        // Something took files away (nothing in an import does): read the list again.
        imported.clear();
        importedSeen = 0;
    }
    for (; importedSeen < context.importedFiles.size(); ++importedSeen)
        imported.insert(context.importedFiles[importedSeen]);
}

bool MediaImportQueue::isTaken(const juce::String& path)
{
    takeNewImported();
    return imported.count(path) != 0 || queuedPaths.count(path) != 0 || context.importedPacks.contains(path);
}

void MediaImportQueue::addMediaFile(const juce::File& file)
{
    auto item = std::make_shared<Item>();
    item->file = file;
    item->path = file.getFullPathName();
    if (readers.empty())
        for (int n = 0; n < readerCount; ++n)
            readers.emplace_back([this] { readerLoop(); });
    {
        const std::lock_guard<std::mutex> guard(lock);
        toRead.push_back(item);
    }
    toReadChanged.notify_one();
    add(std::move(item));
}

void MediaImportQueue::addFailedPath(const juce::String& path, const juce::String& reason)
{
    auto item = std::make_shared<Item>();
    item->path = path;
    item->reason = reason;
    item->media = false;
    item->read = true;
    add(std::move(item));
}

void MediaImportQueue::add(std::shared_ptr<Item> item)
{
    queuedPaths.insert(item->path);
    queued.push_back(std::move(item));
    writeUntil(mediaReadAheadPerReader * static_cast<size_t>(readerCount));
}

void MediaImportQueue::flush()
{
    writeUntil(0);
    commitBatch();
    if (context.isCancelled())
    {
        // What was not read by the cancel is not imported; a reader busy with a file finishes it.
        {
            const std::lock_guard<std::mutex> guard(lock);
            toRead.clear();
        }
        for (const auto& item : queued)
            queuedPaths.erase(item->path);
        queued.clear();
    }
}

void MediaImportQueue::readerLoop()
{
    juce::Thread::setCurrentThreadName("ImportReader");
    for (;;)
    {
        std::shared_ptr<Item> item;
        {
            std::unique_lock<std::mutex> guard(lock);
            toReadChanged.wait(guard, [this] { return stopping || !toRead.empty(); });
            if (stopping)
                return;
            item = toRead.front();
            toRead.pop_front();
        }
        auto reading = readMediaTrack(item->file);
        {
            const std::lock_guard<std::mutex> guard(lock);
            item->reading = std::move(reading);
            item->read = true;
        }
        readChanged.notify_all();
    }
}

void MediaImportQueue::writeUntil(size_t waiting)
{
    const auto batchDeadline = [this] { return batchStart + std::chrono::milliseconds(transactionMilliseconds); };
    while (!context.isCancelled())
    {
        if (!batch.empty()
            && (batch.size() >= static_cast<size_t>(filesPerTransaction) || Clock::now() >= batchDeadline()
                || batchPictureBytes >= mediaBatchPictureBytes))
            commitBatch();
        if (queued.empty())
            return;

        auto& next = queued.front();
        if (!next->progressShown)
        {
            // The file the import is at, as when files were imported one by one.
            next->progressShown = true;
            if (next->media)
                context.setProgressText("Importing " + next->file.getFileNameWithoutExtension());
        }
        bool read = false;
        {
            std::unique_lock<std::mutex> guard(lock);
            if (!next->read)
            {
                if (queued.size() <= waiting)
                    return;
                // Woken when a file is read, for the batch's time to be up, and for a cancel.
                auto until = Clock::now() + mediaCancelCheck;
                if (!batch.empty())
                    until = std::min(until, batchDeadline());
                readChanged.wait_until(guard, until, [&next] { return next->read; });
            }
            read = next->read;
        }
        // A file read after a cancel is not taken: the import stopped before it.
        if (!read || context.isCancelled())
            continue;
        if (batch.empty())
            batchStart = Clock::now();
        const auto& picture = next->reading.analysis.picture;
        if (picture.isValid())
            batchPictureBytes += static_cast<size_t>(picture.getWidth()) * static_cast<size_t>(picture.getHeight()) * 4;
        batch.push_back(std::move(next));
        queued.pop_front();
    }
}

void MediaImportQueue::commitBatch()
{
    if (batch.empty())
        return;
    auto* database = samples::Collection::getInstance().getDatabase();
    const auto trackBefore = context.importedTrackId;
    std::vector<std::int64_t> ids;
    ids.reserve(batch.size());
    if (database != nullptr)
        database->beginTransaction(true);
    for (const auto& item : batch)
    {
        if (item->media)
            ids.push_back(storeMediaTrack(context, item->file, item->reading));
        else
        {
            context.addFailedFile(item->path, item->reason);
            ids.push_back(-1);
        }
    }
    const bool committed = database != nullptr && database->commitTransaction();

    juce::StringArray landed;
    takeNewImported();
    for (size_t index = 0; index < batch.size(); ++index)
    {
        const auto& path = batch[index]->path;
        queuedPaths.erase(path);
        if (ids[index] == -1)
            continue;
        if (!committed)
            context.addFailedFile(path, "Could not be written to the library");
        else if (imported.insert(path).second)
        {
            context.importedFiles.add(path);
            ++importedSeen;
            landed.add(path);
        }
    }
    if (!committed)
        context.importedTrackId = trackBefore;
    batch.clear();
    batchPictureBytes = 0;
    ImportContext::reportImported(landed);
}

void MediaImportQueue::stopReaders()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        toRead.clear();
    }
    toReadChanged.notify_all();
    for (auto& reader : readers)
        reader.join();
    readers.clear();
}
} // namespace tarvelion_engine

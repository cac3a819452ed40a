#pragma once

#include "samples/ImportContext.h"
#include "samples/packs/TrackDocuments.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace tarvelion_engine
{
/** The media files of one folder import: each file is read and analysed on a reader thread of the
    queue's own while the rows of the files read before it are written, in the files' order, in
    library transactions of up to filesPerTransaction files or transactionMilliseconds, whichever
    comes first. A file is listed in importedFiles (and reported, ImportContext::reportImported)
    only once the transaction that wrote it has committed, so a crash loses at most the batch under
    way. The transaction is held only while a batch's rows are written, never while a file is read.

    Used by the one thread that imports; the readers are started at the first media file and joined
    when the queue ends (a reader stuck in a read, such as a pipe's, is waited for). */
class MediaImportQueue
{
public:
    static constexpr int filesPerTransaction = 100;
    static constexpr int transactionMilliseconds = 250;

    explicit MediaImportQueue(ImportContext& context, int readerCount = getDefaultReaderCount());
    /** Writes what has been read when the import was cancelled, else everything queued. */
    ~MediaImportQueue();

    /** Whether the path is taken in this import already: imported, a pack document, or queued. */
    bool isTaken(const juce::String& path);
    /** Queues a media file to be read; rows of the files before it may be written meanwhile, and
        when too many files wait to be written, this waits for the first of them. */
    void addMediaFile(const juce::File& file);
    /** Queues a path the import cannot take: listed in failedFiles at its turn, with the reason
        its report gives (none for a path that is not refused, such as a folder). */
    void addFailedPath(const juce::String& path, const juce::String& reason = {});
    /** Writes every file queued, waiting for those still being read, so that whatever the caller
        imports next comes after them; after a cancel, only what was read. */
    void flush();

    /** One reader a core but one, at most eight. */
    static int getDefaultReaderCount();

private:
    using Clock = std::chrono::steady_clock;
    struct Item;

    void add(std::shared_ptr<Item> item);
    void readerLoop();
    /** Moves read files from the front of the queue into the batch, committing it when it is full
        or its time is up. Returns when no more than `waiting` files are left to write and the
        next one is not read yet, or at a cancel. */
    void writeUntil(size_t waiting);
    void commitBatch();
    void stopReaders();
    void takeNewImported();

    ImportContext& context;
    const int readerCount;
    std::vector<std::thread> readers;

    std::mutex lock;
    std::condition_variable toReadChanged, readChanged;
    /** Files waiting for a reader, and whether the readers are to end: guarded by the lock. */
    std::deque<std::shared_ptr<Item>> toRead;
    bool stopping = false;

    /** Files queued and not yet in the batch, in order; then the batch itself. */
    std::deque<std::shared_ptr<Item>> queued;
    std::vector<std::shared_ptr<Item>> batch;
    Clock::time_point batchStart;
    size_t batchPictureBytes = 0;

    /** The paths of importedFiles (read as far as importedSeen) and of the files queued. */
    std::unordered_set<juce::String> imported, queuedPaths;
    int importedSeen = 0;

    JUCE_DECLARE_NON_COPYABLE(MediaImportQueue)
};
} // namespace tarvelion_engine

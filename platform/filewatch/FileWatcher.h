#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform::filewatch
{
using WatchID = long;

namespace Actions
{
/** What happened to a file (or folder) inside a watched folder. */
enum Action
{
    Add = 1,      // created, or moved in from elsewhere
    Delete = 2,   // removed, or moved out to a folder that is not watched
    Modified = 3, // opened for writing and closed again
    Moved = 4     // renamed inside the watched folder (the old name comes with it)
};
} // namespace Actions

namespace Errors
{
/** What addWatch answers instead of a watch id. */
enum Error
{
    FileNotFound = -1,
    FileRepeated = -2,
    FileOutOfScope = -3,
    FileNotReadable = -4,
    FileRemote = -5, // NFS, CIFS/SMB or FUSE: inotify sees only this machine's own changes there
    WatcherFailed = -6,
    Unspecified = -7
};
} // namespace Errors

/** Told of the file actions in the folders it watches, on the watcher's reader thread: hand work
    to the message thread yourself. */
class FileWatchListener
{
public:
    virtual ~FileWatchListener() = default;
    /** folder ends in '/'; oldFilename is set for Moved only. */
    virtual void handleFileAction(WatchID watchId, const std::string& folder, const std::string& filename,
                                  Actions::Action action, std::string oldFilename = "") = 0;
};

/** Watches folders (not their subfolders) through one inotify instance and reports their changes
    on one reader thread, started by startWatching. Folders may be added and removed at any time,
    from any thread and from a listener's callback; once removeWatch returns, that watch's listener
    is not called any more (unless removeWatch ran inside its own callback, which then finishes).

    The process-wide instance is made on first use by getInstance and ended by deleteInstance. */
class FileWatcher
{
public:
    FileWatcher();
    /** Stops and joins the reader thread; no listener is called after it returns. Never from a
        listener's callback (the reader thread cannot join itself). */
    ~FileWatcher();

    static FileWatcher& getInstance();
    /** Deletes the process-wide instance, if there is one; a later getInstance makes a new one. */
    static void deleteInstance();

    /** Starts the reader thread (once; later calls do nothing). Changes made before it are still
        reported, from the kernel's queue, when the thread starts. */
    void startWatching();
    bool isWatching() const;

    /** Watches the folder's own entries for the listener: a watch id, or a negative Errors code. */
    WatchID addWatch(const std::string& folder, FileWatchListener* listener);
    void removeWatch(WatchID watchId);

private:
    struct Watch
    {
        WatchID id = 0;
        std::string folder; // ends in '/'
        FileWatchListener* listener = nullptr;
        std::map<std::string, bool> justCreated; // names whose creation was reported, not yet closed
    };
    struct PendingMove;

    void run();
    void dispatch(const char* buffer, long length, std::unique_ptr<PendingMove>& pending);
    void flushPendingMove(std::unique_ptr<PendingMove>& pending);
    Watch* findWatchByDescriptor(int descriptor);

    int inotifyFd = -1;
    int wakeFd = -1;
    mutable std::recursive_mutex watchesLock; // held while a listener is called
    std::map<int, Watch> watches;             // by inotify watch descriptor
    WatchID lastId = 0;
    std::thread reader;
    bool started = false; // under watchesLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FileWatcher)
};
} // namespace platform::filewatch

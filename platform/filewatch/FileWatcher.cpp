/*
 * Turns inotify records for a set of folders into Add, Delete, Modified and Moved calls on each
 * folder's listener. Callers change the map of watches, keyed by inotify descriptor, while one
 * reader thread waits in run and passes each buffer it reads to dispatch. The map and the
 * callbacks share one recursive lock, so a listener may add or remove watches from its callback,
 * while other threads wait until the current buffer is done. The first half of a rename is carried
 * from one read to the next until its partner, another event or a time-out settles it.
 */
#include "platform/filewatch/FileWatcher.h"

#include "foundation/realtime/SharedInstance.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace platform::filewatch
{
namespace
{
using FileWatcherHolder = realtime::SharedInstance<FileWatcher>;

// Writes are noticed through IN_CLOSE_WRITE, so a long save gives one event at its end and not one
// per write. IN_ONLYDIR makes the kernel refuse a path that stopped being a folder after addWatch
// checked it, and IN_EXCL_UNLINK silences files that are deleted but still open.
constexpr uint32_t fileWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR | IN_EXCL_UNLINK;

// The second half of a rename is queued right after the first, but the reader may see the first
// alone: it waits this long for its partner before reporting a move out of the folder.
constexpr int fileWatchMovePairMs = 20;

// inotify reports only changes made through this machine's kernel: on a network or FUSE file
// system other machines' (or the daemon's own) changes would never be seen.
bool isRemoteFileSystemType(long type)
{
    // Where the type field is a signed 32-bit number, 0xFF534D42 is negative and widens to
    // 0xFFFFFFFFFF534D42; keeping the low 32 bits makes it match its case again.
    switch (static_cast<unsigned long>(type) & 0xffffffffUL)
    {
        case 0x6969UL:     // NFS
        case 0x517BUL:     // SMB
        case 0xFF534D42UL: // CIFS
        case 0xFE534D42UL: // SMB2
        case 0x65735546UL: // FUSE
            return true;
        default: return false;
    }
}

// Resolves links so that two spellings of one folder compare equal. A path that cannot be resolved
// is returned as given.
std::string fileWatchCanonicalFolder(const std::string& folder)
{
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved) == nullptr)
        return folder;
    return resolved;
}
} // namespace

// The first half of a rename, waiting for the second. The kernel gives both halves the same
// cookie, and the descriptor tells which watched folder the name left.
struct FileWatcher::PendingMove
{
    int descriptor = -1;
    uint32_t cookie = 0;
    std::string name;
};

FileWatcher::FileWatcher()
{
    inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

FileWatcher::~FileWatcher()
{
    FileWatcherHolder::forget(this);
    if (reader.joinable())
    {
        // Adding to the eventfd's counter makes wakeFd readable, which ends the reader's poll even
        // when it waits without a time limit. The descriptors are closed only after the join, as
        // the reader uses them until then.
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wakeFd, &one, sizeof(one));
        reader.join();
    }
    if (inotifyFd >= 0)
        close(inotifyFd);
    if (wakeFd >= 0)
        close(wakeFd);
}

FileWatcher& FileWatcher::getInstance()
{
    return *FileWatcherHolder::get([] { return new FileWatcher(); });
}

void FileWatcher::deleteInstance() { FileWatcherHolder::end(); }

void FileWatcher::startWatching()
{
    const std::lock_guard<std::recursive_mutex> guard(watchesLock);
    if (started || inotifyFd < 0 || wakeFd < 0)
        return;
    started = true;
    reader = std::thread([this] { run(); });
}

bool FileWatcher::isWatching() const
{
    const std::lock_guard<std::recursive_mutex> guard(watchesLock);
    return started;
}

WatchID FileWatcher::addWatch(const std::string& folder, FileWatchListener* listener)
{
    if (listener == nullptr || folder.empty())
        return Errors::Unspecified;
    if (inotifyFd < 0)
        return Errors::WatcherFailed;

    // Trailing slashes go here and a single one is put back when the watch is stored: "/music//"
    // becomes "/music", then "/music/". The root stays "/".
    auto path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return Errors::FileNotFound;
    if (access(path.c_str(), R_OK | X_OK) != 0)
        return Errors::FileNotReadable;
    struct statfs fileSystem = {};
    if (statfs(path.c_str(), &fileSystem) == 0 && isRemoteFileSystemType(static_cast<long>(fileSystem.f_type)))
        return Errors::FileRemote;

    // Held from the comparison until the entry is filled in. The reader may receive an event for
    // the new descriptor at once, and must not look it up before it is in the map.
    const std::lock_guard<std::recursive_mutex> guard(watchesLock);
    const auto canonical = fileWatchCanonicalFolder(path);
    for (const auto& [descriptor, watch] : watches)
        if (fileWatchCanonicalFolder(watch.folder) == canonical)
            return Errors::FileRepeated;

    const int descriptor = inotify_add_watch(inotifyFd, path.c_str(), fileWatchMask);
    if (descriptor < 0)
    {
        switch (errno)
        {
            case ENOENT:
            case ENOTDIR: return Errors::FileNotFound;
            case EACCES: return Errors::FileNotReadable;
            case ENOSPC:
            case ENOMEM: return Errors::WatcherFailed;
            default: return Errors::Unspecified;
        }
    }
    // inotify answers with the existing descriptor for a folder it already watches. It must not be
    // removed here, because the first watch still depends on it.
    if (watches.count(descriptor) != 0) // the same folder by another path (a bind mount)
        return Errors::FileRepeated;

    auto& watch = watches[descriptor];
    // Ids count up from 1, so they cannot be mistaken for the negative error codes.
    watch.id = ++lastId;
    watch.folder = path == "/" ? path : path + "/";
    watch.listener = listener;
    return watch.id;
}

void FileWatcher::removeWatch(WatchID watchId)
{
    const std::lock_guard<std::recursive_mutex> guard(watchesLock);
    for (auto it = watches.begin(); it != watches.end(); ++it)
    {
        if (it->second.id == watchId)
        {
            // Events already queued for this descriptor find no entry in dispatch and are dropped.
            // The IN_IGNORED record that this call causes then erases nothing.
            inotify_rm_watch(inotifyFd, it->first);
            watches.erase(it);
            return;
        }
    }
}

FileWatcher::Watch* FileWatcher::findWatchByDescriptor(int descriptor)
{
    const auto found = watches.find(descriptor);
    return found == watches.end() ? nullptr : &found->second;
}

void FileWatcher::run()
{
    pthread_setname_np(pthread_self(), "FileWatcher");
    std::unique_ptr<PendingMove> pending;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;)
    {
        pollfd descriptors[2] = { { inotifyFd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        // Waits without limit unless half a rename is pending, so a result of 0 means that its
        // partner did not come in time.
        const int ready = poll(descriptors, 2, pending != nullptr ? fileWatchMovePairMs : -1);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before the inotify descriptor, so that shutting down does not first work through
        // queued events.
        if ((descriptors[1].revents & POLLIN) != 0)
            return;
        if (ready == 0)
        {
            const std::lock_guard<std::recursive_mutex> guard(watchesLock);
            flushPendingMove(pending);
            continue;
        }
        if ((descriptors[0].revents & POLLIN) == 0)
            return; // the inotify descriptor failed
        const auto length = read(inotifyFd, buffer, sizeof(buffer));
        if (length <= 0)
        {
            if (length < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return;
        }
        dispatch(buffer, static_cast<long>(length), pending);
    }
}

void FileWatcher::flushPendingMove(std::unique_ptr<PendingMove>& pending)
{
    if (pending == nullptr)
        return;
    const auto move = std::move(pending);
    if (auto* watch = findWatchByDescriptor(move->descriptor))
    {
        // Copied because the callback receives them by reference or value while it may remove this
        // very watch.
        const auto id = watch->id;
        const auto folder = watch->folder;
        watch->listener->handleFileAction(id, folder, move->name, Actions::Delete);
    }
}

void FileWatcher::dispatch(const char* buffer, long length, std::unique_ptr<PendingMove>& pending)
{
    const std::lock_guard<std::recursive_mutex> guard(watchesLock);
    for (long offset = 0; offset < length;)
    {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        // Records vary in length: the 16-byte header is followed by len bytes of name, padded with
        // zeros. With len 16 the next record starts 32 bytes on.
        offset += static_cast<long>(sizeof(inotify_event) + event->len);

        if ((event->mask & IN_IGNORED) != 0)
        {
            watches.erase(event->wd); // the folder is gone, or removeWatch let go of it
            continue;
        }
        // Without a name the event concerns the watched folder itself, not an entry in it.
        if (event->len == 0 || (event->mask & IN_Q_OVERFLOW) != 0)
            continue;
        const std::string name(event->name);
        const bool pairsPending =
            (event->mask & IN_MOVED_TO) != 0 && pending != nullptr && pending->cookie == event->cookie;
        // Anything but the partner settles the waiting half first, which keeps the order of
        // events: "a" moved away and then "b" created gives Delete "a", Add "b".
        if (!pairsPending)
            flushPendingMove(pending);

        // Looked up only after the flush, whose callback may have removed this watch and left an
        // earlier pointer dangling.
        auto* watch = findWatchByDescriptor(event->wd);
        if (watch == nullptr)
        {
            pending.reset();
            continue;
        }
        // The listener may remove watches: everything it needs is copied before the call.
        const auto id = watch->id;
        const auto folder = watch->folder;
        auto* listener = watch->listener;

        if ((event->mask & IN_CREATE) != 0)
        {
            // Folders are left out because no close after writing follows their creation.
            if ((event->mask & IN_ISDIR) == 0)
                watch->justCreated[name] = true; // its first close is part of the creation
            listener->handleFileAction(id, folder, name, Actions::Add);
        }
        else if ((event->mask & IN_CLOSE_WRITE) != 0)
        {
            // A new file's first close finds its name and is swallowed; the next one finds nothing
            // to erase and is reported as Modified.
            if (watch->justCreated.erase(name) == 0)
                listener->handleFileAction(id, folder, name, Actions::Modified);
        }
        else if ((event->mask & IN_DELETE) != 0)
        {
            // Forgotten so that a later file of the same name starts afresh.
            watch->justCreated.erase(name);
            listener->handleFileAction(id, folder, name, Actions::Delete);
        }
        else if ((event->mask & IN_MOVED_FROM) != 0)
        {
            watch->justCreated.erase(name);
            // Nothing is reported yet: whether this is a rename or a removal depends on what comes
            // next, possibly in another read.
            pending = std::make_unique<PendingMove>();
            pending->descriptor = event->wd;
            pending->cookie = event->cookie;
            pending->name = name;
        }
        else if ((event->mask & IN_MOVED_TO) != 0)
        {
            // A matching cookie is not enough: a move between two watched folders shares it too,
            // but has different descriptors and is reported as Delete in one and Add in the other.
            if (pairsPending && pending->descriptor == event->wd)
            {
                const auto oldName = pending->name;
                pending.reset();
                listener->handleFileAction(id, folder, name, Actions::Moved, oldName);
            }
            else
            {
                flushPendingMove(pending); // from another watched folder: gone there, new here
                // Looked up again, since the flush may have run a listener that removed this
                // watch.
                if (auto* target = findWatchByDescriptor(event->wd))
                {
                    const auto targetFolder = target->folder;
                    target->listener->handleFileAction(target->id, targetFolder, name, Actions::Add);
                }
            }
        }
    }
}
} // namespace platform::filewatch

#pragma once

// Test helper: a tmpfs mounted for the length of a test (needs CAP_SYS_ADMIN, as root in a
// container that allows it). Also the df figures the tests compare with.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <juce_core/juce_core.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

namespace platform::test
{
/** Serialises the tests that mount or watch mounts across the test processes that ctest runs in
    parallel: a watcher would otherwise see another test's tmpfs come and go. Nests within one
    process (tests in one process run one at a time). */
class MountLock
{
public:
    MountLock()
    {
        if (depth()++ == 0)
        {
            descriptor() = ::open("/tmp/tarvelion-test-mounts.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (descriptor() >= 0)
                ::flock(descriptor(), LOCK_EX);
        }
    }
    ~MountLock()
    {
        if (--depth() == 0 && descriptor() >= 0)
        {
            ::flock(descriptor(), LOCK_UN);
            ::close(descriptor());
            descriptor() = -1;
        }
    }
    MountLock(const MountLock&) = delete;
    MountLock& operator=(const MountLock&) = delete;

private:
    static int& depth()
    {
        static int d = 0;
        return d;
    }
    static int& descriptor()
    {
        static int fd = -1;
        return fd;
    }
};

class TmpfsMount
{
public:
    /** Creates the folder when missing and mounts a tmpfs of sizeBytes on it. */
    TmpfsMount(const juce::File& folder, juce::int64 sizeBytes) : path(folder)
    {
        createdFolder = !path.exists();
        if (createdFolder && !path.createDirectory())
        {
            error = "cannot create " + path.getFullPathName();
            return;
        }
        mountAgain(sizeBytes);
    }

    ~TmpfsMount()
    {
        while (mounts-- > 0)
            ::umount2(path.getFullPathName().toRawUTF8(), MNT_DETACH);
        if (createdFolder)
            path.deleteFile();
    }

    /** Mounts one more tmpfs over the same folder. */
    bool mountAgain(juce::int64 sizeBytes)
    {
        const auto options = "size=" + juce::String(sizeBytes);
        if (::mount("tmpfs", path.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) != 0)
        {
            error = "mount of a tmpfs on " + path.getFullPathName() + " failed: " + juce::String(std::strerror(errno));
            return false;
        }
        ++mounts;
        return true;
    }

    /** Unmounts the top mount early. */
    bool unmount()
    {
        if (mounts == 0 || ::umount2(path.getFullPathName().toRawUTF8(), 0) != 0)
            return false;
        --mounts;
        return true;
    }

    bool isMounted() const { return mounts > 0; }
    const juce::String& getError() const { return error; }
    const juce::File& getPath() const { return path; }

private:
    MountLock lock;
    juce::File path;
    bool createdFolder = false;
    int mounts = 0;
    juce::String error;
};

/** The value of one df column (for example "avail" or "size") in bytes for the path; -1 when df
    fails. */
inline juce::int64 dfBytes(const juce::String& path, const juce::String& column)
{
    juce::ChildProcess df;
    if (!df.start(juce::StringArray { "df", "-B1", "--output=" + column, path }))
        return -1;
    const auto output = df.readAllProcessOutput();
    if (df.getExitCode() != 0)
        return -1;
    juce::StringArray lines;
    lines.addLines(output.trim());
    return lines.size() == 2 ? lines[1].trim().getLargeIntValue() : -1;
}
} // namespace platform::test

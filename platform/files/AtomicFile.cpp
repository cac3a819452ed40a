/*
 * Replaces a file by writing a temporary sibling and renaming it over the target, and tests
 * whether a folder takes new files by making one there. Both create missing folders first and rely
 * on mkostemp for a name nobody else holds. The steps of a replacement run strictly in order:
 * write, flush, close, rename. A failure in any of them removes the temporary file and leaves the
 * target alone.
 */
#include "platform/files/AtomicFile.h"

#include "foundation/core/FileKind.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{
namespace
{
// The result is false in every case, so a caller can report and leave in one return statement.
bool fail(juce::String* errorText, const juce::String& what, int error)
{
    if (errorText != nullptr)
        *errorText = what + ": " + juce::String::fromUTF8(std::strerror(error));
    return false;
}
} // namespace

bool replaceFileAtomically(const juce::File& target, const void* data, size_t size, juce::String* errorText)
{
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
    {
        const auto created = folder.createDirectory();
        if (created.failed() || !folder.isDirectory())
        {
            if (errorText != nullptr)
                *errorText = "cannot create folder " + folder.getFullPathName() + ": " + created.getErrorMessage();
            return false;
        }
    }

    // The temporary file lies beside the target so the rename stays within one file system.
    auto pattern = (target.getFullPathName() + ".tmp-XXXXXX").toStdString();
    // mkostemp writes the chosen name into pattern's own buffer, so from here on pattern is the
    // real path that unlink and rename need.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errorText, "cannot create a temporary file in " + folder.getFullPathName(), errno);

    auto abandon = [&](const juce::String& what) {
        // Saved first because close and unlink may overwrite errno.
        const int error = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        return fail(errorText, what, error);
    };

    const auto* bytes = static_cast<const char*>(data);
    size_t written = 0;
    // write may take only part of the data: of 10000 bytes it may take 4096, and the next round
    // offers the other 5904 from offset 4096. With size 0 the loop is skipped and the target
    // becomes an empty file.
    while (written < size)
    {
        const auto n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon("cannot write " + juce::String(pattern));
        written += static_cast<size_t>(n);
    }
    // Flushed before the rename, or a crash could leave the target's name on data that never
    // reached the disk.
    if (::fsync(fd) != 0)
        return abandon("cannot flush " + juce::String(pattern));
    // abandon is not used from here on, since it would close the descriptor a second time.
    if (::close(fd) != 0)
    {
        const int error = errno;
        ::unlink(pattern.c_str());
        return fail(errorText, "cannot close " + juce::String(pattern), error);
    }
    if (::rename(pattern.c_str(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const int error = errno;
        ::unlink(pattern.c_str());
        return fail(errorText, "cannot replace " + target.getFullPathName(), error);
    }
    return true;
}

// Creates a real file instead of reading the folder's mode bits, which do not show a read-only
// file system.
juce::Result checkWritableFolder(const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (folder.exists() && !folder.isDirectory())
    {
        const auto kind = core::describeNonRegularFile(folder);
        return juce::Result::fail(path + " is " + (kind.isEmpty() ? juce::String("a file") : kind) + ", not a folder");
    }
    if (!folder.isDirectory())
    {
        const auto made = folder.createDirectory();
        if (made.failed() || !folder.isDirectory())
            return juce::Result::fail(path + " cannot be made ("
                                      + (made.failed() ? made.getErrorMessage() : juce::String("it is no folder"))
                                      + ")");
    }
    auto pattern = (path + "/.write-check-XXXXXX").toStdString();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return juce::Result::fail(path + " cannot be written (" + juce::String::fromUTF8(std::strerror(errno)) + ")");
    ::close(fd);
    ::unlink(pattern.c_str());
    return juce::Result::ok();
}
} // namespace platform

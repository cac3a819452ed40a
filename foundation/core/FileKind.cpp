/*
 * Sorts what stands at a path by its stat mode and reads content from regular files only. The two
 * queries ask about the path, while readRegularFile opens first and asks about the descriptor it
 * then reads. Its failures share one wording, built from the path and a reason.
 */
#include "foundation/core/FileKind.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core
{
namespace
{
juce::String describeFileMode(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    // A mode of none of these types ends here, such as the 0 of a zeroed status.
    return "no file";
}

juce::Result fileKindReadFailure(const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail("Cannot read " + file.getFullPathName() + ": " + reason);
}

juce::String fileKindErrorText(int error) { return juce::String::fromUTF8(std::strerror(error)); }
} // namespace

juce::String describeNonRegularFile(const juce::File& file)
{
    struct stat status
    {
    };
    // A failed stat gives the same empty text as a regular file, so an empty answer does not prove
    // that a file is there; isRegularFile does.
    if (file == juce::File() || ::stat(file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};
    return describeFileMode(status.st_mode);
}

bool isRegularFile(const juce::File& file)
{
    struct stat status
    {
    };
    return file != juce::File() && ::stat(file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG(status.st_mode);
}

juce::Result readRegularFile(const juce::File& file, juce::MemoryBlock& content, size_t limit)
{
    content.reset();
    // Non-blocking, so that the open of a pipe returns at once; fstat then decides on what was
    // opened, not on what the path named a moment before.
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fileKindReadFailure(file, fileKindErrorText(errno));
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        const auto kind = describeFileMode(status.st_mode);
        ::close(fd);
        return fileKindReadFailure(file, "it is " + (kind.isEmpty() ? juce::String("no file") : kind) + ", not a file");
    }
    char buffer[16384];
    for (;;)
    {
        // Stops one byte past limit, so the caller can tell too large from exactly full. With
        // limit 20000 and full reads, wanted is 16384, then 3617, then 0, which leaves 20001
        // bytes.
        const auto wanted = juce::jmin(sizeof buffer, limit + 1 - content.getSize());
        if (wanted == 0)
            break;
        const auto n = ::read(fd, buffer, wanted);
        // A signal came before any byte was read: nothing is lost, so try again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            // Drops the bytes read so far, so a failure never hands back partial content.
            content.reset();
            return fileKindReadFailure(file, fileKindErrorText(error));
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return juce::Result::ok();
}
} // namespace core

#include "platform/files/ExclusiveFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
enum class ExclusiveCreation
{
    created,
    nameTaken,
    failed
};

ExclusiveCreation createExclusively(const juce::File& file)
{
    // O_EXCL with O_CREAT fails on any existing name, a dangling link included, so nothing is followed.
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0)
    {
        ::close(descriptor);
        return ExclusiveCreation::created;
    }
    return errno == EEXIST ? ExclusiveCreation::nameTaken : ExclusiveCreation::failed;
}
} // namespace

// The shared temporary folder is writable by everyone, so a predictable or check-then-create name
// there can be taken or swapped by another user. Temporary files go into a folder of ours with mode
// 0700 instead, and each is created exclusively.
juce::File getPrivateTemporaryFolder()
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tarvelion-" + juce::String(static_cast<juce::uint64>(::geteuid())));
    const auto path = folder.getFullPathName();
    if (::mkdir(path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return {};

    // Refuse a folder someone else made (or a link planted in its place) under our name.
    struct stat info
    {
    };
    if (::lstat(path.toRawUTF8(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

juce::File createPrivateTemporaryFile(const juce::String& prefix, const juce::String& suffix)
{
    const auto folder = getPrivateTemporaryFolder();
    if (folder == juce::File())
        return {};

    auto& random = juce::Random::getSystemRandom();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto number = static_cast<juce::uint64>(random.nextInt64());
        const auto file =
            folder.getChildFile(prefix + juce::String::toHexString(static_cast<juce::int64>(number)) + suffix);
        switch (createExclusively(file))
        {
            case ExclusiveCreation::created: return file;
            case ExclusiveCreation::nameTaken: continue;
            case ExclusiveCreation::failed: return {};
        }
    }
    return {};
}

juce::File createFreeSiblingFile(const juce::File& folder, const juce::String& stem, const juce::String& extension)
{
    for (int number = 1; number < 10000; ++number)
    {
        const auto name = number == 1 ? stem + extension : stem + " (" + juce::String(number) + ")" + extension;
        const auto file = folder.getChildFile(name);
        switch (createExclusively(file))
        {
            case ExclusiveCreation::created: return file;
            case ExclusiveCreation::nameTaken: continue;
            case ExclusiveCreation::failed: return {};
        }
    }
    return {};
}
} // namespace platform

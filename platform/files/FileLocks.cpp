#include "platform/files/FileLocks.h"

#include "foundation/core/FileKind.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <set>

namespace platform
{
namespace
{
constexpr size_t fileLocksTableBytes = 1 << 20;
constexpr int fileLocksMostHolders = 8;

/** The command's name of the process (its comm), empty when it cannot be read. */
juce::String fileLocksCommandOf(int pid)
{
    juce::MemoryBlock bytes;
    if (core::readRegularFile(juce::File("/proc/" + juce::String(pid) + "/comm"), bytes, 64).failed())
        return {};
    return bytes.toString().trim();
}
} // namespace

juce::String describeFileLockHolders(const juce::File& file)
{
    struct stat status
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};
    // The table names a file by its device's major and minor numbers in hexadecimal and its inode.
    const auto device = juce::String::toHexString((int) major(status.st_dev)).paddedLeft('0', 2) + ":"
                        + juce::String::toHexString((int) minor(status.st_dev)).paddedLeft('0', 2) + ":"
                        + juce::String((juce::int64) status.st_ino);
    juce::MemoryBlock table;
    if (core::readRegularFile(juce::File("/proc/locks"), table, fileLocksTableBytes).failed())
        return {};
    juce::StringArray lines;
    lines.addLines(table.toString());
    std::set<int> holders;
    for (const auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens(line, " ", "");
        fields.removeEmptyStrings();
        // "1: POSIX  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; a waiting request's line starts "1: ->".
        if (fields.size() < 6 || fields[1] == "->" || fields[5] != device)
            continue;
        const int pid = fields[4].getIntValue();
        if (pid > 0 && pid != (int) ::getpid())
            holders.insert(pid);
        if ((int) holders.size() >= fileLocksMostHolders)
            break;
    }
    juce::StringArray named;
    for (const int pid : holders)
        if (const auto command = fileLocksCommandOf(pid); command.isNotEmpty())
            named.add(command + ", process " + juce::String(pid));
    return named.joinIntoString("; ");
}
} // namespace platform

/*
 * Answers questions about the process's surroundings: environment variables, files in the PATH
 * folders and read access. The searches are layered: the PATH search tries each folder with every
 * name, and each try ends in findInFolder, which writes the result. The folder list is fixed at
 * its first use, so a later change to PATH is not seen.
 */
#include "foundation/machine/SystemQueries.h"

#include <cstdlib>
#include <unistd.h>

namespace machine
{
juce::String getEnvironmentVariable(const juce::String& name)
{
    const char* value = std::getenv(name.toRawUTF8());
    return value != nullptr ? juce::String::fromUTF8(value) : juce::String();
}

const juce::StringArray& getSearchPath()
{
    // Built by the first caller; the others wait for it (function-local static).
    static const juce::StringArray folders = [] {
        juce::StringArray list;
        list.addTokens(getEnvironmentVariable("PATH"), ":", "\"");
        return list;
    }();
    return folders;
}

bool findInFolder(const juce::String& folder, const juce::String& name, juce::File& result)
{
    if (folder.isNotEmpty() && name.isNotEmpty())
        for (const char* suffix : { "", "app" })
        {
            // A relative folder (a PATH entry such as "bin") counts from the working folder.
            const auto base = juce::File::isAbsolutePath(folder)
                                  ? juce::File(folder)
                                  : juce::File::getCurrentWorkingDirectory().getChildFile(folder);
            // For the name "foo" in /usr/bin this tries /usr/bin/foo, then /usr/bin/fooapp. The
            // result is overwritten on each try, hence the reset after the loop.
            result = base.getChildFile(name + suffix);
            const auto path = result.getFullPathName();
            // F_OK asks only whether the path exists, not whether it can be run.
            if (path.isNotEmpty() && ::access(path.toRawUTF8(), F_OK) == 0)
                return true;
        }
    result = juce::File();
    return false;
}

bool findExecutable(const juce::String& folder, const juce::String& name, const juce::StringArray& alternatives,
                    juce::File& result)
{
    if (findInFolder(folder, name, result))
        return true;
    for (const auto& alternative : alternatives)
        if (findInFolder(folder, alternative, result))
            return true;
    return false;
}

bool findInSearchPath(const juce::String& name, const juce::StringArray& alternatives, juce::File& result)
{
    for (const auto& folder : getSearchPath())
        if (findExecutable(folder, name, alternatives, result))
            return true;
    // Needed when the folder list is empty, as then no inner call has cleared the result.
    result = juce::File();
    return false;
}

// access checks with the real user id, not the effective one.
bool isReadable(const juce::String& path) { return path.isNotEmpty() && ::access(path.toRawUTF8(), R_OK) == 0; }

bool isReadable(const juce::File& file) { return isReadable(file.getFullPathName()); }

bool isRootReadable() { return isReadable(juce::String("/")); }
} // namespace machine

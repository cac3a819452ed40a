#include "foundation/machine/SandboxAccess.h"

#include "foundation/machine/SystemQueries.h"
#include "platform/files/AtomicFile.h"
#include "plinth/text/FileUtilities.h"

#include <climits>
#include <cstdlib>
#include <juce_events/juce_events.h>

namespace machine
{
namespace
{
juce::String productIdentifier { "gantrydj" }; // message thread only

std::optional<juce::String> resolvePath(const juce::String& path)
{
    char resolved[PATH_MAX];
    if (path.isEmpty() || ::realpath(path.toRawUTF8(), resolved) == nullptr)
        return std::nullopt;
    return juce::String::fromUTF8(resolved);
}

juce::String applicationName()
{
    auto* app = juce::JUCEApplicationBase::getInstance();
    const auto name = app != nullptr ? app->getApplicationName() : juce::String();
    return name.isNotEmpty() ? name : juce::String("unknownBundle");
}
} // namespace

bool requestSandboxAccess(const juce::String& path, bool checkFirst)
{
    const auto resolved = resolvePath(path);
    if (checkFirst && resolved && isReadable(*resolved))
        return true;
    // The answer is whether the path is readable; the request is recorded either way.
    addSecurityBookmark(path);
    return resolved && isReadable(*resolved);
}

bool requestSandboxAccess(const juce::String& path) { return requestSandboxAccess(path, false); }

bool requestRootAccess() { return requestSandboxAccess("/", false); }

bool addSecurityBookmark(const juce::String& path)
{
    const auto resolved = resolvePath(path);
    const bool readable = isReadable(resolved ? *resolved : path);
    if (!resolved || !readable)
        return readable;

    auto bookmarks = loadSecurityBookmarks().value_or(SecurityBookmarks());
    bookmarks.set(path, juce::MemoryBlock(resolved->toRawUTF8(), resolved->getNumBytesAsUTF8()));
    const auto text = bookmarks.toPropertyList();
    const auto file = getSecurityBookmarksFile();
    juce::String error;
    if (!platform::replaceFileAtomically(file, text.toRawUTF8(), text.getNumBytesAsUTF8(), &error))
    {
        juce::Logger::writeToLog("Error writing plist to file '" + file.getFullPathName() + "', error = '" + error
                                 + "'");
        return false;
    }
    return true;
}

bool addSecurityBookmark(const juce::File& file) { return addSecurityBookmark(file.getFullPathName()); }

std::optional<SecurityBookmarks> loadSecurityBookmarks()
{
    const auto file = getSecurityBookmarksFile();
    juce::MemoryBlock content;
    if (!file.existsAsFile() || !file.loadFileAsData(content))
    {
        const auto reason = file.exists() ? "the file cannot be read" : "the file does not exist";
        juce::Logger::writeToLog("Error loading plist from file, error = '" + juce::String(reason) + "'");
        return std::nullopt;
    }
    juce::String error;
    auto bookmarks = SecurityBookmarks::fromPropertyList(content.toString(), error);
    if (!bookmarks && error.isNotEmpty())
        juce::Logger::writeToLog("Error reading plist from file '" + file.getFullPathName() + "', error = '" + error
                                 + "'");
    return bookmarks;
}

void restoreSecurityBookmarks() {}

juce::File getSecurityBookmarksFile()
{
    return getSharedContainerFolder().getChildFile("security-bookmarks-" + applicationName() + ".plist");
}

juce::File getSharedContainerFolder(const juce::String& product)
{
    if (product.isNotEmpty() && product != productIdentifier)
        productIdentifier = product;
    return plinth::getUserApplicationDataDirectory().getChildFile(productIdentifier);
}
} // namespace machine

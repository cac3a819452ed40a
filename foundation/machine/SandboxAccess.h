// requestSandboxAccess checks that a path is readable and records it; the names are fixed by their callers.
#pragma once

#include "foundation/machine/SecurityBookmarks.h"

#include <juce_core/juce_core.h>
#include <optional>

// The program runs unconfined: an access question is answered by access(2) on the resolved path,
// and each path asked for is recorded in the bookmark file (bookmark data = the resolved path as
// UTF-8). All of these run on the message thread.

namespace machine
{
/** Whether the program may read the path. With checkFirst, true at once when the resolved path
    is readable. Otherwise the grant is recorded (addSecurityBookmark) and the answer is whether
    the resolved path is readable. */
bool requestSandboxAccess(const juce::String& path, bool checkFirst);
/** requestSandboxAccess without the first check. */
bool requestSandboxAccess(const juce::String& path);
/** requestSandboxAccess("/"). */
bool requestRootAccess();

/** Records a grant for the path (resolved: absolute, links followed) under the path text as
    given, replacing an older entry. Nothing is stored when the resolved path does not exist or is
    not readable; the answer is then whether it is readable. Otherwise true when the bookmark file
    was written, false (and logged) when writing failed. The file is replaced atomically. */
bool addSecurityBookmark(const juce::String& path);
bool addSecurityBookmark(const juce::File& file);

/** The "SecurityBookmarks" dictionary of the bookmark file; none (logged) when the file is
    missing or unreadable, or holds no such dictionary. */
std::optional<SecurityBookmarks> loadSecurityBookmarks();

/** Called at start; does nothing, as the recorded grants need no re-activation. */
void restoreSecurityBookmarks();

/** <data folder>/security-bookmarks-<application name>.plist ("unknownBundle" without an
    application object). */
juce::File getSecurityBookmarksFile();

/** The data folder of the product: $XDG_DATA_HOME/<product>, or ~/.local/share/<product> when
    that is unset or not absolute. A non-empty productIdentifier becomes the stored product
    ("gantrydj" until first changed); the folder need not exist. */
juce::File getSharedContainerFolder(const juce::String& productIdentifier = {});
} // namespace machine

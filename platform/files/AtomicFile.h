#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Replaces the file's content all at once: writes a temporary sibling, flushes it to disk and
    renames it over the target, so a reader sees the old or the new content, never a part. Missing
    parent folders are created; the file is private to the user (mode 0600). False (and errorText
    set) when any step fails; the old content is then as it was and no temporary file remains. */
bool replaceFileAtomically(const juce::File& target, const void* data, size_t size, juce::String* errorText = nullptr);

/** Whether files can be made in the folder: it is made when missing, then a temporary file is
    made in it and removed. The failure says why, the folder named ("<path> is a file, not a
    folder", "<path> cannot be written (Read-only file system)"). Any thread. */
juce::Result checkWritableFolder(const juce::File& folder);
} // namespace platform

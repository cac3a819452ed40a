#pragma once

#include <juce_core/juce_core.h>

namespace core
{
/** What stands at the path when it is something other than a regular file (a link is followed):
    "a folder", "a named pipe", "a device", "a socket"; empty for a regular file and where nothing
    is. Any thread. */
juce::String describeNonRegularFile(const juce::File& file);

/** Whether the path leads, through links, to a regular file. Any thread. */
bool isRegularFile(const juce::File& file);

/** The file's bytes, at most limit + 1 of them (a larger content then shows in the size). The file
    is opened without waiting and read only when it is a regular file: opening a named pipe for
    reading would wait for a writer, and reading a device or a pipe may never end. The failure says
    why, with the path ("Cannot read <path>: it is a named pipe, not a file"). Any thread. */
juce::Result readRegularFile(const juce::File& file, juce::MemoryBlock& content, size_t limit);
} // namespace core

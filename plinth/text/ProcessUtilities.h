#pragma once

#include <juce_core/juce_core.h>

namespace plinth
{
/** True when a running process (of any user whose processes can be inspected) has an executable
    whose file name is exactly the given file's name (case-sensitive; no suffix matches). */
bool isProcessRunning(const juce::File& executable);

/** Asks the system to open the file: an executable is started with the parameters (split into
    words, double quotes grouping), anything else is opened with xdg-open. No shell is involved.
    False when the file does not exist or could not be launched. */
bool launchFile(const juce::File& file, const juce::String& parameters = {});
} // namespace plinth

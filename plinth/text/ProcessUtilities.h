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

/** True for an http or https address with a host (scheme compared without regard to case): the
    only addresses launchURL hands to the system's browser. */
bool isWebURL(const juce::URL& url);

/** Opens a web address in the system's browser: xdg-open with the address as its one argument,
    no shell. Any address that is not a web address (file:, javascript:, data:, a custom scheme)
    is refused. False when refused or when xdg-open could not be started. */
bool launchURL(const juce::URL& url);
} // namespace plinth

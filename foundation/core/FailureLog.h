#pragma once

#include <juce_core/juce_core.h>

namespace core
{
/** The one log of failures at the program's I/O boundaries (media readers, archives, downloads,
    the settings file, the stretcher): a juce::FileLogger on a file the program sets at start-up
    in its data folder. Until a file is set (and after it is cleared) nothing is written. Lines
    are masked with redactCredentials, so no password or token reaches the file. Any thread but
    the audio thread: writing takes a lock and opens the file. */

/** Logs to this file from now on (created with its folder when missing; a file kept from earlier
    runs is trimmed to its last 256 KB); juce::File() stops logging. */
void setFailureLogFile(const juce::File& file);
/** The file set, or juce::File() when none is. */
juce::File getFailureLogFile();

/** Writes "<time> <context> - <reason>" when result failed and a file is set; returns result, so a
    boundary can log and return in one statement. */
juce::Result logFailure(const juce::String& context, const juce::Result& result);
} // namespace core

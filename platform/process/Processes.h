#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The file names (no folder) of the executables of every process this user can inspect, read
    from /proc/<pid>/exe (falling back to /proc/<pid>/comm where the link cannot be read). */
juce::StringArray listRunningExecutableNames();

/** Starts a program with the given argument vector, never through a shell; the child is not
    waited for (it is reaped in the background). argv[0] is looked up on PATH. False when it
    could not be started. */
bool spawnDetached(const juce::StringArray& argv);
} // namespace platform

#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Unmounts the file system on a device node through udisks ("udisksctl unmount"), and for a
    removable or USB drive then powers the drive off so it can be pulled. Blocks until udisks
    answers (at most about 30 s per step). True when the unmount succeeded; false when it failed
    or udisksctl is not installed. Never asks the user for a password. */
bool ejectMountedDevice(const juce::String& deviceNode);

/** Runs a program (looked up on PATH, never through a shell) with its output discarded and
    waits for it; the exit status, or -1 when it could not be started, died by a signal or ran
    past timeoutMs (it is then killed). */
int runAndWait(const juce::StringArray& argv, int timeoutMs);
} // namespace platform

#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** The other processes that hold a lock on the file (the system's table of file locks), each as
    its command's name and id ("sqlite3, process 4242"), joined with "; "; empty when none is
    found, or none of the holders can be seen from here (another process namespace). Reads at most
    the table's first 1 MB. Any thread. */
juce::String describeFileLockHolders(const juce::File& file);
} // namespace platform

#pragma once

#include <juce_core/juce_core.h>

namespace crash
{
/** The process-wide crash dumper. It writes nothing yet; a dump writer would write into the
    crash folder given to the first getInstance. */
class Dumper
{
public:
    /** Creates the dumper on the first call (thread-safe; later calls ignore their argument) and
        returns it; it is destroyed at process exit. */
    static Dumper& getInstance(const char* crashFolderUtf8);

    virtual ~Dumper() = default;

private:
    Dumper() = default;

    void* reserved = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Dumper)
};
} // namespace crash

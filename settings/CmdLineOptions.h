#pragma once

#include <juce_core/juce_core.h>

namespace settings
{
/** Key and text pairs that override stored settings when a settings file is opened. */
class CmdLineOptions : public juce::PropertySet
{
public:
    CmdLineOptions() = default;

private:
    JUCE_LEAK_DETECTOR(CmdLineOptions)
};
} // namespace settings

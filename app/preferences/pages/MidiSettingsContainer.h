#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
// A placeholder: the page itself is filled elsewhere.
class MidiSettingsContainer : public juce::Component
{
public:
    MidiSettingsContainer() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiSettingsContainer)
};
} // namespace tarvelion_engine

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
// A placeholder: the page itself is filled elsewhere.
class AudioSettingsComponent : public juce::Component
{
public:
    AudioSettingsComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioSettingsComponent)
};
} // namespace tarvelion_engine

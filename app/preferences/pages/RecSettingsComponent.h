#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
// A placeholder: the page itself is filled elsewhere.
class RecSettingsComponent : public juce::Component
{
public:
    RecSettingsComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecSettingsComponent)
};
} // namespace tarvelion_engine

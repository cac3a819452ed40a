#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
// A placeholder: the page itself is filled elsewhere.
class GeneralSettingsComponent : public juce::Component
{
public:
    GeneralSettingsComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GeneralSettingsComponent)
};
} // namespace tarvelion_engine

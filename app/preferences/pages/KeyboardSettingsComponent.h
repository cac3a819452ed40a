#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
// A placeholder: the page itself is filled elsewhere.
class KeyboardSettingsComponent : public juce::Component
{
public:
    KeyboardSettingsComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardSettingsComponent)
};
} // namespace tarvelion_engine

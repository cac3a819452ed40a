#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace settings
{
/** The label of a setting's name on pages and list editors: bold, 14 high, left and centred vertically. */
class SettingsLabel : public juce::Label
{
public:
    SettingsLabel(const juce::String& componentName, const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsLabel)
};
} // namespace settings

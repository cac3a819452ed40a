#include "settings/SettingsLabel.h"

namespace settings
{
SettingsLabel::SettingsLabel(const juce::String& componentName, const juce::String& text)
    : juce::Label(componentName, text)
{
    setFont(juce::Font(14.0f, juce::Font::bold));
    setJustificationType(juce::Justification::centredLeft);
}
} // namespace settings

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace settings
{
/** State kept beside the single settings (key mappings, the audio device set-up), with a preference
    page of its own. Stored into and read from the settings file's property set. */
class SettingsGroup
{
public:
    explicit SettingsGroup(const juce::String& groupName) : name(groupName) {}
    virtual ~SettingsGroup() = default;

    /** The content of the group's preference page, or null. */
    virtual std::unique_ptr<juce::Component> createComponent() = 0;
    virtual void saveTo(juce::PropertySet&) {}
    virtual void writeDefaultsTo(juce::PropertySet&) {}
    virtual void loadFrom(juce::PropertySet&) {}
    /** The preferences panel shows the group's page only while true. */
    virtual bool isVisible() { return true; }

    const juce::String& getName() const noexcept { return name; }

private:
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsGroup)
};
} // namespace settings

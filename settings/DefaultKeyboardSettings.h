#pragma once

#include "settings/KeyboardSettings.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace settings
{
class SettingsManager;

/** The "Keyboard" group for the application's command key mappings, stored under "keyMappings"
    (only the differences from the default mappings). A change of a mapping schedules a save.
    Message thread. */
class DefaultKeyboardSettings : public KeyboardSettings, public juce::ChangeListener
{
public:
    /** The mapping set must outlive the group. */
    DefaultKeyboardSettings(juce::KeyPressMappingSet& mappings, SettingsManager* manager);
    ~DefaultKeyboardSettings() override;

    std::unique_ptr<juce::Component> createComponent() override;
    void saveTo(juce::PropertySet& properties) override;
    /** Stores the default mappings (no entries); the live mappings are not touched. */
    void writeDefaultsTo(juce::PropertySet& properties) override;
    /** Restores the stored mappings; without an entry they stay as they are. */
    void loadFrom(juce::PropertySet& properties) override;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    bool loading = false;
    juce::KeyPressMappingSet* mappings; // not owned
    SettingsManager* manager;           // not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DefaultKeyboardSettings)
};

/** The keyboard page: the framework's key-mapping editor with its reset button, inset by 15 pixels. */
class KeyMappingContentComponent : public juce::Component
{
public:
    explicit KeyMappingContentComponent(juce::KeyPressMappingSet& mappings);
    ~KeyMappingContentComponent() override;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyMappingContentComponent)
};
} // namespace settings

#pragma once

#include "settings/SettingsGroup.h"

// The product's keyboard group derives from this one in app/preferences: it calls layers above this library.

namespace settings
{
/** The "Keyboard" group without state of its own: the base of a product's keyboard group. */
class KeyboardSettings : public SettingsGroup
{
public:
    KeyboardSettings() : SettingsGroup("Keyboard") {}

    std::unique_ptr<juce::Component> createComponent() override { return nullptr; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardSettings)
};
} // namespace settings

#pragma once

#include "settings/SettingsGroup.h"

// The product's MIDI group derives from this one in app/preferences: it calls layers above this library.

namespace settings
{
/** The "Midi" group without state of its own: the base of a product's MIDI group. */
class MidiSettings : public SettingsGroup
{
public:
    MidiSettings() : SettingsGroup("Midi") {}

    std::unique_ptr<juce::Component> createComponent() override { return nullptr; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiSettings)
};
} // namespace settings

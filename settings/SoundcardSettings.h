#pragma once

#include "settings/SettingsGroup.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace settings
{
class SettingsManager;

/** The "Soundcard" group: the audio device set-up, stored under "audioDeviceManager". A change of
    the device manager schedules a save. Message thread. */
class SoundcardSettings : public juce::ChangeListener, public SettingsGroup
{
public:
    /** The device manager must outlive the group, or be let go of first. */
    SoundcardSettings(juce::AudioDeviceManager& deviceManager, SettingsManager* manager, int numInputChannelsNeeded,
                      int numOutputChannelsNeeded);
    ~SoundcardSettings() override;
    /** Lets go of the device manager, which may then end before the group: the group stores and
        loads nothing from then on. */
    void detachFromDeviceManager();

    std::unique_ptr<juce::Component> createComponent() override { return nullptr; }
    /** Writes nothing (and keeps an earlier entry) while no set-up was chosen explicitly. */
    void saveTo(juce::PropertySet& properties) override;
    void writeDefaultsTo(juce::PropertySet& properties) override;
    /** Opens the stored set-up, falling back on the default device; without one nothing changes. */
    void loadFrom(juce::PropertySet& properties) override;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    juce::AudioDeviceManager* deviceManager; // not owned
    int numInputChannelsNeeded;
    int numOutputChannelsNeeded;
    bool loading = false;
    SettingsManager* manager; // not owned

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SoundcardSettings)
};
} // namespace settings

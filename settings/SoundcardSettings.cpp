#include "settings/SoundcardSettings.h"

#include "foundation/core/DocumentReader.h"
#include "settings/SettingsManager.h"

namespace settings
{
namespace
{
const char* const deviceSetupKey = "audioDeviceManager";
}

SoundcardSettings::SoundcardSettings(juce::AudioDeviceManager& devices, SettingsManager* owner, int inputs, int outputs)
    : SettingsGroup("Soundcard"), deviceManager(&devices), numInputChannelsNeeded(inputs),
      numOutputChannelsNeeded(outputs), manager(owner)
{
    deviceManager->addChangeListener(this);
}

SoundcardSettings::~SoundcardSettings() { detachFromDeviceManager(); }

void SoundcardSettings::detachFromDeviceManager()
{
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener(this);
    deviceManager = nullptr;
}

void SoundcardSettings::saveTo(juce::PropertySet& properties)
{
    if (deviceManager == nullptr)
        return;
    if (const auto xml = deviceManager->createStateXml())
        properties.setValue(deviceSetupKey, xml.get());
}

void SoundcardSettings::writeDefaultsTo(juce::PropertySet& properties) { properties.removeValue(deviceSetupKey); }

void SoundcardSettings::loadFrom(juce::PropertySet& properties)
{
    if (deviceManager == nullptr)
        return;
    loading = true;
    if (const auto xml = core::readXml(properties.getValue(deviceSetupKey)))
        deviceManager->initialise(numInputChannelsNeeded, numOutputChannelsNeeded, xml.get(), true, {}, nullptr);
    loading = false;
}

void SoundcardSettings::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (!loading && manager != nullptr)
        manager->settingsChanged();
}
} // namespace settings

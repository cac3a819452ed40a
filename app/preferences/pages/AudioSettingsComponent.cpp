#include "app/preferences/pages/AudioSettingsComponent.h"

#include "app/preferences/pages/PageLayout.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

namespace tarvelion_engine
{
AudioSettingsComponent::AudioSettingsComponent()
{
    setOpaque(true);
    // The page never makes the audio device: a program without one shows an empty page.
    auto* audio = TarvelionAudioIO::getInstanceWithoutCreating();
    if (audio == nullptr)
        return;
    auto& devices = audio->getDeviceManager();
    selector = std::make_unique<juce::AudioDeviceSelectorComponent>(devices, 0, 2, 2, 2, false, false, true, true);
    addAndMakeVisible(*selector);
    stateLine.setFont(juce::Font(15.0f, juce::Font::bold));
    stateLine.setColour(juce::Label::textColourId, juce::Colour::fromRGB(150, 20, 20));
    stateLine.setJustificationType(juce::Justification::centredLeft);
    stateLine.setMinimumHorizontalScale(1.0f);
    addChildComponent(stateLine);
    devices.addChangeListener(this);
    showDeviceState();
}

void AudioSettingsComponent::showDeviceState()
{
    auto* audio = TarvelionAudioIO::getInstanceWithoutCreating();
    const bool open = audio == nullptr || audio->getDeviceManager().getCurrentAudioDevice() != nullptr;
    if (!open)
    {
        const auto error = audio->getLastError().trim();
        stateLine.setText(TRANS("No output device is open.") + (error.isEmpty() ? juce::String() : " " + error),
                          juce::dontSendNotification);
    }
    stateLine.setVisible(!open);
    resized();
}

AudioSettingsComponent::~AudioSettingsComponent()
{
    if (selector == nullptr)
        return;
    if (auto* audio = TarvelionAudioIO::getInstanceWithoutCreating())
        audio->getDeviceManager().removeChangeListener(this);
}

void AudioSettingsComponent::paint(juce::Graphics& g) { g.fillAll(page_layout::pageBackground()); }

void AudioSettingsComponent::resized()
{
    if (selector == nullptr)
        return;
    // The state line, when it shows, above the selector: two lines of text at most.
    const int top = stateLine.isVisible() ? 52 : 4;
    stateLine.setBounds(10, 4, std::max(0, getWidth() - 20), 44);
    selector->setBounds(4, top, std::max(0, getWidth() - 8), std::max(0, getHeight() - top - 4));
}

juce::String AudioSettingsComponent::toSettingText(const juce::XmlElement* state)
{
    if (state == nullptr)
        return {};
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customEncoding = "UTF-8";
    format.addDefaultHeader = true;
    format.lineWrapLength = 60;
    return state->toString(format);
}

void AudioSettingsComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    showDeviceState();
    auto* audio = TarvelionAudioIO::getInstanceWithoutCreating();
    auto* manager = tarvelion_program::getProgramServices().getSettings();
    // A set-up that failed to open is not stored: the last good one stays. The device manager closes
    // the device when an open fails, so the open device tells; the last error may be an older open's.
    if (audio == nullptr || manager == nullptr || audio->getDeviceManager().getCurrentAudioDevice() == nullptr)
        return;
    const auto state = audio->getDeviceManager().createStateXml();
    manager->setValue(settingIds::soundcardConfiguration, settings::PropertyValue(toSettingText(state.get())));
}
} // namespace tarvelion_engine

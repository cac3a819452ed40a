#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace tarvelion_engine
{
/** The "Audio" page: the framework's device selector on the program's audio device (two outputs,
    up to two inputs, as stereo pairs). Every change of the device set-up that opened without an
    error is written to "soundcardConfiguration", which the audio device follows at the next start.
    While no device is open (its open failed, the sound server is gone) a line above the selector
    says so, with the framework's error. Without an audio device the page stays empty. Message
    thread. */
class AudioSettingsComponent : public juce::Component, public juce::ChangeListener
{
public:
    AudioSettingsComponent();
    ~AudioSettingsComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    /** Null without an audio device. */
    juce::AudioDeviceSelectorComponent* getSelector() const noexcept { return selector.get(); }
    /** The device's state line: shown while no device is open. */
    const juce::Label& getStateLine() const noexcept { return stateLine; }

    /** The text the page stores for a device state document: UTF-8, with the XML header, lines
        wrapped at 60. */
    static juce::String toSettingText(const juce::XmlElement* state);

private:
    /** The state line shown or hidden for the device of now, and the page laid out again. */
    void showDeviceState();

    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;
    juce::Label stateLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioSettingsComponent)
};
} // namespace tarvelion_engine

#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace tarvelion_engine
{
/** The "Audio" page: the framework's device selector on the program's audio device (two outputs,
    up to two inputs, as stereo pairs). Every change of the device set-up that opened without an
    error is written to "soundcardConfiguration", which the audio device follows at the next start.
    Without an audio device the page stays empty. Message thread. */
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

    /** The text the page stores for a device state document: UTF-8, with the XML header, lines
        wrapped at 60. */
    static juce::String toSettingText(const juce::XmlElement* state);

private:
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioSettingsComponent)
};
} // namespace tarvelion_engine

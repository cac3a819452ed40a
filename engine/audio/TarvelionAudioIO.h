#pragma once

#include "settings/SettingsManager.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace platform
{
class PowerMonitor;
class RealtimeBroker;
} // namespace platform

namespace tarvelion_engine
{
class JackServerProbe;

/** The program's one audio device object: owns the device manager, opens the sound card, is the
    manager's only callback and forwards every device callback to one inner callback (the session's
    fixed-block driver) that may be swapped while audio runs. It follows the saved set-up (setting
    "soundcardConfiguration"), reopens it when the machine wakes, and ends a recording when the
    device stops. Where the sound server does not run the audio thread real-time and the process
    may not take it itself, the desktop's real-time service is asked for it at the device's first
    block (off the audio thread), and the column threads follow below it. Made by the shell at
    start-up, deleted at shut-down; message thread, except the audio block. */
class TarvelionAudioIO : public juce::AudioIODeviceCallback, public settings::SettingsListener, private juce::Timer
{
public:
    /** The process-wide object, made on first use. */
    static TarvelionAudioIO* getInstance();
    /** The object when it exists; never creates. Code that must not create it asks here first. */
    static TarvelionAudioIO* getInstanceWithoutCreating();
    static void deleteInstance();

    ~TarvelionAudioIO() override;

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    /** Installs callback (null removes it): prepared with the running device first, outside the
        lock; the previous one is told it stopped after its last block. */
    virtual void setCallback(juce::AudioIODeviceCallback* callback);
    /** Opens the default devices (2 in / 2 out, else 2 out); on success clears the saved set-up. */
    virtual bool resetToDefaultDevice();
    virtual juce::AudioIODevice* getCurrentDevice() const;
    virtual juce::AudioDeviceManager& getDeviceManager();
    /** Reopens the saved set-up (the defaults when there is none). */
    virtual void openFromSettings();
    /** Closes and reopens the running device with its last set-up. */
    virtual void restartDevice();

    /** The framework's text for the last failed open (empty when it succeeded). */
    juce::String getLastError() const;
    platform::PowerMonitor& getPowerMonitor() { return *powerMonitor; }

    void settingChanged(const settings::SettingsManager* manager, int id) override;

private:
    TarvelionAudioIO();
    /** While no device is open after a failed open: the saved set-up (or the defaults) is tried
        again, without an alert, until a device opens (the sound server has come back, say). JACK's
        list is read off this thread (JackServerProbe), and a JACK set-up waits for it. */
    void timerCallback() override;
    /** Starts the tries again when the last open failed; stops them when a device is open. */
    void followOpenState();
    /** initialise with inputs and two outputs; the framework's error, or a text of ours when no
        device opened without one. */
    juce::String openDevices(int inputs, const juce::XmlElement* state);
    /** Two in / two out, else two out only; alerts when neither opens. */
    juce::String openDefaultDevices();

    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    juce::CriticalSection callbackLock; // guards the two below; every device callback runs under it
    juce::AudioIODevice* currentDevice = nullptr;
    juce::AudioIODeviceCallback* inner = nullptr;
    juce::String lastError;
    std::unique_ptr<platform::PowerMonitor> powerMonitor;
    std::unique_ptr<platform::RealtimeBroker> realtimeBroker;
    std::unique_ptr<JackServerProbe> jackProbe;
    juce::Time probeStarted; // of the probe the retry waits for; zero while none

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarvelionAudioIO)
};
} // namespace tarvelion_engine

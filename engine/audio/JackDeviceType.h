#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace tarvelion_engine
{
/** The JACK device type of the program's device managers.
    The framework's own JACK type lists the server's clients by opening and closing a JACK client,
    and before an open it makes a device, which is a client of its own, for each pair of names it
    weighs. libjack cancels a closing client's notification thread wherever that thread is; one
    cancelled while it notes another client's arrival or departure leaves a library lock held, and
    every later open or close in the process then waits for good. So this type never scans on the
    message thread: its list is the latest one JackServerProbe read on its thread (adoptScan), the
    same for every manager of the process. And its devices make their client only once the
    framework means to open them, so the pairs it weighs and drops never reach the server. A device
    counts the channels its open connected as active until the server shows them connected, which
    a lagging server does a cycle or more later: the set-up the manager keeps right after an open
    (and the preferences store) is the one asked for. Message thread only. */
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    JackDeviceType();
    ~JackDeviceType() override;

    /** Takes a list the framework's JACK type read off this thread as the process's list. The
        type it replaces is kept while a device it made is: such a device calls back into it. */
    static void adoptScan(std::unique_ptr<juce::AudioIODeviceType> scanned);

    /** Reads nothing from the server: the list is the last one adopted. */
    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String& inputName) override;

    /** Tells this type's listeners that a device's channels changed. */
    void deviceChannelsChanged() { callDeviceChangeListeners(); }
};
} // namespace tarvelion_engine

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

namespace platform::midi
{
class InputDevice;

/** Receives what an open, started input delivers, on the backend's input thread. */
class InputCallback
{
public:
    virtual ~InputCallback() = default;
    virtual void handleIncomingMidiMessage(InputDevice* source, const juce::MidiMessage& message) = 0;
    /** Parts of a system-exclusive message too long to arrive at once. */
    virtual void handlePartialSysexMessage(InputDevice* source, const juce::uint8* data, int numBytes, double timeStamp)
    {
        juce::ignoreUnused(source, data, numBytes, timeStamp);
    }
};

/** An open MIDI input. Deleting it stops it; once stop or the destructor returns, no callback of
    it runs any more. */
class InputDevice
{
public:
    virtual ~InputDevice() = default;
    virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

/** An open MIDI output: messages sent at once, or buffers sent in the background, each message at
    its time on the millisecond counter. */
class OutputDevice
{
public:
    OutputDevice();
    /** Subclasses stop the background thread in their destructors: it calls sendMessageNow. */
    virtual ~OutputDevice();

    virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
    virtual void sendMessageNow(const juce::MidiMessage& message) = 0;

    /** Every message of the buffer at once, in order. */
    void sendBlockOfMessagesNow(const juce::MidiBuffer& buffer);
    /** Queues the buffer for the background thread: a message at sample position p goes out at
        millisecondCounterToStartAt + 1000 p / samplesPerSecondForBuffer; messages due at the same
        time go in their order. Needs the background thread. */
    void sendBlockOfMessages(const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                             double samplesPerSecondForBuffer);
    /** Messages queued and not yet sent. */
    bool hasPendingMessages() const;
    /** Drops what is queued and not yet sent. */
    void clearAllPendingMessages();
    void startBackgroundThread();
    /** Waits for a message being sent; drops the rest. */
    void stopBackgroundThread();
    bool isBackgroundThreadRunning() const;

private:
    class Sender;
    std::unique_ptr<Sender> sender;

    JUCE_DECLARE_NON_COPYABLE(OutputDevice)
};

/** Follows a backend's device lists while it exists (see Backend::watchDevices). */
class DeviceWatch
{
public:
    virtual ~DeviceWatch() = default;
};

/** Where the MIDI devices come from: the lists of inputs and outputs, and opening one by its
    identifier (null when it is not listed or cannot be opened). Message thread. */
class Backend
{
public:
    virtual ~Backend() = default;
    /** A watch that calls changed on the message thread after the lists may have changed (a device
        came or went; changes close together may give one call), until it is deleted (before the
        backend). Null when this backend cannot tell: whoever follows the lists then looks again
        now and then by itself. */
    virtual std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed)
    {
        juce::ignoreUnused(changed);
        return nullptr;
    }
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;
    virtual std::unique_ptr<InputDevice> openInput(const juce::String& identifier, InputCallback* callback) = 0;
    virtual std::unique_ptr<OutputDevice> openOutput(const juce::String& identifier) = 0;
};

/** The framework's devices (on Linux the ALSA sequencer, identifiers "client-port"). Its watch
    hears the sequencer's announcements (SequencerWatch.h) instead of listing the devices again and
    again. */
class JuceBackend : public Backend
{
public:
    std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) override;
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<InputDevice> openInput(const juce::String& identifier, InputCallback* callback) override;
    std::unique_ptr<OutputDevice> openOutput(const juce::String& identifier) override;
};

/** The backend the program uses: the framework's, unless another has been set. Message thread. */
Backend& getBackend();
/** Not owned; null returns to the framework's. Tests set theirs before opening devices. */
void setBackend(Backend* backend);

/** The index of the first device of that name (exact, case-sensitive), -1 when none. */
int findDeviceByName(const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name);
} // namespace platform::midi

#pragma once

#include "platform/midi/MidiDevices.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::midi
{
/** MIDI devices inside the process, for tests: named inputs and outputs with the identifiers a
    sequencer gives ("client-port"), messages injected into an input and delivered to its open,
    started devices from a thread of the backend's own, what the outputs send captured, and devices
    unplugged. Its watches hear every device listed or unplugged, as a sequencer's announcements
    tell; without watching (setWatchable(false)) it stands for a system that cannot tell. */
class LoopbackBackend : public Backend
{
public:
    LoopbackBackend();
    /** Stops the delivery thread; the devices opened from it must be gone. */
    ~LoopbackBackend() override;

    /** Lists an input; its identifier ("client-port") is returned. */
    juce::String addInput(const juce::String& name, int clientId, int port = 0);
    juce::String addOutput(const juce::String& name, int clientId, int port = 0);
    /** The devices of that name leave the lists; open ones receive nothing more, even when a device
        of that name is listed again. */
    void unplug(const juce::String& name);

    /** Any thread: queues the message for the listed input of that name; the delivery thread hands
        it, in order, to each open, started device of that input. */
    void inject(const juce::String& inputName, const juce::MidiMessage& message);
    /** Waits until everything injected so far has been delivered; false on timeout. */
    bool waitUntilDelivered(int timeoutMs = 5000);
    /** The delivery thread, to tell it apart in callbacks. */
    std::thread::id getDeliveryThreadId() const { return deliveryThread.get_id(); }

    /** Open input devices of that name and how many of them are started. */
    int getNumOpenInputs(const juce::String& name) const;
    int getNumStartedInputs(const juce::String& name) const;

    /** What the outputs of that name have sent, in order. */
    std::vector<juce::MidiMessage> getCaptured(const juce::String& outputName) const;
    void clearCaptured();

    /** Whether watchDevices gives watches (true until set otherwise). */
    void setWatchable(bool watchable);

    std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) override;
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<InputDevice> openInput(const juce::String& identifier, InputCallback* callback) override;
    std::unique_ptr<OutputDevice> openOutput(const juce::String& identifier) override;

private:
    class Input;
    class Output;
    class Watch;
    struct Listed
    {
        juce::MidiDeviceInfo info;
        int plug = 0; // which plugging of the name: devices opened from an earlier one stay deaf
    };

    juce::String list(std::vector<Listed>& devices, const juce::String& name, int clientId, int port);
    juce::Array<juce::MidiDeviceInfo> infosOf(const std::vector<Listed>& devices) const;
    void deliverLoop();
    void forget(Input* input);
    void capture(const juce::String& name, const juce::MidiMessage& message);
    /** Under the list lock: each watch asks for its call. */
    void announce();

    mutable std::mutex listLock;
    std::vector<Listed> inputs, outputs;
    int plugs = 0;
    std::vector<Watch*> watches; // guarded by the list lock
    bool watchable = true;

    // Held while a message is delivered and while an input starts, stops or closes, so that none
    // of them meets a delivery half done.
    mutable std::mutex deliveryLock;
    std::vector<Input*> openInputs;

    std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<std::pair<juce::String, juce::MidiMessage>> queue;
    bool delivering = false, quitting = false;

    mutable std::mutex captureLock;
    std::map<juce::String, std::vector<juce::MidiMessage>> captured;

    std::thread deliveryThread;

    JUCE_DECLARE_NON_COPYABLE(LoopbackBackend)
};
} // namespace platform::midi

/*
 * Wraps the framework's MIDI ports in the program's own device interfaces and gives outputs a
 * timed send queue. Opening goes through the backend that getBackend returns, and a wrapper is
 * handed out only after the framework has opened its port. Input travels from the framework's
 * callback through the wrapper to the InputCallback. Output either goes straight to sendMessageNow
 * or is sorted by due time into the Sender's queue, whose thread later calls that same
 * sendMessageNow. Callers and that thread share the queue and its sending flag under one lock.
 */
#include "platform/midi/MidiDevices.h"

#include "platform/midi/SequencerWatch.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::midi
{
namespace
{
// Read afresh by every getBackend call; devices already open stay with the backend that made them.
Backend* midiDevicesBackend = nullptr;

class JuceInputDevice : public InputDevice, private juce::MidiInputCallback
{
public:
    explicit JuceInputDevice(InputCallback* c) : callback(c) {}

    // Must succeed before the other methods are used, as they dereference device; openInput drops
    // the wrapper when this fails.
    bool open(const juce::String& identifier)
    {
        device = juce::MidiInput::openDevice(identifier, this);
        return device != nullptr;
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return device->getDeviceInfo(); }
    void start() override { device->start(); }
    void stop() override { device->stop(); }

private:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        // The wrapper passes itself as the source, so the receiver can compare it with the pointer
        // openInput returned.
        callback->handleIncomingMidiMessage(this, message);
    }
    void handlePartialSysexMessage(juce::MidiInput*, const juce::uint8* data, int numBytes, double timeStamp) override
    {
        callback->handlePartialSysexMessage(this, data, numBytes, timeStamp);
    }

    // Not owned: it has to outlive this device.
    InputCallback* const callback;
    std::unique_ptr<juce::MidiInput> device;
};

class JuceOutputDevice : public OutputDevice
{
public:
    explicit JuceOutputDevice(std::unique_ptr<juce::MidiOutput> d) : device(std::move(d)) {}
    // Stops the sender while device and this class's sendMessageNow still exist; by the time the
    // base destructor runs, both are gone.
    ~JuceOutputDevice() override { stopBackgroundThread(); }

    juce::MidiDeviceInfo getDeviceInfo() const override { return device->getDeviceInfo(); }
    void sendMessageNow(const juce::MidiMessage& message) override { device->sendMessageNow(message); }

private:
    std::unique_ptr<juce::MidiOutput> device;
};
} // namespace

/** Sends queued messages at their times, on a thread of its own. */
class OutputDevice::Sender : private juce::Thread
{
public:
    explicit Sender(OutputDevice& d) : Thread("MIDI out"), device(d) {}
    ~Sender() override { stop(); }

    void add(const juce::MidiBuffer& buffer, double startMs, double sampleRate)
    {
        {
            const juce::ScopedLock l(lock);
            for (const auto metadata : buffer)
            {
                // With startMs 5000 and 48000 samples a second, position 24000 is due at 5000 +
                // 500 = 5500 ms.
                const double due = startMs + 1000.0 * metadata.samplePosition / sampleRate;
                // After every message due at the same time or earlier: equal times keep their order.
                const auto place = std::upper_bound(queued.begin(), queued.end(), due,
                                                    [](double t, const Queued& q) { return t < q.due; });
                queued.insert(place, { due, metadata.getMessage() });
            }
        }
        // The thread may be sleeping without a limit or until a later message, so it has to look
        // at the front of the queue again.
        wake.signal();
    }

    bool hasPending() const
    {
        const juce::ScopedLock l(lock);
        // A message being sent has already left the queue; the flag keeps it counted until the
        // device call returns.
        return !queued.empty() || sending;
    }

    void clear()
    {
        const juce::ScopedLock l(lock);
        queued.clear();
    }

    void start() { startThread(); }
    void stop()
    {
        // The exit flag comes before the signal, so the woken thread sees it and leaves its loop.
        // The thread sleeps on wake, which stopThread does not signal; without the signal here the
        // unlimited wait could last forever.
        signalThreadShouldExit();
        wake.signal();
        stopThread(-1);
        // Done once the thread has ended, so a later start does not send leftovers.
        clear();
    }
    bool isRunning() const { return isThreadRunning(); }

private:
    struct Queued
    {
        double due;
        juce::MidiMessage message;
    };

    void run() override
    {
        while (!threadShouldExit())
        {
            juce::MidiMessage next;
            // -1 sleeps until signalled (empty queue), 0 marks a message taken for sending, and a
            // positive value is the time until the front message is due. A remaining 0.4 ms is
            // raised to 1, since 0 would look like a taken message.
            int waitMs = -1;
            {
                const juce::ScopedLock l(lock);
                if (!queued.empty())
                {
                    const double now = juce::Time::getMillisecondCounterHiRes();
                    if (queued.front().due <= now)
                    {
                        next = queued.front().message;
                        queued.erase(queued.begin());
                        sending = true;
                        waitMs = 0;
                    }
                    else
                        waitMs = std::max(1, static_cast<int>(queued.front().due - now));
                }
            }
            if (waitMs == 0)
            {
                // Sent without the lock, so a slow device does not hold up add, clear or
                // hasPending.
                device.sendMessageNow(next);
                const juce::ScopedLock l(lock);
                sending = false;
                continue;
            }
            // The event keeps a signal given since the queue was read above, so this wait then
            // returns at once instead of missing it.
            wake.wait(waitMs);
        }
    }

    OutputDevice& device;
    juce::CriticalSection lock;
    std::vector<Queued> queued;
    bool sending = false;
    juce::WaitableEvent wake;
};

OutputDevice::OutputDevice() : sender(std::make_unique<Sender>(*this)) {}

// Defined here because destroying the unique_ptr needs the complete Sender type.
OutputDevice::~OutputDevice() = default;

void OutputDevice::sendBlockOfMessagesNow(const juce::MidiBuffer& buffer)
{
    for (const auto metadata : buffer)
        sendMessageNow(metadata.getMessage());
}

void OutputDevice::sendBlockOfMessages(const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                                       double samplesPerSecondForBuffer)
{
    jassert(samplesPerSecondForBuffer > 0);
    sender->add(buffer, millisecondCounterToStartAt, samplesPerSecondForBuffer);
}

bool OutputDevice::hasPendingMessages() const { return sender->hasPending(); }
void OutputDevice::clearAllPendingMessages() { sender->clear(); }
void OutputDevice::startBackgroundThread() { sender->start(); }
void OutputDevice::stopBackgroundThread() { sender->stop(); }
bool OutputDevice::isBackgroundThreadRunning() const { return sender->isRunning(); }

std::unique_ptr<DeviceWatch> JuceBackend::watchDevices(std::function<void()> changed)
{
    return watchSequencer(std::move(changed));
}

juce::Array<juce::MidiDeviceInfo> JuceBackend::getAvailableInputs() { return juce::MidiInput::getAvailableDevices(); }

juce::Array<juce::MidiDeviceInfo> JuceBackend::getAvailableOutputs() { return juce::MidiOutput::getAvailableDevices(); }

std::unique_ptr<InputDevice> JuceBackend::openInput(const juce::String& identifier, InputCallback* callback)
{
    auto device = std::make_unique<JuceInputDevice>(callback);
    if (!device->open(identifier))
        return nullptr;
    return device;
}

std::unique_ptr<OutputDevice> JuceBackend::openOutput(const juce::String& identifier)
{
    auto device = juce::MidiOutput::openDevice(identifier);
    if (device == nullptr)
        return nullptr;
    return std::make_unique<JuceOutputDevice>(std::move(device));
}

Backend& getBackend()
{
    static JuceBackend framework;
    return midiDevicesBackend != nullptr ? *midiDevicesBackend : framework;
}

void setBackend(Backend* backend) { midiDevicesBackend = backend; }

int findDeviceByName(const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& name)
{
    for (int i = 0; i < devices.size(); ++i)
        if (devices.getReference(i).name == name)
            return i;
    return -1;
}
} // namespace platform::midi

/*
 * Runs a small MIDI system inside the process. inject puts a message on a queue; the delivery
 * thread takes it off, looks its name up in the input list and calls the callbacks of the matching
 * started inputs, while messages sent to outputs are stored for reading back. Separate mutexes
 * guard the lists with the watches, the open inputs, the queue and the captures, and the methods
 * here take them one at a time. Devices and watches refer back to the backend, so they must be
 * destroyed before it.
 */
#include "platform/midi/LoopbackMidi.h"

#include "foundation/realtime/AudioToMessageRelay.h"

#include <algorithm>
#include <chrono>

namespace platform::midi
{
class LoopbackBackend::Input : public InputDevice
{
public:
    Input(LoopbackBackend& b, const Listed& l, InputCallback* c) : backend(b), listed(l), callback(c) {}
    // Waits for a running delivery, so the callback is not called once the destructor has
    // returned. Destroying an input inside a callback would lock deliveryLock twice on one thread.
    ~Input() override { backend.forget(this); }

    juce::MidiDeviceInfo getDeviceInfo() const override { return listed.info; }
    void start() override
    {
        const std::lock_guard<std::mutex> l(backend.deliveryLock);
        started = true;
    }
    void stop() override
    {
        // Waits for a running delivery too: after stop returns, no callback runs until the next
        // start. Neither may be called from within a callback, during which this non-recursive
        // lock is already held.
        const std::lock_guard<std::mutex> l(backend.deliveryLock);
        started = false;
    }

    LoopbackBackend& backend;
    const Listed listed;
    InputCallback* const callback;
    bool started = false; // guarded by the backend's delivery lock
};

class LoopbackBackend::Output : public OutputDevice
{
public:
    Output(LoopbackBackend& b, const juce::MidiDeviceInfo& i) : backend(b), info(i) {}
    ~Output() override { stopBackgroundThread(); }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }
    void sendMessageNow(const juce::MidiMessage& message) override { backend.capture(info.name, message); }

private:
    LoopbackBackend& backend;
    const juce::MidiDeviceInfo info;
};

class LoopbackBackend::Watch : public DeviceWatch
{
public:
    Watch(LoopbackBackend& b, std::function<void()> changed) : backend(b), relay(std::move(changed))
    {
        // Registered only once relay is built, since announce may use it from another thread right
        // away.
        const std::lock_guard<std::mutex> l(backend.listLock);
        backend.watches.push_back(this);
    }
    ~Watch() override
    {
        // Taken off the list before relay is destroyed, and under the lock, so announce cannot
        // meet a dying watch.
        const std::lock_guard<std::mutex> l(backend.listLock);
        backend.watches.erase(std::remove(backend.watches.begin(), backend.watches.end(), this), backend.watches.end());
    }

    LoopbackBackend& backend;
    realtime::AudioToMessageRelay::Client relay;
};

LoopbackBackend::LoopbackBackend() : deliveryThread([this] { deliverLoop(); }) {}

LoopbackBackend::~LoopbackBackend()
{
    {
        // Set under the lock so the delivery thread cannot miss it between its test and its wait.
        // Messages still queued are dropped.
        const std::lock_guard<std::mutex> l(queueLock);
        quitting = true;
    }
    queueChanged.notify_all();
    deliveryThread.join();
    jassert(openInputs.empty());
    jassert(watches.empty());
}

void LoopbackBackend::announce()
{
    for (auto* watch : watches)
        watch->relay.request();
}

void LoopbackBackend::setWatchable(bool w)
{
    const std::lock_guard<std::mutex> l(listLock);
    watchable = w;
}

std::unique_ptr<DeviceWatch> LoopbackBackend::watchDevices(std::function<void()> changed)
{
    {
        // The lock ends with this block because the Watch constructor takes the same non-recursive
        // one.
        const std::lock_guard<std::mutex> l(listLock);
        if (!watchable)
            return nullptr;
    }
    return std::make_unique<Watch>(*this, std::move(changed));
}

juce::String LoopbackBackend::list(std::vector<Listed>& devices, const juce::String& name, int clientId, int port)
{
    const std::lock_guard<std::mutex> l(listLock);
    const juce::String identifier = juce::String(clientId) + "-" + juce::String(port);
    // The numbers start at 1 and each listing gets a new one, so the -1 used for an unknown name
    // matches no device. Client 128 with port 0 has the identifier "128-0".
    devices.push_back({ juce::MidiDeviceInfo(name, identifier), ++plugs });
    announce();
    return identifier;
}

juce::String LoopbackBackend::addInput(const juce::String& name, int clientId, int port)
{
    return list(inputs, name, clientId, port);
}

juce::String LoopbackBackend::addOutput(const juce::String& name, int clientId, int port)
{
    return list(outputs, name, clientId, port);
}

void LoopbackBackend::unplug(const juce::String& name)
{
    const std::lock_guard<std::mutex> l(listLock);
    // Open inputs stay in openInputs but fall silent, because their plug number is no longer
    // listed. With a name listed as 1, unplugged and listed again as 2, messages go to 2 and the
    // old input is skipped.
    for (auto* list : { &inputs, &outputs })
        list->erase(std::remove_if(list->begin(), list->end(), [&](const Listed& d) { return d.info.name == name; }),
                    list->end());
    announce();
}

void LoopbackBackend::inject(const juce::String& inputName, const juce::MidiMessage& message)
{
    {
        const std::lock_guard<std::mutex> l(queueLock);
        queue.emplace_back(inputName, message);
    }
    // Wakes all, as the delivery thread and waitUntilDelivered wait on the same condition;
    // notify_one might wake the wrong one.
    queueChanged.notify_all();
}

bool LoopbackBackend::waitUntilDelivered(int timeoutMs)
{
    std::unique_lock<std::mutex> l(queueLock);
    // An empty queue is not enough: the last message has left it while its callbacks still run,
    // which delivering shows. A call from within a callback therefore waits until the time-out.
    return queueChanged.wait_for(l, std::chrono::milliseconds(timeoutMs),
                                 [this] { return queue.empty() && !delivering; });
}

void LoopbackBackend::deliverLoop()
{
    std::unique_lock<std::mutex> l(queueLock);
    for (;;)
    {
        queueChanged.wait(l, [this] { return quitting || !queue.empty(); });
        if (quitting)
            return;
        auto [name, message] = queue.front();
        queue.pop_front();
        delivering = true;
        // Unlocked so that inject works during callbacks, even from inside one.
        l.unlock();

        // The name is looked up now, not at inject, so a message for a device unplugged meanwhile
        // reaches no one. Among several inputs of one name the last listed wins.
        int plug = -1;
        {
            const std::lock_guard<std::mutex> listed(listLock);
            for (const auto& device : inputs)
                if (device.info.name == name)
                    plug = device.plug;
        }
        {
            const std::lock_guard<std::mutex> delivery(deliveryLock);
            for (auto* input : openInputs)
                if (input->started && input->listed.plug == plug)
                    input->callback->handleIncomingMidiMessage(input, message);
        }

        l.lock();
        delivering = false;
        queueChanged.notify_all();
    }
}

void LoopbackBackend::forget(Input* input)
{
    const std::lock_guard<std::mutex> l(deliveryLock);
    openInputs.erase(std::remove(openInputs.begin(), openInputs.end(), input), openInputs.end());
}

void LoopbackBackend::capture(const juce::String& name, const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> l(captureLock);
    captured[name].push_back(message);
}

int LoopbackBackend::getNumOpenInputs(const juce::String& name) const
{
    // Counts by name across plug numbers, so an input opened before an unplugging still counts.
    const std::lock_guard<std::mutex> l(deliveryLock);
    return static_cast<int>(
        std::count_if(openInputs.begin(), openInputs.end(), [&](Input* i) { return i->listed.info.name == name; }));
}

int LoopbackBackend::getNumStartedInputs(const juce::String& name) const
{
    const std::lock_guard<std::mutex> l(deliveryLock);
    return static_cast<int>(std::count_if(openInputs.begin(), openInputs.end(),
                                          [&](Input* i) { return i->started && i->listed.info.name == name; }));
}

std::vector<juce::MidiMessage> LoopbackBackend::getCaptured(const juce::String& outputName) const
{
    const std::lock_guard<std::mutex> l(captureLock);
    const auto found = captured.find(outputName);
    return found != captured.end() ? found->second : std::vector<juce::MidiMessage>();
}

void LoopbackBackend::clearCaptured()
{
    const std::lock_guard<std::mutex> l(captureLock);
    captured.clear();
}

juce::Array<juce::MidiDeviceInfo> LoopbackBackend::infosOf(const std::vector<Listed>& devices) const
{
    const std::lock_guard<std::mutex> l(listLock);
    juce::Array<juce::MidiDeviceInfo> infos;
    for (const auto& device : devices)
        infos.add(device.info);
    return infos;
}

juce::Array<juce::MidiDeviceInfo> LoopbackBackend::getAvailableInputs() { return infosOf(inputs); }

juce::Array<juce::MidiDeviceInfo> LoopbackBackend::getAvailableOutputs() { return infosOf(outputs); }

std::unique_ptr<InputDevice> LoopbackBackend::openInput(const juce::String& identifier, InputCallback* callback)
{
    Listed listed;
    {
        const std::lock_guard<std::mutex> l(listLock);
        const auto found = std::find_if(inputs.begin(), inputs.end(),
                                        [&](const Listed& d) { return d.info.identifier == identifier; });
        if (found == inputs.end() || callback == nullptr)
            return nullptr;
        // Copied while locked, as an unplug may erase the entry afterwards; the input then opens
        // with a plug number no longer listed and hears nothing.
        listed = *found;
    }
    auto input = std::make_unique<Input>(*this, listed, callback);
    const std::lock_guard<std::mutex> l(deliveryLock);
    openInputs.push_back(input.get());
    return input;
}

std::unique_ptr<OutputDevice> LoopbackBackend::openOutput(const juce::String& identifier)
{
    const std::lock_guard<std::mutex> l(listLock);
    const auto found =
        std::find_if(outputs.begin(), outputs.end(), [&](const Listed& d) { return d.info.identifier == identifier; });
    if (found == outputs.end())
        return nullptr;
    return std::make_unique<Output>(*this, found->info);
}
} // namespace platform::midi

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace platform
{
/** Attach and detach notices of mobile devices from the system's USB multiplexing service
    (usbmuxd), delivered on the message thread. Listens only while the service's socket exists;
    start() may be called again to pick the service up once it runs. */
class UsbHub
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** properties: "DeviceID", "SerialNumber", "ProductID" and "ConnectionType". */
        virtual void deviceAttached(int deviceId, const juce::var& properties) = 0;
        virtual void deviceDetached(int deviceId) = 0;
    };

    /** Message thread. The listener outlives the hub. */
    explicit UsbHub(Listener& listener);
    ~UsbHub();

    /** Message thread: subscribes to the service when it runs and this hub does not listen yet. */
    void start();
    bool isListening() const noexcept { return subscription != nullptr; }

    /** What the service's callback reaches the listener through (it may outlive the hub). */
    struct Shared;

private:
    std::shared_ptr<Shared> shared;
    void* subscription = nullptr;
    std::unique_ptr<std::weak_ptr<Shared>> callbackTarget;

    JUCE_DECLARE_NON_COPYABLE(UsbHub)
};

/** A readable description of a property list (XML or binary), for logs; empty when it does not parse. */
juce::String describePropertyList(const void* data, size_t size);
} // namespace platform

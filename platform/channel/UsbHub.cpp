/*
 * Turns the USB multiplexing service's device events, which arrive on the library's thread, into
 * listener calls on the message thread. Each notice is posted as a lambda holding only a weak
 * pointer to Shared, so one still queued when the hub goes away finds nobody to call. The property
 * list printer at the end works on its own, without a hub.
 */
#include "platform/channel/UsbHub.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <plist/plist.h>
#include <usbmuxd.h>

namespace platform
{
struct UsbHub::Shared
{
    Listener* listener; // message thread; cleared when the hub ends
};

namespace
{
bool usbHubServiceRuns()
{
    // The library honours USBMUXD_SOCKET_ADDRESS in place of the standard socket.
    return std::getenv("USBMUXD_SOCKET_ADDRESS") != nullptr || juce::File("/var/run/usbmuxd").exists();
}

// The service's own thread: the notice moves to the message thread.
void usbHubEvent(const usbmuxd_event_t* event, void* userData)
{
    const auto weak = *static_cast<std::weak_ptr<UsbHub::Shared>*>(userData);
    const int id = (int) event->device.handle;
    if (event->event == UE_DEVICE_ADD)
    {
        // The values are copied out of the event here, so the posted call never touches the
        // library's memory.
        auto properties = std::make_unique<juce::DynamicObject>();
        properties->setProperty("DeviceID", id);
        properties->setProperty("SerialNumber", juce::String::fromUTF8(event->device.udid));
        properties->setProperty("ProductID", (int) event->device.product_id);
        properties->setProperty("ConnectionType", event->device.conn_type == CONNECTION_TYPE_USB ? "USB" : "Network");
        const juce::var props(properties.release());
        juce::MessageManager::callAsync([weak, id, props] {
            if (auto shared = weak.lock(); shared != nullptr && shared->listener != nullptr)
                shared->listener->deviceAttached(id, props);
        });
    }
    else if (event->event == UE_DEVICE_REMOVE)
    {
        juce::MessageManager::callAsync([weak, id] {
            if (auto shared = weak.lock(); shared != nullptr && shared->listener != nullptr)
                shared->listener->deviceDetached(id);
        });
    }
}
} // namespace

UsbHub::UsbHub(Listener& listener) : shared(std::make_shared<Shared>(Shared { &listener })) {}

UsbHub::~UsbHub()
{
    // Clearing the listener silences notices already queued. Unsubscribing comes before the
    // members are destroyed, because the event handler reads through callbackTarget.
    shared->listener = nullptr;
    if (subscription != nullptr)
        usbmuxd_events_unsubscribe(static_cast<usbmuxd_subscription_context_t>(subscription));
}

void UsbHub::start()
{
    if (subscription != nullptr || !usbHubServiceRuns())
        return;
    callbackTarget = std::make_unique<std::weak_ptr<Shared>>(shared);
    usbmuxd_subscription_context_t context = nullptr;
    // A failed subscription leaves the field null, so isListening() stays false and a later
    // start() tries again.
    if (usbmuxd_events_subscribe(&context, usbHubEvent, callbackTarget.get()) == 0)
        subscription = context;
}

juce::String describePropertyList(const void* data, size_t size)
{
    // At most 1 MiB (1048576 bytes) is parsed, which also keeps the cast to uint32_t lossless; one
    // byte more gives an empty string.
    if (size == 0 || size > (1u << 20))
        return {};
    plist_t root = nullptr;
    plist_from_memory(static_cast<const char*>(data), (uint32_t) size, &root);
    if (root == nullptr)
        return {};
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    juce::String text = xml != nullptr ? juce::String::fromUTF8(xml, (int) length) : juce::String();
    plist_to_xml_free(xml);
    plist_free(root);
    return text;
}
} // namespace platform

#pragma once

#include "foundation/realtime/TickTimer.h"
#include "platform/channel/FramedChannel.h"
#include "platform/channel/UsbHub.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace osc
{
/** Hears of the mobile app's framed channel; called on the message thread. */
class PeerTalkDelegateListener
{
public:
    virtual ~PeerTalkDelegateListener() = default;
    /** The payload of one frame of type 104: OSC packets in the stream framing of the transports. */
    virtual void dataReceived(const void* bytes, int32_t size) = 0;
    virtual void channelConnected() = 0;
    /** May come twice for one channel (a USB channel's end is told as the device's and the
        channel's); a repeated disconnection is nothing new. */
    virtual void channelDisconnected() = 0;
};

/** Keeps one framed channel open to the mobile app: to a device attached by USB (port 9006 of the
    device, through the system's multiplexing service), or else to an app listening on 127.0.0.1:9006
    of this machine, which is used only when that listener belongs to this program's user. Connection
    attempts wait in a queue that is suspended while a channel is connected; failed attempts are
    retried every second. All state changes on the message thread; sendMessage may be called from
    any thread. */
class PeerTalkDelegate : private platform::FramedChannel::Delegate,
                         private platform::UsbHub::Listener,
                         private juce::AsyncUpdater
{
public:
    static constexpr int channelPort = 9006;
    enum FrameType : uint32_t
    {
        frameTypeNone = 0,
        frameTypeDeviceInfo = 100,
        frameTypeText = 101,
        frameTypeReserved = 102,
        frameTypePing = 103,
        frameTypeOscPacket = 104
    };

    /** The process-wide delegate, created on first use (any thread); creating it starts listening
        for devices and trying the local port. */
    static PeerTalkDelegate& sharedInstance();
    /** Message thread, at shut-down (and at the end of a test run): ends the shared delegate. */
    static void deleteSharedInstance();

    /** A delegate of its own, trying 127.0.0.1:localPort (tests use a free port). */
    explicit PeerTalkDelegate(int localPort = channelPort);
    ~PeerTalkDelegate() override;

    /** Any thread. Appends; a listener may be added more than once. */
    void addListener(PeerTalkDelegateListener* listener);
    /** Any thread. Removes every entry equal to it; call it on the message thread, or a call to the
        listener under way there may still finish. */
    void removeListener(PeerTalkDelegateListener* listener);

    /** Any thread: sends the bytes as one frame of type 104, tag 0, on the connected channel;
        nothing without one. Serialised with the message thread's replacing of the channel. */
    void sendMessage(const void* bytes, int32_t size);

    /** The USB device whose channel is connected, if any. */
    std::optional<int> connectedDeviceID() const;
    /** Whether a channel (local or USB) is connected. */
    bool isChannelConnected() const;

private:
    void enqueue(std::function<void()> step);
    void retryLocalAfterASecond();
    void retryUsbAfterASecond();
    void retriesDue();
    void handleAsyncUpdate() override;
    void enqueueConnectToLocalIPv4Port();
    void enqueueConnectToUSBDevice();
    void connectToLocalIPv4Port();
    void connectToUSBDevice();
    void setConnectedChannel(std::shared_ptr<platform::FramedChannel> channel);
    void disconnectFromCurrentChannel();
    void didDisconnectFromDevice(int deviceId);
    /** The attempt of that channel, taken out of the list; null when it is not there. */
    std::shared_ptr<platform::FramedChannel> takeAttempt(platform::FramedChannel* channel);
    void localAttemptEnded(platform::FramedChannel* channel, const std::optional<platform::ChannelError>& error,
                           const juce::String& peer);
    void usbAttemptEnded(platform::FramedChannel* channel, int deviceId,
                         const std::optional<platform::ChannelError>& error);
    void tellListeners(const std::function<void(PeerTalkDelegateListener&)>& call);
    void log(const juce::String& text);

    bool shouldAcceptFrame(platform::FramedChannel& channel, uint32_t type, uint32_t tag, size_t size) override;
    void frameReceived(platform::FramedChannel& channel, const platform::ChannelFrame& frame) override;
    void channelEnded(platform::FramedChannel& channel, const std::optional<platform::ChannelError>& error) override;
    void deviceAttached(int deviceId, const juce::var& properties) override;
    void deviceDetached(int deviceId) override;

    const int localPort;
    std::optional<int> connectingToDeviceID_;                       // message thread
    std::atomic<int> connectedDeviceID_ { -1 };                     // -1: none; written on the message thread
    juce::var connectedDeviceProperties_;                           // message thread
    std::deque<std::function<void()>> notConnectedQueue_;           // message thread
    bool notConnectedQueueSuspended_ = false;                       // message thread
    std::vector<std::shared_ptr<platform::FramedChannel>> attempts; // message thread: channels connecting
    std::optional<int> lastLoggedLocalError;                        // message thread

    // The connected channel: replaced on the message thread under the lock, read and sent on under it.
    mutable std::mutex channelLock;
    std::shared_ptr<platform::FramedChannel> connectedChannel_;

    juce::CriticalSection listenersLock;
    std::vector<PeerTalkDelegateListener*> listeners;

    std::unique_ptr<platform::UsbHub> hub; // message thread

    // One timer for the retries, owned here so that none outlives the delegate; on the message
    // thread's relay ticks, which run anyway, so that a retry costs no wake-up of its own.
    realtime::TickTimer retryTimer { [this] { retriesDue(); } };
    bool localRetryPending = false; // message thread
    bool usbRetryPending = false;   // message thread

    JUCE_DECLARE_WEAK_REFERENCEABLE(PeerTalkDelegate)
    JUCE_DECLARE_NON_COPYABLE(PeerTalkDelegate)
};
} // namespace osc

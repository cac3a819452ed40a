/*
 * Keeps at most one framed channel to the mobile app, reached through a local port or a USB
 * device, and hands its packets to the listeners. Connection steps wait in a queue that
 * handleAsyncUpdate drains until a channel connects; setConnectedChannel then suspends the queue,
 * and resumes it when the channel is gone. Each attempt stays in a list until its callback claims
 * it with takeAttempt. Failed attempts come back through one shared retry timer. channelLock
 * guards the connected channel, listenersLock the listeners.
 */
#include "remote/usb/PeerTalkDelegate.h"

#include "foundation/realtime/SharedInstance.h"

#include <algorithm>

namespace osc
{
namespace
{
juce::String peerTalkDeviceText(int deviceId) { return juce::String(deviceId); }
} // namespace

PeerTalkDelegate& PeerTalkDelegate::sharedInstance()
{
    auto* instance = realtime::SharedInstance<PeerTalkDelegate>::get([] { return new PeerTalkDelegate(channelPort); });
    jassert(instance != nullptr); // null only for a creation from inside the constructor
    return *instance;
}

void PeerTalkDelegate::deleteSharedInstance() { realtime::SharedInstance<PeerTalkDelegate>::end(); }

PeerTalkDelegate::PeerTalkDelegate(int port)
    : localPort(port), hub(std::make_unique<platform::UsbHub>(static_cast<platform::UsbHub::Listener&>(*this)))
{
    // Listening for devices starts with the first step on the message thread.
    enqueue([this] { hub->start(); });
    // Queued behind the hub's start, and the queue runs first in, first out.
    enqueueConnectToLocalIPv4Port();
    log("ready");
}

PeerTalkDelegate::~PeerTalkDelegate()
{
    realtime::SharedInstance<PeerTalkDelegate>::forget(this);
    // A pending update or timer tick must not run steps on a half-destroyed object, so both stop
    // before the channels go.
    cancelPendingUpdate();
    retryTimer.stopTimer();
    hub.reset();
    for (auto& attempt : attempts)
    {
        // Detached before closing, so that the close cannot call back into this object while it is
        // being destroyed.
        attempt->detachDelegate();
        attempt->close();
    }
    std::shared_ptr<platform::FramedChannel> channel;
    {
        const std::lock_guard<std::mutex> lock(channelLock);
        std::swap(channel, connectedChannel_);
    }
    if (channel != nullptr)
    {
        channel->detachDelegate();
        channel->close();
    }
}

void PeerTalkDelegate::addListener(PeerTalkDelegateListener* listener)
{
    const juce::ScopedLock lock(listenersLock);
    listeners.push_back(listener);
}

void PeerTalkDelegate::removeListener(PeerTalkDelegateListener* listener)
{
    const juce::ScopedLock lock(listenersLock);
    // Erases every entry of this listener, so one removal undoes repeated adds; an unknown
    // listener changes nothing.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

// Calls each listener without holding the lock, so a listener may add or remove listeners from its
// call. The round works on a copy: a listener added during it is first called in the next round,
// and one removed before its turn is skipped.
void PeerTalkDelegate::tellListeners(const std::function<void(PeerTalkDelegateListener&)>& call)
{
    std::vector<PeerTalkDelegateListener*> copy;
    {
        const juce::ScopedLock lock(listenersLock);
        copy = listeners;
    }
    for (auto* listener : copy)
    {
        // One listener may remove another (or itself) from its call.
        bool present;
        {
            const juce::ScopedLock lock(listenersLock);
            present = std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
        }
        if (present)
            call(*listener);
    }
}

void PeerTalkDelegate::sendMessage(const void* bytes, int32_t size)
{
    // Zero passes and goes out as a frame with an empty payload.
    if (size < 0)
        return;
    std::optional<platform::ChannelError> error;
    {
        // Held over the send: the message thread closes a channel before it takes this lock to replace
        // it, which ends a send that waits on it.
        const std::lock_guard<std::mutex> lock(channelLock);
        if (connectedChannel_ == nullptr)
            return;
        error = connectedChannel_->sendFrame(frameTypeOscPacket, 0, bytes, (size_t) size);
    }
    if (error)
        log("send failed: " + error->describe());
}

// Any negative stored id means that no USB device is connected.
std::optional<int> PeerTalkDelegate::connectedDeviceID() const
{
    const int id = connectedDeviceID_.load();
    return id >= 0 ? std::optional<int>(id) : std::nullopt;
}

bool PeerTalkDelegate::isChannelConnected() const
{
    const std::lock_guard<std::mutex> lock(channelLock);
    return connectedChannel_ != nullptr;
}

void PeerTalkDelegate::enqueue(std::function<void()> step)
{
    notConnectedQueue_.push_back(std::move(step));
    triggerAsyncUpdate();
}

void PeerTalkDelegate::handleAsyncUpdate()
{
    // The flag is read again before each step, because a step may itself change the connection.
    // Steps left over stay in order until setConnectedChannel(nullptr) triggers another update.
    while (!notConnectedQueueSuspended_ && !notConnectedQueue_.empty())
    {
        // Taken off the queue before it runs, since a step may enqueue others.
        auto step = std::move(notConnectedQueue_.front());
        notConnectedQueue_.pop_front();
        step();
    }
}

void PeerTalkDelegate::retryLocalAfterASecond()
{
    localRetryPending = true;
    // A running timer is not restarted, so a retry that joins it comes sooner than a second. With
    // a USB retry asked for at 0 ms and a local one at 700 ms, both are due at 1000 ms, the local
    // one after only 300 ms.
    if (!retryTimer.isTimerRunning())
        retryTimer.startTimer(1000);
}

void PeerTalkDelegate::retryUsbAfterASecond()
{
    usbRetryPending = true;
    if (!retryTimer.isTimerRunning())
        retryTimer.startTimer(1000);
}

void PeerTalkDelegate::retriesDue()
{
    // The timer would otherwise repeat every second. Clearing each flag as it is read lets a later
    // failure ask for a new retry.
    retryTimer.stopTimer();
    if (std::exchange(usbRetryPending, false))
        enqueueConnectToUSBDevice();
    if (std::exchange(localRetryPending, false))
        enqueueConnectToLocalIPv4Port();
}

void PeerTalkDelegate::enqueueConnectToLocalIPv4Port()
{
    enqueue([this] { connectToLocalIPv4Port(); });
}

void PeerTalkDelegate::enqueueConnectToUSBDevice()
{
    enqueue([this] { connectToUSBDevice(); });
}

// Claims an ended attempt. The pointer is only compared, never followed, so an attempt no longer
// listed gives null and its callback does nothing. The returned pointer keeps the channel alive
// after the list lets go of it.
std::shared_ptr<platform::FramedChannel> PeerTalkDelegate::takeAttempt(platform::FramedChannel* channel)
{
    auto found =
        std::find_if(attempts.begin(), attempts.end(), [channel](const auto& a) { return a.get() == channel; });
    if (found == attempts.end())
        return nullptr;
    auto taken = *found;
    attempts.erase(found);
    return taken;
}

void PeerTalkDelegate::connectToLocalIPv4Port()
{
    // The multiplexing service may have started since the last try.
    hub->start();
    auto channel = platform::FramedChannel::create(static_cast<platform::FramedChannel::Delegate&>(*this));
    channel->userInfo = juce::String::formatted("127.0.0.1:%d", localPort);
    attempts.push_back(channel);
    // The callback may come after this object is gone, so it holds a weak reference. The channel
    // goes in as a raw pointer, a key for takeAttempt that does not keep the channel alive.
    juce::WeakReference<PeerTalkDelegate> weak(this);
    channel->connectToIPv4("127.0.0.1", localPort, platform::ChannelPeer::ownUserOnly,
                           [weak, raw = channel.get()](const auto& error, const juce::String& peer) {
                               if (auto* self = weak.get())
                                   self->localAttemptEnded(raw, error, peer);
                           });
}

void PeerTalkDelegate::localAttemptEnded(platform::FramedChannel* raw,
                                         const std::optional<platform::ChannelError>& error, const juce::String& peer)
{
    auto channel = takeAttempt(raw);
    if (channel == nullptr)
        return;
    if (error)
    {
        // Nobody listening is the usual state; anything else is logged when it first shows.
        if (!error->isRefusedOrTimedOut() && lastLoggedLocalError != error->code)
            log("could not connect to local port " + juce::String(localPort) + ": " + error->describe());
        // Refusals are remembered too, though not logged. For the results A, A, refused, A, the
        // first and the last A are logged.
        lastLoggedLocalError = error->code;
    }
    else
    {
        lastLoggedLocalError.reset();
        disconnectFromCurrentChannel();
        if (isChannelConnected())
            channel->close(); // a USB channel won meanwhile
        else
        {
            // Set before the listeners hear of it, so a listener that sends from channelConnected
            // finds the channel.
            setConnectedChannel(channel);
            channel->userInfo = peer;
            log("connected to " + peer);
            tellListeners([](PeerTalkDelegateListener& l) { l.channelConnected(); });
        }
    }
    // Runs after a success too: the next local attempt then waits in the suspended queue and
    // starts once the channel has ended, which is how the local connection comes back.
    retryLocalAfterASecond();
}

void PeerTalkDelegate::connectToUSBDevice()
{
    // The device may have been detached while this step waited in the queue.
    if (!connectingToDeviceID_)
        return;
    const int deviceId = *connectingToDeviceID_;
    auto channel = platform::FramedChannel::create(static_cast<platform::FramedChannel::Delegate&>(*this));
    // An integer here marks a USB channel; the local ones carry text. channelEnded tells them
    // apart by this.
    channel->userInfo = deviceId;
    attempts.push_back(channel);
    juce::WeakReference<PeerTalkDelegate> weak(this);
    channel->connectToUsbDevice(deviceId, channelPort,
                                [weak, raw = channel.get(), deviceId](const auto& error, const juce::String&) {
                                    if (auto* self = weak.get())
                                        self->usbAttemptEnded(raw, deviceId, error);
                                });
}

void PeerTalkDelegate::usbAttemptEnded(platform::FramedChannel* raw, int deviceId,
                                       const std::optional<platform::ChannelError>& error)
{
    auto channel = takeAttempt(raw);
    if (channel == nullptr)
        return;
    if (error)
    {
        log("could not connect to device " + peerTalkDeviceText(deviceId) + ": " + error->describe());
        // No retry for a device that was detached or replaced during the attempt.
        if (connectingToDeviceID_ == deviceId)
            retryUsbAfterASecond();
        return;
    }
    if (connectingToDeviceID_ != deviceId || isChannelConnected())
    {
        channel->close(); // detached, or another channel won meanwhile
        return;
    }
    connectedDeviceID_.store(deviceId);
    setConnectedChannel(channel);
    log("connected to device " + peerTalkDeviceText(deviceId) + " "
        + juce::JSON::toString(connectedDeviceProperties_, true));
    tellListeners([](PeerTalkDelegateListener& l) { l.channelConnected(); });
}

// Replaces the connected channel, or clears it with null, and switches the queue to match. After
// clearing, a known USB device gets a new attempt behind the steps already waiting; without one,
// the update just runs those steps.
void PeerTalkDelegate::setConnectedChannel(std::shared_ptr<platform::FramedChannel> channel)
{
    std::shared_ptr<platform::FramedChannel> old;
    {
        const std::lock_guard<std::mutex> peek(channelLock);
        old = connectedChannel_;
    }
    // Closing first ends a send that waits on the old channel, so the lock below comes at once.
    if (old != nullptr && old != channel)
        old->close();
    {
        const std::lock_guard<std::mutex> lock(channelLock);
        connectedChannel_ = channel;
    }
    if (channel != nullptr)
        notConnectedQueueSuspended_ = true;
    else
    {
        notConnectedQueueSuspended_ = false;
        if (connectingToDeviceID_)
            enqueueConnectToUSBDevice();
        else
            triggerAsyncUpdate();
    }
}

// Ends a USB channel only: a local one leaves the device id at -1 and stays connected.
void PeerTalkDelegate::disconnectFromCurrentChannel()
{
    if (connectedDeviceID_.load() >= 0 && isChannelConnected())
    {
        std::shared_ptr<platform::FramedChannel> channel;
        {
            const std::lock_guard<std::mutex> lock(channelLock);
            channel = connectedChannel_;
        }
        channel->close();
        setConnectedChannel(nullptr);
    }
}

void PeerTalkDelegate::didDisconnectFromDevice(int deviceId)
{
    log("disconnected from device " + peerTalkDeviceText(deviceId));
    // Cleared before the listeners are told, so that connectedDeviceID() is already empty in their
    // calls.
    connectedDeviceID_.store(-1);
    tellListeners([](PeerTalkDelegateListener& l) { l.channelDisconnected(); });
}

bool PeerTalkDelegate::shouldAcceptFrame(platform::FramedChannel&, uint32_t type, uint32_t, size_t)
{
    switch (type)
    {
        case frameTypeNone:
        case frameTypeDeviceInfo:
        case frameTypeText:
        case frameTypeReserved:
        case frameTypePing:
        // Types accepted here without a branch in frameReceived are read and ignored, and the
        // channel stays open.
        case frameTypeOscPacket: return true;
        default: log("unexpected frame type " + juce::String(type) + ", closing the channel"); return false;
    }
}

void PeerTalkDelegate::frameReceived(platform::FramedChannel& channel, const platform::ChannelFrame& frame)
{
    const auto* bytes = static_cast<const uint8_t*>(frame.payload.getData());
    const auto size = frame.payload.getSize();
    if (frame.type == frameTypeOscPacket)
    {
        // The pointer leads into the frame's own payload, so it is good only as long as the frame.
        tellListeners([&](PeerTalkDelegateListener& l) { l.dataReceived(bytes, (int32_t) size); });
    }
    else if (frame.type == frameTypeDeviceInfo)
    {
        log("device information " + platform::describePropertyList(bytes, size));
    }
    else if (frame.type == frameTypeText && size >= 4)
    {
        // A big-endian length, then that many bytes of UTF-8 (no more than the frame holds).
        const size_t length =
            ((size_t) bytes[0] << 24) | ((size_t) bytes[1] << 16) | ((size_t) bytes[2] << 8) | bytes[3];
        log(channel.userInfo.toString() + ": "
            + juce::String::fromUTF8(reinterpret_cast<const char*>(bytes + 4), (int) std::min(length, size - 4)));
    }
}

void PeerTalkDelegate::channelEnded(platform::FramedChannel& channel,
                                    const std::optional<platform::ChannelError>& error)
{
    const int device = connectedDeviceID_.load();
    if (device >= 0 && channel.userInfo.isInt() && (int) channel.userInfo == device)
        didDisconnectFromDevice(device);

    bool wasConnected;
    {
        const std::lock_guard<std::mutex> lock(channelLock);
        // An ended channel that is not the current one, such as one already replaced, must not
        // clear its successor.
        wasConnected = connectedChannel_.get() == &channel;
    }
    if (wasConnected)
    {
        log("disconnected from " + channel.userInfo.toString()
            + (error ? " (" + error->describe() + ")" : juce::String()));
        setConnectedChannel(nullptr);
        tellListeners([](PeerTalkDelegateListener& l) { l.channelDisconnected(); });
    }
}

void PeerTalkDelegate::deviceAttached(int deviceId, const juce::var& properties)
{
    log("device attached " + peerTalkDeviceText(deviceId));
    // Waits in the queue while a channel is connected.
    enqueue([this, deviceId, properties] {
        // A repeated attach of the same device keeps the current attempt or retry.
        if (connectingToDeviceID_ == deviceId)
            return;
        disconnectFromCurrentChannel();
        connectingToDeviceID_ = deviceId;
        connectedDeviceProperties_ = properties;
        enqueueConnectToUSBDevice();
    });
}

void PeerTalkDelegate::deviceDetached(int deviceId)
{
    log("device detached " + peerTalkDeviceText(deviceId));
    if (connectingToDeviceID_ != deviceId)
        return;
    connectedDeviceProperties_ = juce::var();
    // Forgotten before the channel closes, so that clearing the channel does not queue an attempt
    // at the device that has gone. An attempt still under way then ends without a retry.
    connectingToDeviceID_.reset();
    std::shared_ptr<platform::FramedChannel> channel;
    {
        const std::lock_guard<std::mutex> lock(channelLock);
        channel = connectedChannel_;
    }
    if (channel != nullptr)
        channel->close();
}

void PeerTalkDelegate::log(const juce::String& text) { juce::Logger::writeToLog("PeerTalkDelegate: " + text); }
} // namespace osc

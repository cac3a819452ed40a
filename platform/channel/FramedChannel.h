#pragma once

#include "platform/channel/ChannelFrames.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform
{
/** Why a channel failed: an errno value, or a code of the USB multiplexing service. */
struct ChannelError
{
    enum class Domain
    {
        posix,
        usbHub
    };
    Domain domain = Domain::posix;
    int code = 0;

    bool isRefusedOrTimedOut() const noexcept;
    juce::String describe() const;
};

/** Who may listen at the far end of a loopback connection. */
enum class ChannelPeer
{
    anyone,
    /** Only a listener of this process's own user: a connection to another user's socket is closed
        before anything is sent or received, and reported as refused (EACCES). */
    ownUserOnly
};

/** A framed byte channel over one stream socket: TCP to an IPv4 address, or a port of a device
    attached by USB through the system's multiplexing service. Connecting runs on a process-wide
    thread that connects every channel in turn, reading on a thread of the channel's own from its
    connection on; the delegate hears of frames and of the end on the message thread, and so does
    the connect completion. Frames may be sent from any thread. Keep it in a shared
    pointer: the posted calls find it through a weak one. */
class FramedChannel : public std::enable_shared_from_this<FramedChannel>
{
public:
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        /** Whether to take a frame; a refused frame closes the channel. */
        virtual bool shouldAcceptFrame(FramedChannel& channel, uint32_t type, uint32_t tag, size_t payloadSize) = 0;
        virtual void frameReceived(FramedChannel& channel, const ChannelFrame& frame) = 0;
        /** The channel ended (the peer closed it, it was closed here, or reading failed). Not called
            for a channel whose connection failed. */
        virtual void channelEnded(FramedChannel& channel, const std::optional<ChannelError>& error) = 0;
    };

    /** The outcome of a connection: an error, or none and the peer's address ("a.b.c.d:port" for
        TCP, empty for a device). */
    using ConnectCompletion = std::function<void(const std::optional<ChannelError>& error, const juce::String& peer)>;

    static std::shared_ptr<FramedChannel> create(Delegate& delegate);
    ~FramedChannel();

    /** Connects to ipv4Address:port (dotted numbers). Call once. */
    void connectToIPv4(const juce::String& ipv4Address, int port, ChannelPeer peer, ConnectCompletion completion);
    /** Connects to a port of the attached device with the multiplexing service's device id. Call once. */
    void connectToUsbDevice(int deviceId, int port, ConnectCompletion completion);

    /** Any thread: writes one frame, whole, or fails (not connected, closed, the peer gone, or no
        progress for 10 s). Sends never interleave. */
    std::optional<ChannelError> sendFrame(uint32_t type, uint32_t tag, const void* payload, size_t size);
    /** Any thread: ends the channel; the delegate's channelEnded follows once reading stopped. A
        send in progress fails at once. */
    void close();
    /** Message thread: no delegate call is made from now on. */
    void detachDelegate() { delegate = nullptr; }

    /** Message thread: whatever the owner keeps with the channel. */
    juce::var userInfo;

    /** Most payload bytes handed to the message thread and not taken yet; reading waits above it. */
    static constexpr size_t maxPendingBytes = 4u << 20;

private:
    class Connector;

    explicit FramedChannel(Delegate& d) : delegate(&d) {}
    void start(std::function<int(std::optional<ChannelError>&, juce::String&)> open, ConnectCompletion completion);
    void readUntilEnd();
    void postEnd(const std::optional<ChannelError>& error);

    Delegate* delegate;   // message thread
    bool refused = false; // message thread: a frame was refused, later ones are dropped
    std::atomic<int> fd { -1 };
    std::atomic<bool> closing { false };
    std::atomic<size_t> pendingBytes { 0 };
    std::mutex sendMutex;
    std::thread worker; // reads once connected; started by the connector thread

    JUCE_DECLARE_NON_COPYABLE(FramedChannel)
};
} // namespace platform

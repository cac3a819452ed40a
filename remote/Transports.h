#pragma once

#include "remote/RefusalLog.h"
#include "remote/Transport.h"
#include "remote/usb/PeerTalkDelegate.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace osc
{
/** This machine's IPv4 address facing the peer on the interface with this index (as DNS-SD
    reports where it found a service): the interface's address whose subnet holds the peer, else
    its first. Without an interface (0, or DNS-SD's local-only or unknown indices) the address the
    system would send to the peer from. Empty when the peer is no IPv4 address or the interface
    has none. Sends nothing. */
juce::String localAddressFacing(const juce::String& peer, juce::uint32 interfaceIndex);

/** UDP sending: one datagram per message to the client's address and advertised port. */
class TransportUdpSender : public TransportSender
{
public:
    TransportUdpSender() = default;
    ~TransportUdpSender() override;

    bool connect(const juce::String& host, int port) override;
    bool disconnect() override;
    bool isConnected() override { return socket != nullptr; }
    bool send(const Message& message) override;

private:
    std::unique_ptr<juce::DatagramSocket> socket;
    juce::String host;
    int port = 0;
};

/** UDP receiving: binds the local port on the owner's local address only and reads one message per
    datagram on its own thread. Datagrams whose source is not the owner's host (any source port of
    it counts: the app's sending port is its own choice), bundles and malformed packets are
    dropped; a stranger's datagrams are logged (once a minute). */
class TransportUdpReceiver : public TransportReceiver, private juce::Thread
{
public:
    explicit TransportUdpReceiver(TransportReceiverOwner& owner);
    ~TransportUdpReceiver() override;

    bool connect(int localPort) override;
    bool disconnect() override;
    bool isConnected() override { return socket != nullptr; }

private:
    void run() override;

    TransportReceiverOwner& owner;
    std::unique_ptr<juce::DatagramSocket> socket;
    RefusalLog refusals { "Remote UDP receiver" };
};

/** TCP: listens on the local port on the owner's local address only and accepts connections from
    the owner's host only, up to maxConnections at once (others are closed at once and logged, once
    a minute); each connection reads its stream of framed packets on its own thread. A message is
    sent on every open connection. The listener stays open while connections come and go; stopping
    the listening leaves open connections open. */
class TransportTcp : public DuplexTransport, private juce::Thread
{
public:
    /** The connections one client may hold open at once. */
    static constexpr int maxConnections = 4;

    explicit TransportTcp(TransportReceiverOwner& owner);
    ~TransportTcp() override;

    bool connect(const juce::String&, int) override { return true; }
    bool disconnect() override;
    bool send(const Message& message) override;
    /** Listens (an open listener on this port stays as it is); false when the owner has no local
        address or the port is taken there. */
    bool connect(int localPort) override;
    /** Listening and at least one connection open; as a sender: listening. */
    bool isConnected() override;
    bool isListening() const noexcept { return listening; }
    int getNumConnections();

    /** Sets the options of an accepted socket: no delay, keep-alive after 10 s idle, a 10 s send
        time-out. */
    static void setConnectionOptions(int socketHandle);

private:
    class Connection;

    void run() override;
    void stopListening();
    /** Deletes the connections whose thread has ended (caller holds connectionsLock). */
    void removeEndedConnections();

    TransportReceiverOwner& owner;
    std::unique_ptr<juce::StreamingSocket> listener;
    int listeningPort = -1;
    std::mutex connectionsLock;
    std::vector<std::unique_ptr<Connection>> connections;
    std::atomic<bool> listening { false };
    RefusalLog refusals { "Remote TCP listener" };
};

/** The local channel's transport: each message travels as a packet with the stream header (the
    client's magic word and the length), and the packets arrive in the channel's frames, where a
    frame may hold several packets or part of one. The channel's layer hands received payloads to
    dataReceived, reports the channel's connection and end, and sends what sendPacket is given as
    one frame (nothing while no channel is connected). */
class TransportChannel : public DuplexTransport
{
public:
    using PacketSender = std::function<void(const juce::MemoryBlock& packet)>;

    TransportChannel(TransportReceiverOwner& owner, PacketSender sendPacket, uint32_t magicWord = streamMagic);

    bool connect(const juce::String&, int) override { return connected = true; }
    bool connect(int) override { return connected = true; }
    bool disconnect() override
    {
        connected = false;
        return true;
    }
    bool isConnected() override { return connected; }
    /** Always true: the channel reports its own send errors. */
    bool send(const Message& message) override;

    /** Channel's thread: one frame's payload. */
    void dataReceived(const void* data, size_t size);
    void channelConnected() { owner.connected(this); }
    void channelDisconnected() { owner.disconnected(this); }

private:
    TransportReceiverOwner& owner;
    const PacketSender sendPacket;
    const uint32_t magic;
    std::atomic<bool> connected { false };
    std::mutex readLock;
    ChannelPacketReader reader;
};

/** The channel transport over the mobile app's channel (the process-wide channel delegate): listens
    to the delegate from creation to destruction and sends through it. */
class TransportPeerTalk : public TransportChannel, private PeerTalkDelegateListener
{
public:
    TransportPeerTalk(TransportReceiverOwner& owner, uint32_t magicWord = streamMagic);
    ~TransportPeerTalk() override;

private:
    void dataReceived(const void* bytes, int32_t size) override
    {
        if (size > 0)
            TransportChannel::dataReceived(bytes, static_cast<size_t>(size));
    }
    void channelConnected() override { TransportChannel::channelConnected(); }
    void channelDisconnected() override { TransportChannel::channelDisconnected(); }

    PeerTalkDelegate& delegate;
};

/** Writes the whole block to a stream socket without raising SIGPIPE; false when the peer is gone
    or the send timed out. */
bool writeToSocket(int socketHandle, const void* data, size_t size);
} // namespace osc

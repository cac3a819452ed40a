/*
 * Carries messages between the server and one client over UDP, TCP or a packet channel. Outgoing
 * messages are encoded into packets, which TCP and the channel also frame because their bytes
 * arrive as a stream. Incoming bytes are decoded and handed to the owner's messageReceived: on the
 * transport's own threads for UDP and TCP, on the caller's thread for the channel. The UDP and TCP
 * receivers bind to the owner's local address and accept input from its peer host alone. Their
 * loops wait at most 100 ms at a time, so a stop request is noticed soon, and the threads are
 * stopped before the sockets they read are released.
 */
#include "remote/Transports.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace osc
{
namespace
{
juce::String transportsAddressText(in_addr address)
{
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address, text, sizeof text) != nullptr ? juce::String(text) : juce::String();
}

/** The address the system sends to the peer from: connecting a datagram socket sends nothing. */
juce::String transportsRouteSource(in_addr peer)
{
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return {};
    sockaddr_in to {};
    to.sin_family = AF_INET;
    // No datagram is sent, so nothing has to listen on this port.
    to.sin_port = htons(9);
    to.sin_addr = peer;
    sockaddr_in local {};
    socklen_t length = sizeof local;
    juce::String source;
    // The connect makes the system choose a route and with it a source address, which getsockname
    // then reads back. If either call fails, or the address is still the wildcard, the result
    // stays empty.
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0
        && ::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) == 0
        && local.sin_addr.s_addr != htonl(INADDR_ANY))
        source = transportsAddressText(local.sin_addr);
    ::close(handle);
    return source;
}
} // namespace

// Picks this machine's IPv4 address for talking to the peer. With a known interface it prefers the
// address in the peer's subnet, then the interface's first one; with no usable interface it asks
// the routing table. The result is empty when peer is not a numeric IPv4 address or nothing is
// found, and the transports then refuse to listen.
juce::String localAddressFacing(const juce::String& peer, juce::uint32 interfaceIndex)
{
    in_addr peerAddress {};
    if (inet_pton(AF_INET, peer.toRawUTF8(), &peerAddress) != 1)
        return {};
    char interfaceName[IF_NAMESIZE] = {};
    // Index 0 means unknown, and an index whose interface has gone no longer has a name; both fall
    // back to the route.
    if (interfaceIndex == 0 || if_indextoname(interfaceIndex, interfaceName) == nullptr)
        return transportsRouteSource(peerAddress);
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return {};
    juce::String first, facing;
    const auto nameLength = std::strlen(interfaceName);
    // One interface can have several entries, one for each address. The name must match in full,
    // not just as a prefix: "eth1" accepts "eth1" and "eth1:2" but not "eth10".
    for (auto* entry = all; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        // An address's label ("eth0:1") names its interface before the colon.
        if (std::strncmp(entry->ifa_name, interfaceName, nameLength) != 0
            || (entry->ifa_name[nameLength] != '\0' && entry->ifa_name[nameLength] != ':'))
            continue;
        const auto address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        const auto mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        if (first.isEmpty())
            first = transportsAddressText(address);
        // Addresses and mask are all in network byte order, so they compare without conversion.
        // With a 24-bit mask the last octet is ignored: hosts ending in 5 and 20 share a subnet
        // when their first three octets agree.
        if (facing.isEmpty() && (address.s_addr & mask) == (peerAddress.s_addr & mask))
            facing = transportsAddressText(address);
    }
    // The list can go now because the chosen addresses were already copied into strings.
    freeifaddrs(all);
    return facing.isNotEmpty() ? facing : first;
}

// Writes the whole block or returns false. A stream socket may take only part of it: if 600 of
// 1000 bytes are accepted, the next turn sends the remaining 400 from offset 600.
bool writeToSocket(int socketHandle, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        // Without MSG_NOSIGNAL, writing to a stream whose peer has closed would raise SIGPIPE,
        // which by default ends the process.
        const auto written = ::send(socketHandle, bytes, size, MSG_NOSIGNAL);
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

//==================================================================================================
TransportUdpSender::~TransportUdpSender() = default;

// Contacts nobody: it stores the target and binds a socket to a port the system picks. Success
// therefore says nothing about whether the client is there.
bool TransportUdpSender::connect(const juce::String& targetHost, int targetPort)
{
    host = targetHost;
    port = targetPort;
    socket = std::make_unique<juce::DatagramSocket>(false);
    if (!socket->bindToPort(0))
        socket.reset();
    return socket != nullptr;
}

bool TransportUdpSender::disconnect()
{
    socket.reset();
    // True asks the caller to disconnect the paired receiver as well.
    return true;
}

bool TransportUdpSender::send(const Message& message)
{
    if (socket == nullptr)
        return false;
    const auto packet = encodeMessage(message);
    if (packet.getSize() > maxPacketSize)
        return false;
    // A datagram goes out whole or not at all, so any other count is a failure.
    return socket->write(host, port, packet.getData(), static_cast<int>(packet.getSize()))
           == static_cast<int>(packet.getSize());
}

//==================================================================================================
TransportUdpReceiver::TransportUdpReceiver(TransportReceiverOwner& receiverOwner)
    : juce::Thread("OSC::UdpReceive"), owner(receiverOwner)
{
}

TransportUdpReceiver::~TransportUdpReceiver() { disconnect(); }

// Restarts reception on the given port. The new socket stays in a local variable until it is
// bound, so after a failure socket is null and no thread runs.
bool TransportUdpReceiver::connect(int localPort)
{
    disconnect();
    const auto address = owner.getLocalAddress();
    if (address.isEmpty())
        return false;
    auto bound = std::make_unique<juce::DatagramSocket>(false);
    // The framework's datagram sockets let others bind their address too: this one is the client's
    // alone, so no other program on this machine can take the client's datagrams over.
    const int off = 0;
    setsockopt(bound->getRawSocketHandle(), SOL_SOCKET, SO_REUSEADDR, &off, sizeof off);
    if (!bound->bindToPort(localPort, address))
        return false;
    // Must come before startThread, because run() uses socket without a null check.
    socket = std::move(bound);
    startThread();
    return true;
}

bool TransportUdpReceiver::disconnect()
{
    if (socket == nullptr)
        return true;
    // The thread has to end before the socket is released, since run() still reads from it. Its
    // wait of 100 ms fits well within the 2000 ms allowed here.
    stopThread(2000);
    socket.reset();
    return true;
}

void TransportUdpReceiver::run()
{
    // One datagram at most 64 KiB; the buffer is made once.
    juce::HeapBlock<uint8_t> buffer(65536);
    while (!threadShouldExit())
    {
        // Only 1 means data is waiting; a timeout (0) or an error (-1) goes back to the exit
        // check.
        if (socket->waitUntilReady(true, 100) != 1)
            continue;
        juce::String senderHost;
        int senderPort = 0;
        const auto size = socket->read(buffer.get(), 65536, false, senderHost, senderPort);
        if (size <= 0)
            continue;
        // The comparison is between texts, so the owner has to give its peer as the same numeric
        // form the socket reports, not as a host name.
        if (senderHost != owner.getPeerHost())
        {
            refusals.refused("a datagram from " + senderHost + ":" + juce::String(senderPort)
                             + " was dropped: the client is at " + owner.getPeerHost());
            continue;
        }
        if (auto message = decodeMessage(buffer.get(), static_cast<size_t>(size)))
            owner.messageReceived(*message);
    }
}

//==================================================================================================
/** One accepted stream: reads and delivers its packets on its own thread until the peer closes
    it, it breaks or the transport goes. */
class TransportTcp::Connection : private juce::Thread
{
public:
    Connection(TransportTcp& owningTransport, std::unique_ptr<juce::StreamingSocket> acceptedSocket)
        : juce::Thread("OSC::TcpConnect"), transport(owningTransport), socket(std::move(acceptedSocket))
    {
        // Started last, when the socket and the lock that the thread and send() use already exist.
        startThread();
    }

    ~Connection() override
    {
        // Also sets the exit flag, so a connection closed from this side is not reported through
        // connectionEnded.
        stopThread(2000);
        socket->close();
    }

    bool send(const juce::MemoryBlock& frame)
    {
        // Keeps the bytes of two frames from mixing in the stream when send() is called from
        // several threads.
        std::lock_guard<std::mutex> hold(writeLock);
        return isThreadRunning() && writeToSocket(socket->getRawSocketHandle(), frame.getData(), frame.getSize());
    }

    bool hasEnded() const { return !isThreadRunning(); }

private:
    void run() override
    {
        StreamFramer framer;
        std::vector<uint8_t> chunk(16384);
        bool intact = true;
        while (!threadShouldExit() && intact)
        {
            const auto ready = socket->waitUntilReady(true, 100);
            if (ready == 0)
                continue;
            // An error from the wait is turned into -1, so it leaves the loop the same way as a
            // failed read or the 0 that means the peer closed the stream.
            const auto size = ready < 0 ? -1 : socket->read(chunk.data(), static_cast<int>(chunk.size()), false);
            if (size <= 0)
                break;
            // A read may end in the middle of a packet or hold several, so the framer keeps the
            // remainder between calls and calls back once for each complete packet. When it
            // returns false the loop ends, and with it the connection.
            intact = framer.append(chunk.data(), static_cast<size_t>(size), [this](const void* packet, size_t length) {
                // A bundle or a malformed packet is dropped; the stream goes on.
                if (auto message = decodeMessage(packet, length))
                    transport.owner.messageReceived(*message);
            });
        }
        // The client stays: the app may connect again.
        if (!threadShouldExit())
            transport.owner.connectionEnded(&transport);
    }

    TransportTcp& transport;
    std::unique_ptr<juce::StreamingSocket> socket;
    std::mutex writeLock;
};

TransportTcp::TransportTcp(TransportReceiverOwner& receiverOwner) : juce::Thread("OSC::TcpListen"), owner(receiverOwner)
{
}

TransportTcp::~TransportTcp()
{
    // Accepting stops first, so no connection can be added while the list is cleared. Clearing it
    // then stops each connection's thread while the transport and owner reference they use still
    // exist.
    stopListening();
    std::lock_guard<std::mutex> hold(connectionsLock);
    connections.clear();
}

void TransportTcp::setConnectionOptions(int handle)
{
    // TCP_NODELAY sends small messages at once instead of collecting them. Keep-alive probes start
    // after 10 idle seconds, so a peer that vanished without closing is eventually noticed. The
    // send timeout caps one blocking ::send at 10 seconds.
    const int one = 1, idleSeconds = 10;
    const timeval sendTimeout { 10, 0 };
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(handle, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    setsockopt(handle, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
}

// Listens on the port; a repeated call for the port already in use changes nothing, while another
// port replaces the listener. Connections accepted earlier stay open either way.
bool TransportTcp::connect(int localPort)
{
    if (listener != nullptr && listeningPort == localPort)
        return true;
    stopListening();
    const auto address = owner.getLocalAddress();
    if (address.isEmpty())
        return listening = false;
    auto socket = std::make_unique<juce::StreamingSocket>();
    listening = socket->createListener(localPort, address);
    if (listening)
    {
        // The listener is in place before the thread starts, because run() uses it at once.
        listener = std::move(socket);
        listeningPort = localPort;
        startThread();
    }
    return listening;
}

bool TransportTcp::disconnect()
{
    // Stops accepting; the open connections stay, and with them the client's place.
    stopListening();
    return true;
}

// Ends the accepting thread before closing the listener it waits on. The listening flag is left
// alone, so after disconnect() isConnected() still returns true while a connection is open.
void TransportTcp::stopListening()
{
    if (listener == nullptr)
        return;
    stopThread(2000);
    listener->close();
    listener.reset();
    listeningPort = -1;
}

void TransportTcp::run()
{
    while (!threadShouldExit())
    {
        if (listener->waitUntilReady(true, 100) != 1)
            continue;
        std::unique_ptr<juce::StreamingSocket> accepted(listener->waitForNextConnection());
        if (accepted == nullptr)
            continue;
        // Only the client's own address may talk for it; a refused connection is closed at once.
        const auto peer = accepted->getHostName();
        if (peer != owner.getPeerHost())
        {
            refusals.refused("a connection from " + peer + " was closed: the client is at " + owner.getPeerHost());
            continue;
        }
        // Held from the count to the insertion, so the limit is checked against the same list that
        // the new connection joins.
        std::lock_guard<std::mutex> hold(connectionsLock);
        // Ended connections are cleared first, so they do not use up places when the client
        // reconnects.
        removeEndedConnections();
        if (connections.size() >= static_cast<size_t>(maxConnections))
        {
            refusals.refused("a connection from " + peer + " was closed: the client has " + juce::String(maxConnections)
                             + " open already");
            continue;
        }
        setConnectionOptions(accepted->getRawSocketHandle());
        connections.push_back(std::make_unique<Connection>(*this, std::move(accepted)));
    }
}

// The caller holds connectionsLock. Only connections whose thread has finished are destroyed, so
// their destructors have no thread to wait for.
void TransportTcp::removeEndedConnections()
{
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [](const auto& connection) { return connection->hasEnded(); }),
                      connections.end());
}

bool TransportTcp::isConnected()
{
    std::lock_guard<std::mutex> hold(connectionsLock);
    removeEndedConnections();
    return listening && !connections.empty();
}

int TransportTcp::getNumConnections()
{
    std::lock_guard<std::mutex> hold(connectionsLock);
    removeEndedConnections();
    return static_cast<int>(connections.size());
}

bool TransportTcp::send(const Message& message)
{
    const auto packet = encodeMessage(message);
    if (packet.getSize() > maxPacketSize)
        return false;
    // Encoded and framed once, then the same bytes go to every open connection.
    const auto frame = framePacket(packet);
    std::lock_guard<std::mutex> hold(connectionsLock);
    bool sent = false;
    for (auto& connection : connections)
        sent = connection->send(frame) || sent;
    return sent;
}
//==================================================================================================
TransportChannel::TransportChannel(TransportReceiverOwner& receiverOwner, PacketSender sender, uint32_t magicWord)
    : owner(receiverOwner), sendPacket(std::move(sender)), magic(magicWord), reader(magicWord)
{
}

bool TransportChannel::send(const Message& message)
{
    const auto packet = encodeMessage(message);
    // An oversized packet is not passed on, and an empty sendPacket is skipped because calling it
    // would throw std::bad_function_call.
    if (packet.getSize() <= maxPacketSize && sendPacket)
        sendPacket(framePacket(packet, magic));
    return true;
}

void TransportChannel::dataReceived(const void* data, size_t size)
{
    // The reader keeps partial packets between calls, so blocks delivered from different threads
    // must be appended one at a time. The lock is still held while the owner receives each
    // message.
    std::lock_guard<std::mutex> hold(readLock);
    reader.append(data, size, [this](const void* packet, size_t length) {
        if (auto message = decodeMessage(packet, length))
            owner.messageReceived(*message);
    });
}
//==================================================================================================
TransportPeerTalk::TransportPeerTalk(TransportReceiverOwner& receiverOwner, uint32_t magicWord)
    : TransportChannel(
        receiverOwner,
        [](const juce::MemoryBlock& packet) {
            // The base class is constructed before the delegate member, so the lambda fetches the
            // shared instance itself.
            PeerTalkDelegate::sharedInstance().sendMessage(packet.getData(), static_cast<int32_t>(packet.getSize()));
        },
        magicWord),
      delegate(PeerTalkDelegate::sharedInstance())
{
    // Registered in the constructor's body, when the base with its reader is ready for data.
    delegate.addListener(this);
}

// Unregisters before the base and its reader are destroyed, so the delegate no longer holds a
// pointer to this object.
TransportPeerTalk::~TransportPeerTalk() { delegate.removeListener(this); }
} // namespace osc

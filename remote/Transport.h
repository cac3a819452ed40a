#pragma once

#include "remote/OscCodec.h"

namespace osc
{
class TransportReceiver;

/** What a transport reports to its client (the remote client of the server). */
class TransportReceiverOwner
{
public:
    virtual ~TransportReceiverOwner() = default;

    /** A message arrived (on the transport's receiving thread). */
    virtual void messageReceived(const Message& message) = 0;
    /** The transport's peer connected: it gets a full status. */
    virtual void connected(TransportReceiver* receiver) = 0;
    /** The transport's peer is gone: the client leaves the server (later, on the message thread). */
    virtual void disconnected(TransportReceiver* receiver) = 0;
    /** One connection of a listening transport ended; the transport goes on listening and the client
        stays, to be reached again on its next connection, which starts without memory of what this
        one was sent. On the connection's thread. */
    virtual void connectionEnded(TransportReceiver* receiver) = 0;
    /** The address the client's service resolved to: nothing from another address counts. */
    virtual juce::String getPeerHost() const = 0;
    /** This machine's address on the network where the client was found: the one address its
        transport listens on (empty: nowhere to listen, the client cannot be reached). */
    virtual juce::String getLocalAddress() const = 0;
};

/** The sending half of a transport; called under the server's clients lock. */
class TransportSender
{
public:
    virtual ~TransportSender() = default;

    virtual bool connect(const juce::String& host, int port) = 0;
    /** True when the paired receiver is to be disconnected too. */
    virtual bool disconnect() = 0;
    virtual bool isConnected() = 0;
    virtual bool send(const Message& message) = 0;
};

/** The receiving half of a transport. */
class TransportReceiver
{
public:
    virtual ~TransportReceiver() = default;

    virtual bool connect(int localPort) = 0;
    virtual bool disconnect() = 0;
    virtual bool isConnected() = 0;
};
/** A transport whose sending and receiving halves are one object (TCP, the local channel). */
class DuplexTransport : public TransportSender, public TransportReceiver
{
public:
    using TransportReceiver::connect;
    using TransportSender::connect;
};
} // namespace osc

#pragma once

#include "remote/Transports.h"
#include "remote/usb/PeerTalkDelegate.h"

namespace osc
{
class Server;

/** The local channel's transport over the mobile app's framed channel: each message goes out as
    one frame through the delegate's sendMessage, and the frames' payloads come in from it. Listens
    to the delegate while it lives; made and deleted on the message thread. */
class TransportPeerTalk : public TransportChannel, private PeerTalkDelegateListener
{
public:
    explicit TransportPeerTalk(TransportReceiverOwner& owner,
                               PeerTalkDelegate& delegate = PeerTalkDelegate::sharedInstance(),
                               uint32_t magicWord = streamMagic);
    ~TransportPeerTalk() override;

private:
    void dataReceived(const void* bytes, int32_t size) override;
    void channelConnected() override { TransportChannel::channelConnected(); }
    void channelDisconnected() override { TransportChannel::channelDisconnected(); }

    PeerTalkDelegate& delegate;
};

/** Joins the mobile app's channel to the server: installs the local channel's transport and tells
    the server's local-channel browser when the channel connects and ends. Message thread, while the
    server runs (made after its start, deleted before it). */
class ChannelLink : private PeerTalkDelegateListener
{
public:
    explicit ChannelLink(Server& server, PeerTalkDelegate& delegate = PeerTalkDelegate::sharedInstance());
    ~ChannelLink() override;

private:
    void dataReceived(const void*, int32_t) override {}
    void channelConnected() override;
    void channelDisconnected() override;

    Server& server;
    PeerTalkDelegate& delegate;
};
} // namespace osc

/*
 * Carries the server's local channel over the delegate's framed channel: outgoing packets go to
 * sendMessage, and incoming payloads reach the transport through its listener callbacks.
 * ChannelLink installs the factory that makes such transports and passes connects and disconnects
 * to the browser found under channelMarker, if there is one. The delegate must outlive both, since
 * each unregisters from it on destruction.
 */
#include "remote/usb/ChannelLink.h"

#include "remote/Discovery.h"
#include "remote/Server.h"

namespace osc
{
TransportPeerTalk::TransportPeerTalk(TransportReceiverOwner& owner, PeerTalkDelegate& channelDelegate,
                                     uint32_t magicWord)
    : TransportChannel(
        owner,
        [&channelDelegate](const juce::MemoryBlock& packet) {
            channelDelegate.sendMessage(packet.getData(), (int32_t) packet.getSize());
        },
        magicWord),
      delegate(channelDelegate)
{
    delegate.addListener(this);
}

TransportPeerTalk::~TransportPeerTalk() { delegate.removeListener(this); }

void TransportPeerTalk::dataReceived(const void* bytes, int32_t size)
{
    // A negative size would become a huge size_t in the cast, so only positive ones pass.
    if (size > 0)
        TransportChannel::dataReceived(bytes, (size_t) size);
}

ChannelLink::ChannelLink(Server& s, PeerTalkDelegate& d) : server(s), delegate(d)
{
    Server::setChannelTransportFactory([&d](TransportReceiverOwner& owner) -> std::unique_ptr<DuplexTransport> {
        return std::make_unique<TransportPeerTalk>(owner, d);
    });
    delegate.addListener(this);
    // A channel that connected before the link existed is a client too.
    if (delegate.isChannelConnected())
        channelConnected();
}

ChannelLink::~ChannelLink()
{
    delegate.removeListener(this);
    Server::setChannelTransportFactory(nullptr);
}

void ChannelLink::channelConnected()
{
    if (auto* browser = server.getDiscovery(channelMarker))
        browser->channelConnected();
}

void ChannelLink::channelDisconnected()
{
    if (auto* browser = server.getDiscovery(channelMarker))
        browser->channelDisconnected();
}
} // namespace osc

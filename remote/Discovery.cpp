/*
 * Announces this program as a DNS-SD service and tells a listener which services come and go. For
 * a network type, startBrowsing() starts a thread that waits on the browse socket, collects
 * replies in a callback and then resolves each to an address and port, so those listener calls
 * come from that thread. For the channel marker no thread runs: a ChannelWatch turns the channel
 * delegate's connects and disconnects into the same listener calls. Registration is independent of
 * browsing and has its own lock.
 */
#include "remote/Discovery.h"

#include "remote/RemoteSettings.h"
#include "remote/Server.h"
#include "remote/usb/PeerTalkDelegate.h"
#include "settings/ProgramServices.h"

#include <arpa/inet.h>
#include <dns_sd.h>
#include <netdb.h>
#include <sys/select.h>
#include <sys/utsname.h>

#include <map>
#include <string>
#include <vector>

namespace osc
{
namespace
{
/** Waits up to ms for the reference's socket to be readable, then processes one result. */
bool discoveryProcessWithin(DNSServiceRef ref, int ms)
{
    const auto fd = DNSServiceRefSockFD(ref);
    if (fd < 0)
        return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    // Split because the second field holds microseconds below one million: 1500 ms become 1 s and
    // 500000 µs.
    timeval wait { ms / 1000, (ms % 1000) * 1000 };
    // DNSServiceProcessResult blocks when there is nothing to read, so it is called only once
    // select reports data. A timeout and a failure both give false; the callers look at the result
    // they wait for instead.
    if (select(fd + 1, &readable, nullptr, nullptr, &wait) <= 0)
        return false;
    return DNSServiceProcessResult(ref) == kDNSServiceErr_NoError;
}

struct DiscoveryResolved
{
    // Set only by a successful resolve, so an error and a timeout look alike to the caller.
    bool answered = false;
    juce::String target;
    int port = 0;
    juce::String address;
};

void DNSSD_API discoveryOnResolve(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType error, const char*,
                                  const char* target, uint16_t port, uint16_t, const unsigned char*, void* context)
{
    auto& resolved = *static_cast<DiscoveryResolved*>(context);
    if (error != kDNSServiceErr_NoError)
        return;
    resolved.answered = true;
    // The name arrives fully qualified, as in "studio.local."; with its last dot it would not
    // match the ".local" test in discoveryLookUpHost(). The port arrives in network byte order.
    resolved.target = juce::String::fromUTF8(target).trimCharactersAtEnd(".");
    resolved.port = ntohs(port);
}

void DNSSD_API discoveryOnAddress(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType error, const char*,
                                  uint16_t type, uint16_t, uint16_t length, const void* data, uint32_t, void* context)
{
    auto& resolved = *static_cast<DiscoveryResolved*>(context);
    // The first usable address wins and later ones are ignored. The length is checked because
    // inet_ntop reads 4 bytes for an IPv4 address.
    if (error != kDNSServiceErr_NoError || type != kDNSServiceType_A || length != 4 || resolved.address.isNotEmpty())
        return;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, data, text, sizeof text) != nullptr)
        resolved.address = text;
}

void DNSSD_API discoveryOnRegister(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType, const char*, const char*,
                                   const char*, void*)
{
}

/** The first IPv4 address of a host: by multicast DNS for a ".local" name, else by the resolver. */
juce::String discoveryLookUpHost(const juce::String& target, uint32_t interfaceIndex)
{
    // A target that is already an IPv4 address needs no lookup and is returned as it stands.
    in_addr literal {};
    if (inet_pton(AF_INET, target.toRawUTF8(), &literal) == 1)
        return target;
    DiscoveryResolved resolved;
    if (target.endsWithIgnoreCase(".local"))
    {
        DNSServiceRef query = nullptr;
        if (DNSServiceQueryRecord(&query, 0, interfaceIndex, target.toRawUTF8(), kDNSServiceType_A, kDNSServiceClass_IN,
                                  discoveryOnAddress, &resolved)
            == kDNSServiceErr_NoError)
        {
            // Each pass waits at most 100 ms before the clock is looked at again, so an unanswered
            // query can run past the timeout by about that much. The result is then an empty
            // string.
            const auto end = juce::Time::getMillisecondCounter() + Discovery::resolveTimeoutMs;
            while (resolved.address.isEmpty() && juce::Time::getMillisecondCounter() < end)
                discoveryProcessWithin(query, 100);
            DNSServiceRefDeallocate(query);
        }
        return resolved.address;
    }
    addrinfo hints {};
    // Restricts the results to IPv4, which is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(target.toRawUTF8(), nullptr, &hints, &found) != 0 || found == nullptr)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return text;
}
} // namespace

struct Discovery::Impl
{
    // Keeps its own copies of the texts, because a reply is handled after the callback that
    // delivered it has returned.
    struct Reply
    {
        uint32_t flags = 0;
        uint32_t interfaceIndex = 0;
        std::string name, type, domain;
    };

    DNSServiceRef registerRef = nullptr;
    DNSServiceRef browseRef = nullptr;
    // The replies of one processing step; resolved after it returned (a resolve started inside the
    // browse callback is never answered).
    std::vector<Reply> replies;
    // Where each found service resolved to, so that its removal names the client it added (a
    // service that is gone can no longer be resolved).
    std::map<std::string, std::pair<juce::String, int>> found;

    static void DNSSD_API onBrowse(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                                   DNSServiceErrorType error, const char* name, const char* type, const char* domain,
                                   void* context)
    {
        if (error == kDNSServiceErr_NoError)
            static_cast<Impl*>(context)->replies.push_back({ (uint32_t) flags, interfaceIndex, name, type, domain });
    }

    void handle(const Reply& reply, Discovery& discovery)
    {
        // The interface is part of the key because one service can be found on several interfaces,
        // each with its own arrival and removal. The line breaks keep the parts apart, so that
        // "ab" with "c" differs from "a" with "bc".
        const auto key =
            reply.name + "\n" + reply.type + "\n" + reply.domain + "\n" + std::to_string(reply.interfaceIndex);
        if ((reply.flags & kDNSServiceFlagsAdd) == 0)
        {
            // A removal is reported only for a service that was added before, with the address and
            // port given then.
            const auto entry = found.find(key);
            if (entry == found.end())
                return;
            // Copies the pair; references into the map would dangle after the erase.
            const auto [host, port] = entry->second;
            found.erase(entry);
            discovery.handleBrowseResult(reply.flags, host, (juce::uint16) port, reply.name.c_str(), reply.type.c_str(),
                                         reply.interfaceIndex);
            return;
        }
        DiscoveryResolved resolved;
        DNSServiceRef resolve = nullptr;
        if (DNSServiceResolve(&resolve, 0, reply.interfaceIndex, reply.name.c_str(), reply.type.c_str(),
                              reply.domain.c_str(), discoveryOnResolve, &resolved)
            == kDNSServiceErr_NoError)
        {
            // The socket also wakes for the library's own steps: process until the answer came.
            const auto end = juce::Time::getMillisecondCounter() + resolveTimeoutMs;
            while (!resolved.answered && juce::Time::getMillisecondCounter() < end)
                discoveryProcessWithin(resolve, 100);
            DNSServiceRefDeallocate(resolve);
        }
        juce::String host;
        int port = 0;
        if (resolved.answered)
            host = discoveryLookUpHost(resolved.target, reply.interfaceIndex);
        if (host.isNotEmpty())
            port = resolved.port;
        // Stored and reported even when resolving failed, then with an empty address and port 0,
        // so that the later removal names the same pair as the arrival. A repeated arrival with
        // the same key replaces the entry.
        found[key] = { host, port };
        discovery.handleBrowseResult(reply.flags, host, (juce::uint16) port, reply.name.c_str(), reply.type.c_str(),
                                     reply.interfaceIndex);
    }
};

/** Hears the channel delegate for the browser of the channel marker; the channel's data is not its business. */
class Discovery::ChannelWatch : public PeerTalkDelegateListener
{
public:
    // The subscription lasts as long as this object, so creating and resetting channelWatch is all
    // that starting and stopping needs.
    explicit ChannelWatch(Discovery& owner) : discovery(owner) { PeerTalkDelegate::sharedInstance().addListener(this); }
    ~ChannelWatch() override { PeerTalkDelegate::sharedInstance().removeListener(this); }

    void dataReceived(const void*, int32_t) override {}
    void channelConnected() override { discovery.channelConnected(); }
    void channelDisconnected() override { discovery.channelDisconnected(); }

private:
    Discovery& discovery;
};

Discovery::Discovery(Listener& owner) : Discovery(&owner) {}

// The listener may be null here; browse results and channel events are then dropped.
Discovery::Discovery(Listener* owner) : juce::Thread("OSC::Discovery"), listener(owner), impl(std::make_unique<Impl>())
{
}

// Passes a resolved result on. An arrival carries the service's name, type and interface, with
// null texts turned into empty ones, but a removal carries only address and port, so that pair has
// to identify the client for the listener.
void Discovery::handleBrowseResult(juce::uint32 flags, const juce::String& address, juce::uint16 port,
                                   const char* serviceName, const char* serviceType, juce::uint32 interfaceIndex)
{
    if (listener == nullptr)
        return;
    if ((flags & browseAddFlag) != 0)
        listener->serviceAdded(address, (int) port, juce::String::fromUTF8(serviceName != nullptr ? serviceName : ""),
                               juce::String::fromUTF8(serviceType != nullptr ? serviceType : ""), interfaceIndex);
    else
        listener->serviceRemoved(address, (int) port);
}

// The thread has to end before the members are destroyed, since run() and handle() use impl and
// the listener.
Discovery::~Discovery()
{
    unregisterService();
    stopBrowsing();
}

void Discovery::startBrowsing(const juce::String& type, const juce::String& browseDomain)
{
    // A non-empty browseType means that browsing is on. A second call is ignored, even for another
    // type, until stopBrowsing() has cleared it.
    if (browseType.isNotEmpty())
        return;
    // Both are set before the thread starts, because run() reads them.
    browseType = type;
    domain = browseDomain;
    if (type == channelMarker)
        channelWatch = std::make_unique<ChannelWatch>(*this);
    else
        startThread();
}

void Discovery::stopBrowsing()
{
    if (browseType.isEmpty())
        return;
    if (browseType == channelMarker)
        channelWatch.reset();
    else
        stopThread(Server::discoveryStopMs);
    // Cleared last: the branch above needs it to tell which of the two ways of browsing to stop.
    browseType.clear();
}

void Discovery::run()
{
    if (DNSServiceBrowse(&impl->browseRef, 0, 0, browseType.toRawUTF8(), domain.toRawUTF8(), Impl::onBrowse, impl.get())
        != kDNSServiceErr_NoError)
    {
        impl->browseRef = nullptr;
        return;
    }
    const auto fd = DNSServiceRefSockFD(impl->browseRef);
    while (!threadShouldExit())
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        // Bounds the wait to 200 ms so that an idle thread soon notices a request to stop.
        timeval wait { 0, 200 * 1000 };
        const auto ready = select(fd + 1, &readable, nullptr, nullptr, &wait);
        // An error ends the loop and the thread, but browseType stays set, so browsing begins
        // again only after stopBrowsing() and a new start.
        if (ready > 0 && DNSServiceProcessResult(impl->browseRef) != kDNSServiceErr_NoError)
            break;
        // The callback runs inside DNSServiceProcessResult on this same thread, so the list needs
        // no lock. It is cleared after the move because a moved-from vector has unspecified
        // contents.
        auto replies = std::move(impl->replies);
        impl->replies.clear();
        // Asked before each reply, since resolving one can wait for the service and then again for
        // its host's address.
        for (const auto& reply : replies)
            if (!threadShouldExit())
                impl->handle(reply, *this);
    }
    DNSServiceRefDeallocate(impl->browseRef);
    impl->browseRef = nullptr;
}

void Discovery::registerService(int port, const juce::String& type)
{
    std::lock_guard<std::mutex> hold(registerLock);
    if (registeredType.isNotEmpty())
        return;
    // Set before the outcome is known and also for the channel marker, which is not announced on
    // the network. isRegistered() therefore tells that registration was asked for, not that it
    // succeeded.
    registeredType = type;
    if (type == channelMarker || impl->registerRef != nullptr)
        return;
    // Built at the first network registration and kept by unregisterService(), so a later
    // registration announces the same texts.
    if (txtRecord.isEmpty())
        txtRecord = makeTxtRecord(describeProgram());
    // The outcome is not followed: a refused registration only means that the app finds no server.
    if (DNSServiceRegister(&impl->registerRef, 0, 0, getComputerName().toRawUTF8(), type.toRawUTF8(), "local", nullptr,
                           htons(static_cast<uint16_t>(port)), static_cast<uint16_t>(txtRecord.getSize()),
                           txtRecord.getData(), discoveryOnRegister, nullptr)
        != kDNSServiceErr_NoError)
        impl->registerRef = nullptr;
}

void Discovery::unregisterService()
{
    std::lock_guard<std::mutex> hold(registerLock);
    // Releasing the reference ends the announcement. Calling this with nothing registered does no
    // harm, as the destructor may do.
    if (impl->registerRef != nullptr)
        DNSServiceRefDeallocate(impl->registerRef);
    impl->registerRef = nullptr;
    registeredType.clear();
}

bool Discovery::isRegistered()
{
    std::lock_guard<std::mutex> hold(registerLock);
    return registeredType.isNotEmpty();
}

void Discovery::channelConnected()
{
    // A second connection without an end in between is the same client.
    if (browseType != channelMarker || channelUp)
        return;
    channelUp = true;
    // The channel has no network port, so -1 stands in its place; channelDisconnected() gives the
    // same address and port, which lets the listener match the two.
    if (listener != nullptr)
        listener->serviceAdded("127.0.0.1", -1, channelMarker, channelMarker, 0);
}

void Discovery::channelDisconnected()
{
    // The end of a device's channel is told twice; the second is nothing new.
    if (browseType != channelMarker || !channelUp)
        return;
    channelUp = false;
    if (listener != nullptr)
        listener->serviceRemoved("127.0.0.1", -1);
}

juce::String Discovery::getComputerName()
{
    auto name = juce::SystemStats::getComputerName();
    if (name.endsWithIgnoreCase(".local"))
        name = name.dropLastCharacters(6);
    return name;
}

juce::StringPairArray Discovery::describeProgram()
{
    auto& program = tarvelion_program::getProgramServices();
    // Zeroed first, so the release text is empty if uname fails.
    utsname system {};
    uname(&system);
    juce::StringPairArray entries(false);
    entries.set("name", program.getProgramName());
    entries.set("version", program.getVersionText(false, true, true));
    entries.set("fullVersion", program.getVersionText(true, false, true));
    entries.set("computerName", getComputerName());
    entries.set("fullUserName", getAdvertisedDisplayName());
    entries.set("operatingSystemName", "Linux " + juce::String::fromUTF8(system.release));
    return entries;
}

// A TXT record is a row of entries, each a length byte followed by "key=value" without a
// terminator: "name=Ab" becomes the byte 7 and seven characters. An entry over maxTxtEntry ends
// the record, so those after it are left out too and the order in describeProgram() decides what
// is kept.
juce::MemoryBlock Discovery::makeTxtRecord(const juce::StringPairArray& entries)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < entries.size(); ++i)
    {
        const auto entry = entries.getAllKeys()[i] + "=" + entries.getAllValues()[i];
        const auto bytes = entry.getNumBytesAsUTF8();
        if (bytes > maxTxtEntry)
            break;
        out.writeByte(static_cast<char>(bytes));
        out.write(entry.toRawUTF8(), bytes);
    }
    return out.getMemoryBlock();
}
} // namespace osc

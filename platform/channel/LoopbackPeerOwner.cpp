#include "platform/channel/LoopbackPeerOwner.h"

#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>

namespace platform
{
namespace
{
// An endpoint as the kernel's tables print it: the address as 16 bytes (IPv4 as ::ffff:a.b.c.d)
// and the port.
struct PeerOwnerEndpoint
{
    std::array<uint8_t, 16> address {};
    unsigned port = 0;

    bool operator==(const PeerOwnerEndpoint& other) const { return address == other.address && port == other.port; }
};

std::optional<PeerOwnerEndpoint> peerOwnerEndpointOf(const sockaddr_storage& storage)
{
    PeerOwnerEndpoint endpoint;
    if (storage.ss_family == AF_INET)
    {
        const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
        endpoint.address[10] = endpoint.address[11] = 0xff;
        std::memcpy(endpoint.address.data() + 12, &in.sin_addr, 4);
        endpoint.port = ntohs(in.sin_port);
        return endpoint;
    }
    if (storage.ss_family == AF_INET6)
    {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
        std::memcpy(endpoint.address.data(), &in6.sin6_addr, 16);
        endpoint.port = ntohs(in6.sin6_port);
        return endpoint;
    }
    return std::nullopt;
}

// "0100007F:2336" (tcp) or 32 hex digits and a port (tcp6). The kernel prints each 32-bit word of
// the address in the machine's byte order, so copying the parsed word back gives the address bytes.
std::optional<PeerOwnerEndpoint> peerOwnerParseEndpoint(const std::string& text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos || (colon != 8 && colon != 32))
        return std::nullopt;
    PeerOwnerEndpoint endpoint;
    const size_t words = colon / 8;
    uint8_t* out = words == 1 ? endpoint.address.data() + 12 : endpoint.address.data();
    if (words == 1)
        endpoint.address[10] = endpoint.address[11] = 0xff;
    for (size_t w = 0; w < words; ++w)
    {
        const auto word = (uint32_t) std::stoul(text.substr(w * 8, 8), nullptr, 16);
        std::memcpy(out + w * 4, &word, 4);
    }
    endpoint.port = (unsigned) std::stoul(text.substr(colon + 1), nullptr, 16);
    return endpoint;
}

std::optional<uid_t> peerOwnerFindInTable(const char* path, const PeerOwnerEndpoint& local,
                                          const PeerOwnerEndpoint& remote)
{
    std::ifstream table(path);
    std::string line;
    std::getline(table, line); // the column titles
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, localText, remoteText, state, queues, timer, retransmits, uid;
        if (!(fields >> slot >> localText >> remoteText >> state >> queues >> timer >> retransmits >> uid))
            continue;
        try
        {
            // The far end's own entry lists it as local and us as remote.
            const auto entryLocal = peerOwnerParseEndpoint(localText);
            const auto entryRemote = peerOwnerParseEndpoint(remoteText);
            if (entryLocal && entryRemote && *entryLocal == remote && *entryRemote == local)
                return (uid_t) std::stoul(uid);
        }
        catch (const std::exception&)
        {
        }
    }
    return std::nullopt;
}
} // namespace

std::optional<uid_t> loopbackPeerOwner(int socketFd)
{
    sockaddr_storage localAddress {}, peerAddress {};
    socklen_t localLength = sizeof(localAddress), peerLength = sizeof(peerAddress);
    if (::getsockname(socketFd, reinterpret_cast<sockaddr*>(&localAddress), &localLength) != 0
        || ::getpeername(socketFd, reinterpret_cast<sockaddr*>(&peerAddress), &peerLength) != 0)
        return std::nullopt;
    const auto local = peerOwnerEndpointOf(localAddress);
    const auto remote = peerOwnerEndpointOf(peerAddress);
    if (!local || !remote)
        return std::nullopt;
    // A listener on an IPv6 socket accepts IPv4 connections too; its entry is in tcp6 then.
    if (auto uid = peerOwnerFindInTable("/proc/net/tcp", *local, *remote))
        return uid;
    return peerOwnerFindInTable("/proc/net/tcp6", *local, *remote);
}
} // namespace platform

#pragma once

#include <optional>
#include <sys/types.h>

namespace platform
{
/** The user owning the socket at the far end of a connected TCP socket whose peer is on this
    machine, read from the kernel's socket tables (/proc/net/tcp and /proc/net/tcp6): the entry whose
    local end is our peer and whose remote end is us. An accepted connection carries the uid of the
    listener that accepted it, so this names who runs the listener. None when no entry matches (the
    peer is not local, or the connection already ended). */
std::optional<uid_t> loopbackPeerOwner(int socketFd);
} // namespace platform

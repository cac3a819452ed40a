/*
 * Carries frames over a TCP or usbmuxd connection. A connect call queues an attempt on a shared
 * connector thread, which opens the socket, posts the completion to the message thread and starts
 * the channel's reader. The reader posts frames and finally the end to the delegate on the message
 * thread, while senders write from their own thread under a mutex. Closing only shuts the socket
 * down; the destructor releases the descriptor.
 */
#include "platform/channel/FramedChannel.h"

#include "platform/channel/LoopbackPeerOwner.h"

#include "foundation/realtime/SharedInstance.h"

#include <juce_events/juce_events.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <usbmuxd.h>

namespace platform
{
namespace
{
constexpr int framedChannelConnectTimeoutMs = 5000;
constexpr int framedChannelSendTimeoutSeconds = 10;

// Blocking sockets for the channel thread, with a send time-out so that a peer that stops reading
// cannot hold a sender for ever.
void framedChannelSetOptions(int fd, bool tcp)
{
    // A send that makes no progress for 10 seconds fails with EAGAIN, which sendFrame() reports as
    // ETIMEDOUT.
    const timeval sendTimeout { framedChannelSendTimeoutSeconds, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof(sendTimeout));
    if (tcp)
    {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
}

// Connects without blocking past the time-out or a close; the socket is blocking again afterwards.
int framedChannelConnect(int fd, const sockaddr_in& address, const std::atomic<bool>& closing)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        if (errno != EINPROGRESS)
            return errno;
        // Counts rounds of 100 ms, so 50 polls make up the 5000 ms limit, and an interrupted poll
        // counts as a full round. A close gives the same code as a time-out.
        for (int waited = 0;; waited += 100)
        {
            if (closing.load() || waited >= framedChannelConnectTimeoutMs)
                return ETIMEDOUT;
            pollfd p { fd, POLLOUT, 0 };
            const int ready = ::poll(&p, 1, 100);
            if (ready < 0 && errno != EINTR)
                return errno;
            if (ready > 0)
                break;
        }
        // Being writable means only that the attempt has finished; SO_ERROR tells whether it
        // succeeded, or for example gives ECONNREFUSED when nobody listens.
        int error = 0;
        socklen_t length = sizeof(error);
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0)
            return error;
    }
    ::fcntl(fd, F_SETFL, flags);
    return 0;
}
} // namespace

/** The one thread that makes every channel's connection, one attempt after the other, so that
    attempts that fail (nobody listening: the usual state of a retried port) start no thread; a
    channel gets a thread of its own only once connected, to read. Made on first use and kept until
    the framework's shut-down; ending it closes the channel of the attempt in progress (which ends
    it within 100 ms) and drops those waiting. */
class FramedChannel::Connector final : public juce::Thread, private juce::DeletedAtShutdown
{
public:
    using Attempt = std::function<void(FramedChannel&)>;

    /** Any thread: the attempt runs on the connector thread, with the channel kept alive meanwhile
        (nothing runs for a channel gone before its turn). */
    static void submit(const std::shared_ptr<FramedChannel>& channel, Attempt attempt)
    {
        Holder::use([] { return new Connector(); },
                    [&](Connector& connector) { connector.add(channel, std::move(attempt)); });
    }

    ~Connector() override
    {
        Holder::forget(this);
        signalThreadShouldExit();
        {
            const std::lock_guard<std::mutex> guard(lock);
            waiting.clear();
            // Sets the flag that framedChannelConnect() polls, so that a TCP attempt ends early
            // and the stopThread() below, which waits without limit, can return.
            if (auto channel = current.lock())
                channel->close();
        }
        wake.signal();
        stopThread(-1);
    }

private:
    using Holder = realtime::SharedInstance<Connector>;
    struct Waiting
    {
        std::weak_ptr<FramedChannel> channel;
        Attempt attempt;
    };

    Connector() : juce::Thread("ChannelConnect") { startThread(); }

    void add(const std::shared_ptr<FramedChannel>& channel, Attempt attempt)
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            waiting.push_back({ channel, std::move(attempt) });
        }
        wake.signal();
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            std::shared_ptr<FramedChannel> channel;
            Attempt attempt;
            {
                const std::lock_guard<std::mutex> guard(lock);
                // Skips entries whose channel is gone: with three waiting and the first two
                // expired, the loop ends with the third channel and its own attempt.
                while (!waiting.empty() && channel == nullptr)
                {
                    channel = waiting.front().channel.lock();
                    attempt = std::move(waiting.front().attempt);
                    waiting.pop_front();
                }
                // Set under the same lock as the removal, so the destructor finds a live channel
                // either in the queue or here, never in between.
                current = channel;
            }
            if (channel == nullptr)
            {
                // The event stays signalled until a wait consumes it, so an add() between the
                // unlock and this wait is not lost.
                wake.wait(-1);
                continue;
            }
            attempt(*channel);
            {
                const std::lock_guard<std::mutex> guard(lock);
                current.reset();
            }
            channel.reset(); // the last owner may be this: the channel then ends here
        }
    }

    std::mutex lock;
    std::deque<Waiting> waiting;          // under lock
    std::weak_ptr<FramedChannel> current; // under lock: the channel of the attempt in progress
    juce::WaitableEvent wake;
};

// USB hub codes are left out because they are not errno values. A connect cut short by close()
// counts too, as it reports ETIMEDOUT.
bool ChannelError::isRefusedOrTimedOut() const noexcept
{
    return domain == Domain::posix && (code == ECONNREFUSED || code == ETIMEDOUT);
}

juce::String ChannelError::describe() const
{
    if (domain == Domain::usbHub)
        return "USB hub error " + juce::String(code);
    return juce::String::fromUTF8(std::strerror(code)) + " (" + juce::String(code) + ")";
}

std::shared_ptr<FramedChannel> FramedChannel::create(Delegate& delegate)
{
    return std::shared_ptr<FramedChannel>(new FramedChannel(delegate));
}

FramedChannel::~FramedChannel()
{
    // The order matters: the shut-down makes a blocked recv() return, the join waits for the
    // reader, and only then is the descriptor closed, so its number cannot be reused under a
    // running reader.
    close();
    if (worker.joinable())
    {
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
    if (const int f = fd.load(); f >= 0)
        ::close(f);
}

void FramedChannel::connectToIPv4(const juce::String& ipv4Address, int port, ChannelPeer peer,
                                  ConnectCompletion completion)
{
    const auto address = ipv4Address.toStdString();
    start(
        [this, address, port, peer](std::optional<ChannelError>& error, juce::String& peerText) {
            sockaddr_in target {};
            target.sin_family = AF_INET;
            target.sin_port = htons((uint16_t) port);
            // Takes dotted addresses only; a host name such as "localhost" ends with EINVAL.
            if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1)
            {
                error = ChannelError { ChannelError::Domain::posix, EINVAL };
                return -1;
            }
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (s < 0)
            {
                error = ChannelError { ChannelError::Domain::posix, errno };
                return -1;
            }
            if (const int failure = framedChannelConnect(s, target, closing); failure != 0)
            {
                ::close(s);
                error = ChannelError { ChannelError::Domain::posix, failure };
                return -1;
            }
            // The listener must be our own user's: anyone else on this machine could listen on the port.
            if (peer == ChannelPeer::ownUserOnly)
            {
                // Checked before the descriptor is handed on, so no frame is exchanged with
                // another user's listener. An owner that cannot be determined is refused as well.
                const auto owner = loopbackPeerOwner(s);
                if (!owner || *owner != ::geteuid())
                {
                    ::close(s);
                    error = ChannelError { ChannelError::Domain::posix, EACCES };
                    return -1;
                }
            }
            framedChannelSetOptions(s, true);
            sockaddr_in peerAddress {};
            socklen_t length = sizeof(peerAddress);
            ::getpeername(s, reinterpret_cast<sockaddr*>(&peerAddress), &length);
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &peerAddress.sin_addr, text, sizeof(text));
            peerText = juce::String(text) + ":" + juce::String(ntohs(peerAddress.sin_port));
            return s;
        },
        std::move(completion));
}

void FramedChannel::connectToUsbDevice(int deviceId, int port, ConnectCompletion completion)
{
    start(
        [deviceId, port](std::optional<ChannelError>& error, juce::String&) {
            // A negative result is stored with its sign turned, so -3 becomes code 3. The peer
            // text stays empty here.
            const int s = usbmuxd_connect((uint32_t) deviceId, (unsigned short) port);
            if (s < 0)
            {
                error = ChannelError { ChannelError::Domain::usbHub, -s };
                return -1;
            }
            framedChannelSetOptions(s, false);
            return s;
        },
        std::move(completion));
}

void FramedChannel::start(std::function<int(std::optional<ChannelError>&, juce::String&)> open,
                          ConnectCompletion completion)
{
    jassert(!worker.joinable());
    // Lets the posted completion be dropped when the channel is gone by then. The attempt itself
    // needs no such check, as the connector holds a strong reference while it runs.
    std::weak_ptr<FramedChannel> weak = weak_from_this();
    Connector::submit(shared_from_this(),
                      [weak, open = std::move(open), completion = std::move(completion)](FramedChannel& self) {
                          std::optional<ChannelError> error;
                          juce::String peer;
                          const int s = open(error, peer);
                          if (s >= 0)
                          {
                              // Stored before closing is read, while close() sets the flag before
                              // it reads the descriptor, so in either interleaving at least one
                              // side shuts the socket down.
                              self.fd.store(s);
                              // A close that came while connecting did not see the socket.
                              if (self.closing.load())
                                  ::shutdown(s, SHUT_RDWR);
                          }
                          // Posted before the reader starts, so the completion is queued ahead of
                          // the first frame or the end message. A failed attempt is reported here
                          // alone, with no channelEnded() to follow.
                          juce::MessageManager::callAsync([weak, completion, error, peer] {
                              if (auto channel = weak.lock())
                                  completion(error, peer);
                          });
                          if (s >= 0)
                              self.worker = std::thread([&self] {
                                  juce::Thread::setCurrentThreadName("FramedChannel");
                                  self.readUntilEnd();
                              });
                      });
}

void FramedChannel::readUntilEnd()
{
    std::weak_ptr<FramedChannel> weak = weak_from_this();
    ChannelFrameAssembler assembler;
    std::vector<uint8_t> buffer(64 * 1024);
    juce::WaitableEvent wait;
    for (;;)
    {
        const auto n = ::recv(fd.load(), buffer.data(), buffer.size(), 0);
        if (n == 0 || (n < 0 && closing.load()))
            return postEnd(std::nullopt);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return postEnd(ChannelError { ChannelError::Domain::posix, errno });
        }
        assembler.append(buffer.data(), (size_t) n);
        while (auto frame = assembler.next())
        {
            auto shared = std::make_shared<ChannelFrame>(std::move(*frame));
            // Counted before posting, so the matching subtraction on the message thread cannot
            // come first.
            pendingBytes += shared->payload.getSize();
            juce::MessageManager::callAsync([weak, shared] {
                auto self = weak.lock();
                if (self == nullptr)
                    return;
                // Subtracted ahead of the checks, so that frames dropped below also free room for
                // the waiting reader.
                self->pendingBytes -= shared->payload.getSize();
                if (self->delegate == nullptr || self->refused)
                    return;
                if (!self->delegate->shouldAcceptFrame(*self, shared->type, shared->tag, shared->payload.getSize()))
                {
                    // Frames already queued behind the refused one still arrive in this lambda,
                    // and the flag discards them. The delegate gets channelEnded() once the reader
                    // stops.
                    self->refused = true;
                    self->close();
                    return;
                }
                self->delegate->frameReceived(*self, *shared);
            });
        }
        // Tested after the loop, so complete frames that came ahead of the oversized header have
        // already been posted.
        if (assembler.hasFailed())
        {
            close();
            return postEnd(ChannelError { ChannelError::Domain::posix, EMSGSIZE });
        }
        // A peer faster than the message thread waits here instead of filling the memory.
        while (pendingBytes.load() > maxPendingBytes && !closing.load())
            wait.wait(20);
    }
}

void FramedChannel::postEnd(const std::optional<ChannelError>& error)
{
    // Each way out of readUntilEnd() comes here once, so the end is queued behind the frames
    // posted before it.
    std::weak_ptr<FramedChannel> weak = weak_from_this();
    juce::MessageManager::callAsync([weak, error] {
        if (auto self = weak.lock(); self != nullptr && self->delegate != nullptr)
            self->delegate->channelEnded(*self, error);
    });
}

std::optional<ChannelError> FramedChannel::sendFrame(uint32_t type, uint32_t tag, const void* payload, size_t size)
{
    // Tested here because encodeChannelFrame() only asserts the limit. A payload of 1048576 bytes
    // passes, one more byte does not, and the channel stays open.
    if (size > ChannelFrameAssembler::maxPayloadSize)
        return ChannelError { ChannelError::Domain::posix, EMSGSIZE };
    const auto frame = encodeChannelFrame(type, tag, payload, size);
    // Held for the whole frame, so that frames of concurrent senders do not mix on the wire. A
    // sender may therefore wait out another one's time-out.
    const std::lock_guard<std::mutex> lock(sendMutex);
    const int f = fd.load();
    if (f < 0 || closing.load())
        return ChannelError { ChannelError::Domain::posix, ENOTCONN };
    const auto* p = static_cast<const char*>(frame.getData());
    size_t left = frame.getSize();
    while (left > 0)
    {
        // May take fewer bytes than offered: if 50 of 112 go out, 62 are left for the next round.
        // MSG_NOSIGNAL gives EPIPE instead of a SIGPIPE that could end the process.
        const auto n = ::send(f, p, left, MSG_NOSIGNAL);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // Part of a frame may have gone out: the stream cannot be resumed.
            const int error = errno == EAGAIN ? ETIMEDOUT : errno;
            close();
            return ChannelError { ChannelError::Domain::posix, error };
        }
        p += n;
        left -= (size_t) n;
    }
    return std::nullopt;
}

void FramedChannel::close()
{
    // The flag comes first, so that the reader woken by the shut-down takes the end for a
    // requested one. No lock is taken, so this works while a sender is blocked.
    closing.store(true);
    if (const int f = fd.load(); f >= 0)
        ::shutdown(f, SHUT_RDWR);
}
} // namespace platform

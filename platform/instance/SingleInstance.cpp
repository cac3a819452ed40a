/*
 * Lets a later start of the program hand its command line to the copy already running. The object
 * that gets the file lock may open the socket and run a listener thread; one that does not can
 * connect, write one message and wait for a one-byte reply. The thread reads the descriptors and
 * the callback without a mutex, which holds because they are set before it starts and the
 * descriptors are closed only after it is joined.
 */
#include "platform/instance/SingleInstance.h"

#include "platform/files/ExclusiveFiles.h"

#include "foundation/core/Utf8.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform
{
namespace
{
using InstanceClock = std::chrono::steady_clock;

constexpr uint8_t instanceAcknowledgement = 0x06;
// A peer gets this long to deliver its whole message; a silent one cannot hold the listener.
constexpr int instanceConnectionMs = 2000;

/** The private folder, made 0700; empty when what stands there is not a folder of this user. */
juce::File makeInstanceFolder(const juce::String& appName)
{
    const char* runtime = ::getenv("XDG_RUNTIME_DIR");
    juce::File base;
    if (runtime != nullptr && *runtime == '/')
        base = juce::File(juce::CharPointer_UTF8(runtime));
    else
        base = getPrivateTemporaryFolder();
    if (base == juce::File() || appName.isEmpty() || appName.containsChar('/'))
        return {};
    const auto folder = base.getChildFile(appName);
    const auto path = folder.getFullPathName();
    if (::mkdir(path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info
    {
    };
    // lstat does not follow links, so a link to a folder fails S_ISDIR instead of being judged by
    // its target.
    if (::lstat(path.toRawUTF8(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return {};
    // Covers a folder that already stood there with another mode, such as 0755, and a umask that
    // took bits from mkdir.
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.toRawUTF8(), 0700) != 0)
        return {};
    return folder;
}

bool fillInstanceAddress(const juce::File& socketFile, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const auto path = socketFile.getFullPathName().toStdString();
    // The path must leave room for its ending zero, which the memset above supplies: with Linux's
    // 108-byte sun_path, 107 bytes fit and 108 do not.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

int instanceMillisecondsLeft(InstanceClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - InstanceClock::now()).count();
    // Never negative, because poll takes a negative time-out as no limit. Past the deadline poll
    // gets 0 and looks once without waiting.
    return left > 0 ? int(left) : 0;
}

/** Reads exactly size bytes before the deadline; false on end, error or time-out. */
bool readInstanceBytes(int fd, void* target, size_t size, InstanceClock::time_point deadline)
{
    auto* bytes = static_cast<char*>(target);
    while (size > 0)
    {
        pollfd p { fd, POLLIN, 0 };
        // The time left is worked out anew on each round, so a peer that trickles single bytes
        // cannot stretch the deadline.
        const int ready = ::poll(&p, 1, instanceMillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

bool writeInstanceBytes(int fd, const void* source, size_t size, InstanceClock::time_point deadline)
{
    const auto* bytes = static_cast<const char*>(source);
    while (size > 0)
    {
        pollfd p { fd, POLLOUT, 0 };
        const int ready = ::poll(&p, 1, instanceMillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // could end the process. The loop carries on after a short send.
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

void appendInstanceWord(std::vector<char>& out, uint32_t value)
{
    const uint32_t little = juce::ByteOrder::swapIfBigEndian(value);
    const auto* bytes = reinterpret_cast<const char*>(&little);
    out.insert(out.end(), bytes, bytes + 4);
}

uint32_t readInstanceWord(const char* bytes)
{
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return juce::ByteOrder::swapIfBigEndian(value);
}

/** Message: body length, then the body: the number of texts, then each text's byte length and its
    UTF-8 bytes (all lengths 32-bit little-endian). */
bool encodeInstanceMessage(const juce::StringArray& args, std::vector<char>& out)
{
    if (args.size() > SingleInstance::maxArguments)
        return false;
    std::vector<char> body;
    appendInstanceWord(body, uint32_t(args.size()));
    for (const auto& text : args)
    {
        const auto utf8 = text.toStdString();
        appendInstanceWord(body, uint32_t(utf8.size()));
        body.insert(body.end(), utf8.begin(), utf8.end());
        // Checked after each text, so the body overshoots the limit by one text at most before it
        // is refused. out is still untouched then.
        if (body.size() > size_t(SingleInstance::maxMessageBytes))
            return false;
    }
    out.clear();
    // The length word does not count itself: the texts "a" and "bcd" make a body of 4 + 5 + 7 = 16
    // bytes and a message of 20.
    appendInstanceWord(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

/** False for any body that is not exactly a count and that many texts. */
bool decodeInstanceBody(const std::vector<char>& body, juce::StringArray& args)
{
    if (body.size() < 4)
        return false;
    const uint32_t count = readInstanceWord(body.data());
    if (count > uint32_t(SingleInstance::maxArguments))
        return false;
    size_t offset = 4;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (body.size() - offset < 4)
            return false;
        const uint32_t length = readInstanceWord(body.data() + offset);
        offset += 4;
        // offset does not pass body.size(), so the subtraction cannot wrap; adding length to
        // offset instead could, where size_t has 32 bits.
        if (body.size() - offset < length)
            return false;
        const char* text = body.data() + offset;
        // Strictly UTF-8: the framework's own check passes overlong forms, which its strings then
        // count wrongly.
        if (std::memchr(text, 0, length) != nullptr || !core::isWellFormedUtf8(text, length))
            return false;
        // Texts read before a bad one stay in args, so the caller must drop args when the answer
        // is false.
        args.add(juce::String::fromUTF8(text, int(length)));
        offset += length;
    }
    // Bytes left over after the last text make the body invalid; a count of 0 is valid only for a
    // body of exactly 4 bytes.
    return offset == body.size();
}

bool isOwnUser(int fd)
{
    // The credentials come from the kernel, not from the peer's message. Both ends ask: the
    // listener before it reads, the sender before it writes its command line.
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof(credentials)
           && credentials.uid == ::geteuid();
}
} // namespace

SingleInstance::SingleInstance(const juce::String& appName) : folder(makeInstanceFolder(appName)) {}

SingleInstance::~SingleInstance()
{
    if (listener.joinable())
    {
        // Nothing reads the eventfd, so it stays readable, and a listener busy with a connection
        // still sees it afterwards. The join waits for that connection to finish.
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof(one));
        listener.join();
    }
    if (listenFd >= 0)
    {
        ::close(listenFd);
        // Still ours: the lock is held until below, so no other start can have replaced it.
        ::unlink(getSocketFile().getFullPathName().toRawUTF8());
    }
    if (wakeFd >= 0)
        ::close(wakeFd);
    if (lockFd >= 0)
        ::close(lockFd); // releases the flock; the lock file stays for the next start
}

bool SingleInstance::tryBecomeFirst()
{
    if (first)
        return true;
    if (folder == juce::File())
    {
        first = true; // nowhere safe to meet: run alone
        return true;
    }
    if (lockFd < 0)
    {
        lockFd = ::open(folder.getChildFile("lock").getFullPathName().toRawUTF8(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd < 0)
            return false;
    }
    // LOCK_NB makes a lock held elsewhere fail at once. lockFd stays open then, so a later call
    // tries again on the same file. The kernel closes the holder's descriptor even after a crash,
    // so the lock file itself may remain.
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0)
        return false;
    first = true;
    return true;
}

bool SingleInstance::sendArguments(const juce::StringArray& args, int timeoutMs)
{
    std::vector<char> message;
    sockaddr_un address;
    if (folder == juce::File() || !encodeInstanceMessage(args, message)
        || !fillInstanceAddress(getSocketFile(), address))
        return false;
    // One deadline covers connecting, sending and the reply. A negative time-out counts as 0,
    // which still allows one connection attempt.
    const auto deadline = InstanceClock::now() + std::chrono::milliseconds(juce::jmax(0, timeoutMs));
    for (;;)
    {
        // Each attempt takes a new socket, since the state of one whose connect failed is
        // unspecified.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        {
            // Once connected there is no second try: the callback may have run although the reply
            // is late, and sending again could run it twice.
            uint8_t reply = 0;
            const bool ok = isOwnUser(fd) && writeInstanceBytes(fd, message.data(), message.size(), deadline)
                            && readInstanceBytes(fd, &reply, 1, deadline) && reply == instanceAcknowledgement;
            ::close(fd);
            return ok;
        }
        ::close(fd);
        // The first start may still be setting up its socket.
        if (instanceMillisecondsLeft(deadline) <= 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(juce::jmin(20, instanceMillisecondsLeft(deadline))));
    }
}

void SingleInstance::startListening(std::function<void(const juce::StringArray&)> onArguments)
{
    sockaddr_un address;
    if (!first || lockFd < 0 || listenFd >= 0 || !fillInstanceAddress(getSocketFile(), address))
        return;

    const auto path = getSocketFile().getFullPathName();
    ::unlink(path.toRawUTF8()); // left by an ended first start; we hold the lock, so it is stale
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // The folder (0700) keeps others out while the socket briefly has the umask's mode.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::chmod(path.toRawUTF8(), 0600) != 0 || ::listen(fd, 8) != 0)
    {
        ::close(fd);
        ::unlink(path.toRawUTF8());
        return;
    }
    wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd < 0)
    {
        ::close(fd);
        ::unlink(path.toRawUTF8());
        return;
    }
    // Set only once the socket and the eventfd are ready, so isListening stays false after a
    // failure above and a later call may try again.
    listenFd = fd;
    callback = std::move(onArguments);
    listener = std::thread([this] { listen(); });
}

void SingleInstance::listen()
{
    juce::Thread::setCurrentThreadName("SingleInstance");
    for (;;)
    {
        pollfd fds[2] = { { listenFd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the socket, so a waiting connection does not delay the end.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int connection = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        if (isOwnUser(connection))
            serveConnection(connection);
        ::close(connection);
    }
}

void SingleInstance::serveConnection(int connection)
{
    const auto deadline = InstanceClock::now() + std::chrono::milliseconds(instanceConnectionMs);
    char header[4];
    if (!readInstanceBytes(connection, header, sizeof(header), deadline))
        return;
    // Tested before the buffer is made, so a false length cannot ask for more than 65536 bytes.
    // The lower bound of 4 is a body with the text count alone.
    const uint32_t length = readInstanceWord(header);
    if (length < 4 || length > uint32_t(maxMessageBytes))
        return; // closed unread: the sender is cut off
    std::vector<char> body(length);
    juce::StringArray args;
    if (!readInstanceBytes(connection, body.data(), body.size(), deadline) || !decodeInstanceBody(body, args))
        return;
    if (callback)
        callback(args);
    // Comes after the callback, so the sender waits while that runs. When the callback outlasts
    // the deadline, one attempt to reply is still made.
    writeInstanceBytes(connection, &instanceAcknowledgement, 1, deadline);
}
} // namespace platform

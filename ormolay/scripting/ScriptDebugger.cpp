/*
 * Lets a debugger client talk to the script engine over a loopback TCP port, one message per line.
 * A socket thread accepts a single client, splits its input into lines and queues them with the
 * client's id; the script thread takes them in processMessages or, while a script is paused, in
 * waitWhilePaused. Replies go the other way through a byte buffer that the socket thread sends.
 * The queue, the buffer, the active client and the stop and drop flags are shared under one mutex,
 * and an eventfd interrupts the socket thread's poll.
 */
#include "ormolay/scripting/ScriptDebugger.h"

#include "foundation/core/DocumentReader.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/scripting/V8DebugSession.h"
#include "ormolay/scripting/V8Host.h"
#include "platform/channel/LoopbackPeerOwner.h"
#include "settings/ProgramServices.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace ormolay
{
namespace
{
// Bounds on what one client can make us hold: a line without its end, the messages the script thread
// has not taken yet, and the replies the client has not read. A client past one is let go.
constexpr size_t debuggerMaxLineBytes = 16 * 1024 * 1024;
constexpr size_t debuggerMaxIncomingBytes = 64 * 1024 * 1024;
constexpr size_t debuggerMaxOutgoingBytes = 64 * 1024 * 1024;
// The most that is copied out of the reply buffer for one send. A backlog of 600 KiB takes at
// least three rounds, and the mutex is free between them.
constexpr size_t debuggerWriteChunk = 256 * 1024;

void debuggerLog(const juce::String& text, int level) { DeveloperConsole::getInstance().log(text, level); }

juce::String debuggerProgramNameAndVersion()
{
    auto& services = tarvelion_program::getProgramServices();
    return services.getProgramName() + " " + services.getVersionText(true, false, false);
}
} // namespace

ScriptDebugger::ScriptDebugger(std::function<void()> wakeCallback) : wake(std::move(wakeCallback)) {}

// The socket thread uses this object, so it is joined first. The bridge goes next, while the
// members its callbacks reach through this still exist.
ScriptDebugger::~ScriptDebugger()
{
    closeListener();
    bridge.reset();
}

bool ScriptDebugger::isAllowedByEnvironment()
{
    // Only the exact text 1 counts; an unset variable, an empty one or "true" does not.
    const char* value = std::getenv("TARVELION_SKIN_DEBUGGER");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

juce::String ScriptDebugger::getNotAllowedText()
{
    return "Script debugger not opened: the program was not started with TARVELION_SKIN_DEBUGGER=1.";
}

juce::String ScriptDebugger::getOpenedText(int port)
{
    return "\"V8 Standalone VM\" debugger connection opened (port " + juce::String(port) + ")...";
}

juce::String ScriptDebugger::getClosedText() { return "\"V8 Standalone VM\" debugger connection closed."; }

bool ScriptDebugger::enable(v8::Isolate* isolate, int port)
{
    // With a listener already running the port argument is ignored, and the text logged below
    // names the port really in use.
    if (listeningPort.load() == 0)
    {
        juce::String error;
        if (!openListener(port, error))
        {
            debuggerLog("Script debugger: port " + juce::String(port) + " cannot be opened (" + error + ").", 4);
            return false;
        }
    }
    // A bridge already attached to this isolate is kept, because a new one would not know the
    // contexts reported so far. contextCreated may have made it before the debugger was enabled.
    if (isolate != nullptr && (bridge == nullptr || bridge->getIsolate() != isolate))
        attach(isolate);
    enabled = true;
    debuggerLog(getOpenedText(listeningPort.load()), 2);
    return true;
}

void ScriptDebugger::disable()
{
    // Closing the listener empties the queue, so no closed item will reach processMessages. The
    // bridge is therefore disconnected and the session cleared here by hand.
    closeListener();
    if (bridge != nullptr)
        bridge->disconnect();
    sessionClient = 0;
    enabled = false;
    debuggerLog(getClosedText(), 2);
}

void ScriptDebugger::detach()
{
    // Disconnects while sessionClient is still set, so that anything the bridge sends in doing so
    // can still be queued. The client is dropped last.
    if (bridge != nullptr)
        bridge->disconnect();
    bridge.reset();
    dropClientOfSession();
}

void ScriptDebugger::attach(v8::Isolate* isolate)
{
    // Any earlier bridge goes first, and its client with it; that client has to connect again to
    // get a session with the new isolate.
    detach();
    bridge = std::make_unique<V8DebugSession>(
        isolate, [this](const std::string& message) { sendToClient(message); },
        [this](std::string& message) { return waitWhilePaused(message); },
        [this](bool isPausedNow) { paused = isPausedNow; });
}

void ScriptDebugger::contextCreated(v8::Local<v8::Context> context, const std::string& name)
{
    auto* isolate = context->GetIsolate();
    if (bridge == nullptr || bridge->getIsolate() != isolate)
    {
        // The bridge is made with the first context if debugging is enabled or the environment
        // allows it. In the second case it already knows its contexts when enable is called later.
        if (!enabled.load() && !isAllowedByEnvironment())
            return;
        attach(isolate);
    }
    bridge->contextCreated(context, name.empty() ? debuggerProgramNameAndVersion().toStdString() : name);
}

void ScriptDebugger::contextDestroyed(v8::Local<v8::Context> context)
{
    // A context of another isolate is unknown to this bridge, so it is passed over.
    if (bridge != nullptr && bridge->getIsolate() == context->GetIsolate())
        bridge->contextDestroyed(context);
}

void ScriptDebugger::processMessages(const std::function<void(const std::function<void()>& dispatch)>& runDispatch)
{
    // Finishes a session whose client left during a pause, before a new client's opened item can
    // connect the bridge again.
    if (bridge != nullptr)
        bridge->endSessionIfPending();
    for (;;)
    {
        Incoming item;
        {
            // The lock covers only the removal of one item. Dispatching can pause the script and
            // enter waitWhilePaused, which takes the same non-recursive mutex and the same queue.
            const std::lock_guard<std::mutex> guard(lock);
            if (incoming.empty())
                break;
            item = std::move(incoming.front());
            incoming.pop_front();
        }
        switch (item.kind)
        {
            case Incoming::Kind::opened:
                // Set before connect, since sendToClient discards whatever is sent while no
                // session client is known. It is set without a bridge too, so that the error reply
                // below can reach the client.
                sessionClient = item.client;
                if (bridge != nullptr)
                    bridge->connect();
                break;
            case Incoming::Kind::message:
                // Skips lines left over from a client whose session has ended. After detach,
                // sessionClient is 0, which matches no client because ids start at 1.
                if (item.client != sessionClient)
                    break;
                if (bridge != nullptr && runDispatch)
                    runDispatch([&] { bridge->dispatch(item.text); });
                else if (bridge != nullptr)
                    bridge->dispatch(item.text);
                else
                {
                    // Between two isolates (a skin reload): the client hears why nothing answers.
                    const auto request = core::readJson(juce::String::fromUTF8(item.text.c_str()));
                    // Only requests with an id expect a reply. A request with id 7 is answered
                    // with an error that carries id 7, written on a single line because a line
                    // break ends a message.
                    if (request.hasProperty("id"))
                        sendToClient("{\"id\":" + juce::JSON::toString(request["id"], true).toStdString()
                                     + ",\"error\":{\"code\":-32000,\"message\":\"No script engine is running\"}}");
                }
                break;
            case Incoming::Kind::closed:
                // When the session was already given up, by detach for instance, the closed item
                // of that client changes nothing.
                if (item.client == sessionClient)
                {
                    sessionClient = 0;
                    if (bridge != nullptr)
                        bridge->disconnect();
                }
                break;
        }
    }
}

bool ScriptDebugger::hasClient() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return activeClient != 0;
}

void ScriptDebugger::sendToClient(const std::string& message)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // A reply meant for a client that has left must not reach the one that connected after it,
        // so the session client has to be the active one as well.
        if (sessionClient == 0 || sessionClient != activeClient)
            return;
        // The extra byte is the line end. A message that would pass the limit is not queued, not
        // even in part; the socket thread is told to let the client go instead.
        if (outgoing.size() + message.size() + 1 > debuggerMaxOutgoingBytes)
            dropRequested = true;
        else
        {
            outgoing += message;
            outgoing += '\n';
        }
    }
    signalSocketThread();
}

bool ScriptDebugger::waitWhilePaused(std::string& message)
{
    bool clientLeft = false;
    {
        // The time at a breakpoint is its user's, not the script's.
        const v8host::WaitOutsideScript outside;
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            // The predicate is tested under the lock, so an item queued just before the wait is
            // not missed and a wake-up without cause goes back to waiting.
            arrived.wait(guard, [this] { return !incoming.empty() || stopping; });
            if (stopping)
                return false;
            // Ids only grow, which gives the order of the clients. In session 3, an item of client
            // 4 stays queued and ends the wait, while one of client 2 is thrown away.
            auto& front = incoming.front();
            // A later client's items wait for processMessages; this session's client has gone.
            if (front.client > sessionClient)
                return false;
            if (front.client < sessionClient || front.kind == Incoming::Kind::opened)
            {
                incoming.pop_front();
                continue;
            }
            if (front.kind == Incoming::Kind::message)
            {
                message = std::move(front.text);
                incoming.pop_front();
                return true;
            }
            incoming.pop_front();
            // What is left is the closed item of the session's own client. Clearing the id stops
            // further replies, and wake is called only after the lock has been released.
            sessionClient = 0;
            clientLeft = true;
            break;
        }
    }
    // The session ends once the paused script has gone on: processMessages finishes it.
    if (clientLeft && wake)
        wake();
    return false;
}

void ScriptDebugger::dropClientOfSession()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // If a newer client has already taken the place of the session's client, it is left
        // connected; only the session's own client is dropped.
        if (sessionClient != 0 && sessionClient == activeClient)
            dropRequested = true;
    }
    sessionClient = 0;
    signalSocketThread();
}

bool ScriptDebugger::openListener(int port, juce::String& error)
{
    const auto fail = [&error](int fd) {
        // The error text is read before close, which could overwrite errno.
        error = juce::String(std::generic_category().message(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    };
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(-1);
    // A connection we ended lingers in TIME_WAIT on this port; another listener still keeps us out.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t) port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never beyond this machine
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0)
        return fail(fd);
    // Asks the system for the port really bound. With port 0 it picks a free one, and only this
    // call reveals the number.
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int event = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (event < 0)
        return fail(fd);
    listenFd = fd;
    signalFd = event;
    {
        // Cleared before the thread starts, since the loop reads both flags in its first round.
        const std::lock_guard<std::mutex> guard(lock);
        stopping = false;
        dropRequested = false;
    }
    listeningPort = ntohs(address.sin_port);
    socketThread = std::thread([this] { socketLoop(); });
    return true;
}

void ScriptDebugger::closeListener()
{
    // Makes a second call harmless, for example the destructor's after disable: without a running
    // thread there is nothing to close.
    if (!socketThread.joinable())
        return;
    {
        // Set under the lock so that a waiting thread cannot test the flag and fall asleep between
        // the change and the notification. The signal then ends the poll, which has no timeout of
        // its own.
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    arrived.notify_all();
    signalSocketThread();
    socketThread.join();
    ::close(listenFd);
    ::close(signalFd);
    // Reset only after the join, because until then the socket thread still polls both
    // descriptors.
    listenFd = signalFd = -1;
    listeningPort = 0;
    // The thread has ended without queueing a closed item, so the shared state is brought back to
    // that of a fresh start by hand.
    const std::lock_guard<std::mutex> guard(lock);
    incoming.clear();
    outgoing.clear();
    activeClient = 0;
    dropRequested = false;
    stopping = false;
}

void ScriptDebugger::signalSocketThread()
{
    if (signalFd >= 0)
    {
        // An eventfd adds up what is written to it, so several signals before the next poll merge
        // into one wake-up. Nothing is lost, as the loop reads the shared state again in each
        // round.
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(signalFd, &one, sizeof(one));
    }
}

void ScriptDebugger::socketLoop()
{
    juce::Thread::setCurrentThreadName("ScriptDebugger");
    int clientFd = -1;
    uint64_t clientId = 0;
    std::string received;
    size_t incomingBytes = 0;

    // Ends the client in one place for every cause. The closed item comes after all lines already
    // queued, so the script thread handles those first; unsent replies are thrown away. The wake
    // callback runs outside the lock.
    const auto endClient = [&] {
        ::close(clientFd);
        clientFd = -1;
        received.clear();
        {
            const std::lock_guard<std::mutex> guard(lock);
            incoming.push_back({ clientId, Incoming::Kind::closed, {} });
            activeClient = 0;
            outgoing.clear();
            dropRequested = false;
        }
        arrived.notify_all();
        if (wake)
            wake();
    };

    for (;;)
    {
        bool wantWrite = false, drop = false;
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (stopping)
                break;
            // Asking for POLLOUT only with replies waiting matters: a socket is writable most of
            // the time, and poll would otherwise return at once again and again.
            wantWrite = !outgoing.empty();
            drop = dropRequested;
            dropRequested = false;
            // What the script thread has taken no longer counts against the client.
            size_t waiting = 0;
            for (const auto& item : incoming)
                waiting += item.text.size();
            incomingBytes = waiting;
        }
        if (drop && clientFd >= 0)
            endClient();

        pollfd fds[3] = { { listenFd, POLLIN, 0 },
                          { signalFd, POLLIN, 0 },
                          { clientFd, (short) (POLLIN | (wantWrite ? POLLOUT : 0)), 0 } };
        // Without a client only the first two entries are polled. The third keeps its zero
        // revents, so a client accepted in this round is not read before the next poll.
        if (::poll(fds, clientFd >= 0 ? 3 : 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
        {
            // One read sets the counter back to zero however many signals it holds; otherwise poll
            // would keep reporting it.
            uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(signalFd, &count, sizeof(count));
        }
        if ((fds[0].revents & POLLIN) != 0)
        {
            // Accepted even when a client is already connected and the new one is closed at once,
            // because a connection left pending would keep the listener readable and poll from
            // sleeping.
            const int accepted = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (accepted >= 0)
            {
                // The loopback address can be reached by every user of the machine, so the peer's
                // owner must be known and equal to the program's own user.
                const auto owner = platform::loopbackPeerOwner(accepted);
                if (clientFd >= 0)
                    ::close(accepted); // one client at a time
                else if (!owner || *owner != ::getuid())
                {
                    ::close(accepted);
                    debuggerLog("Script debugger: a connection from another user was refused.", 3);
                }
                else
                {
                    clientFd = accepted;
                    incomingBytes = 0;
                    {
                        const std::lock_guard<std::mutex> guard(lock);
                        // The id is raised under the same lock that queues the opened item, so
                        // this item precedes every line of the client.
                        clientId = ++lastClient;
                        activeClient = clientId;
                        outgoing.clear();
                        incoming.push_back({ clientId, Incoming::Kind::opened, {} });
                    }
                    arrived.notify_all();
                    if (wake)
                        wake();
                }
            }
        }
        if (clientFd < 0)
            continue;
        if ((fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        {
            char buffer[64 * 1024];
            const auto n = ::recv(clientFd, buffer, sizeof(buffer), 0);
            // Zero means the client has closed its side. The three excepted errors only mean that
            // there is nothing to read now.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            {
                endClient();
                continue;
            }
            if (n > 0)
            {
                received.append(buffer, (size_t) n);
                bool any = false;
                size_t start = 0;
                // Takes out every complete line and leaves the rest for the next read. From
                // "{a}\r\n\n{b" it queues "{a}", skips the empty line and keeps "{b".
                for (size_t end; (end = received.find('\n', start)) != std::string::npos; start = end + 1)
                {
                    auto line = received.substr(start, end - start);
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    if (line.empty())
                        continue;
                    incomingBytes += line.size();
                    const std::lock_guard<std::mutex> guard(lock);
                    incoming.push_back({ clientId, Incoming::Kind::message, std::move(line) });
                    any = true;
                }
                received.erase(0, start);
                if (any)
                {
                    arrived.notify_all();
                    if (wake)
                        wake();
                }
                // Tested after the complete lines have been removed, so the first limit measures
                // only the unfinished line. The second counts the queued lines that the script
                // thread has not taken.
                if (received.size() > debuggerMaxLineBytes || incomingBytes > debuggerMaxIncomingBytes)
                {
                    endClient();
                    continue;
                }
            }
        }
        if ((fds[2].revents & POLLOUT) != 0)
        {
            std::string chunk;
            {
                // The chunk is copied so that send runs without the lock. The start of the buffer
                // stays the same meanwhile, as other threads only append while this one runs.
                const std::lock_guard<std::mutex> guard(lock);
                chunk = outgoing.substr(0, debuggerWriteChunk);
            }
            // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would
            // by default end the program.
            const auto sent = ::send(clientFd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            {
                endClient();
                continue;
            }
            if (sent > 0)
            {
                const std::lock_guard<std::mutex> guard(lock);
                // Removes just what the socket took; after a partial send the rest goes out in a
                // later round.
                outgoing.erase(0, (size_t) sent);
            }
        }
    }
    if (clientFd >= 0)
        ::close(clientFd);
}
} // namespace ormolay

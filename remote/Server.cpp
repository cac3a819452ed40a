/*
 * Turns OSC messages from remote clients into program commands, and sends states, texts and
 * data-source changes back. Services found by the three browsers become clients, and
 * connectClients() chooses one approved client to hold the connection. Input passes through
 * queueIncomingMessage() into a bounded queue, which the server thread in run() empties through
 * handleMessage(). Output waits in queueOutgoingMessage() until the same thread hands it to
 * sendToClients(). What each client already knows is kept in lastValues, so that an unchanged
 * value is not sent twice. start() takes effect only with an alias translator; without one it is
 * put off until setAliasTranslator() brings it.
 */
#include "remote/Server.h"

#include "control/DataSourceRegistry.h"
#include "remote/ApprovalWindow.h"
#include "remote/Discovery.h"
#include "remote/OscProtocol.h"
#include "remote/RemoteSettings.h"
#include "remote/Transports.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace osc
{
namespace
{
std::mutex serverInstanceLock;
Server* serverInstance = nullptr;
bool serverConstructing = false;
// Ids count up from 1 and are not handed out again when a client goes, so what is still stored
// under an old id is not taken for a new client's. -1 stays free to mean "all clients".
std::atomic<int> serverNextClientId { 1 };

std::mutex serverFactoryLock;
// Empty unless set; RemoteClient then builds a TransportPeerTalk for the channel type.
Server::ChannelTransportFactory serverChannelFactory;

/** The rank of a client type in the choice of the active client: lower first. */
int serverTypeRank(const juce::String& type)
{
    if (type == channelMarker)
        return 1;
    // Discovered TCP and UDP types end in a dot that the service constants lack, hence the added
    // ".". The channel marker is compared as it is.
    if (type == juce::String(tcpClientService) + ".")
        return 3;
    // UDP lands here, as does a type that is not known, so the channel is preferred to UDP and UDP
    // to TCP.
    return 2;
}

/** The length of a text in bytes. (The framework counts by decoding every character: much slower on
    texts of a megabyte.) */
size_t serverTextBytes(const juce::String& text) { return std::strlen(text.toRawUTF8()); }

/** What a queued message holds, roughly: its record, its texts and blobs. */
size_t serverMessageBytes(const Message& message)
{
    auto bytes = sizeof(Message) + 64 + serverTextBytes(message.address);
    for (const auto& argument : message.arguments)
    {
        bytes += sizeof(juce::OSCArgument);
        // Only texts and blobs add to the size of the argument record; a number is counted by the
        // record alone.
        if (argument.isString())
            bytes += serverTextBytes(argument.getString());
        else if (argument.isBlob())
            bytes += argument.getBlob().getSize();
    }
    return bytes;
}

// dropQueuedInput() spares pings while it can, so that a client that floods the queue still gets
// its pongs.
bool serverIsPing(const Message& message) { return message.address == "/ping"; }

// The question may come from a thread that must not open windows, so it is posted to the message
// thread and this returns before there is an answer. The posted lambda owns answer until it has
// run.
void serverDefaultPrompt(const juce::String& name, const juce::String& question, std::function<void(bool)> answer)
{
    juce::MessageManager::callAsync([title = Server::approvalTitle(name), question, answer = std::move(answer)] {
        ApprovalWindow::show(title, question, answer);
    });
}
} // namespace

//==================================================================================================
/** One client found by discovery, with the transports of its type. */
class Server::RemoteClient : public TransportReceiverOwner
{
public:
    // The type decides the transports: one duplex object for TCP and the channel, a separate
    // sender and receiver for UDP. Another type leaves both pointers null and localPort at -1, and
    // connectClients() passes such a client over. Nothing is connected yet.
    RemoteClient(Server& owner, const juce::String& clientHost, int clientPort, const juce::String& clientName,
                 const juce::String& clientType, juce::uint32 foundOnInterface, bool isApproved)
        : server(owner), port(clientPort), host(clientHost), name(clientName), type(clientType),
          interfaceIndex(foundOnInterface), clientId(serverNextClientId++), approved(isApproved)
    {
        if (type == juce::String(tcpClientService) + ".")
        {
            duplex = std::make_unique<TransportTcp>(*this);
            localPort = tcpPort;
        }
        else if (type == juce::String(udpClientService) + ".")
        {
            ownSender = std::make_unique<TransportUdpSender>();
            ownReceiver = std::make_unique<TransportUdpReceiver>(*this);
            sender = ownSender.get();
            receiver = ownReceiver.get();
            localPort = udpPort;
        }
        else if (type == channelMarker)
        {
            // The lock is held while the factory runs, and std::mutex cannot be taken twice by one
            // thread: a factory must not call setChannelTransportFactory().
            std::lock_guard<std::mutex> hold(serverFactoryLock);
            duplex = serverChannelFactory ? serverChannelFactory(*this) : std::make_unique<TransportPeerTalk>(*this);
            localPort = channelPort;
        }
        if (duplex != nullptr)
        {
            sender = duplex.get();
            receiver = duplex.get();
        }
    }

    // Resetting the transports in the body, before the members are destroyed, means that a last
    // callback still finds host, port and clientId whole.
    ~RemoteClient() override
    {
        // The receiving threads end before the objects they report to.
        ownReceiver.reset();
        duplex.reset();
        ownSender.reset();
    }

    void messageReceived(const Message& message) override
    {
        // Input from a client the user has not allowed ends here, before it takes any room in the
        // queue.
        if (approved)
            server.queueIncomingMessage(message, clientId);
    }
    // A new connection starts with nothing known about the app's values, so the whole status is
    // queued for it.
    void connected(TransportReceiver*) override
    {
        if (approved)
            server.sendFullStatus(clientId);
    }
    // The call comes from the client's own transport, which removal would destroy. The removal is
    // therefore left to handleAsyncUpdate().
    void disconnected(TransportReceiver*) override { server.removeClientLater(host, port); }
    // The client stays in the list here. Its remembered values go, since otherwise a later
    // connection would be refused values that only the earlier one received.
    void connectionEnded(TransportReceiver*) override { server.forgetSentValues(clientId); }
    juce::String getPeerHost() const override { return host; }
    // Asked at each connect, so that an address the interface took since the client was found counts.
    juce::String getLocalAddress() const override { return localAddressFacing(host, interfaceIndex); }

    bool hasTransport() const noexcept { return sender != nullptr && receiver != nullptr; }
    // Both halves count: a UDP client whose receiver is open but whose sender is not is not
    // connected.
    bool isFullyConnected() const { return hasTransport() && sender->isConnected() && receiver->isConnected(); }

    Server& server;
    const int port;
    const juce::String host, name, type;
    const juce::uint32 interfaceIndex;
    int localPort = -1;
    const int clientId;
    // Atomic because approvalAnswered() sets it while transport callbacks and the server thread
    // read it.
    std::atomic<bool> approved;
    // Non-owning views of the transports held below. For a duplex transport both point to the same
    // object.
    TransportSender* sender = nullptr;
    TransportReceiver* receiver = nullptr;

private:
    std::unique_ptr<DuplexTransport> duplex;
    std::unique_ptr<TransportSender> ownSender;
    std::unique_ptr<TransportReceiver> ownReceiver;
};

//==================================================================================================
/** Ties one browser to the server: found services become clients, and the server's own service
    is advertised while a client of the browsed type remains. */
class Server::RemoteDiscovery : public Discovery::Listener
{
public:
    RemoteDiscovery(Server& owner, const juce::String& browsed, const juce::String& advertised, int advertisedPort)
        : server(owner), clientType(browsed), serverType(advertised), serverPort(advertisedPort), browser(*this)
    {
        browser.startBrowsing(clientType, "local");
    }

    ~RemoteDiscovery() override
    {
        browser.unregisterService();
        browser.stopBrowsing();
    }

    void serviceAdded(const juce::String& host, int port, const juce::String& name, const juce::String& type,
                      juce::uint32 interfaceIndex) override
    {
        // A service reported again at a known host and port adds no client, and the advertisement
        // is left as it is.
        if (server.addClient(host, port, name, type, interfaceIndex))
            browser.registerService(serverPort, serverType);
    }

    void serviceRemoved(const juce::String& host, int port) override
    {
        // The client goes before the count below is taken, or it would still count itself and keep
        // the advertisement up.
        server.removeClient(host, port);
        // The advertisement stays while another client of this type is still there.
        const auto reportedType = clientType == channelMarker ? clientType : clientType + ".";
        // Clients keep the type as it was reported, with the trailing dot for TCP and UDP.
        // Counting by the browsed name would find none and end the advertisement while clients
        // remain.
        if (server.getNumClientsOfType(reportedType) == 0)
            browser.unregisterService();
    }

    Server& server;
    const juce::String clientType, serverType;
    const int serverPort;
    // Declared last, so it is built after the fields its callbacks read and destroyed before them.
    Discovery browser;
};

//==================================================================================================
/** Follows one subscribed data source for the server. */
class Server::Subscription : public ormolay::DataSourceListener
{
public:
    explicit Subscription(Server& owner) : server(owner) {}

    // This and the next three notices lead to the same result: the source is sent anew as a whole,
    // not as a difference.
    void dataSourceChanged(ormolay::DataSourceBase* source) override { server.dataSourceNotice(source); }
    void selectionChanged(ormolay::DataSourceBase* source) override { server.dataSourceNotice(source); }
    void enablementChanged(ormolay::DataSourceBase* source) override { server.dataSourceNotice(source); }
    void elementHasBeenDeleted(ormolay::DataSourceBase* source, int) override { server.dataSourceNotice(source); }
    void dataSourceReplaced(ormolay::DataSourceBase*, ormolay::DataSourceBase* replacement) override
    {
        // The old source's parameter has no name, so source is the field here, not a parameter as
        // in the notices above.
        source = replacement;
    }
    void dataSourceIsBeingDeleted(ormolay::DataSourceBase*) override { source = nullptr; }

    Server& server;
    // Not owned. Null once the source is deleted; code that uses it must check for that, as
    // handleMessage() does.
    ormolay::DataSourceBase* source = nullptr;
};

//==================================================================================================
Server* Server::getInstance()
{
    // A second thread that asks during construction waits here and then gets the finished server.
    std::lock_guard<std::mutex> hold(serverInstanceLock);
    if (serverInstance == nullptr && !serverConstructing)
    {
        serverConstructing = true;
        serverInstance = new Server();
        serverConstructing = false;
    }
    return serverInstance;
}

// Without a server this does nothing. The lock is held until the destructor has ended, so a
// getInstance() on another thread cannot build a new server beside the old one.
void Server::deleteInstance()
{
    std::lock_guard<std::mutex> hold(serverInstanceLock);
    // Nobody finds the server while it ends.
    auto* ending = std::exchange(serverInstance, nullptr);
    delete ending;
}

// Counts for clients found from now on; existing ones keep their transports. An empty factory
// brings back the default.
void Server::setChannelTransportFactory(ChannelTransportFactory factory)
{
    std::lock_guard<std::mutex> hold(serverFactoryLock);
    serverChannelFactory = std::move(factory);
}

// Only the state listener is set up here. The thread, the connections and the discovery wait for
// start().
Server::Server() : juce::Thread(threadName), approvalPrompt(serverDefaultPrompt)
{
    if (auto* centre = control::ControlCenter::getProgramControlCenter())
        centre->addStateChangeListener(*this);
}

Server::~Server()
{
    if (auto* centre = control::ControlCenter::getProgramControlCenter())
        centre->removeStateChangeListener(*this);
    {
        const juce::ScopedLock hold(dataSourcesLock);
        neededDatasources.clear();
    }
    // With the list of needed sources just emptied, this takes the listeners off the sources and
    // drops the subscriptions. Sources that outlive the server would otherwise call deleted
    // listeners.
    updateDataSourceSubscriptions();
    cancelPendingUpdate();
    stop();
    // Its questions go with it: an answer would find no server.
    if (juce::MessageManager::existsAndIsCurrentThread())
        ApprovalWindow::closeAll();
}

// Makes up for a start() that came too early. Null is allowed and does not stop the server:
// received messages then wait in the queue until a translator is set again.
void Server::setAliasTranslator(control::AliasTranslator* translator)
{
    aliasTranslator = translator;
    if (translator != nullptr && startPending)
    {
        startPending = false;
        start();
    }
    // Wakes the server thread, so that messages held back for want of a translator are tried at
    // once.
    notify();
}

// False has two meanings: the start is put off for want of a translator, or the thread is running
// already. In the first case setAliasTranslator() calls this again.
bool Server::start()
{
    if (aliasTranslator == nullptr)
    {
        startPending = true;
        return false;
    }
    if (isThreadRunning())
        return false;
    // The thread runs before clients connect and browsers report, so what they queue has a
    // consumer from the beginning.
    startThread();
    connectClients();
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        (*it)->serverStarted();
    discoveries.push_back(std::make_unique<RemoteDiscovery>(*this, tcpClientService, tcpServerService, tcpPort));
    discoveries.push_back(std::make_unique<RemoteDiscovery>(*this, udpClientService, udpServerService, udpPort));
    discoveries.push_back(std::make_unique<RemoteDiscovery>(*this, channelMarker, channelMarker, -1));
    running = true;
    return true;
}

// The order matters: clients go first, so that their transports bring no more input, then the
// thread that works on the queues ends, and only then are the queues emptied. What was left over
// is not performed after a later start().
void Server::stop()
{
    running = false;
    {
        const juce::ScopedLock hold(clientsLock);
        for (auto& client : clients)
            disconnectClient(*client);
        clients.clear();
        notifyClientCount();
    }
    // Also wakes the thread from its endless wait in run(), and gives it up to a second to finish.
    stopThread(1000);
    {
        const juce::ScopedLock hold(incomingLock);
        // queuedInput and queuedBytes are sums over incoming. The three are reset together, or
        // later limits would count messages that no longer exist.
        incoming.clear();
        queuedInput.clear();
        queuedBytes = 0;
    }
    {
        const juce::ScopedLock hold(outgoingLock);
        outgoing.clear();
    }
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        (*it)->serverStopped();
    // The browsers report removals into the server: they go after the clients' lock was let go.
    discoveries.clear();
}

// Adding a listener twice keeps one entry. All listeners, not just the new one, are then told the
// running state and the client count, so they must put up with repeated calls. The calls are made
// with clientsLock held.
void Server::addListener(ServerListener* listener)
{
    const juce::ScopedLock hold(clientsLock);
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
    {
        if (running)
            (*it)->serverStarted();
        else
            (*it)->serverStopped();
        (*it)->numClientsChanged(static_cast<int>(clients.size()));
    }
}

void Server::removeListener(ServerListener* listener)
{
    const juce::ScopedLock hold(clientsLock);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

// Callers hold clientsLock, so the count that is reported fits the list.
void Server::notifyClientCount()
{
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        (*it)->numClientsChanged(static_cast<int>(clients.size()));
}

// Expects the type as it is browsed, without the trailing dot. Null if no such browser exists, as
// before start(); the pointer holds until stop() clears the discoveries.
Discovery* Server::getDiscovery(const juce::String& clientType)
{
    for (auto& discovery : discoveries)
        if (discovery->clientType == clientType)
            return &discovery->browser;
    return nullptr;
}

//==================================================================================================
// Clients

juce::String Server::approvalQuestion(const juce::String& name, const juce::String& host)
{
    return "Allow remote control from " + name + " (" + host + ")?";
}

juce::String Server::approvalTitle(const juce::String& name) { return "Remote control: " + name; }

void Server::setApprovalPrompt(ApprovalPrompt prompt)
{
    const juce::ScopedLock hold(approvalLock);
    approvalPrompt = std::move(prompt);
}

// Host and port together identify a client; a known pair returns false and changes nothing. A new
// client is listed even without approval, so that approvalAnswered() can find it later.
bool Server::addClient(const juce::String& host, int port, const juce::String& name, const juce::String& type,
                       juce::uint32 interfaceIndex)
{
    int newId = 0;
    bool approved = false;
    {
        const juce::ScopedLock hold(clientsLock);
        for (auto& client : clients)
            if (client->port == port && client->host == host)
                return false;
        // Approval goes by the service name, so a client allowed earlier is recognised when its
        // address or port has changed.
        approved = getApprovedClientNames().contains(name);
        clients.push_back(std::make_unique<RemoteClient>(*this, host, port, name, type, interfaceIndex, approved));
        newId = clients.back()->clientId;
        notifyClientCount();
        // Takes clientsLock a second time, which juce::CriticalSection permits on the same thread.
        connectClients();
    }
    // Done after clientsLock is let go: the status needs several other locks, and a prompt may run
    // code from elsewhere.
    if (approved)
        sendFullStatus(newId);
    else
        askForApproval(name, host);
    return true;
}

// Queues one question for each name. With A and B found in turn, A is asked and approvalAsking is
// set; B only joins waitingApprovals. The answer for A calls askNextApproval(), which asks B, and
// the answer for B finds the queue empty and clears approvalAsking.
void Server::askForApproval(const juce::String& name, const juce::String& host)
{
    {
        const juce::ScopedLock hold(approvalLock);
        // A name stays in askedNames after its answer, so a refused client that is found again
        // raises no new question. Without a prompt the name is not noted, and can still be asked
        // about later.
        if (askedNames.contains(name) || !approvalPrompt)
            return;
        askedNames.add(name);
        waitingApprovals.emplace_back(name, host);
        // One question at a time: prompts opened together would lie on top of one another.
        if (approvalAsking)
            return;
        approvalAsking = true;
    }
    askNextApproval();
}

void Server::askNextApproval()
{
    ApprovalPrompt prompt;
    juce::String name, host;
    {
        const juce::ScopedLock hold(approvalLock);
        if (waitingApprovals.empty() || !approvalPrompt)
        {
            approvalAsking = false;
            return;
        }
        std::tie(name, host) = waitingApprovals.front();
        waitingApprovals.pop_front();
        // Copied, so that the prompt is called with approvalLock free: it may answer at once, and
        // the answer leads back into this method.
        prompt = approvalPrompt;
    }
    // The prompt must call back, whatever the answer: until it does, approvalAsking stays set and
    // the names behind this one wait.
    prompt(name, approvalQuestion(name, host), [name](bool allowed) {
        // The answer may come after the server is gone.
        if (auto* server = serverInstance)
        {
            server->approvalAnswered(name, allowed);
            server->askNextApproval();
        }
    });
}

// A refusal stores nothing. A yes is written to the settings and covers all listed clients of that
// name, such as one device found over both TCP and UDP.
void Server::approvalAnswered(const juce::String& name, bool allowed)
{
    if (!allowed)
        return;
    approveClientName(name);
    std::vector<int> approvedIds;
    {
        const juce::ScopedLock hold(clientsLock);
        for (auto& client : clients)
            if (client->name == name && !client->approved)
            {
                client->approved = true;
                approvedIds.push_back(client->clientId);
            }
        connectClients();
    }
    // Sent after connectClients(), since sendToClients() skips a client that is not connected yet.
    for (auto id : approvedIds)
        sendFullStatus(id);
}

void Server::disconnectClient(RemoteClient& client)
{
    if (client.hasTransport() && client.sender->disconnect())
        client.receiver->disconnect();
}

bool Server::removeClient(const juce::String& host, int port)
{
    // Declared outside the locked blocks, so the client is destroyed at the end of the method with
    // the locks free. Its transport threads may be waiting for one of them, and the destructor
    // waits for those threads.
    std::unique_ptr<RemoteClient> removed;
    {
        const juce::ScopedLock hold(clientsLock);
        const auto found = std::find_if(clients.begin(), clients.end(), [&](const auto& client) {
            return client->port == port && client->host == host;
        });
        if (found == clients.end())
            return false;
        disconnectClient(**found);
        removed = std::move(*found);
        clients.erase(found);
        notifyClientCount();
        // If the removed client was the active one, the next in preference takes over here.
        connectClients();
    }
    {
        const juce::ScopedLock hold(lastValuesLock);
        lastValues.erase(removed->clientId);
    }
    {
        const juce::ScopedLock hold(incomingLock);
        droppedInput.erase(removed->clientId);
    }
    return true;
}

void Server::forgetSentValues(int clientId)
{
    const juce::ScopedLock hold(lastValuesLock);
    lastValues.erase(clientId);
}

// Notes host and port rather than a pointer: if the client has gone by the time
// handleAsyncUpdate() runs, removeClient() just finds nothing. pendingRemovals shares
// approvalLock.
void Server::removeClientLater(const juce::String& host, int port)
{
    {
        const juce::ScopedLock hold(approvalLock);
        pendingRemovals.emplace_back(host, port);
    }
    triggerAsyncUpdate();
}

bool Server::hasClient(const juce::String& host, int port)
{
    const juce::ScopedLock hold(clientsLock);
    return std::any_of(clients.begin(), clients.end(),
                       [&](const auto& client) { return client->port == port && client->host == host; });
}

int Server::getNumClients()
{
    const juce::ScopedLock hold(clientsLock);
    return static_cast<int>(clients.size());
}

int Server::getNumClientsOfType(const juce::String& type)
{
    const juce::ScopedLock hold(clientsLock);
    return static_cast<int>(
        std::count_if(clients.begin(), clients.end(), [&](const auto& client) { return client->type == type; }));
}

juce::StringArray Server::getClientDescriptions()
{
    const juce::ScopedLock hold(clientsLock);
    juce::StringArray descriptions;
    for (auto& client : clients)
        descriptions.add(client->name + " (" + client->host + ":" + juce::String(client->port) + ") - " + client->type);
    return descriptions;
}

bool Server::isActiveClient(const juce::String& host, int port)
{
    const juce::ScopedLock hold(clientsLock);
    for (auto& client : clients)
        if (client->port == port && client->host == host)
            return client->approved && client->isFullyConnected();
    return false;
}

// -1 means not found, but the sending methods read -1 as "all clients". Check the result before
// passing it on.
int Server::getClientId(const juce::String& host, int port)
{
    const juce::ScopedLock hold(clientsLock);
    for (auto& client : clients)
        if (client->port == port && client->host == host)
            return client->clientId;
    return -1;
}

// The total for -1 also covers clients that have gone, whereas a client's own count is erased when
// it is removed.
juce::int64 Server::getNumDroppedMessages(int clientId)
{
    const juce::ScopedLock hold(incomingLock);
    if (clientId == -1)
        return droppedTotal;
    const auto found = droppedInput.find(clientId);
    return found == droppedInput.end() ? 0 : found->second;
}

// Run after each change to the clients or their approval. The first client in order of preference
// that is connected, or can be, becomes the active one, and those after it are disconnected.
void Server::connectClients()
{
    const juce::ScopedLock hold(clientsLock);
    // The order of preference: the rank of the type, then among clients of a rank none of which
    // is connected, the most recently found first; a connected client keeps its place.
    std::vector<RemoteClient*> sorted;
    // Take a connected TCP client A, then UDP clients B and C, neither connected. A is placed
    // first; B goes before it by rank; C goes before B, as both are unconnected. The order is C,
    // B, A: C is tried, then B, and A keeps its connection only if both fail.
    for (auto& client : clients)
    {
        auto position = sorted.end();
        for (auto it = sorted.begin(); it != sorted.end(); ++it)
        {
            const auto newRank = serverTypeRank(client->type), placedRank = serverTypeRank((*it)->type);
            if (newRank < placedRank
                || (newRank == placedRank && !client->isFullyConnected() && !(*it)->isFullyConnected()))
            {
                position = it;
                break;
            }
        }
        sorted.insert(position, client.get());
    }
    RemoteClient* active = nullptr;
    for (auto* client : sorted)
    {
        if (active != nullptr)
        {
            disconnectClient(*client);
            continue;
        }
        if (!client->approved || !client->hasTransport())
            continue;
        if (client->isFullyConnected())
        {
            active = client;
            continue;
        }
        // The local end opens first, so that it is ready when the remote side answers the sender's
        // connect.
        if (!client->receiver->connect(client->localPort))
            continue;
        // A failed attempt is undone, because the next client of the same type needs the same
        // local port.
        if (client->sender->connect(client->host, client->port))
            active = client;
        else if (client->sender->disconnect())
            client->receiver->disconnect();
    }
}

//==================================================================================================
// The server thread

void Server::queueIncomingMessage(const Message& message, int clientId)
{
    // Measured before the lock is taken, as walking through long texts would hold up the server
    // thread.
    const auto bytes = serverMessageBytes(message);
    int dropped = 0;
    {
        const juce::ScopedLock hold(incomingLock);
        // The new message joins before the limits are applied, so older ones make room for it.
        incoming.push_back({ message, clientId, bytes });
        auto& mine = queuedInput[clientId];
        ++mine.messages;
        mine.bytes += bytes;
        queuedBytes += bytes;
        // A single message above the byte limit is still kept. Stopping at one message also keeps
        // mine valid, since uncountQueued() erases a client's entry when its count reaches 0.
        while ((mine.messages > maxQueuedMessagesPerClient || mine.bytes > maxQueuedBytesPerClient)
               && mine.messages > 1)
        {
            dropQueuedInput(clientId);
            ++dropped;
        }
        // The limits over all clients come second. This loop may empty the sender's own entry and
        // erase it, so mine must not be used from here on.
        while ((incoming.size() > maxQueuedMessages || queuedBytes > maxQueuedBytes) && incoming.size() > 1)
        {
            // The client with the most waiting pays for the overrun.
            const bool byBytes = queuedBytes > maxQueuedBytes;
            // The measure that was exceeded picks the client, bytes first if both were. If too
            // many messages wait, 40 from one client and 3 from another, the first client loses
            // one. On a tie the earlier entry in the map pays.
            auto largest = queuedInput.begin();
            for (auto it = queuedInput.begin(); it != queuedInput.end(); ++it)
                if (byBytes ? it->second.bytes > largest->second.bytes : it->second.messages > largest->second.messages)
                    largest = it;
            dropQueuedInput(largest->first);
            ++dropped;
        }
    }
    if (dropped > 0)
        droppedInputLog.refused("client " + juce::String(clientId) + " sent faster than its messages are performed: "
                                + juce::String(dropped) + " waiting message(s) dropped (a client may have "
                                + juce::String(maxQueuedMessagesPerClient) + " messages and "
                                + juce::String(maxQueuedBytesPerClient / 1024) + " KB waiting)");
    notify();
}

// Drops the client's oldest message that is not a ping, and a ping only if nothing else is left:
// of ping, play, stop it takes play. The caller holds incomingLock.
void Server::dropQueuedInput(int clientId)
{
    auto victim = std::find_if(incoming.begin(), incoming.end(), [clientId](const Incoming& record) {
        return record.clientId == clientId && !serverIsPing(record.message);
    });
    if (victim == incoming.end())
        victim = std::find_if(incoming.begin(), incoming.end(),
                              [clientId](const Incoming& record) { return record.clientId == clientId; });
    if (victim == incoming.end())
        return;
    // Comes before the erase, which ends the record's life.
    uncountQueued(*victim);
    incoming.erase(victim);
    ++droppedInput[clientId];
    ++droppedTotal;
}

// Takes a record out of the sums when it leaves incoming. An entry at zero is erased, so
// queuedInput names only clients with messages waiting. Needs incomingLock.
void Server::uncountQueued(const Incoming& record)
{
    queuedBytes -= record.bytes;
    const auto found = queuedInput.find(record.clientId);
    if (found == queuedInput.end())
        return;
    found->second.bytes -= record.bytes;
    if (--found->second.messages == 0)
        queuedInput.erase(found);
}

void Server::run()
{
    std::deque<Outgoing> sending;
    while (!threadShouldExit())
    {
        // One received message at a time: the others wait in the bounded queue (where a client
        // that sends too fast loses its oldest), and what is to be sent goes out between them.
        std::optional<Incoming> next;
        bool waiting = false;
        {
            const juce::ScopedLock hold(incomingLock);
            // Without a translator the messages stay queued, still under the limits, while
            // outgoing ones are sent as usual.
            if (!incoming.empty() && aliasTranslator.load() != nullptr)
            {
                next = std::move(incoming.front());
                incoming.pop_front();
                uncountQueued(*next);
            }
            waiting = !incoming.empty();
        }
        if (next && !handleMessage(next->message, next->clientId))
        {
            // The alias translator went in between: the message waits for the next one.
            const juce::ScopedLock hold(incomingLock);
            // pop_front() was matched by uncountQueued(), so the counts are added again before the
            // message returns. It goes to the front to keep the order of arrival.
            auto& mine = queuedInput[next->clientId];
            ++mine.messages;
            mine.bytes += next->bytes;
            queuedBytes += next->bytes;
            incoming.push_front(std::move(*next));
            next.reset();
            waiting = true;
        }
        {
            const juce::ScopedLock hold(outgoingLock);
            // sending is empty at this point, so the swap takes the whole queue in one step, and
            // the slow network sends happen with outgoingLock free.
            std::swap(sending, outgoing);
        }
        for (const auto& record : sending)
            sendToClients(record);
        sending.clear();
        // After a message the queues are looked at again at once; the thread sleeps only when it
        // took none. A notify() that comes just before the wait is not lost, as the thread's event
        // stays signalled until a wait uses it up.
        if (next)
            continue;
        // Messages waiting without an alias translator are tried again every 10 ms.
        wait(waiting ? 10 : -1);
    }
}

// False means only that the translator is missing and the message must be kept; run() then puts it
// back. A message nobody understands returns true and is done with. The type of the first argument
// decides the handling.
bool Server::handleMessage(const Message& message, int clientId)
{
    auto* translator = aliasTranslator.load();
    if (translator == nullptr)
        return false;
    // message[0] below needs at least one argument.
    if (message.isEmpty())
        return true;
    const auto name = nameOfAddress(message.address);
    const auto& first = message[0];
    auto* centre = control::ControlCenter::getProgramControlCenter();
    if (first.isString())
        handleCommandWord(name, first.getString(), clientId);
    else if (first.isInt32() && name.startsWith("data://"))
    {
        // An integer sent to a subscribed source's address selects the element with that index: 3
        // selects element 3.
        const juce::ScopedLock hold(dataSourcesLock);
        const auto found = dataSources.find(name);
        if (neededDatasources.contains(name) && found != dataSources.end() && found->second->source != nullptr)
        {
            auto* source = found->second->source;
            const auto index = first.getInt32();
            // The selection is made on the message thread. The captured source is only compared
            // with the subscription's pointer, and not used unless they still match.
            juce::MessageManager::callAsync([this, name, source, index] {
                // The subscription may have ended before the message thread got here.
                const juce::ScopedLock holdSources(dataSourcesLock);
                const auto still = dataSources.find(name);
                if (still != dataSources.end() && still->second->source == source)
                    source->setSelected(index, true, true);
            });
        }
    }
    else if ((first.isFloat32() || first.isInt32()) && centre != nullptr)
    {
        control::ControlAddress address;
        translator->translate(name, address);
        // An alias without a valid address gives type -1, and no command is performed if
        // commandForMessage() returns nothing.
        const auto type = address.isValid() ? centre->getControlValueType(address) : -1;
        if (auto command = commandForMessage(message, address, type))
            centre->performCommand(*command, control::Modifiers());
    }
    // Remembered so that the app's own value is not echoed back to it. A long text, or a name past
    // the bound, is not kept: forgetting only lets a value through once more.
    const auto value = rememberedValueOf(first);
    const juce::ScopedLock hold(lastValuesLock);
    auto& memory = lastValues[clientId];
    // The older value must go as well: left in place, it would hold back a later send of that same
    // value, although the client has since set another.
    if (value.isString() && serverTextBytes(value.toString()) > maxRememberedTextBytes)
        memory.erase(name);
    else
    {
        // A new name at the bound clears the client's whole memory; a name already in it is just
        // overwritten.
        if (memory.size() >= maxRememberedNames && memory.count(name) == 0)
            memory.clear();
        memory[name] = value;
    }
    return true;
}

// Handles the text messages that steer the server itself; other names are ignored. A refused list
// leaves the earlier subscription in force.
void Server::handleCommandWord(const juce::String& name, const juce::String& text, int clientId)
{
    if (name == "neededCommands")
    {
        if (auto names = readSubscriptionList(name, text, maxNeededCommands))
        {
            // Built before the lock is taken. After the swap it holds the old names, which are
            // freed once the lock is gone.
            std::set<juce::String> needed(names->begin(), names->end());
            const juce::ScopedLock hold(commandsLock);
            std::swap(neededCommands, needed);
        }
    }
    else if (name == "neededDatasources")
    {
        if (auto uris = readSubscriptionList(name, text, maxNeededDatasources))
        {
            {
                const juce::ScopedLock hold(dataSourcesLock);
                neededDatasources = std::move(*uris);
            }
            updateDataSourceSubscriptions();
        }
    }
    else if (name == "fullStatus")
        sendFullStatus(clientId);
    else if (name == "commandStatus")
        refreshAllStates();
    else if (name == "ping")
        sendString("pong", text, clientId);
}

std::optional<juce::StringArray> Server::readSubscriptionList(const juce::String& name, const juce::String& text,
                                                              int maxPieces)
{
    // The size is checked before the split, so an oversized text is not first cut into pieces.
    const auto bytes = serverTextBytes(text);
    if (bytes > maxSubscriptionListBytes)
    {
        refusedListLog.refused("a " + name + " list of " + juce::String(bytes) + " bytes was refused (at most "
                               + juce::String(maxSubscriptionListBytes / 1024) + " KB); the list before stays");
        return std::nullopt;
    }
    auto pieces = splitOutsideQuotes(text, ',');
    if (pieces.size() > maxPieces)
    {
        refusedListLog.refused("a " + name + " list of " + juce::String(pieces.size())
                               + " entries was refused (at most " + juce::String(maxPieces)
                               + "); the list before stays");
        return std::nullopt;
    }
    return pieces;
}

// Sends a record to its client, or to all for -1, unless the client already has the value. With
// 0.5 remembered under a name, another 0.5 is skipped and 0.6 goes out.
void Server::sendToClients(const Outgoing& record)
{
    const juce::ScopedLock hold(clientsLock);
    for (auto& client : clients)
    {
        if (!client->approved || !client->isFullyConnected()
            || (record.clientId != -1 && record.clientId != client->clientId))
            continue;
        // Taken inside clientsLock. Code that needs both must keep this order, or two threads
        // could block each other.
        const juce::ScopedLock holdValues(lastValuesLock);
        auto& memory = lastValues[client->clientId];
        const auto known = memory.find(record.name);
        if (known != memory.end() && known->second == record.value)
            continue;
        // Remembered only after a successful send, so a failed one does not hold back the next
        // attempt.
        if (client->sender->send(record.message))
            memory[record.name] = record.value;
    }
}

// The replacement goes to the end: with /volume 0.1 and /pan 0.3 waiting, /volume 0.2 leaves /pan
// 0.3, /volume 0.2. Values in between are lost on purpose of the queue's size, which is bounded by
// the number of different addresses.
void Server::queueOutgoingMessage(const juce::String& name, const Message& message, const juce::var& value,
                                  int clientId)
{
    {
        const juce::ScopedLock hold(outgoingLock);
        // A newer message to the same address replaces one still waiting.
        outgoing.erase(
            std::remove_if(outgoing.begin(), outgoing.end(),
                           [&](const Outgoing& queued) { return queued.message.address == message.address; }),
            outgoing.end());
        outgoing.push_back({ message, name, value, clientId });
    }
    notify();
}

void Server::stateChanged(const control::ControlCenter*, const control::ControlState& state)
{
    auto* translator = aliasTranslator.load();
    if (translator == nullptr)
        return;
    {
        // No client asked for a state (a performance without one): no look-up of each state's
        // alias in the table.
        const juce::ScopedLock hold(commandsLock);
        if (neededCommands.empty())
            return;
    }
    // Looked up with commandsLock free. The alias is what clients list in neededCommands, so the
    // test for it has to follow.
    const auto alias = translator->aliasOf(state.address);
    if (alias.isEmpty())
        return;
    {
        const juce::ScopedLock hold(commandsLock);
        if (neededCommands.count(alias) == 0)
            return;
    }
    // Filled by messageForState() with the value that sendToClients() compares and remembers.
    juce::var remembered;
    if (auto message = messageForState(alias, state.value, remembered))
        queueOutgoingMessage(alias, *message, remembered, -1);
}

// The address gets a slash and the memory key does not: "pong" is sent to /pong and remembered as
// pong.
void Server::sendString(const juce::String& name, const juce::String& text, int clientId)
{
    queueOutgoingMessage(name, Message("/" + name).add(text), text, clientId);
}

// Stored as well as sent, so that sendFullStatus() can repeat it to a client that connects later.
void Server::publishString(const juce::String& name, const juce::String& text, int clientId)
{
    {
        const juce::ScopedLock hold(publishedLock);
        publishedStrings.set(name, text);
    }
    sendString(name, text, clientId);
}

// Results are kept apart from the published strings, because sendFullStatus() has to wrap them in
// the same loading messages when it repeats them.
void Server::publishAnalysisResult(const juce::String& name, const juce::String& text, int clientId)
{
    {
        const juce::ScopedLock hold(publishedLock);
        analysisResults.set(name, text);
    }
    sendString("loadingAnalysisResult" + name, "true", clientId);
    sendString("AnalysisResult" + name, text, clientId);
    sendString("loadingAnalysisResult" + name, "false", clientId);
}

void Server::refreshAllStates()
{
    {
        const juce::ScopedLock hold(lastValuesLock);
        // Must come before the broadcast, or states equal to the remembered ones would be held
        // back.
        lastValues.clear();
    }
    // Tells handleAsyncUpdate() that a broadcast is wanted, as the same update also serves
    // removals. Requests made before it runs merge into one.
    broadcastPending = true;
    triggerAsyncUpdate();
}

// The texts, sources and results go to the given client, but the states are refreshed for all,
// since refreshAllStates() forgets what every client was sent.
void Server::sendFullStatus(int clientId)
{
    refreshAllStates();
    juce::StringPairArray strings, results;
    {
        const juce::ScopedLock hold(publishedLock);
        // Copied, so that publishedLock is not held while the messages are queued.
        strings = publishedStrings;
        results = analysisResults;
    }
    for (int i = 0; i < strings.size(); ++i)
        sendString(strings.getAllKeys()[i], strings.getAllValues()[i], clientId);
    {
        const juce::ScopedLock hold(dataSourcesLock);
        for (auto& [uri, subscription] : dataSources)
            sendDataSource(subscription->source, clientId);
    }
    for (int i = 0; i < results.size(); ++i)
    {
        const auto& name = results.getAllKeys()[i];
        sendString("loadingAnalysisResult" + name, "true", clientId);
        sendString("AnalysisResult" + name, results.getAllValues()[i], clientId);
        sendString("loadingAnalysisResult" + name, "false", clientId);
    }
}

void Server::sendDataSource(ormolay::DataSourceBase* source, int clientId)
{
    // Only lists are sent; other kinds of source have no text for the app.
    if (auto* list = dynamic_cast<ormolay::DataSource*>(source))
        sendString(list->getUri(), list->createStateXml(false, false), clientId);
}

void Server::updateDataSourceSubscriptions()
{
    const juce::ScopedLock hold(dataSourcesLock);
    // Each listener leaves its source before the subscription is destroyed. A null source has been
    // deleted and has nothing to leave.
    for (auto& [uri, subscription] : dataSources)
        if (subscription->source != nullptr)
            subscription->source->removeListener(subscription.get());
    dataSources.clear();
    if (neededDatasources.isEmpty())
        return;
    auto& registry = ormolay::DataSourceRegistry::getInstance();
    for (const auto& uri : neededDatasources)
    {
        auto* source = registry.getDataSource(uri);
        auto subscription = std::make_unique<Subscription>(*this);
        subscription->source = source;
        // Taken before the move, which leaves subscription empty.
        auto* listener = subscription.get();
        dataSources[source->getUri()] = std::move(subscription);
        source->addListener(listener, true);
    }
}

void Server::dataSourceNotice(ormolay::DataSourceBase* source)
{
    const juce::ScopedLock hold(dataSourcesLock);
    // A notice can still arrive for a source no longer on the list; it is ignored.
    if (source != nullptr && neededDatasources.contains(source->getUri()))
        sendDataSource(source, -1);
}

void Server::handleAsyncUpdate()
{
    std::vector<std::pair<juce::String, int>> removals;
    {
        const juce::ScopedLock hold(approvalLock);
        // The list is taken over in one step, so removeClient() runs without approvalLock.
        std::swap(removals, pendingRemovals);
    }
    for (const auto& [host, port] : removals)
        removeClient(host, port);
    // Read and cleared in one step: a request made during the broadcast sets the flag again and
    // gets its own update. Removals come first, so the states go to the clients that remain.
    if (broadcastPending.exchange(false))
        if (auto* centre = control::ControlCenter::getProgramControlCenter())
            centre->broadcastAllStates();
}
} // namespace osc

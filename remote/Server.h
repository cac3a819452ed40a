#pragma once

#include "control/AliasTranslator.h"
#include "control/ControlCenter.h"
#include "control/DataSource.h"
#include "remote/RefusalLog.h"
#include "remote/Transport.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace osc
{
/** The service types: what the app advertises (browsed) and what the program advertises, by
    transport. The browser reports the client types with a trailing dot. */
constexpr const char* tcpClientService = "_BrennockGantryRemoteClient._tcp";
constexpr const char* tcpServerService = "_BrennockGantryRemoteServer._tcp";
constexpr const char* udpClientService = "_BrennockGantryRemoteClient._udp";
constexpr const char* udpServerService = "_BrennockGantryRemoteServer._udp";
/** The client type of the local channel, both as browser type and as client type; no DNS-SD type. */
constexpr const char* channelMarker = "localChannel";
constexpr int tcpPort = 9004;
constexpr int udpPort = 9002;
constexpr int channelPort = 9006;

class Discovery;

/** The program's end of the remote-control protocol: keeps the remote clients that discovery
    finds, makes one of them active (the local channel first, then UDP, then TCP), performs their
    messages through the control centre as a remote client's commands and pushes the subscribed
    control states and data sources back.

    A client counts only once the user approved its service name (asked once with a prompt that
    does not block; approved names are kept in a setting): until then it is never connected, its
    messages are dropped and nothing is sent to it.

    Threads: every received message is performed, and every message sent, on the server's own
    thread, one received message at a time with what is to be sent going out between them;
    transports and discovery only append to its two queues. The queue of received messages is
    bounded for each client and as a whole: a client that sends faster than its messages are
    performed loses its oldest ones, and a ping among them is answered in its turn.

    Process-wide; the shell creates it, hands it the alias translator and starts it at start-up,
    and deletes it at shut-down before the control centre. */
class Server : public control::StateChangeListener, private juce::Thread, private juce::AsyncUpdater
{
public:
    /** Told of the server's start, stop and client count, on the thread that changed it. */
    class ServerListener
    {
    public:
        virtual ~ServerListener() = default;
        virtual void serverStarted() = 0;
        virtual void serverStopped() = 0;
        virtual void numClientsChanged(int count) = 0;
    };

    /** Shows the question about the client of that name and calls answer(true) once the user
        allows, answer(false) when not; must not block. The default opens an ApprovalWindow on the
        message thread, titled with approvalTitle, which leaves the other windows their keys and
        clicks. */
    using ApprovalPrompt = std::function<void(const juce::String& clientName, const juce::String& question,
                                              std::function<void(bool)> answer)>;

    static constexpr const char* threadName = "OSC::Server";
    /** The longest a browser's thread is given to end. */
    static constexpr int discoveryStopMs = 10000;

    /** What one client may have waiting to be performed. Past either bound its oldest messages are
        dropped, counted and logged; its pings go last (they cost nothing, and tell the app that
        the link lives). A single message (at most maxPacketSize) is always taken. */
    static constexpr size_t maxQueuedMessagesPerClient = 256;
    static constexpr size_t maxQueuedBytesPerClient = 512 * 1024;
    /** All clients together: past either bound the client with the most waiting loses its oldest. */
    static constexpr size_t maxQueuedMessages = 1024;
    static constexpr size_t maxQueuedBytes = 4 * 1024 * 1024;
    /** The longest subscription lists: a longer one is refused whole (and logged), and the list
        before stays. */
    static constexpr size_t maxSubscriptionListBytes = 256 * 1024;
    static constexpr int maxNeededCommands = 4096;
    static constexpr int maxNeededDatasources = 256;
    /** What a client sent is remembered under at most this many names (past them its memory starts
        afresh), and as a text only up to this length. */
    static constexpr size_t maxRememberedNames = 8192;
    static constexpr size_t maxRememberedTextBytes = 256;

    /** Created on first use under a process-wide lock; null while the constructor runs. */
    static Server* getInstance();
    static void deleteInstance();

    ~Server() override;

    /** Not owned. A start asked for before it is set runs now. */
    void setAliasTranslator(control::AliasTranslator* translator);
    /** Starts the thread and the three browsers; false when no alias translator is set yet (the
        start then waits for it) or when it runs already. */
    bool start();
    void stop();
    bool isStarted() const noexcept { return running; }

    void addListener(ServerListener* listener);
    void removeListener(ServerListener* listener);

    /** A client found by discovery; false when one with this host and port is known. Its transports
        listen on this machine's address on the interface discovery found it on (interfaceIndex;
        0: unknown, then the address that faces its host). */
    bool addClient(const juce::String& host, int port, const juce::String& name, const juce::String& type,
                   juce::uint32 interfaceIndex = 0);
    bool removeClient(const juce::String& host, int port);
    bool hasClient(const juce::String& host, int port);
    int getNumClients();
    /** How many clients of this type (as the browser reports it) remain. */
    int getNumClientsOfType(const juce::String& type);
    /** "name (host:port) - type" for each client. */
    juce::StringArray getClientDescriptions();
    /** Whether the client with this host and port is the one messages go to. */
    bool isActiveClient(const juce::String& host, int port);
    /** The id its messages carry; -1 when no client has this host and port. */
    int getClientId(const juce::String& host, int port);
    /** How many received messages of the client (-1: of every client) were dropped because it sent
        faster than they were performed. */
    juce::int64 getNumDroppedMessages(int clientId = -1);

    /** "/" + name with the text, to the client (-1: every active client), and again with every
        later full status. */
    void publishString(const juce::String& name, const juce::String& text, int clientId);
    /** The three messages of an analysis result, now and with every later full status. */
    void publishAnalysisResult(const juce::String& name, const juce::String& text, int clientId);
    /** Forgets what every client was sent and asks for every control state again. */
    void refreshAllStates();

    void setApprovalPrompt(ApprovalPrompt prompt);

    /** Makes the transport of a channel client in place of the one over the process-wide channel
        delegate (an empty factory restores that). */
    using ChannelTransportFactory = std::function<std::unique_ptr<DuplexTransport>(TransportReceiverOwner&)>;
    static void setChannelTransportFactory(ChannelTransportFactory factory);
    /** The browser of this client type, for the channel's layer to report the channel to; null when
        not started. */
    Discovery* getDiscovery(const juce::String& clientType);
    /** "Allow remote control from <name> (<host>)?" */
    static juce::String approvalQuestion(const juce::String& name, const juce::String& host);
    /** "Remote control: <name>", the prompt window's title: prompts told apart in a window list. */
    static juce::String approvalTitle(const juce::String& name);

    /** Appends a received message of the client to the queue the server thread performs. */
    void queueIncomingMessage(const Message& message, int clientId);
    void stateChanged(const control::ControlCenter* subject, const control::ControlState& state) override;

private:
    class RemoteClient;
    class RemoteDiscovery;
    class Subscription;
    friend class RemoteClient;
    friend class Subscription;

    struct Incoming
    {
        Message message;
        int clientId = 0;
        size_t bytes = 0;
    };

    struct QueuedInput
    {
        size_t messages = 0, bytes = 0;
    };

    struct Outgoing
    {
        Message message;
        juce::String name;
        juce::var value;
        int clientId = -1;
    };

    Server();

    void run() override;
    void handleAsyncUpdate() override;

    bool handleMessage(const Message& message, int clientId);
    void handleCommandWord(const juce::String& name, const juce::String& text, int clientId);
    /** The pieces of a subscription list, or nothing (logged) when it is longer than allowed. */
    std::optional<juce::StringArray> readSubscriptionList(const juce::String& name, const juce::String& text,
                                                          int maxPieces);
    /** Drops the oldest waiting message of the client, a ping only when it has nothing else
        waiting (caller holds incomingLock). */
    void dropQueuedInput(int clientId);
    /** Takes a record out of the per-client and total counts (caller holds incomingLock). */
    void uncountQueued(const Incoming& record);
    /** A connection of the client ended: what it was sent is forgotten, for the next one. */
    void forgetSentValues(int clientId);
    void connectClients();
    void disconnectClient(RemoteClient& client);
    void sendToClients(const Outgoing& record);
    void queueOutgoingMessage(const juce::String& name, const Message& message, const juce::var& value, int clientId);
    void sendString(const juce::String& name, const juce::String& text, int clientId);
    void sendDataSource(ormolay::DataSourceBase* source, int clientId);
    void sendFullStatus(int clientId);
    void updateDataSourceSubscriptions();
    void dataSourceNotice(ormolay::DataSourceBase* source);
    void notifyClientCount();
    /** Asks the user about a client's name once, after the questions before it are answered; on
        approval the clients of that name count. */
    void askForApproval(const juce::String& name, const juce::String& host);
    /** The first waiting question to the prompt; none asking when no question waits. */
    void askNextApproval();
    void approvalAnswered(const juce::String& name, bool allowed);
    /** A transport reported its peer gone: the client is removed on the message thread. */
    void removeClientLater(const juce::String& host, int port);

    std::atomic<control::AliasTranslator*> aliasTranslator { nullptr };
    std::atomic<bool> running { false };
    bool startPending = false;

    juce::CriticalSection clientsLock;
    std::vector<std::unique_ptr<RemoteClient>> clients;
    std::vector<std::unique_ptr<RemoteDiscovery>> discoveries;
    std::vector<ServerListener*> listeners;

    // The value memory: by client id, the last value exchanged under each full name.
    juce::CriticalSection lastValuesLock;
    std::map<int, std::map<juce::String, juce::var>> lastValues;

    juce::CriticalSection commandsLock;
    std::set<juce::String> neededCommands;

    juce::CriticalSection dataSourcesLock;
    juce::StringArray neededDatasources;
    std::map<juce::String, std::unique_ptr<Subscription>> dataSources;

    juce::CriticalSection publishedLock;
    juce::StringPairArray publishedStrings { false };
    juce::StringPairArray analysisResults { false };

    juce::CriticalSection incomingLock;
    std::deque<Incoming> incoming;
    std::map<int, QueuedInput> queuedInput;
    size_t queuedBytes = 0;
    std::map<int, juce::int64> droppedInput;
    juce::int64 droppedTotal = 0;
    RefusalLog droppedInputLog { "Remote server" }, refusedListLog { "Remote server" };
    juce::CriticalSection outgoingLock;
    std::deque<Outgoing> outgoing;

    juce::CriticalSection approvalLock;
    ApprovalPrompt approvalPrompt;
    juce::StringArray askedNames;
    std::deque<std::pair<juce::String, juce::String>> waitingApprovals; // name, host
    bool approvalAsking = false;
    std::vector<std::pair<juce::String, int>> pendingRemovals;
    std::atomic<bool> broadcastPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Server)
};
} // namespace osc

// The server over real UDP and TCP with DNS-SD discovery, each test in a private network of its
// own (remote/tests/in-private-network): the app's side is played by avahi-publish, oscsend and
// oscdump, by a python3 TCP client, and by sockets of the test's own where it needs an address of
// its choice or a flood.
#include "control/DataSourceRegistry.h"
#include "remote/Discovery.h"
#include "remote/Transports.h"
#include "remote/tests/RemoteTestSupport.h"
#include "tests/ChannelListener.h"
#include "tests/ScopedFailureLog.h"
#include "tests/ThreadJoiner.h"
#include "tests/XTools.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <thread>

// Present when a sanitizer's runtime is linked in.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

using control::test::pumpUntil;
using osc::test::RemoteServerFixture;

namespace
{
constexpr int appPort = 7777;

/** A process in the background, ended when the object goes. */
class Background
{
public:
    explicit Background(const juce::String& shellCommand)
    {
        EXPECT_TRUE(process.start(juce::StringArray { "sh", "-c", "exec " + shellCommand }, 0));
    }
    ~Background() { process.kill(); }

private:
    juce::ChildProcess process;
};

/** oscdump on a port; the messages it printed, without their time stamps. */
class Dump
{
public:
    explicit Dump(int port, const juce::String& prefix = {})
        : file(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   // The process id repeats in the private networks' own process namespaces.
                   .getChildFile("remote-dump-" + juce::String(getpid()) + "-" + juce::Uuid().toString())),
          process(prefix + "oscdump -L " + juce::String(port) + " > " + file.getFullPathName().quoted())
    {
    }
    ~Dump() { file.deleteFile(); }

    juce::StringArray lines() const
    {
        juce::StringArray result;
        result.addLines(file.loadFileAsString());
        result.removeEmptyStrings();
        for (auto& line : result)
            line = line.fromFirstOccurrenceOf(" ", false, false);
        return result;
    }
    int count(const juce::String& line) const
    {
        const auto all = lines();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
    bool waitFor(const juce::String& line) const
    {
        return pumpUntil([&] { return count(line) > 0; });
    }

private:
    juce::File file;
    Background process;
};

void oscSend(const juce::String& arguments, const juce::String& prefix = {}, const juce::String& host = "127.0.0.1")
{
    const auto command = prefix + "oscsend " + host + " 9002 " + arguments;
    EXPECT_EQ(std::system(command.toRawUTF8()), 0) << command;
}

juce::String publishCommand(const juce::String& name, const juce::String& type, int port)
{
    return "avahi-publish -s " + name + " " + type + " " + juce::String(port) + " >/dev/null 2>&1";
}

/** The resolved lines ("=;...") avahi-browse gives for the type. */
juce::StringArray browse(const juce::String& type, const juce::String& prefix = {})
{
    juce::StringArray lines;
    lines.addLines(osc::test::browseServices(type.toStdString(), prefix.toStdString()));
    juce::StringArray resolved;
    for (const auto& line : lines)
        if (line.startsWith("=;"))
            resolved.add(line);
    return resolved;
}

/** One datagram to the server's UDP port at the address to, sent from the address from (any port). */
void sendDatagram(const osc::Message& message, const char* to, const char* from)
{
    juce::DatagramSocket socket(false);
    ASSERT_TRUE(socket.bindToPort(0, from));
    const auto packet = osc::encodeMessage(message);
    EXPECT_EQ(socket.write(to, osc::udpPort, packet.getData(), static_cast<int>(packet.getSize())),
              static_cast<int>(packet.getSize()));
}

/** A message as "<address> <arguments>", strings bare. */
juce::String describe(const osc::Message& message)
{
    juce::String text = message.address;
    for (const auto& argument : message.arguments)
        text << " "
             << (argument.isString()  ? argument.getString()
                 : argument.isInt32() ? juce::String(argument.getInt32())
                                      : juce::String(argument.getFloat32()));
    return text;
}

/** The app's end of a TCP connection to the server's port at the address to, made from the address
    from (any when null): sends framed messages and collects the ones that arrive. */
class TcpPeer
{
public:
    explicit TcpPeer(const char* to = "127.0.0.1", const char* from = nullptr)
        : handle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local {}, server {};
        local.sin_family = server.sin_family = AF_INET;
        server.sin_port = htons(osc::tcpPort);
        inet_pton(AF_INET, to, &server.sin_addr);
        if (from != nullptr)
        {
            inet_pton(AF_INET, from, &local.sin_addr);
            EXPECT_EQ(::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        }
        open = ::connect(handle, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
    }
    ~TcpPeer() { ::close(handle); }
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    bool isOpen() const { return open; }
    /** Ends the connection for a thread blocked sending on it. */
    void shutDown() { ::shutdown(handle, SHUT_RDWR); }
    bool send(const osc::Message& message)
    {
        const auto frame = osc::framePacket(osc::encodeMessage(message));
        return osc::writeToSocket(handle, frame.getData(), frame.getSize());
    }
    /** Reads what has arrived, without waiting; false once the server has closed the connection. */
    bool read()
    {
        uint8_t chunk[4096];
        while (open)
        {
            const auto size = ::recv(handle, chunk, sizeof chunk, MSG_DONTWAIT);
            if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (size <= 0)
                open = false;
            else
                framer.append(chunk, static_cast<size_t>(size), [this](const void* packet, size_t length) {
                    if (auto message = osc::decodeMessage(packet, length))
                        received.add(describe(*message));
                });
        }
        return open;
    }
    bool hasReceived(const juce::String& line)
    {
        read();
        return received.contains(line);
    }

private:
    int handle;
    bool open = false;
    osc::StreamFramer framer;
    juce::StringArray received;
};

/** The pongs (and whatever else) the server sends to the app's UDP port. */
class UdpApp
{
public:
    UdpApp() { EXPECT_TRUE(socket.bindToPort(appPort, "127.0.0.1")); }

    /** How often the line arrived so far (read without waiting). */
    int count(const juce::String& line)
    {
        uint8_t packet[65536];
        while (socket.waitUntilReady(true, 0) == 1)
        {
            const auto size = socket.read(packet, sizeof packet, false);
            if (size <= 0)
                break;
            if (auto message = osc::decodeMessage(packet, static_cast<size_t>(size)))
                received.add(describe(*message));
        }
        return static_cast<int>(std::count(received.begin(), received.end(), line));
    }
    bool hasReceived(const juce::String& line) { return count(line) > 0; }
    bool waitFor(const juce::String& line)
    {
        return pumpUntil([&] { return hasReceived(line); });
    }
    juce::String lines() const { return received.joinIntoString("\n"); }

private:
    juce::DatagramSocket socket { false };
    juce::StringArray received;
};

/** The bytes this process holds allocated: the sanitizer's count where one runs (the blocks it keeps
    back after their release would count in the process's size), else the C library's. */
size_t heapInUse()
{
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return __sanitizer_get_current_allocated_bytes();
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/** A neededCommands list of about the given length in bytes, of names of 30 characters. */
juce::String commandList(int bytes)
{
    juce::StringArray names;
    for (int i = 0; i < bytes / 31; ++i)
        names.add("fam(PadColumn" + juce::String(i).paddedLeft('0', 6) + ")[0x1].Stat");
    return names.joinIntoString(",");
}

/** For three seconds or more (until more than ten floods went in, within a minute) flood() runs
    on a thread of its own, as fast as it can, while this thread pings the server (ping sends,
    answered tells whether the pong came): each ping must be answered within 1 s, and the heap must
    stay within 64 MB of where it began. A datagram may be lost in the flood (the socket's buffer
    full, or dropped as the oldest), as a phone's is, so an unanswered ping is sent again every
    200 ms within its second. */
void floodWhilePinging(const std::function<bool()>& flood, const std::function<void()>& stopFlood,
                       const std::function<void(const juce::String&)>& ping,
                       const std::function<bool(const juce::String&)>& answered)
{
    constexpr size_t allowedGrowth = 64u << 20;
    std::atomic<bool> stop { false };
    std::atomic<int> sent { 0 };
    const auto start = heapInUse();
    size_t peak = start;
    std::thread flooder([&] {
        while (!stop && flood())
            ++sent;
    });
    tarvelion::test::ThreadJoiner joiner(flooder, [&] {
        stop = true;
        stopFlood();
    });
    // Three seconds of pings, and on past them until the flood is one (more than ten messages in):
    // a slow build's server takes a while over each long list.
    const auto now = juce::Time::getMillisecondCounter();
    const auto end = now + 3000, last = now + 60000;
    int pings = 0;
    juce::uint32 slowest = 0;
    while (juce::Time::getMillisecondCounter() < end
           || (sent.load() <= 10 && juce::Time::getMillisecondCounter() < last))
    {
        const auto text = "flood" + juce::String(++pings);
        const auto pinged = juce::Time::getMillisecondCounter();
        ping(text);
        auto sentAgain = pinged;
        const auto pong = pumpUntil(
            [&] {
                peak = std::max(peak, heapInUse());
                if (answered(text) || peak - start > allowedGrowth)
                    return true;
                if (juce::Time::getMillisecondCounter() - sentAgain >= 200)
                {
                    sentAgain = juce::Time::getMillisecondCounter();
                    ping(text);
                }
                return false;
            },
            1000);
        ASSERT_LE(peak - start, allowedGrowth) << "the heap grew from " << start << " to " << peak << " bytes";
        ASSERT_TRUE(pong) << "ping " << pings << " was not answered within 1 s, " << sent << " floods in";
        slowest = std::max(slowest, juce::Time::getMillisecondCounter() - pinged);
    }
    joiner.joinAll();
    EXPECT_GT(sent.load(), 10);
    std::cout << "flood: " << sent << " messages, " << pings << " pings answered, the slowest in " << slowest
              << " ms; the heap grew by " << (peak - start) / 1024 << " KB at most" << std::endl;
}

class RemoteServerNetworkTest : public RemoteServerFixture
{
protected:
    /** Every message sent before has been performed once the server answers this ping. */
    void barrier(Dump& dump, const juce::String& prefix = {}, const juce::String& host = "127.0.0.1")
    {
        const auto text = "sync" + juce::String(++barriers);
        oscSend("/ping s " + text, prefix, host);
        ASSERT_TRUE(dump.waitFor("/pong s \"" + text + "\"")) << dump.lines().joinIntoString("\n");
    }

    /** The same for what was queued for the client: the ping goes behind it. */
    void barrier(UdpApp& app, int clientId)
    {
        const auto text = "sync" + juce::String(++barriers);
        server->queueIncomingMessage(osc::Message("/ping").add(text), clientId);
        ASSERT_TRUE(app.waitFor("/pong " + text)) << app.lines();
    }

    /** Starts the server and waits until the client at host and the app's port is the active one. */
    void startServing(const juce::String& host)
    {
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(pumpUntil([&] { return server->isActiveClient(host, appPort); }))
            << server->getClientDescriptions().joinIntoString("\n");
    }

    int barriers = 0;
};
} // namespace

TEST_F(RemoteServerNetworkTest, FoundUdpClientIsAnsweredOnceAndTheServerAdvertisesItsRecord)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    Dump dump(appPort);
    Background client(publishCommand("app", osc::udpClientService, appPort));
    ASSERT_NO_FATAL_FAILURE(startServing("127.0.0.1"));
    EXPECT_EQ(server->getClientDescriptions(),
              juce::StringArray("app (127.0.0.1:7777) - _BrennockGantryRemoteClient._udp."));

    juce::StringArray advertised;
    ASSERT_TRUE(pumpUntil([&] { return (advertised = browse(osc::udpServerService)).size() == 1; }));
    const auto fields = juce::StringArray::fromTokens(advertised[0], ";", "");
    EXPECT_EQ(fields[3], "tarvelionhost");
    EXPECT_EQ(fields[8], "9002");
    utsname system {};
    uname(&system);
    for (const auto& entry :
         { juce::String("name=Tarvelion"), juce::String("version=1.0.0 (64bits)"),
           juce::String("fullVersion=1.0.0 (64bits)"), juce::String("computerName=tarvelionhost"),
           juce::String("fullUserName=Stage Left"), "operatingSystemName=Linux " + juce::String(system.release) })
        EXPECT_TRUE(fields[9].contains(entry.quoted())) << fields[9] << " lacks " << entry;

    // One at a time: two answers waiting to be sent together would be one (the later replaces the earlier).
    oscSend("/ping s abc");
    ASSERT_TRUE(dump.waitFor("/pong s \"abc\""));
    oscSend("/ping s abc");
    oscSend("/ping s def");
    ASSERT_TRUE(dump.waitFor("/pong s \"def\""));
    EXPECT_EQ(dump.count("/pong s \"abc\""), 1) << dump.lines().joinIntoString("\n");
}

TEST_F(RemoteServerNetworkTest, SubscribedControlsAreSentInTheirEncodingAndCommandsActByType)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    Dump dump(appPort);
    Background client(publishCommand("app", osc::udpClientService, appPort));
    ASSERT_NO_FATAL_FAILURE(startServing("127.0.0.1"));

    oscSend("/neededCommands s deck.Volume,deck.Mute,deck.Step");
    barrier(dump);
    deck->setVolume(0.25);
    deck->setMute(true);
    deck->setStep(4);
    deck->setVolume(0.25); // unchanged: not sent again
    ASSERT_TRUE(dump.waitFor("/deck.Step i 4")) << dump.lines().joinIntoString("\n");
    barrier(dump);
    EXPECT_EQ(dump.count("/deck.Volume f 0.250000"), 1);
    EXPECT_EQ(dump.count("/deck.Mute i 1"), 1);

    oscSend("/deck.Volume f 1.7");
    barrier(dump);
    EXPECT_EQ(deck->getVolume(), 1.0);

    struct Case
    {
        const char* arguments;
        const char* alias;
        int step;
        bool muted;
    };
    const Case cases[] = {
        { "i 10", "deck.Step", 10, true },
        { "is 5 delta=2", "deck.Step", 12, true },
        { "is 5 x=1,delta=-1", "deck.Step", 11, true },
        { "is 5 'delta=\"2\"'", "deck.Step", 11, true },
        { "is 5 delta", "deck.Step", 5, true },
        { "i 5", "deck.Step", 5, true },
        { "i 0", "deck.Mute", 5, false },
        { "i 1", "deck.Mute", 5, true },
        { "i -3", "deck.Mute", 5, false },
        { "", "deck.Step", 5, false }, // no argument: nothing
    };
    for (const auto& c : cases)
    {
        oscSend(juce::String("/") + c.alias + " " + c.arguments);
        barrier(dump);
        EXPECT_EQ(deck->getStep(), c.step) << c.alias << " " << c.arguments;
        EXPECT_EQ(deck->isMuted(), c.muted) << c.alias << " " << c.arguments;
    }

    // Two names whose 32-bit string hashes are equal: each keeps its own value memory.
    aliases.addAlias("Aa", deck->step);
    aliases.addAlias("BB", deck->mute);
    oscSend("/neededCommands s Aa,BB");
    barrier(dump);
    deck->setStep(1);
    deck->setMute(true);
    EXPECT_TRUE(dump.waitFor("/Aa i 1"));
    EXPECT_TRUE(dump.waitFor("/BB i 1")) << dump.lines().joinIntoString("\n");
    EXPECT_EQ(dump.count("/deck.Step i 1"), 0); // no longer subscribed
}

TEST_F(RemoteServerNetworkTest, UnapprovedClientChangesNothingAndReceivesNothingUntilAllowed)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    Dump dump(appPort);
    Background client(publishCommand("stranger", osc::udpClientService, appPort));
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(pumpUntil([&] { return getQuestions().size() == 1; }));
    EXPECT_EQ(getQuestions()[0], "Allow remote control from stranger (127.0.0.1)?");
    EXPECT_FALSE(server->isActiveClient("127.0.0.1", appPort));

    oscSend("/deck.Volume f 0.5");
    oscSend("/ping s before");
    answers[0](true);
    EXPECT_TRUE(osc::getApprovedClientNames().contains("stranger"));
    ASSERT_TRUE(pumpUntil([&] { return server->isActiveClient("127.0.0.1", appPort); }))
        << server->getClientDescriptions().joinIntoString("\n");
    barrier(dump);
    EXPECT_EQ(dump.count("/pong s \"before\""), 0);
    EXPECT_EQ(deck->getVolume(), 0.0);
    EXPECT_EQ(getQuestions().size(), 1); // asked once
}

TEST_F(RemoteServerNetworkTest, ClientsFoundTogetherAreAskedAboutOneAfterAnotherAndEachNameOnce)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    const juce::String udp = juce::String(osc::udpClientService) + ".";
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(server->addClient("127.0.0.1", 50100 + i, "phone " + juce::String(i + 1), udp));
    // Announced again (on another port) while its question waits: no second question.
    ASSERT_TRUE(server->addClient("127.0.0.1", 50200, "phone 2", udp));
    for (int i = 0; i < 4; ++i)
    {
        // The next only once the one before is answered, each naming its client.
        ASSERT_EQ(getQuestions().size(), i + 1);
        EXPECT_EQ(getQuestions()[i], "Allow remote control from phone " + juce::String(i + 1) + " (127.0.0.1)?");
        answers[static_cast<size_t>(i)](i % 2 == 0);
    }
    EXPECT_EQ(getQuestions().size(), 4);
    EXPECT_TRUE(osc::getApprovedClientNames().contains("phone 3"));
    EXPECT_FALSE(osc::getApprovedClientNames().contains("phone 2"));
    // A client found later is asked about at once.
    ASSERT_TRUE(server->addClient("127.0.0.1", 50300, "tablet", udp));
    EXPECT_EQ(getQuestions().size(), 5);
}

TEST_F(RemoteServerNetworkTest, ClientOnAnotherHostIsServedAndOthersAreIgnored)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork(true)))
        return;
    const juce::String peer = "nsenter -t " + juce::String(std::getenv("PEER_PID")) + " -n -m -u ";
    const juce::String peerHost = std::getenv("PEER_ADDRESS"), localHost = std::getenv("LOCAL_ADDRESS");
    store.setValue(osc::remoteSettingIds::approvedClients, settings::PropertyValue(juce::String("app\napp-two")));
    Dump dump(appPort, peer);
    auto first = std::make_unique<Background>(peer + publishCommand("app", osc::udpClientService, appPort));
    ASSERT_NO_FATAL_FAILURE(startServing(peerHost));

    barrier(dump, peer, localHost);
    oscSend("/deck.Volume f 0.5");
    oscSend("/ping s local");
    barrier(dump, peer, localHost);
    EXPECT_EQ(deck->getVolume(), 0.0);

    // The server listens on the veth pair's address, where it found the client. Where each kind of
    // interface index faces:
    const auto veth = if_nametoindex("veth0"), loopback = if_nametoindex("lo");
    EXPECT_EQ(osc::localAddressFacing(peerHost, veth), localHost);
    EXPECT_EQ(osc::localAddressFacing(peerHost, 0), localHost); // none: the route's source
    EXPECT_EQ(osc::localAddressFacing(peerHost, 0xffffffffu), localHost);
    EXPECT_EQ(osc::localAddressFacing(peerHost, loopback), "127.0.0.1"); // no subnet of it holds the peer: its first
    EXPECT_EQ(osc::localAddressFacing("127.0.0.9", loopback), "127.0.0.1");
    EXPECT_EQ(osc::localAddressFacing("peerhost", veth), "");

    Background second(peer + publishCommand("app-two", osc::udpClientService, appPort + 1));
    ASSERT_TRUE(pumpUntil([&] { return server->getNumClients() == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return !browse(osc::udpServerService, peer).isEmpty(); }));
    first.reset();
    ASSERT_TRUE(pumpUntil([&] { return server->getNumClients() == 1; }));
    EXPECT_TRUE(server->hasClient(peerHost, appPort + 1));
    EXPECT_FALSE(browse(osc::udpServerService, peer).isEmpty()); // the advertisement stays for the other client
}

TEST_F(RemoteServerNetworkTest, TcpClientFramesBundlesAndTwoConnections)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(server->addClient("127.0.0.1", 50000, "app", juce::String(osc::tcpClientService) + "."));
    const auto output = tarvelion::test::runAndRead("python3 " + std::string(TARVELION_SOURCE_DIR)
                                                    + "/remote/tests/tcp-client.py 2>&1; echo status=$?");
    EXPECT_TRUE(juce::String(output).contains("status=0")) << output;
    EXPECT_FALSE(juce::String(output).contains("lost")) << output; // the bundle was dropped
    EXPECT_EQ(deck->getStep(), 2);
}

TEST_F(RemoteServerNetworkTest, ChannelClientTakesOverFromUdpAndHandsBack)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    store.setValue(osc::remoteSettingIds::approvedClients,
                   settings::PropertyValue(juce::String("app\n") + osc::channelMarker));
    Dump dump(appPort);
    Background client(publishCommand("app", osc::udpClientService, appPort));
    // The app on this machine: a listener on the channel's port, which the channel delegate finds.
    tarvelion::test::ChannelListener app(osc::channelPort);
    ASSERT_EQ(app.port(), osc::channelPort);
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(pumpUntil([&] { return server->isActiveClient("127.0.0.1", -1); }))
        << server->getClientDescriptions().joinIntoString("\n");
    ASSERT_TRUE(pumpUntil([&] { return server->getNumClients() == 2; }));
    EXPECT_FALSE(server->isActiveClient("127.0.0.1", appPort));

    const auto packet = [](const char* address, const char* text) {
        return osc::framePacket(osc::encodeMessage(osc::Message(address).add(juce::String(text))));
    };
    const auto hex = [](const juce::MemoryBlock& bytes, size_t from, size_t to) {
        return juce::String::toHexString(static_cast<const char*>(bytes.getData()) + from, int(to - from), 0);
    };
    // Two packets in one frame, then one packet over two frames. (Two pongs queued together would
    // be one: the later replaces the earlier.)
    auto two = osc::framePacket(osc::encodeMessage(osc::Message("/deck.Volume").add(0.5f)));
    two.append(packet("/ping", "two").getData(), packet("/ping", "two").getSize());
    const auto split = packet("/ping", "three");
    const auto answered = [&](const char* text) {
        const auto pong = packet("/pong", text);
        return app.waitFor("frame 1 104 0 " + hex(pong, 0, pong.getSize()), 1, control::test::patience);
    };
    app.command(("send 104 0 " + hex(two, 0, two.getSize())).toStdString());
    EXPECT_TRUE(answered("two"));
    app.command(("send 104 0 " + hex(split, 0, 12)).toStdString());
    app.command(("send 104 0 " + hex(split, 12, split.getSize())).toStdString());
    EXPECT_TRUE(answered("three"));
    EXPECT_EQ(deck->getVolume(), 0.5);

    // A frame of an unknown type ends the channel: the UDP client is served again. The app stops
    // listening first, or the delegate's next attempt would connect to it again at once.
    app.command("unlisten");
    ASSERT_TRUE(app.waitFor("unlistened"));
    app.command("send 105 0 00");
    ASSERT_TRUE(pumpUntil([&] { return server->getNumClients() == 1; }));
    EXPECT_TRUE(pumpUntil([&] { return server->isActiveClient("127.0.0.1", appPort); }));
    barrier(dump);
}

TEST_F(RemoteServerNetworkTest, FloodOfLongListsOverTcpStaysBoundedAndPingsAreAnswered)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    ASSERT_TRUE(server->addClient("127.0.0.1", 50000, "app", juce::String(osc::tcpClientService) + "."));
    ASSERT_TRUE(server->start());
    std::unique_ptr<TcpPeer> pinger;
    ASSERT_TRUE(pumpUntil([&] { return (pinger = std::make_unique<TcpPeer>())->isOpen(); }));
    TcpPeer flooder;
    ASSERT_TRUE(flooder.isOpen());
    const auto list = osc::Message("/neededCommands").add(commandList(1000000));
    floodWhilePinging([&] { return flooder.send(list); }, [&] { flooder.shutDown(); },
                      [&](const juce::String& text) { pinger->send(osc::Message("/ping").add(text)); },
                      [&](const juce::String& text) { return pinger->hasReceived("/pong " + text); });
}

TEST_F(RemoteServerNetworkTest, FloodOfListsOverUdpStaysBoundedDropsTheOldestAndPingsAreAnswered)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    UdpApp app;
    ASSERT_TRUE(server->addClient("127.0.0.1", appPort, "app", juce::String(osc::udpClientService) + "."));
    ASSERT_NO_FATAL_FAILURE(startServing("127.0.0.1"));
    juce::DatagramSocket flooder(false), pinger(false);
    ASSERT_TRUE(flooder.bindToPort(0, "127.0.0.1"));
    ASSERT_TRUE(pinger.bindToPort(0, "127.0.0.1"));
    const auto list = osc::encodeMessage(osc::Message("/neededCommands").add(commandList(60000)));
    const auto sendTo = [](juce::DatagramSocket& socket, const juce::MemoryBlock& packet) {
        return socket.write("127.0.0.1", osc::udpPort, packet.getData(), static_cast<int>(packet.getSize())) > 0;
    };
    floodWhilePinging(
        [&] { return sendTo(flooder, list); }, [] {},
        [&](const juce::String& text) { sendTo(pinger, osc::encodeMessage(osc::Message("/ping").add(text))); },
        [&](const juce::String& text) { return app.hasReceived("/pong " + text); });
    EXPECT_GT(server->getNumDroppedMessages(server->getClientId("127.0.0.1", appPort)), 0);
}

TEST_F(RemoteServerNetworkTest, AClientThatSendsTooFastLosesItsOldestInputButNotItsPings)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    tarvelion::test::ScopedFailureLog log;
    UdpApp udpApp;
    ASSERT_TRUE(server->addClient("127.0.0.1", appPort, "app", juce::String(osc::udpClientService) + "."));
    ASSERT_NO_FATAL_FAILURE(startServing("127.0.0.1"));
    const int app = server->getClientId("127.0.0.1", appPort), other = app + 100, lister = app + 101;
    const auto step = osc::Message("/deck.Step").add(5).add(juce::String("delta=1"));

    // Without an alias translator the server performs nothing: what arrives waits.
    server->setAliasTranslator(nullptr);
    server->queueIncomingMessage(osc::Message("/ping").add(juce::String("kept")), app);
    for (int i = 0; i < 300; ++i)
        server->queueIncomingMessage(step, app);
    for (int i = 0; i < 10; ++i)
        server->queueIncomingMessage(step, other);
    // Four lists of 200 KB: past the half megabyte a client may have waiting, its two oldest go.
    const auto list = "deck.Volume," + juce::String::repeatedString("x", 200 * 1024);
    for (int i = 0; i < 4; ++i)
        server->queueIncomingMessage(osc::Message("/neededCommands").add(list), lister);
    EXPECT_EQ(server->getNumDroppedMessages(app), 301 - int(osc::Server::maxQueuedMessagesPerClient));
    EXPECT_EQ(server->getNumDroppedMessages(other), 0);
    EXPECT_EQ(server->getNumDroppedMessages(lister), 2);
    server->setAliasTranslator(&aliases);
    ASSERT_TRUE(udpApp.waitFor("/pong kept")) << udpApp.lines();
    barrier(udpApp, app);
    EXPECT_EQ(deck->getStep(), 255 + 10);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1) << lines.joinIntoString("\n"); // once a minute
    EXPECT_TRUE(lines[0].contains("client " + juce::String(app) + " sent faster than its messages are performed"))
        << lines[0];

    // All clients together: past the whole queue's bound the oldest input of the fullest go.
    const auto droppedBefore = server->getNumDroppedMessages();
    server->setAliasTranslator(nullptr);
    for (int i = 0; i < int(osc::Server::maxQueuedMessagesPerClient); ++i)
        for (int client = 0; client < 5; ++client)
            server->queueIncomingMessage(step, app + 200 + client);
    EXPECT_EQ(server->getNumDroppedMessages() - droppedBefore,
              5 * int(osc::Server::maxQueuedMessagesPerClient) - int(osc::Server::maxQueuedMessages));
    server->setAliasTranslator(&aliases);
    barrier(udpApp, app);
    // Every message was performed or counted as dropped (the barrier's ping may find the queue
    // still full and take the place of one more).
    EXPECT_EQ(deck->getStep() - (255 + 10),
              5 * int(osc::Server::maxQueuedMessagesPerClient) - (server->getNumDroppedMessages() - droppedBefore));
    EXPECT_GE(deck->getStep() - (255 + 10), int(osc::Server::maxQueuedMessages) - 1);
}

TEST_F(RemoteServerNetworkTest, WhatAClientSendsIsRememberedWithinBounds)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    UdpApp udpApp;
    ASSERT_TRUE(server->addClient("127.0.0.1", appPort, "app", juce::String(osc::udpClientService) + "."));
    ASSERT_NO_FATAL_FAILURE(startServing("127.0.0.1"));
    const int app = server->getClientId("127.0.0.1", appPort);
    // 20,000 names, each with a text of its own of 4 KB: 80 MB if all were kept.
    const auto text = juce::String::repeatedString("t", 4096);
    const auto start = heapInUse();
    // In batches that the queue holds whole (what one client may have waiting).
    for (int batch = 0; batch < 200; ++batch)
    {
        for (int i = 0; i < 100; ++i)
            server->queueIncomingMessage(
                osc::Message("/name" + juce::String(batch * 100 + i)).add(text + juce::String(i)), app);
        const auto ping = "batch" + juce::String(batch);
        server->queueIncomingMessage(osc::Message("/ping").add(ping), app);
        ASSERT_TRUE(pumpUntil([&] { return udpApp.hasReceived("/pong " + ping); })) << ping;
    }
    EXPECT_EQ(server->getNumDroppedMessages(app), 0);
    const auto now = heapInUse();
    EXPECT_LT(now > start ? now - start : 0, size_t(16) << 20) << "from " << start << " to " << now << " bytes";
}

TEST_F(RemoteServerNetworkTest, SubscriptionListsPastTheirBoundsAreRefusedAndTheListBeforeStays)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    tarvelion::test::ScopedFailureLog log;
    UdpApp udpApp;
    ASSERT_TRUE(server->addClient("127.0.0.1", appPort, "app", juce::String(osc::udpClientService) + "."));
    ASSERT_NO_FATAL_FAILURE(startServing("127.0.0.1"));
    const int app = server->getClientId("127.0.0.1", appPort);
    server->queueIncomingMessage(osc::Message("/neededCommands").add(juce::String("deck.Step")), app);
    barrier(udpApp, app);
    const auto sources = ormolay::DataSourceRegistry::getInstance().getNumDataSources();

    const juce::String justTooLong = juce::String::repeatedString("x", int(osc::Server::maxSubscriptionListBytes) - 9);
    const struct
    {
        const char* command;
        juce::String list;
    } refused[] = {
        { "neededCommands", "deck.Mute" + juce::String::repeatedString(",n", osc::Server::maxNeededCommands) },
        { "neededCommands", "deck.Mute," + justTooLong },
        { "neededDatasources",
          "data://a" + juce::String::repeatedString(",data://b", osc::Server::maxNeededDatasources) },
    };
    for (const auto& list : refused)
        server->queueIncomingMessage(osc::Message(juce::String("/") + list.command).add(list.list), app);
    barrier(udpApp, app);
    deck->setMute(true);
    deck->setStep(3);
    ASSERT_TRUE(udpApp.waitFor("/deck.Step 3")) << udpApp.lines();
    EXPECT_EQ(udpApp.count("/deck.Mute 1"), 0);
    EXPECT_EQ(ormolay::DataSourceRegistry::getInstance().getNumDataSources(), sources);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1) << lines.joinIntoString("\n"); // once a minute
    EXPECT_TRUE(lines[0].endsWith("Remote server - a neededCommands list of 4097 entries was refused (at most 4096); "
                                  "the list before stays"))
        << lines[0];

    // At the bounds a list is taken.
    server->queueIncomingMessage(
        osc::Message("/neededCommands")
            .add("deck.Mute" + juce::String::repeatedString(",n", osc::Server::maxNeededCommands - 1)),
        app);
    barrier(udpApp, app);
    deck->setMute(false);
    deck->setStep(4);
    EXPECT_TRUE(udpApp.waitFor("/deck.Mute 0")) << udpApp.lines();
    barrier(udpApp, app);
    EXPECT_EQ(udpApp.count("/deck.Step 4"), 0);
}

TEST_F(RemoteServerNetworkTest, UdpListensOnlyWhereTheClientWasFoundAndTakesOnlyItsAddress)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    tarvelion::test::ScopedFailureLog log;
    UdpApp udpApp;
    Background client(publishCommand("app", osc::udpClientService, appPort));
    ASSERT_NO_FATAL_FAILURE(startServing("127.0.0.1"));
    // From the client's address, but to another address of this machine: nobody listens there.
    sendDatagram(osc::Message("/deck.Volume").add(0.5f), "127.0.0.2", "127.0.0.1");
    // To where the server listens, from another address: dropped, and logged once for both.
    sendDatagram(osc::Message("/deck.Step").add(7), "127.0.0.1", "127.0.0.2");
    sendDatagram(osc::Message("/deck.Step").add(8), "127.0.0.1", "127.0.0.2");
    // From the client, behind them all: answered once the ones before have been read.
    sendDatagram(osc::Message("/ping").add(juce::String("after")), "127.0.0.1", "127.0.0.1");
    ASSERT_TRUE(udpApp.waitFor("/pong after")) << udpApp.lines();
    EXPECT_EQ(deck->getVolume(), 0.0);
    EXPECT_EQ(deck->getStep(), 0);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1) << lines.joinIntoString("\n");
    EXPECT_TRUE(lines[0].contains("Remote UDP receiver - a datagram from 127.0.0.2:")) << lines[0];
    EXPECT_TRUE(lines[0].endsWith("was dropped: the client is at 127.0.0.1")) << lines[0];
}

TEST_F(RemoteServerNetworkTest, TcpListenerStaysForTheClientsNextConnectionsAndTakesOnlyItsAddress)
{
    if (tarvelion::test::rerunIsolated(osc::test::privateNetwork()))
        return;
    tarvelion::test::ScopedFailureLog log;
    ASSERT_TRUE(server->addClient("127.0.0.1", 50000, "app", juce::String(osc::tcpClientService) + "."));
    ASSERT_TRUE(server->start());
    {
        std::unique_ptr<TcpPeer> first;
        ASSERT_TRUE(pumpUntil([&] { return (first = std::make_unique<TcpPeer>())->isOpen(); }));
        first->send(osc::Message("/ping").add(juce::String("same")));
        ASSERT_TRUE(pumpUntil([&] { return first->hasReceived("/pong same"); }));
    }
    ASSERT_TRUE(pumpUntil([&] { return !server->isActiveClient("127.0.0.1", 50000); }));

    // Another address of this machine: nobody listens there.
    EXPECT_FALSE(TcpPeer("127.0.0.2").isOpen());
    // From another address: closed at once, and nothing it sent is performed.
    TcpPeer stranger("127.0.0.1", "127.0.0.2");
    stranger.send(osc::Message("/deck.Step").add(7));
    EXPECT_TRUE(pumpUntil([&] { return !stranger.read(); }));

    // The app comes back: served, from a fresh memory of what it was sent (the same ping is
    // answered again), on up to four connections at once (each answered once it is taken).
    std::vector<std::unique_ptr<TcpPeer>> again;
    for (int i = 0; i < osc::TransportTcp::maxConnections; ++i)
    {
        again.push_back(std::make_unique<TcpPeer>());
        const auto text = i == 0 ? juce::String("same") : "again" + juce::String(i);
        again.back()->send(osc::Message("/ping").add(text));
        EXPECT_TRUE(pumpUntil([&] { return again.back()->hasReceived("/pong " + text); })) << text;
    }
    TcpPeer fifth;
    EXPECT_TRUE(pumpUntil([&] { return !fifth.read(); }));
    EXPECT_EQ(deck->getStep(), 0);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1) << lines.joinIntoString("\n"); // once a minute
    EXPECT_TRUE(lines[0].endsWith("Remote TCP listener - a connection from 127.0.0.2 was closed: the client is at "
                                  "127.0.0.1"))
        << lines[0];
}

// The server over real UDP and TCP with DNS-SD discovery, each test in a private network of its
// own (remote/tests/in-private-network): the app's side is played by avahi-publish, oscsend and
// oscdump, and by a python3 TCP client.
#include "remote/Discovery.h"
#include "remote/Transports.h"
#include "remote/tests/RemoteTestSupport.h"
#include "tests/ChannelListener.h"
#include "tests/XTools.h"

#include <sys/utsname.h>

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
    lines.addLines(tarvelion::test::runAndRead((prefix + "avahi-browse -rpt " + type + " 2>/dev/null").toStdString()));
    juce::StringArray resolved;
    for (const auto& line : lines)
        if (line.startsWith("=;"))
            resolved.add(line);
    return resolved;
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
    REMOTE_IN_PRIVATE_NETWORK(false)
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
    REMOTE_IN_PRIVATE_NETWORK(false)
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
    REMOTE_IN_PRIVATE_NETWORK(false)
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

TEST_F(RemoteServerNetworkTest, ClientOnAnotherHostIsServedAndOthersAreIgnored)
{
    REMOTE_IN_PRIVATE_NETWORK(true)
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
    REMOTE_IN_PRIVATE_NETWORK(false)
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
    REMOTE_IN_PRIVATE_NETWORK(false)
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

// libFuzzer target of the running remote server (osc-server): one input is one or more OSC packets
// (messages and bundles, bundles nested), each sent as a datagram to the server's UDP port from
// the address of an approved client, as the phone app sends them. The server's receiver queues
// them, its thread performs them on a control centre with a deck of every control kind and a few
// data sources, the message thread runs what they post, and the answers (pongs, control states,
// lists, published texts) come back to the client's port, where each must read as a message.
// Any input must be performed or refused without a crash, a sanitizer report, a leak or a stall.
//
// The process, once: a network namespace of its own with only the loopback interface (when it may
// make one), so that the server's fixed ports are its alone and nothing leaves the machine; no
// system bus, so service discovery finds and advertises nothing; this thread the message thread.
//
// An input is cut into packets by the OSC stream framing: a 32-bit big-endian length, then that
// many bytes; a length past the input's end takes the rest, as do the last bytes short of a length.

#include "remote/fuzz/OscServerFuzzer.h"

#include "control/AliasTable.h"
#include "control/ControlCenter.h"
#include "control/Controlled.h"
#include "control/DataSourceRegistry.h"
#include "remote/RemoteSettings.h"
#include "remote/Server.h"
#include "remote/usb/PeerTalkDelegate.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsFile.h"
#include "tests/IsolatedRun.h"

#include <juce_events/juce_events.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
using core::fuzzing::Target;

constexpr const char* clientName = "fuzz";
/** Longer than any input may take (libFuzzer's time-out comes first): past it the server stalled. */
constexpr juce::uint32 stallMs = 30000;

/** Family 7, device 1: a control of each kind the server acts on by type, each posting its state. */
class FuzzDeck : public control::Controlled
{
public:
    explicit FuzzDeck(control::ControlCenter& centre) : Controlled(nullptr, &centre)
    {
        setFamily(7, 1, "Deck");
        volume =
            addValueControl<control::NormalKind>(1, "Volume", "Volume", &FuzzDeck::setVolume, &FuzzDeck::getVolume);
        mute = addValueControl<control::LogicKind>(2, "Mute", "Mute", &FuzzDeck::setMute, &FuzzDeck::isMuted);
        step = addValueControl<control::IntegerKind>(3, "Step", "Step", &FuzzDeck::setStep, &FuzzDeck::getStep);
        cue = addInputControl(4, "Cue", "Cue", &FuzzDeck::fireCue);
        tempo = addValueControl<control::RealKind>(5, "Tempo", "Tempo", &FuzzDeck::setTempo, &FuzzDeck::getTempo);
        title = addValueControl<control::StringKind>(6, "Title", "Title", &FuzzDeck::setTitle, &FuzzDeck::getTitle);
        level = addOutputControl<control::NormalKind>(7, "Level", "Level", &FuzzDeck::getVolume);
    }
    ~FuzzDeck() override { withdrawFromControlCenter(); }

    void setVolume(double v)
    {
        volumeValue = v;
        post(volume, control::ControlValue::normal(v));
        post(level, control::ControlValue::normal(v));
    }
    double getVolume() const { return volumeValue; }
    void setMute(bool m)
    {
        muted = m;
        post(mute, control::ControlValue::logic(m));
    }
    bool isMuted() const { return muted; }
    void setStep(int s)
    {
        stepValue = s;
        post(step, control::ControlValue::integer(s));
    }
    int getStep() const { return stepValue; }
    void fireCue() { post(cue, control::ControlValue::trigger()); }
    void setTempo(double t)
    {
        tempoValue = t;
        post(tempo, control::ControlValue::real(t));
    }
    double getTempo() const { return tempoValue; }
    void setTitle(const juce::String& t)
    {
        {
            const juce::ScopedLock hold(titleLock);
            titleValue = t;
        }
        post(title, control::ControlValue::string(t));
    }
    juce::String getTitle() const
    {
        const juce::ScopedLock hold(titleLock);
        return titleValue;
    }

    control::ControlAddress volume, mute, step, cue, tempo, title, level;

private:
    void post(const control::ControlAddress& address, const control::ControlValue& value)
    {
        getControlCenter()->postState(control::ControlState(address, value));
    }

    std::atomic<double> volumeValue { 0.0 }, tempoValue { 120.0 };
    std::atomic<bool> muted { false };
    std::atomic<int> stepValue { 0 };
    juce::CriticalSection titleLock;
    juce::String titleValue;
};

/** The data sources a client may subscribe to: the program's list of the focused effect's names
    (three names, the first selected) and the system's fonts. */
struct FuzzSources
{
    FuzzSources()
    {
        for (const char* name : { "Echo", "Filter", "Gate" })
        {
            juce::PropertySet item;
            item.setValue("default", name);
            fxNames.addItem(item, false);
        }
        fxNames.setSelected(0, true, false);
        ormolay::DataSourceRegistry::getInstance().registerDataSource(&fxNames, false);
    }

    ormolay::DataSource fxNames { "data://focusedFxNames", 0, 0 };
    ormolay::DataSourceRegistrar system;
};

/** The process-wide parts; they stay to the end of the process. */
struct World
{
    World()
    {
        juce::initialiseJuce_GUI();
        centre = new control::ControlCenter();
        control::ControlCenter::setProgramControlCenter(centre);
        centre->setAliasRegistry(&aliases);
        deck = new FuzzDeck(*centre);
        centre->setMainControllable(deck);
        centre->finishStartUpRegistration();
        pumpWhile([this] { return centre->isRegistering(); });
        // As the program fills its alias registry once the controls are registered.
        aliases.registerControllable(*centre);
        sources = new FuzzSources();

        osc::defineRemoteSettings(store);
        store.setValue(osc::remoteSettingIds::approvedClients, settings::PropertyValue(juce::String(clientName)));
        tarvelion_program::getTestProgramServices().setSettings(&store);

        if (!app.bindToPort(0, "127.0.0.1") || !sender.bindToPort(0, "127.0.0.1"))
            fail("no loopback sockets");
        server = osc::Server::getInstance();
        server->setApprovalPrompt({});
        server->setAliasTranslator(&aliases);
        if (!server->start())
            fail("the remote server did not start");
        const int appPort = app.getBoundPort();
        server->addClient("127.0.0.1", appPort, clientName, juce::String(osc::udpClientService) + ".");
        if (!pumpWhile([&] { return !server->isActiveClient("127.0.0.1", appPort); }))
            fail("the client was not connected (is port " + juce::String(osc::udpPort) + " of 127.0.0.1 taken?)");
        // What a connection sends first.
        barrier();
    }

    /** At the process's end (libFuzzer's exit, on this thread), as the program shuts down: the
        server first, then the channel's delegate, the controls and the message manager. */
    ~World()
    {
        osc::Server::deleteInstance();
        osc::PeerTalkDelegate::deleteSharedInstance();
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
        centre->setMainControllable(nullptr);
        delete deck;
        delete sources;
        control::ControlCenter::setProgramControlCenter(nullptr);
        delete centre;
        ormolay::DataSourceRegistry::deleteInstance();
        juce::shutdownJuce_GUI();
    }

    static World& get()
    {
        static World* world = [] {
            auto* made = new World();
            std::atexit([] { delete world; });
            return made;
        }();
        return *world;
    }

    [[noreturn]] static void fail(const juce::String& why)
    {
        std::fprintf(stderr, "osc-server: %s\n", why.toRawUTF8());
        std::abort();
    }

    /** Runs the message thread while the condition holds; false when it still held at the stall. */
    template <typename Condition>
    static bool pumpWhile(Condition condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + stallMs;
        while (condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
        return true;
    }

    void send(const void* packet, size_t size)
    {
        if (sender.write("127.0.0.1", osc::udpPort, packet, static_cast<int>(size)) < 0)
            fail("a datagram could not be sent");
    }

    /** Reads every answer waiting at the client's port; each must be a message. True when the pong
        of the token was among them. */
    bool readAnswers(const juce::String& token)
    {
        bool ponged = false;
        while (app.waitUntilReady(true, 0) == 1)
        {
            const int size = app.read(buffer.getData(), static_cast<int>(buffer.getSize()), false);
            if (size <= 0)
                break;
            const auto answer = osc::decodeMessage(buffer.getData(), static_cast<size_t>(size));
            if (!answer)
                fail("the server sent a datagram of " + juce::String(size) + " bytes that is no message");
            if (answer->address == "/pong" && answer->size() == 1 && (*answer)[0].isString()
                && (*answer)[0].getString() == token)
                ponged = true;
        }
        return ponged;
    }

    /** Until the server performed what came before: a ping (sent again every 200 ms, as a datagram
        may be dropped) and its pong, the message thread running meanwhile, then what the message
        thread was posted. */
    void barrier()
    {
        const auto token = "barrier " + juce::String(++barriers);
        const auto ping = osc::encodeMessage(osc::Message("/ping").add(token));
        juce::uint32 sentAt = 0;
        bool ponged = false;
        if (!pumpWhile([&] {
                const auto now = juce::Time::getMillisecondCounter();
                if (now - sentAt >= 200)
                {
                    send(ping.getData(), ping.getSize());
                    sentAt = now;
                }
                ponged = readAnswers(token) || ponged;
                return !ponged;
            }))
            fail("no answer to a ping within " + juce::String(stallMs / 1000) + " s");
        bool posted = false;
        juce::MessageManager::callAsync([&posted] { posted = true; });
        pumpWhile([&] { return !posted; });
    }

    control::ControlCenter* centre = nullptr;
    control::AliasTable aliases;
    FuzzDeck* deck = nullptr;
    FuzzSources* sources = nullptr;
    settings::SettingsFile store;
    osc::Server* server = nullptr;
    juce::DatagramSocket app { false }, sender { false };
    juce::MemoryBlock buffer { 65536 };
    juce::int64 barriers = 0;
};

/** The packets of an input (see the top). */
std::vector<std::pair<const uint8_t*, size_t>> packetsOf(const uint8_t* data, size_t size)
{
    std::vector<std::pair<const uint8_t*, size_t>> packets;
    size_t at = 0;
    while (at < size)
    {
        if (size - at < 4)
        {
            packets.emplace_back(data + at, size - at);
            break;
        }
        const size_t length = (size_t(data[at]) << 24) | (size_t(data[at + 1]) << 16) | (size_t(data[at + 2]) << 8)
                              | size_t(data[at + 3]);
        at += 4;
        const size_t taken = std::min(length, size - at);
        packets.emplace_back(data + at, taken);
        at += taken;
    }
    return packets;
}

void serveInput(const uint8_t* data, size_t size)
{
    auto& world = World::get();
    for (const auto& [packet, length] : packetsOf(data, size))
        world.send(packet, length);
    world.barrier();
    // The next input starts without this one's subscriptions (what the client was sent stays
    // remembered, within its bounds, as it does for a connected app).
    for (const char* list : { "/neededCommands", "/neededDatasources" })
    {
        const auto reset = osc::encodeMessage(osc::Message(list).add(juce::String()));
        world.send(reset.getData(), reset.getSize());
    }
    world.barrier();
}

//==================================================================================================
// Seeds

juce::MemoryBlock bundleOf(const std::vector<juce::MemoryBlock>& elements, uint64_t timeTag = 1)
{
    juce::MemoryOutputStream out;
    out.write("#bundle", 8);
    out.writeInt64BigEndian(static_cast<juce::int64>(timeTag));
    for (const auto& element : elements)
    {
        out.writeIntBigEndian(static_cast<int>(element.getSize()));
        out.write(element.getData(), element.getSize());
    }
    return out.getMemoryBlock();
}

/** Packets in the input's framing. */
juce::MemoryBlock inputOf(const std::vector<juce::MemoryBlock>& packets)
{
    juce::MemoryOutputStream out;
    for (const auto& packet : packets)
    {
        out.writeIntBigEndian(static_cast<int>(packet.getSize()));
        out.write(packet.getData(), packet.getSize());
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock message(const juce::String& address, std::initializer_list<juce::OSCArgument> arguments = {})
{
    osc::Message m(address);
    for (const auto& argument : arguments)
        m.add(argument);
    return osc::encodeMessage(m);
}

void writeServerSeeds(const juce::File& seeds)
{
    auto& world = World::get();
    auto alias = [&](const control::ControlAddress& address) { return world.aliases.aliasOf(address); };
    const auto volume = alias(world.deck->volume), mute = alias(world.deck->mute), step = alias(world.deck->step),
               cue = alias(world.deck->cue), tempo = alias(world.deck->tempo), title = alias(world.deck->title),
               level = alias(world.deck->level);
    const auto commands = juce::StringArray { volume, mute, step, cue, tempo, title, level }.joinIntoString(",");
    auto s = [](const juce::String& text) { return juce::OSCArgument(text); };
    auto i = [](int32_t value) { return juce::OSCArgument(value); };
    auto f = [](float value) { return juce::OSCArgument(value); };
    auto write = [&](const char* name, const std::vector<juce::MemoryBlock>& packets) {
        core::fuzzing::writeSeed(seeds, name, inputOf(packets));
    };

    write("ping", { message("/ping", { s("hello") }) });
    write("subscribe-and-set",
          { message("/neededCommands", { s(commands) }), message("/" + volume, { f(0.75f) }),
            message("/" + mute, { i(1) }), message("/" + step, { i(3), s("delta=1") }), message("/" + cue, { i(1) }),
            message("/" + tempo, { f(128.0f) }), message("/" + title, { s("Night Drive") }) });
    write("full-status", { message("/neededCommands", { s(commands) }), message("/fullStatus", { s("") }),
                           message("/commandStatus", { s("") }) });
    write("data-sources", { message("/neededDatasources", { s("data://focusedFxNames,data://system/fonts") }),
                            message("/data://focusedFxNames", { i(2) }), message("/fullStatus", { s("") }) });
    write("all-devices", { message("/neededCommands", { s("\"" + volume + "\"," + step) }),
                           message("/fam(Deck)[*].Step", { i(-2), s("delta=-2,wrap") }),
                           message("/fam(Deck)[*].Volume", { f(0.1f) }) });
    write("blob-and-unknown", { message("/" + volume, { juce::OSCArgument(juce::MemoryBlock("\x01\x02\x03", 3)) }),
                                message("/nobody.knows", { i(7) }), message("/", { s("ping") }), message("") });
    write("bundle", { bundleOf({ message("/neededCommands", { s(commands) }), message("/" + step, { i(9) }) }) });
    write("nested-bundles",
          { bundleOf({ bundleOf({ message("/" + mute, { i(0) }), bundleOf({ message("/ping", { s("deep") }) }, 0) }),
                       message("/" + volume, { f(0.5f) }) }),
            message("/ping", { s("after") }) });
    write("scratch", { message("/" + volume, { i(1), i(2), f(0.5f), f(1.0f), i(0), i(1) }) });
}
} // namespace

std::vector<Target> oscServerTargets()
{
    return { { "osc-server", Target::Format::bytes, serveInput, writeServerSeeds, [] {
                  // Before any thread or socket: the namespace is this thread's and its later threads'.
                  if (!tarvelion::test::enterOwnLoopbackNetwork())
                      std::fprintf(stderr, "osc-server: no network namespace here; the machine's loopback is used\n");
                  // No system bus: the browsers find nothing and advertise nothing.
                  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tarvelion-fuzz-no-bus", 1);
                  ::setenv("AVAHI_COMPAT_NOWARN", "1", 1);
              } } };
}

#include "remote/usb/PeerTalkDelegate.h"
#include "tests/ChannelListener.h"
#include "tests/MessageLoop.h"
#include "tests/TestEnvironment.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace osc
{
namespace
{
using tarvelion::test::ChannelListener;
using tarvelion::test::pumpUntil;

[[maybe_unused]] const bool peerTalkEndsAtEndOfRun =
    tarvelion::test::atEndOfRun(tarvelion::test::EndStage::objects, [] { PeerTalkDelegate::deleteSharedInstance(); });

struct ChannelEvents : PeerTalkDelegateListener
{
    std::vector<juce::MemoryBlock> data;
    int connected = 0;
    int disconnected = 0;

    void dataReceived(const void* bytes, int32_t size) override { data.emplace_back(bytes, (size_t) size); }
    void channelConnected() override { ++connected; }
    void channelDisconnected() override { ++disconnected; }
};

juce::String hexOf(const juce::String& text)
{
    return juce::String::toHexString(text.toRawUTF8(), (int) text.getNumBytesAsUTF8(), 0);
}

// The connection numbers of the frames of type 104 whose payload starts with hex. Any process of
// this user may connect to the port too, so the test's own frames are found by their payload.
std::vector<int> connectionsWithFrame(const ChannelListener& app, const juce::String& hex)
{
    std::vector<int> found;
    for (const auto& line : app.linesStartingWith("frame "))
    {
        const auto words = juce::StringArray::fromTokens(line, " ", "");
        if (words.size() == 5 && words[2] == "104" && words[4].startsWith(hex))
            found.push_back(words[1].getIntValue());
    }
    return found;
}

class PeerTalkDelegateTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(PeerTalkDelegateTest, TheSharedDelegateUsesTheAppOnLocalPort9006AndType105ClosesTheChannel)
{
    // Another test run on this machine may hold the port for a while.
    auto listener = std::make_unique<ChannelListener>(PeerTalkDelegate::channelPort);
    for (int tries = 0; tries < 20 && listener->port() == 0; ++tries)
    {
        tarvelion::test::pump(500);
        listener = std::make_unique<ChannelListener>(PeerTalkDelegate::channelPort);
    }
    auto& app = *listener;
    ASSERT_EQ(app.port(), PeerTalkDelegate::channelPort) << "port 9006 is taken";
    ChannelEvents events;
    auto& delegate = PeerTalkDelegate::sharedInstance();
    delegate.addListener(&events);
    // Tried once a second: connected well within two.
    ASSERT_TRUE(pumpUntil([&] { return events.connected == 1; }, 2500));
    EXPECT_TRUE(delegate.isChannelConnected());
    EXPECT_FALSE(delegate.connectedDeviceID().has_value());

    delegate.sendMessage("hello", 5);
    ASSERT_TRUE(pumpUntil([&] { return !connectionsWithFrame(app, hexOf("hello")).empty(); }));
    const int first = connectionsWithFrame(app, hexOf("hello"))[0];

    // Every frame of type 104 goes to the listeners whole and in order; the other accepted types do not.
    app.command("send 104 0 " + hexOf("first").toStdString());
    app.command("send 101 0 00000002" + hexOf("hi").toStdString());
    app.command("send 103 0");
    app.command("send 104 7 " + hexOf("second").toStdString());
    ASSERT_TRUE(pumpUntil([&] { return events.data.size() == 2; }));
    EXPECT_EQ(events.data[0].toString(), "first");
    EXPECT_EQ(events.data[1].toString(), "second");

    // A server thread sends all along while the channel is closed by a frame of type 105 and the
    // delegate connects again: every frame that arrives is whole.
    std::atomic<bool> sending { true };
    std::thread server([&] {
        for (int i = 0; sending.load(); ++i)
        {
            const auto text = "ping" + juce::String(i % 10);
            delegate.sendMessage(text.toRawUTF8(), (int32_t) text.length());
            std::this_thread::yield();
        }
    });
    tarvelion::test::ThreadJoiner joinServer(server, [&] { sending.store(false); });
    app.command("send 105 0");
    ASSERT_TRUE(pumpUntil([&] { return events.disconnected == 1; }));
    EXPECT_TRUE(app.waitFor("closed " + juce::String(first) + " "));
    ASSERT_TRUE(pumpUntil([&] { return events.connected == 2; }, 2500));
    // The new channel carries the sends.
    EXPECT_TRUE(pumpUntil([&] {
        const auto pings = connectionsWithFrame(app, hexOf("ping"));
        return std::any_of(pings.begin(), pings.end(), [first](int c) { return c > first; });
    }));
    sending = false;
    server.join();
    // A frame torn by two sends would show on our connections as frames of other types or payloads.
    auto ours = connectionsWithFrame(app, hexOf("ping"));
    ours.push_back(first);
    for (const auto& line : app.linesStartingWith("frame "))
    {
        const auto words = juce::StringArray::fromTokens(line, " ", "");
        if (std::find(ours.begin(), ours.end(), words[1].getIntValue()) == ours.end())
            continue;
        EXPECT_TRUE(words.size() == 5 && words[2] == "104" && words[3] == "0"
                    && (words[4].startsWith(hexOf("ping")) || words[4] == hexOf("hello")))
            << line;
    }
    delegate.removeListener(&events);

    app.command("close");
    ASSERT_TRUE(pumpUntil([&] { return !delegate.isChannelConnected(); }));
    PeerTalkDelegate::deleteSharedInstance();
}

TEST_F(PeerTalkDelegateTest, AListenerOfAnotherUserIsNeverUsed)
{
    ChannelListener stranger(0, "nobody");
    ASSERT_NE(stranger.port(), 0) << "setpriv could not run the listener as nobody";
    ChannelEvents events;
    PeerTalkDelegate delegate(stranger.port());
    delegate.addListener(&events);
    // Two attempts a second apart, each connected and closed again before a byte went either way.
    ASSERT_TRUE(stranger.waitFor("closed 2", 1, 5000));
    EXPECT_EQ(stranger.linesStartingWith("closed "), juce::StringArray({ "closed 1 0", "closed 2 0" }));
    tarvelion::test::pump(20);
    EXPECT_EQ(events.connected, 0);
    EXPECT_FALSE(delegate.isChannelConnected());
    delegate.removeListener(&events);
}
} // namespace
} // namespace osc

#include "engine/link/LinkWrapper.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace ableton_link_wrapper
{
namespace
{
// Link multicasts on every interface: its tests run in a network namespace of their own with only
// the loopback device. A test started outside one runs itself again inside one.
bool linkInPrivateNetwork() { return juce::SystemStats::getEnvironmentVariable("TARVELION_LINK_NETNS", {}) == "1"; }

void linkRerunInPrivateNetwork()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const juce::String filter = juce::String(info->test_suite_name()) + "." + info->name();
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    ASSERT_TRUE(
        child.start(juce::StringArray { "unshare", "-n", "sh", "-c",
                                        "ip link set lo up && exec env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "
                                        "TARVELION_LINK_NETNS=1 \"$0\" --gtest_filter=\"$1\" --gtest_brief=1",
                                        self, filter }));
    const auto output = child.readAllProcessOutput();
    EXPECT_EQ(child.getExitCode(), 0u) << output;
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output;
}

struct PeerListener : LinkWrapper::Listener
{
    void numPeersChanged(unsigned int count) override
    {
        peers.store((int) count);
        onOwnThread.store(std::this_thread::get_id() != testThread);
    }
    void tempoChanged(double) override {}
    std::thread::id testThread = std::this_thread::get_id();
    std::atomic<int> peers { 0 };
    std::atomic<bool> onOwnThread { false };
};

double linkStateTempo(LinkWrapper& link)
{
    double tempo = 0.0, phase = 0.0;
    unsigned int peers = 0;
    link.update();
    link.getState(tempo, phase, peers);
    return tempo;
}

TEST(LinkWrapper, AppliesTempoRequestsClampedAndPutsTheStartBeatAtNow)
{
    if (!linkInPrivateNetwork())
        return linkRerunInPrivateNetwork();
    auto link = LinkWrapper::create();
    double tempo = -1.0, phase = -1.0;
    unsigned int peers = 1;
    link->getState(tempo, phase, peers);
    EXPECT_EQ(tempo, 0.0);
    EXPECT_EQ(phase, 0.0);
    EXPECT_EQ(peers, 0u);

    link->setEnabled(true);
    EXPECT_TRUE(link->isEnabled());
    link->requestTempo(10.0);
    EXPECT_DOUBLE_EQ(linkStateTempo(*link), 20.0);
    link->requestTempo(1200.0);
    EXPECT_DOUBLE_EQ(linkStateTempo(*link), 999.0);
    link->requestTempo(130.0);
    EXPECT_DOUBLE_EQ(linkStateTempo(*link), 130.0);
    link->requestTempo(1200.0); // asked for again after the update: applied again
    EXPECT_DOUBLE_EQ(linkStateTempo(*link), 999.0);

    link->setQuantum(640.0);
    link->requestStartBeat(700.0);
    link->requestStartBeat(10.0); // ignored: one is pending
    link->update();
    link->getState(tempo, phase, peers);
    EXPECT_NEAR(phase, 60.0, 1e-6);
    link->setEnabled(false);
}

TEST(LinkWrapper, SeesALinkPeerAndFollowsItsTempo)
{
    if (!linkInPrivateNetwork())
        return linkRerunInPrivateNetwork();
    auto link = LinkWrapper::create();
    PeerListener listener;
    link->addListener(&listener);
    link->setEnabled(true);

    const auto tmux = "tmux -L link-" + juce::String(getpid()) + " ";
    ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 20 LinkHut").toRawUTF8()), 0);
    std::system((tmux + "send-keys a").toRawUTF8()); // LinkHut: Link on
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return listener.peers.load() == 1; }, 10000));
    EXPECT_TRUE(listener.onOwnThread.load());

    for (int i = 0; i < 5; ++i) // five BPM faster, a key at a time
    {
        std::system((tmux + "send-keys e").toRawUTF8());
        juce::Thread::sleep(20);
    }
    // Timed from the last key: starting the tmux clients takes long on a loaded machine.
    const auto asked = juce::Time::getMillisecondCounter();
    // The peer's tempo arrives through the network's clock measurement, within a hair.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return std::abs(linkStateTempo(*link) - 125.0) < 0.01; }, 3000))
        << linkStateTempo(*link);
    EXPECT_LT(juce::Time::getMillisecondCounter() - asked, 1000u);

    // With a peer a start beat is dropped.
    double tempo = 0.0, phase = 0.0;
    unsigned int peers = 0;
    link->setQuantum(640.0);
    link->requestStartBeat(700.0);
    link->update();
    link->getState(tempo, phase, peers);
    EXPECT_EQ(peers, 1u);
    EXPECT_GT(std::abs(phase - 60.0), 1e-3);

    std::system((tmux + "kill-server").toRawUTF8());
    link->removeListener(&listener);
}
} // namespace
} // namespace ableton_link_wrapper

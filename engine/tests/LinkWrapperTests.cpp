/*
 * Drives a LinkWrapper over real Link networking, first alone and then with a second process as
 * its peer. Each test first reruns itself in an isolated network and returns early when that rerun
 * has done the work. Tempo and start beat requests are followed by update() before getState()
 * reads the result. Peer counts arrive through a listener, whose atomics the test thread polls.
 */
#include "engine/link/LinkWrapper.h"
#include "engine/tests/LinkTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace ableton_link_wrapper
{
namespace
{
struct PeerListener : LinkWrapper::Listener
{
    void numPeersChanged(unsigned int count) override
    {
        peers.store((int) count);
        onOwnThread.store(std::this_thread::get_id() != testThread);
    }
    void tempoChanged(double) override {}
    // Taken at construction, so the listener must be created on the test's thread for the
    // comparison to mean anything.
    std::thread::id testThread = std::this_thread::get_id();
    std::atomic<int> peers { 0 };
    std::atomic<bool> onOwnThread { false };
};

// Calls update() first so a pending request shows in the tempo returned; phase and peers are
// discarded.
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
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    auto link = LinkWrapper::create();
    // Starting values differ from the expected zeros, proving that getState() writes all three
    // even before any update.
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

    // 700 wraps at the quantum of 640 to phase 60; had the second request won, the phase would be
    // 10.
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
    if (tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()))
        return;
    auto link = LinkWrapper::create();
    PeerListener listener;
    link->addListener(&listener);
    link->setEnabled(true);

    tarvelion_engine::link_test::LinkPeerProcess hut;
    ASSERT_TRUE(hut.isStarted());
    hut.sendKeys("a"); // the peer: Link on
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return listener.peers.load() == 1; }, 10000));
    EXPECT_TRUE(listener.onOwnThread.load());

    for (int i = 0; i < 5; ++i) // five BPM faster, a key at a time
    {
        hut.sendKeys("e");
        juce::Thread::sleep(20);
    }
    // The wait allows 3000 ms, but the tempo must arrive within 1000 ms of this point.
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

    // The listener is destroyed before link, being declared later, so it must be detached first.
    link->removeListener(&listener);
}
} // namespace
} // namespace ableton_link_wrapper

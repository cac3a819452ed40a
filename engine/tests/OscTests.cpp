#include "control/AliasTable.h"
#include "engine/remote/Osc.h"

#include <gtest/gtest.h>

namespace
{
/** Records what the server tells it, next to the engine's bridge. */
struct OscTestListener : osc::Server::ServerListener
{
    void serverStarted() override { events.add("started"); }
    void serverStopped() override { events.add("stopped"); }
    void numClientsChanged(int count) override { events.add(juce::String(count)); }
    juce::StringArray events;
};

TEST(OscBridge, RegistersOnceWithTheServerTheAliasHandOverMade)
{
    osc::Server::getInstance();
    tarvelion_engine::deleteRemoteServer();
    tarvelion_engine::deleteRemoteServer(); // without a server: nothing

    // The alias hand-over makes the server; the bridge registers with that one.
    control::AliasTable aliases;
    tarvelion_engine::setRemoteServerAliasRegistry(&aliases);
    auto* server = osc::Server::getInstance();
    ASSERT_NE(server, nullptr);
    // No alert left behind for later tests: the client is refused at once.
    server->setApprovalPrompt(
        [](const juce::String&, const juce::String&, std::function<void(bool)> answer) { answer(false); });
    OscTestListener other;
    server->addListener(&other);
    other.events.clear();

    auto* bridge = tarvelion_engine::Osc::getInstance();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(tarvelion_engine::Osc::getInstance(), bridge);
    // One registration while the server is stopped: every listener hears the state once.
    EXPECT_EQ(other.events, juce::StringArray("stopped", "0"));

    // One client found: one count to each listener, the bridge's not doubling the other's.
    other.events.clear();
    EXPECT_TRUE(server->addClient("127.0.0.1", 4000, "app", "_other._tcp."));
    EXPECT_EQ(other.events, juce::StringArray("1"));

    // At shut-down the bridge goes first (its destructor finds the server), then the server.
    tarvelion_engine::Osc::deleteInstance();
    EXPECT_EQ(tarvelion_engine::Osc::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ(osc::Server::getInstance(), server);
    server->removeListener(&other);
    tarvelion_engine::deleteRemoteServer();
    tarvelion_engine::deleteRemoteServer();
}
} // namespace

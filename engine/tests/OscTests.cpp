#include "engine/remote/Osc.h"

#include <gtest/gtest.h>

namespace
{
/** Records what the server tells it, next to the engine's listener. */
struct OscTestListener : osc::Server::ServerListener
{
    void serverStarted() override { events.add("started"); }
    void serverStopped() override { events.add("stopped"); }
    void numClientsChanged(int count) override { events.add(juce::String(count)); }
    juce::StringArray events;
};
} // namespace

TEST(Osc, KeepsTheServersClientCountWhileItExists)
{
    auto* server = osc::Server::getInstance();
    ASSERT_NE(server, nullptr);
    {
        tarvelion_engine::Osc engineOsc;
        OscTestListener other;
        server->addListener(&other);
        // Every listener hears the state again when one joins.
        EXPECT_EQ(other.events, juce::StringArray("stopped", "0"));
        // A type without transports: found and counted, never made active.
        EXPECT_TRUE(server->addClient("127.0.0.1", 4000, "app", "_other._tcp."));
        EXPECT_FALSE(server->addClient("127.0.0.1", 4000, "app", "_other._tcp.")); // the same client again
        EXPECT_TRUE(server->addClient("127.0.0.2", 4000, "app", "_other._tcp."));
        EXPECT_EQ(engineOsc.getNumClients(), 2);
        EXPECT_EQ(server->getClientDescriptions(),
                  juce::StringArray("app (127.0.0.1:4000) - _other._tcp.", "app (127.0.0.2:4000) - _other._tcp."));
        EXPECT_TRUE(server->removeClient("127.0.0.1", 4000));
        EXPECT_FALSE(server->removeClient("127.0.0.1", 4000));
        EXPECT_EQ(engineOsc.getNumClients(), 1);
        EXPECT_FALSE(server->isActiveClient("127.0.0.2", 4000));
        server->removeListener(&other);
    }
    osc::Server::deleteInstance();
}

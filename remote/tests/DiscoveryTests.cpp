/*
 * Hands browse results to osc::Discovery directly and checks which listener call comes out. The
 * listener turns each callback into one line of text, so comparing the whole list also shows that
 * a result caused exactly one event.
 */
#include "remote/Discovery.h"

#include <gtest/gtest.h>

namespace
{
struct DiscoveryResultListener final : osc::Discovery::Listener
{
    void serviceAdded(const juce::String& host, int port, const juce::String& name, const juce::String& type,
                      juce::uint32 interfaceIndex) override
    {
        events.add("added " + host + ":" + juce::String(port) + " " + name + " " + type + " on "
                   + juce::String(interfaceIndex));
    }
    void serviceRemoved(const juce::String& host, int port) override
    {
        events.add("removed " + host + ":" + juce::String(port));
    }
    juce::StringArray events;
};

TEST(DiscoveryResults, TheAddBitReportsAServiceAddedAndEverythingElseRemoved)
{
    const struct
    {
        // The bit worth 2 decides alone: 2 and 3 report the service added, 0 and 1 report it
        // removed, so the lowest bit makes no difference.
        juce::uint32 flags;
        const char* event;
    } cases[] = {
        { 2, "added 10.0.0.7:65535 Phone \xc3\xa9 _BrennockGantryRemoteClient._udp. on 3" },
        { 3, "added 10.0.0.7:65535 Phone \xc3\xa9 _BrennockGantryRemoteClient._udp. on 3" },
        { 0, "removed 10.0.0.7:65535" },
        { 1, "removed 10.0.0.7:65535" },
    };
    for (const auto& c : cases)
    {
        DiscoveryResultListener listener;
        osc::Discovery discovery(&listener);
        // 65535 is the highest port, which a signed 16-bit value would turn into -1.
        discovery.handleBrowseResult(c.flags, "10.0.0.7", 65535, "Phone \xc3\xa9", "_BrennockGantryRemoteClient._udp.",
                                     3);
        EXPECT_EQ(listener.events, juce::StringArray(juce::String::fromUTF8(c.event))) << c.flags;
    }

    // Nobody listening: every result is dropped.
    osc::Discovery unheard(nullptr);
    for (const auto& c : cases)
        unheard.handleBrowseResult(c.flags, "10.0.0.7", 1, "Phone", "_x._udp.");
}
} // namespace

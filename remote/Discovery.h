#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace osc
{
/** Finds remote clients by DNS-SD and advertises the program's server service while it has a
    client. One browser per client type; the local channel's "browser" needs no DNS-SD: the
    channel's connection and end arrive through channelConnected and channelDisconnected. */
class Discovery : private juce::Thread
{
public:
    /** Told of found and lost services, on the browser's thread (or the channel's). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** interfaceIndex: the network interface the service was found on (0 for the local channel). */
        virtual void serviceAdded(const juce::String& host, int port, const juce::String& name,
                                  const juce::String& type, juce::uint32 interfaceIndex) = 0;
        virtual void serviceRemoved(const juce::String& host, int port) = 0;
    };

    /** The longest wait for a found service's address. */
    static constexpr int resolveTimeoutMs = 3000;
    /** The longest a TXT entry (key, "=", value) may be. */
    static constexpr size_t maxTxtEntry = 255;

    explicit Discovery(Listener& owner);
    /** listener: told of every result; null ignores them. */
    explicit Discovery(Listener* listener);
    ~Discovery() override;

    /** Ignored while browsing. The channel marker browses the local channel. */
    void startBrowsing(const juce::String& type, const juce::String& domain = "local");
    void stopBrowsing();
    /** Advertises the server service under the computer's name with the program's TXT record;
        ignored while one is registered. Nothing for the channel marker. */
    void registerService(int port, const juce::String& type);
    void unregisterService();
    bool isRegistered();

    /** The channel connected or ended: a client at 127.0.0.1 comes or goes. While browsing the
        channel marker the browser hears it from the process-wide channel delegate. */
    void channelConnected();
    void channelDisconnected();

    /** The TXT record's entries in order: name, version, fullVersion, computerName, fullUserName
        (the display name from the settings, never the account's name), operatingSystemName. */
    static juce::StringPairArray describeProgram();
    /** key=value entries, each preceded by its length; an entry above maxTxtEntry bytes ends the
        record there. */
    static juce::MemoryBlock makeTxtRecord(const juce::StringPairArray& entries);
    /** One resolved browse reply: flags with the add bit (2) report the service at address and
        port as added (name, type and the interface it was found on), else as removed. Nothing
        without a listener. Runs on the browser's thread. */
    void handleBrowseResult(juce::uint32 flags, const juce::String& address, juce::uint16 port, const char* serviceName,
                            const char* serviceType, juce::uint32 interfaceIndex = 0);
    static constexpr juce::uint32 browseAddFlag = 2;

    /** The host name without a trailing ".local". */
    static juce::String getComputerName();

private:
    struct Impl;
    class ChannelWatch;

    void run() override;

    Listener* const listener;
    std::unique_ptr<Impl> impl;
    juce::String browseType, domain { "local" }, registeredType;
    juce::MemoryBlock txtRecord;
    std::mutex registerLock;
    std::atomic<bool> channelUp { false };
    std::unique_ptr<ChannelWatch> channelWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Discovery)
};
} // namespace osc

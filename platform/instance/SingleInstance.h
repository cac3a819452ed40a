#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <thread>

namespace platform
{
/** One running copy per user: the first start holds an flock on a lock file in the private folder
    $XDG_RUNTIME_DIR/<appName> (mode 0700) and listens on a Unix-domain socket there (mode 0600); a
    later start sends its command line to it and waits for the acknowledgement.

    Only connections from this program's own user are accepted (SO_PEERCRED). A message is at most
    maxMessageBytes long with at most maxArguments texts; a malformed or oversized one is dropped
    and its connection closed. A socket file left by an ended first start is replaced only by the
    object that holds the lock.

    Owned on the message thread; the listener runs on a thread of its own. */
class SingleInstance
{
public:
    static constexpr int maxMessageBytes = 64 * 1024;
    static constexpr int maxArguments = 256;

    /** The folder $XDG_RUNTIME_DIR/<appName> (the private temporary folder when the variable is
        unset), made 0700. A folder of another user, or a link in its place, is not used: the
        object then acts as a first start that nobody can reach. */
    explicit SingleInstance(const juce::String& appName);
    /** Stops and joins the listener, closes and removes the socket it made, releases the lock. */
    ~SingleInstance();

    /** True when this object holds the lock (now or from an earlier call): no other start runs. */
    bool tryBecomeFirst();
    /** Second start: sends the texts as one length-prefixed message and waits up to timeoutMs
        (for the first start's socket to appear, then for its acknowledgement). */
    bool sendArguments(const juce::StringArray& args, int timeoutMs);
    /** First start only (after tryBecomeFirst answered true): replaces a stale socket and listens.
        onArguments runs on the listener thread, once per accepted message; the caller posts the
        texts on to the message thread. */
    void startListening(std::function<void(const juce::StringArray&)> onArguments);

    juce::File getFolder() const { return folder; }
    juce::File getSocketFile() const { return folder.getChildFile("socket"); }
    bool isListening() const noexcept { return listenFd >= 0; }

private:
    void listen();
    void serveConnection(int connection);

    juce::File folder; // empty when no safe folder could be had
    int lockFd = -1;
    bool first = false;
    int listenFd = -1;
    int wakeFd = -1; // eventfd that tells the listener to end
    std::function<void(const juce::StringArray&)> callback;
    std::thread listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SingleInstance)
};
} // namespace platform

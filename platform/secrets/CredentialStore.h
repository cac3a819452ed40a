#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>

namespace platform
{
/** Secrets (sign-in tokens) filed by key in the desktop's Secret Service over the session bus
    (libsecret): one item per key, with the attributes "application" (the program's lower-case
    name) and "key". With no Secret Service on the bus, or in memoryOnly mode, the secrets live in
    this object's memory for the run only and nothing is written anywhere; the log says so once.
    Secret texts are never logged. Any thread; the calls may wait for the bus. */
class CredentialStore
{
public:
    enum class Backend
    {
        secretService,
        memoryOnly
    };

    explicit CredentialStore(const juce::String& application, Backend backend = Backend::secretService);
    ~CredentialStore();

    /** The stored text, empty when there is none. */
    juce::String lookup(const juce::String& key);
    /** Stores the text under the key, replacing any there was; the empty text removes the item.
        False when the Secret Service refused it (the text is then kept in memory). */
    bool store(const juce::String& key, const juce::String& secret);
    /** Whether the texts go to the Secret Service (false: memory for this run). */
    bool isPersistent();

private:
    bool connect();
    void fallBackToMemory(const juce::String& reason);

    const juce::String application;
    std::mutex lock; // guards the fields below
    bool triedService = false;
    bool serviceAvailable = false;
    std::map<juce::String, juce::String> memory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CredentialStore)
};
} // namespace platform

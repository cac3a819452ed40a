/*
 * Keeps secrets either in the desktop's Secret Service or in a map, and decides between them on
 * first use. Each public call takes the lock and then goes through connect, which probes the
 * service once and remembers the answer. A failed probe or a failed write moves the object to the
 * map for the rest of its life; nothing moves it back. The private methods expect the lock to be
 * held already.
 */
#include "platform/secrets/CredentialStore.h"

#include <libsecret/secret.h>

namespace platform
{
namespace
{
// Items are found by their attributes alone, so that other tools (secret-tool) find them too.
const SecretSchema credentialSchema = { "com.brennock.Token",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {
                                            { "application", SECRET_SCHEMA_ATTRIBUTE_STRING },
                                            { "key", SECRET_SCHEMA_ATTRIBUTE_STRING },
                                            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr };

// Copies the message before freeing the error. The pointer is taken by reference so that it is
// null afterwards and can neither be read nor freed again.
juce::String takeError(GError*& error)
{
    juce::String message = error != nullptr && error->message != nullptr ? juce::String::fromUTF8(error->message)
                                                                         : juce::String("unknown error");
    g_clear_error(&error);
    return message;
}
} // namespace

CredentialStore::CredentialStore(const juce::String& applicationName, Backend backend)
    : application(applicationName.toLowerCase())
{
    // Marking the probe as already done and failed makes connect return false at once, so this
    // mode never touches the bus.
    if (backend == Backend::memoryOnly)
    {
        triedService = true;
        serviceAvailable = false;
    }
}

CredentialStore::~CredentialStore() = default;

// Call with lock held: it changes the two flags and does not lock by itself. Only the first call
// can wait for the bus.
bool CredentialStore::connect()
{
    if (triedService)
        return serviceAvailable;
    // Set before the probe, so a failed one is not repeated by each later call.
    triedService = true;
    // A lookup of a key nobody files answers without error only when a Secret Service is there.
    GError* error = nullptr;
    gchar* probe = secret_password_lookup_sync(&credentialSchema, nullptr, &error, "application",
                                               application.toRawUTF8(), "key", "", nullptr);
    if (probe != nullptr)
        secret_password_free(probe);
    if (error != nullptr)
    {
        fallBackToMemory(takeError(error));
        return false;
    }
    serviceAvailable = true;
    return true;
}

// Only switches the flag and logs; the caller puts the secret into memory. As triedService stays
// true, connect keeps answering false from here on.
void CredentialStore::fallBackToMemory(const juce::String& reason)
{
    const bool wasAvailable = serviceAvailable;
    serviceAvailable = false;
    if (wasAvailable || triedService)
        juce::Logger::writeToLog("Credential store: no Secret Service (" + reason
                                 + "); sign-in tokens are kept in memory for this run only");
}

bool CredentialStore::isPersistent()
{
    const std::lock_guard<std::mutex> held(lock);
    return connect();
}

juce::String CredentialStore::lookup(const juce::String& key)
{
    const std::lock_guard<std::mutex> held(lock);
    if (!connect())
    {
        const auto found = memory.find(key);
        return found != memory.end() ? found->second : juce::String();
    }
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&credentialSchema, nullptr, &error, "application",
                                                application.toRawUTF8(), "key", key.toRawUTF8(), nullptr);
    // A failed read gives the empty text, as a missing item does, but unlike a failed write it
    // leaves the store on the service.
    if (error != nullptr)
    {
        juce::Logger::writeToLog("Credential store: reading \"" + key + "\" failed: " + takeError(error));
        return {};
    }
    if (secret == nullptr)
        return {};
    // Copied first, because libsecret owns the returned buffer and it must go back through
    // secret_password_free.
    const juce::String text = juce::String::fromUTF8(secret);
    secret_password_free(secret);
    return text;
}

bool CredentialStore::store(const juce::String& key, const juce::String& secret)
{
    const std::lock_guard<std::mutex> held(lock);
    if (connect())
    {
        GError* error = nullptr;
        // Clearing an item that does not exist sets no error, so removing an unknown key also
        // returns true. The temporary strings passed below live until the call returns.
        if (secret.isEmpty())
            secret_password_clear_sync(&credentialSchema, nullptr, &error, "application", application.toRawUTF8(),
                                       "key", key.toRawUTF8(), nullptr);
        else
            secret_password_store_sync(&credentialSchema, SECRET_COLLECTION_DEFAULT,
                                       (application + " " + key).toRawUTF8(), secret.toRawUTF8(), nullptr, &error,
                                       "application", application.toRawUTF8(), "key", key.toRawUTF8(), nullptr);
        if (error == nullptr)
            return true;
        // Kept for this run rather than lost; later reads and writes stay in memory.
        fallBackToMemory(takeError(error));
    }
    // Reached in memory mode and after a failed write. The result is false in both cases, even
    // though the map now holds the text or has dropped the key.
    if (secret.isEmpty())
        memory.erase(key);
    else
        memory[key] = secret;
    return false;
}
} // namespace platform

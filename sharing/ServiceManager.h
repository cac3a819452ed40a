#pragma once

#include <juce_core/juce_core.h>

namespace remote_media
{
/** The program's online-service manager: where the program learns which online services exist.
    It keeps a copy of the online-service configuration (the "_ENABLED" switches and the client
    credentials, which never leave it). No service is built yet, so it lists none and takes no
    web address. Process-wide; message thread. */
class ServiceManager
{
public:
    /** The manager, made on first use; one made before initialise has an empty configuration. */
    static ServiceManager& getInstance();
    static ServiceManager* getInstanceWithoutCreating() noexcept;
    /** Deletes the manager (none: nothing); a later getInstance makes a new, empty one. */
    static void deleteInstance();

    explicit ServiceManager(const juce::StringPairArray& configuration = {});
    ~ServiceManager();

    /** A web address the system handed the program, offered to the services (a sign-in's
        redirect); true when one took it. */
    bool handleRedirect(const juce::URL& url);
    /** The services registered, in order: none yet. */
    int getNumServices() const noexcept { return 0; }
    /** Whether the configuration switches the service on (its "_ENABLED" entry is exactly "true"). */
    bool isServiceEnabled(const juce::String& serviceWord) const;

private:
    const juce::StringPairArray configuration;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ServiceManager)
};
} // namespace remote_media

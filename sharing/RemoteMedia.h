#pragma once

#include "sharing/ServiceManager.h"

#include <juce_core/juce_core.h>

namespace remote_media
{
class RemoteSettings;

/** The online-sharing module's start: a new service manager from a copy of the online-service
    configuration replaces any there was. Once, as the program's services start. */
void initialise(const juce::StringPairArray& configuration);
/** The same with the plug-ins made by the given factories (tests register their own services). */
void initialise(const juce::StringPairArray& configuration, const ServiceManager::PluginFactories& factories);
/** The stored sign-in tokens, as the program builds its settings groups: their settings are
    registered, and every token the settings file still holds moves into the credential store. */
RemoteSettings* registerSettings();
/** Once the settings file is read: every token it held moves into the credential store, and the
    file is written again without them. */
void settingsLoaded();
/** The module's end, as the program's services stop: the stored tokens' access and the service
    manager go (the program may have deleted the manager already). */
void shutdown();
} // namespace remote_media

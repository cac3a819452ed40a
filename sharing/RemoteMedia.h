#pragma once

#include <juce_core/juce_core.h>

namespace remote_media
{
/** The online-sharing module's start: a new service manager from a copy of the online-service
    configuration replaces any there was. Once, as the program's services start. */
void initialise(const juce::StringPairArray& configuration);
/** The module's settings, as the program builds its settings groups: none while no service is
    built. */
void registerSettings();
/** The module's end, as the program's services stop: the service manager goes (the program may
    have deleted it already). */
void shutdown();
} // namespace remote_media

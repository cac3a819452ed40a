#pragma once

#include "mapping/MappedPlugin.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace mapped
{
/** The process-wide owner of the one mapped plug-in. The engine's start-up asks it for the plug-in
    (with the program's folder) and its shut-down deletes it. */
class PluginHolder
{
public:
    /** Creates the holder on first use; null when called from inside its own construction. Any thread. */
    static PluginHolder* getInstance();
    /** Deletes the holder and its plug-in; a later getInstance makes a new one. Any thread. */
    static void deleteInstance();

    /** The plug-in for the location, made anew when the location differs from the last one; the holder
        keeps it. Not concurrently with itself or deleteInstance. */
    Plugin* getPlugin(const juce::File& newLocation);

    PluginHolder() = default;
    ~PluginHolder();

private:
    juce::File location;
    std::unique_ptr<Plugin> plugin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginHolder)
};
} // namespace mapped

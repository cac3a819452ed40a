#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/** Where the system keeps its stable machine id: /etc/machine-id, then /var/lib/dbus/machine-id. */
juce::Array<juce::File> getMachineIdSources();

/** The machine's stable id text: the first line of the first source holding one (an empty file
    or systemd's "uninitialized" counts as none). Without any, the id stored in generatedIdFile,
    which is created with a fresh random id of 32 lowercase hexadecimal digits when it holds none.
    Empty only when no id can be read and none can be stored. */
juce::String readMachineSerial(const juce::File& generatedIdFile,
                               const juce::Array<juce::File>& sources = getMachineIdSources());

/** The interface of the default route (destination and mask 0.0.0.0, route up) in the routing
    table (normally /proc/net/route); the one of lowest metric when there are several. Empty when
    there is no default route. */
juce::String findDefaultRouteInterface(const juce::File& routeTable = juce::File("/proc/net/route"));

/** Reads the interface's 6-byte hardware address from <netClass>/<interface>/address (normally
    under /sys/class/net). False, and the bytes untouched, when it holds no Ethernet-style address. */
bool readHardwareAddress(const juce::String& interfaceName, juce::uint8 (&address)[6],
                         const juce::File& netClass = juce::File("/sys/class/net"));
} // namespace platform

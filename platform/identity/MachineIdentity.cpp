/*
 * Finds a lasting id text for the computer and the hardware address of a network interface. The id
 * comes from the system's files or else from a random value kept in a file of the program's own.
 * For the address, a caller can pass the name that findDefaultRouteInterface picks from the
 * routing table to readHardwareAddress. Nothing is cached, so each call reads its files again.
 */
#include "platform/identity/MachineIdentity.h"

#include "platform/files/AtomicFile.h"

#include <sys/random.h>

namespace platform
{
namespace
{
juce::String readIdLine(const juce::File& file)
{
    // A missing or unreadable file loads as empty text, so it counts as no id, just like an empty
    // one.
    const auto id = file.loadFileAsString().upToFirstOccurrenceOf("\n", false, false).trim();
    return id == "uninitialized" ? juce::String() : id;
}

juce::String makeRandomId()
{
    juce::uint8 bytes[16] {};
    size_t filled = 0;
    while (filled < sizeof bytes)
    {
        const auto n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0)
            return {};
        filled += static_cast<size_t>(n);
    }
    // Group size 0 leaves out the spaces between bytes: 16 bytes give 32 digits.
    return juce::String::toHexString(bytes, sizeof bytes, 0).toLowerCase();
}
} // namespace

juce::Array<juce::File> getMachineIdSources()
{
    return { juce::File("/etc/machine-id"), juce::File("/var/lib/dbus/machine-id") };
}

juce::String readMachineSerial(const juce::File& generatedIdFile, const juce::Array<juce::File>& sources)
{
    for (const auto& source : sources)
        if (auto id = readIdLine(source); id.isNotEmpty())
            return id;

    if (auto stored = readIdLine(generatedIdFile); stored.isNotEmpty())
        return stored;
    // An id that cannot be kept would change at every start; no id is the steadier answer.
    const auto id = makeRandomId();
    const auto line = (id + "\n").toStdString();
    // The emptiness test comes first, so a failed random read does not store a file holding only a
    // line break.
    if (id.isEmpty() || !replaceFileAtomically(generatedIdFile, line.data(), line.size()))
        return {};
    return id;
}

juce::String findDefaultRouteInterface(const juce::File& routeTable)
{
    juce::StringArray lines;
    routeTable.readLines(lines);
    juce::String best;
    juce::int64 bestMetric = 0;
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT; the first
    // line names them. Addresses are hexadecimal in the kernel's byte order.
    for (int i = 1; i < lines.size(); ++i)
    {
        juce::StringArray columns;
        columns.addTokens(lines[i], " \t", "");
        columns.removeEmptyStrings();
        if (columns.size() < 8)
            continue;
        const auto flags = columns[3].getHexValue32();
        // Bit 0x1 of the flags means the route is up; 0003 (up, through a gateway) passes.
        if (columns[1] != "00000000" || columns[7] != "00000000" || (flags & 0x1) == 0)
            continue;
        const auto metric = columns[6].getLargeIntValue();
        // Strictly lower, so the first of equal metrics stays: rows with 600, 100 and 100 give the
        // second row.
        if (best.isEmpty() || metric < bestMetric)
        {
            best = columns[0];
            bestMetric = metric;
        }
    }
    return best;
}

bool readHardwareAddress(const juce::String& interfaceName, juce::uint8 (&address)[6], const juce::File& netClass)
{
    // The name becomes one path component, so a slash or a dot name, which would lead elsewhere
    // than a folder directly in netClass, is refused.
    if (interfaceName.isEmpty() || interfaceName.containsChar('/') || interfaceName == "." || interfaceName == "..")
        return false;
    const auto text = netClass.getChildFile(interfaceName).getChildFile("address").loadFileAsString().trim();
    juce::StringArray parts;
    parts.addTokens(text, ":", "");
    if (parts.size() != 6)
        return false;
    // Filled first and copied out only after all six parts have parsed, so a bad last part leaves
    // the caller's bytes as they were. The part "1a" becomes 26.
    juce::uint8 bytes[6] {};
    for (int i = 0; i < 6; ++i)
    {
        if (parts[i].length() != 2 || !parts[i].containsOnly("0123456789abcdefABCDEF"))
            return false;
        bytes[i] = static_cast<juce::uint8>(parts[i].getHexValue32());
    }
    std::copy(std::begin(bytes), std::end(bytes), std::begin(address));
    return true;
}
} // namespace platform

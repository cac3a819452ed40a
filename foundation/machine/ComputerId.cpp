#include "foundation/machine/ComputerId.h"

#include "foundation/machine/LocalStorage.h"
#include "foundation/machine/MachineServices.h"
#include "platform/identity/MachineIdentity.h"
#include "plinth/text/FileUtilities.h"

#include <memory>

namespace machine
{
namespace
{
juce::CriticalSection identifierLock; // guards the two below
juce::int64 identifier = -1;          // -1: not computed yet; 0: identification switched off
juce::String identifierText;

std::unique_ptr<ComputerIdRetriever> retriever; // message thread only

juce::File generatedIdFile()
{
    // Only used on systems without a machine id of their own.
    return plinth::getUserApplicationDataDirectory().getChildFile("tarvelion").getChildFile("machine-id");
}

// Called with identifierLock held.
const juce::String& computeIdentifierText()
{
    if (identifierText.isNotEmpty())
        return identifierText;
    juce::String text = platform::readMachineSerial(generatedIdFile());
    text << "-";
    if (const auto interfaceName = platform::findDefaultRouteInterface(); interfaceName.isNotEmpty())
    {
        juce::uint8 address[6] {};
        platform::readHardwareAddress(interfaceName, address);
        juce::StringArray pairs;
        for (auto byte : address)
            pairs.add(juce::String::formatted("%02x", static_cast<unsigned>(byte)));
        text << pairs.joinIntoString(":");
    }
    identifierText = text;
    return identifierText;
}
} // namespace

ComputerIdRetriever::ComputerIdRetriever() : juce::Thread("ComputerIdRetr") {}

ComputerIdRetriever::~ComputerIdRetriever() { waitForThreadToExit(-1); }

void ComputerIdRetriever::run() { getComputerId(false); }

juce::int64 getComputerId(bool switchOff)
{
    const juce::ScopedLock sl(identifierLock);
    if (switchOff)
        identifier = 0;
    else if (identifier == -1)
    {
        const auto hash = computeIdentifierText().hashCode64();
        identifier = hash != 0 ? hash : -1;
    }
    return identifier;
}

juce::String getComputerIdText()
{
    const juce::ScopedLock sl(identifierLock);
    return computeIdentifierText();
}

juce::String getComputerIdHex() { return juce::String::toHexString(getComputerId(false)); }

void initialise(bool identifyMachine)
{
    if (retriever != nullptr)
        return;
    if (!identifyMachine)
    {
        getComputerId(true);
        return;
    }
    retriever = std::make_unique<ComputerIdRetriever>();
    retriever->startThread();
}

void shutdown()
{
    retriever.reset();
    LocalStorage::deleteSharedInstance();
}
} // namespace machine

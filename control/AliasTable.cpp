/*
 * Fills and queries the two maps that link alias text and control addresses. Registration walks a
 * source's controls, builds each alias with makeAlias and stores it through addAlias, which writes
 * both maps; translate and aliasOf then read one map each. Synonyms are the exception: they go
 * into the text map alone.
 */
#include "control/AliasTable.h"

#include "control/ControlDescription.h"

namespace control
{
bool AliasTable::translate(const juce::String& alias, ControlAddress& address) const
{
    const auto found = addresses.find(alias);
    if (found == addresses.end())
        return false;
    address = found->second;
    return true;
}

juce::String AliasTable::aliasOf(const ControlAddress& address) const
{
    const auto found = aliases.find(address);
    return found != aliases.end() ? found->second : juce::String();
}

void AliasTable::registerControllable(AliasSource& controllable)
{
    const int count = controllable.getNumControls();
    for (int i = 0; i < count; ++i)
    {
        // A control whose description cannot be obtained is skipped and the walk goes on.
        ControlDescription description;
        if (controllable.getControlDescription(i, description))
            registerControl(description, controllable.getOwnerName(description.address));
    }
    registrationCompleted();
}

void AliasTable::registerControl(const ControlDescription& description, const juce::String& familyName)
{
    const auto& address = description.address;
    addAlias(makeAlias(address, description.name, familyName), address);

    // Device 1 stands in for its family, so the wildcard forms are stored once per control instead
    // of once per device.
    if (address.getSpace() != ControlAddress::controlSpace || address.getDevice() != 1)
        return;

    auto allDevices = address;
    allDevices.setDevice(Channel<Dev>::All);
    addAlias("fam(" + familyName + ")[*]." + description.name, allDevices);

    if (address.getFamily() == focusedPadFamily)
    {
        auto currentDevice = address;
        currentDevice.setDevice(Channel<Dev>::Current);
        addAlias("fam(" + familyName + ")[@]." + description.name, currentDevice);
    }
}

void AliasTable::addAlias(const juce::String& alias, const ControlAddress& address)
{
    // Adding a second text for an address keeps the first one translatable, while aliasOf answers
    // with the newer text.
    addresses[alias] = address;
    aliases[address] = alias;
}

void AliasTable::addSynonym(const juce::String& alias, const juce::String& existingAlias)
{
    // try_emplace leaves a known alias unchanged. The reverse map is not touched, so aliasOf never
    // returns the synonym because of this call.
    const auto existing = addresses.try_emplace(existingAlias).first;
    addresses[alias] = existing->second;
}

void AliasTable::clear()
{
    addresses.clear();
    aliases.clear();
}

bool AliasTable::getRandomAddress(ControlAddress& address) const
{
    // nextInt needs a range above zero, so the empty table has to leave first.
    if (addresses.empty())
        return false;
    auto entry = addresses.begin();
    std::advance(entry, juce::Random::getSystemRandom().nextInt(static_cast<int>(addresses.size())));
    address = entry->second;
    return true;
}
} // namespace control
